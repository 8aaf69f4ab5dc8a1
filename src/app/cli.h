// frondel-cli: the editor's core run from the command line on the headless platform.
//
//   frondel-cli tree PATH [--as FMT] [--sep S] [--pattern P]
//   frondel-cli convert IN OUT [--as FMT] [--sep S] [--pattern P] [--to xml|nodexml|tre|ini] [--partial]
//   frondel-cli print PATH [--as FMT] [--sep S] [--pattern P] [--ini] [--pdf FILE]
//   frondel-cli form MODEL [--save OUT] [--xml OUT] [--show]
//   frondel-cli options INI [--show]
//   frondel-cli formats
//
// Files are read into a document the way the editor reads them (a new tree holding only
// the root node, then the reader of the format). Every message box the run shows is
// written to the error stream as "box: TEXT" and answered with its default button.
//
// Exit status: 0 when the command ran (also when a reader reported errors in its boxes,
// except for convert, which then writes nothing unless --partial is given), 1 when the
// input cannot be read at all, convert's reader reported a failure or the output could
// not be written, 2 for a usage error. cliUsage() is the full description.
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
