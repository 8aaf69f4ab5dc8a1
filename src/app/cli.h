// frondel-cli: the editor's core run from the command line on the headless platform.
//
//   frondel-cli tree PATH [--as FMT] [--sep S] [--pattern P] [--partial]
//   frondel-cli convert IN OUT [--as FMT] [--sep S] [--pattern P] [--to xml|nodexml|tre|ini]
//                              [--partial] [--lossy]
//   frondel-cli print PATH [--as FMT] [--sep S] [--pattern P] [--ini] [--pdf FILE] [--partial]
//   frondel-cli form MODEL [--save OUT] [--xml OUT] [--show] [--partial]
//   frondel-cli options INI [--show]
//   frondel-cli find FILE PATTERN [--regex] [--case] [--words] [--in names|tags|both]
//   frondel-cli replace FILE PATTERN WITH [--regex] [--case] [--words] [--in names|tags|both] [--to OUT]
//                       [--lossy]
//   frondel-cli history FILE [--show N [--to FORMAT] | --restore N]
//   frondel-cli diff A B        (A, B: a file or FILE@N, a kept version; exit 0 equal, 1 different, 2 trouble)
//   frondel-cli formats
//
// Files are read into a document the way the editor opens them (a new tree holding only
// the root node, then the reader of the format). Every message box the run shows is
// written to the error stream as one line "box: TEXT" and answered with its default
// button; the line breaks of its text become spaces, and the editor's advice about saving
// over a partly read file is left out.
//
// Exit status: 0 when the command ran and read its input whole; 1 when the input cannot
// be read, a reader reported a failure in a box (the output may hold only part of the
// input; --partial accepts that, and convert and form write nothing without it), the target
// form of convert or replace would lose part of the tree (said on the error stream in the
// words of the editor's question; --lossy writes it anyway), find or replace found no
// match, or the output could not be written; 2 for a
// usage error, which writes one line ending in "(try frondel-cli --help)". cliUsage() is
// the full description.
//
// This file knows nothing of Qt: the parts that need real windows or the real printer
// (--show, --pdf) come through CliHooks, which main() installs: frondel-cli hands such a
// command over to frondel-cli-desktop, which has them.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dynform/cdynamic.h"
#include "dynform/formdump.h"
#include "dynform/cobjcoll.h"
#include "winsys/control.h"
#include "support/platform.h"
#include "winsys/form.h"

namespace frondel {

class Printer;

struct CliHooks {
    // A printer that writes every job it ends to the PDF file at path; nullptr (with a
    // reason) when that is not possible. Unset: --pdf is not available.
    std::function<std::unique_ptr<Printer>(const std::string& path, std::string& reason)> pdfPrinter;
    // Runs body with the desktop platform installed (real windows and message boxes) and
    // returns what body returns; returns 1 with a reason written to err when no desktop
    // can be opened. Unset: --show is not available.
    std::function<int(const std::function<int()>& body, std::ostream& err)> withDesktop;
    // Where the run keeps its files (log); unset: everything beside the program, as
    // portableFolders(executableFolder()).
    std::function<AppFolders()> folders;
    // Whether the files the run replaces (convert, history --restore) keep their versions
    // in the history (support/versionstore.h, app/versions.h).
    bool keepVersions = false;
    // Runs the whole command in a program that has the desktop (pdfPrinter and
    // withDesktop), for a command that needs them when they are unset here, and returns
    // its exit status. Unset: such a command is a usage error.
    std::function<int()> onDesktop;
};

// Runs one command; args are the command-line arguments without the program name.
// Normal output goes to out, boxes, errors and the usage text of a usage error to err.
int runCli(std::vector<std::string> args, std::ostream& out, std::ostream& err,
           const CliHooks& hooks = {});

// The text --help prints.
std::string cliUsage();

// Text as the tool prints it inside a field: "\" -> "\\", tab -> "\t", CR -> "\r",
// LF -> "\n", every other character below 32 -> "\xHH" (two upper-case hex digits).
std::string cliEscape(std::string_view text);

// One line per control of form in control order:
//   name TAB kind TAB container TAB left TAB top TAB width TAB height TAB visible TAB text
// then "tab" TAB key TAB caption for each tab of the form's tab strip "TabStrip1".
void cliDumpForm(const Form& form, std::ostream& out);

// The window a form model is built on.
using CliModelForm = ModelForm;

}  // namespace frondel
