#include "app/cli.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>

#include "app/finder.h"
#include "app/versions.h"
#include "document/document.h"
#include "document/subtree.h"
#include "dynform/cdyncontrol.h"
#include "dynform/cdynamic.h"
#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "dynform/ctextbox.h"
#include "dynform/formdump.h"
#include "formats/cdir.h"
#include "formats/chier.h"
#include "formats/cini.h"
#include "formats/cprint.h"
#include "formats/cxml.h"
#include "formats/fileformats.h"
#include "formats/formatloss.h"
#include "formats/markdown.h"
#include "formats/texttree.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/version.h"
#include "support/versionstore.h"
#include "winsys/control.h"
#include "winsys/form.h"
#include "winsys/headless.h"
#include "winsys/treeview.h"

namespace frondel {

// ---------------------------------------------------------------- text helpers

std::string cliEscape(std::string_view text) { return dumpEscape(text); }

void cliDumpForm(const Form& form, std::ostream& out) { out << dumpForm(form); }

// runCli prints this text after a usage error as well as for --help. The options, formats and
// defaults named in it are set in parseOptions, parseAs, parseTo and the commands' option lists,
// so a change there needs one here.
std::string cliUsage() {
    return R"(Usage: frondel-cli COMMAND ARGUMENTS [OPTIONS]

Runs the editor's core without windows. Every message box the run shows is written to
standard error as one line "box: TEXT" and answered with its default button; log lines go
to the month's log file, as in the editor: beside the program when FRONDEL.ini stands
there, else in $XDG_STATE_HOME/frondel (default ~/.local/state/frondel).

Commands:
  tree PATH [--as FMT] [--sep S] [--pattern P] [--partial]
      Reads PATH into a new tree and prints one line per node in tree order, the root
      first:  depth TAB key TAB image TAB type TAB text TAB tag
      (depth 0 for the root; type is the node record's type number).
  convert IN OUT [--as FMT] [--sep S] [--pattern P] [--to FMT] [--headings N]
          [--partial] [--lossy]
      Reads IN as tree does and writes the tree to OUT: xml (the editor's file form),
      nodexml (numbered NODE elements), tre (text tree, version 1.00), ini, opml (OPML
      2.0), md (Markdown: nested bullet lists; --headings N writes the first N levels,
      at most 6, as headings) or json. The target form comes from --to, else from the
      extension of OUT (.tre, .ini, .opml, .md or .markdown, .json, else xml).
      When the reader reports a failure (the tree may hold only part of IN), nothing is
      written; --partial writes the tree read so far. When OUT's form cannot hold the
      tree exactly, what would be lost is written to standard error, in the words of
      the editor's question before such a save, and nothing is written; --lossy writes
      the file anyway.
  print PATH [--as FMT] [--sep S] [--pattern P] [--ini] [--pdf FILE] [--partial]
      Prints the tree as the editor's Print command does (with --ini in INI form) and
      writes the printed lines to standard output, bold text between ** and **. With
      --pdf the job goes through the real printer code into the PDF file FILE instead.
  form MODEL [--save OUT] [--xml OUT] [--show] [--partial]
      Builds a form from the form-model file MODEL on a window with the options dialog's
      fraRight frame and TabStrip1 tab strip, and prints one line per control in control
      order:  name TAB kind TAB container TAB left TAB top TAB width TAB height TAB
      visible TAB text  (container "-" for the window itself; positions and sizes in
      twips; visible 1 or 0; text is the caption, the text or the check state), then
      "tab TAB key TAB caption" for each tab. --show opens the form in a window instead;
      closing it ends the program.
      --save OUT also writes the built form back as form-model lines, page by page, the
      way the frames and controls save themselves, so that "form OUT" builds the same
      controls again (a text box, which writes no lines of its own, is written as the
      TYPE line that makes it and its position). --xml OUT also writes it as the
      controls' XML elements, each tab page in a <frame> element inside <form>. After a
      read that reported a failure neither is written, unless --partial is given.
  options INI [--show]
      Loads the settings file INI and builds the options dialog from it, printing its
      controls as form does. --show opens the real dialog; OK writes the file.
  find FILE PATTERN [--regex] [--case] [--words] [--in names|tags|both]
      Reads FILE as tree does and prints the path of every node below the root whose
      name (or tag, or either) holds PATTERN, in tree order: the names from the root
      down, joined by "/" (a "/" inside a name is written \/). PATTERN is plain text,
      letter case ignored; --regex makes it a regular expression (RE2 syntax), --case
      respects letter case, --words matches whole words only. Exit status 1 when no
      node matches.
  replace FILE PATTERN WITH [--regex] [--case] [--words] [--in names|tags|both] [--to OUT]
          [--lossy]
      Finds as find does and replaces every match with WITH (with --regex, \1 to \9
      are the groups and \0 the whole match), then writes the tree over FILE, or to
      OUT, in the form its extension names (.tre a text tree, else xml), through a
      temporary file. Prints how many nodes changed. Nothing is written when no node
      matches (exit status 1) or when a new name would be empty or longer than 32767
      characters. When the target's form cannot hold the changed tree exactly (a name
      with a space in XML, a "|" in a text tree's name), what would be lost is said as
      convert says it and nothing is written; --lossy writes it anyway.

  history FILE [--show N [--to xml|nodexml|tre|ini] | --restore N]
      Lists the versions of FILE kept in the history, one line per version, oldest
      first:  number TAB time TAB size in bytes TAB nodes. --show N writes version N to
      standard output (with --to, written again in that form); --restore N puts version
      N back in place of FILE through the same safe replace as every save (what FILE
      held is itself kept as a version).
  diff A B
      Compares two trees, each a file (read as tree does) or FILE@N, version N of FILE,
      and prints one line per change:  "+ path" added, "- path" removed,
      "~ path: name 'a' -> 'b'" changed (also tag, image, type), "> path -> new path"
      moved; a path is the node names from the root joined by "/". Exit status 0 when
      the trees are equal, 1 when they differ, 2 when one cannot be read.

  formats [--mime]
      Lists the file formats, one line per format:  name TAB extensions TAB what is
      done with it ("read write", "write"); a format without an extension is "-".
      --mime lists the MIME types of the formats instead, one per line.

Input formats (--as FMT): xml, tre (text tree), ini, opml, md (Markdown), json, dir (a
folder; files matching --pattern P, default *), sep (a separated text file; fields
separated by --sep S, default ;). Without --as: a folder is read as dir, otherwise the
extension decides (.xml, .tre, .ini, .opml, .md or .markdown, .json), and anything else
is read as xml. An OPML, Markdown or JSON file that cannot be read leaves nothing read;
one that holds something a tree has no place for is read with a message naming it (a
reported failure, as for the other readers). A text tree's root line gives the
root its name, image, tag and type.

In printed texts a backslash is written \\, a tab \t, CR \r, LF \n and any other
character below 32 as \xHH.

Every file convert and history --restore replace is kept in the history first (see
history): the state folder's history.sqlite; the settings HISTORY=0 turns it off.

Exit status:
  0  the command ran and its input was read whole
  1  the input cannot be read, or its reader reported a failure (the output may hold
     only part of the input; --partial makes that a success), or the target form of
     convert or replace would lose part of the tree (without --lossy), or find or
     replace found no match, or the output could not be written
  2  a usage error: the error and a pointer to this text are written to standard error
diff exits 0 when the trees are equal, 1 when they differ, 2 when one cannot be read.
  frondel-cli --help      shows this text.
  frondel-cli --version   shows the version.
)";
}

namespace {

// ---------------------------------------------------------------- platform of one run

// Collects the print jobs of a run: every line as runs of regular and bold text.
class RecordingPrinter : public Printer {
public:
    struct Run {
        std::string text;
        bool bold;
    };
    using Line = std::vector<Run>;

    void setFontBold(bool bold) override { bold_ = bold; }
    bool fontBold() const override { return bold_; }
    // A line stays open over several calls until one comes with endLine set, so a line can mix
    // fonts. Each piece keeps the font in force at its own call.
    void print(const std::string& text, bool endLine) override {
        if (!lineOpen_) {
            current_.emplace_back();
            lineOpen_ = true;
        }
        current_.back().push_back({text, bold_});
        if (endLine) lineOpen_ = false;
    }
    // Moves the job's lines behind those of earlier jobs and leaves the recorder ready for the
    // next one. A line still open is closed by this as it stands.
    void endDoc() override {
        for (auto& l : current_) lines.push_back(std::move(l));
        current_.clear();
        lineOpen_ = false;
    }
    void killDoc() override {
        current_.clear();
        lineOpen_ = false;
    }
    // Text output has the width of a wide line-printer page.
    int32_t pageColumns() override { return 132; }

    // Lines of every ended job, in order.
    std::vector<Line> lines;

private:
    // Lines of the job in progress. They reach the public list through endDoc alone, so killDoc
    // can drop a job without a trace in the output.
    std::vector<Line> current_;
    // True while the last line of current_ takes more text. It is set right after a line is added
    // and cleared whenever current_ is emptied, which is what makes current_.back() in print
    // valid.
    bool lineOpen_ = false;
    bool bold_ = false;
};

// Passes everything to another printer and notes whether any operation failed.
class WatchingPrinter : public Printer {
public:
    // Keeps a reference, so the target has to outlive this object.
    explicit WatchingPrinter(Printer& target) : target_(target) {}
    void setFontBold(bool bold) override { guard([&] { target_.setFontBold(bold); }); }
    bool fontBold() const override { return target_.fontBold(); }
    void print(const std::string& text, bool endLine) override {
        guard([&] { target_.print(text, endLine); });
    }
    // The count rises only after the target's endDoc has returned, because guard throws a failure
    // on before the increment is reached. cmdPrint relies on this to tell that a PDF job was
    // completed.
    void endDoc() override {
        guard([&] { target_.endDoc(); });
        ++jobs;
    }
    void killDoc() override { guard([&] { target_.killDoc(); }); }
    int32_t pageColumns() override { return target_.pageColumns(); }

    // Stays set once an operation has failed, so cmdPrint learns of it even if the printing code
    // catches the exception on the way.
    bool failed = false;
    int jobs = 0;

private:
    // Notes the failure and throws the same exception on, so the printing code behaves as it would
    // with the target itself.
    template <class F>
    void guard(F&& f) {
        try {
            f();
        } catch (...) {
            failed = true;
            throw;
        }
    }
    Printer& target_;
};

class CliPlatform : public HeadlessPlatform {
public:
    // The override lets one command catch the print job; with none set the headless platform's own
    // printer answers.
    Printer& printer() override { return printerOverride ? *printerOverride : HeadlessPlatform::printer(); }
    Printer* printerOverride = nullptr;  // not owned
};

// The folders of the current run (CliHooks::folders); unset: beside the program.
std::optional<AppFolders>& runFolders() {
    // One value for the whole process, set anew by runCli and read by each PlatformScope made
    // after that.
    static std::optional<AppFolders> folders;
    return folders;
}

// The state folder of the run, where the version history is kept.
std::string cliStateFolder() { return runFolders() ? runFolders()->stateFolder : platform().folders().stateFolder; }

// A message as one line of the error stream: the line breaks between its parts become
// spaces, and the characters below 32 that are left are escaped.
std::string oneLine(std::string_view text) {
    std::string line;
    bool broken = false;  // a line break came after the text so far
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            broken = !line.empty();
            continue;
        }
        if (broken) line += ' ';
        broken = false;
        line += c;
    }
    return cliEscape(line);
}

// A box's text as the tool writes it: one line, without the editor's advice about saving
// over a partly read file (the tool's own last line says what it did instead).
std::string boxLine(std::string text) {
    for (size_t at; (at = text.find(kPartialReadSaveAdvice)) != std::string::npos;)
        text.erase(at, std::string_view(kPartialReadSaveAdvice).size());
    return oneLine(text);
}

// Installs a CliPlatform for the life of the object and restores the one before.
class PlatformScope {
public:
    explicit PlatformScope(std::ostream& err) : previous_(&platform()) {
        if (runFolders()) p.setFolders(*runFolders());
        p.onBox = [&err](const MessageBoxRequest& r) { err << "box: " << boxLine(r.text) << '\n'; };
        // The program folder (settings, log) stays the one of the platform in place.
        p.setProgramFolder(previous_->programFolder());
        setPlatform(&p);
    }
    ~PlatformScope() { setPlatform(previous_); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

    CliPlatform p;

private:
    Platform* previous_;
};

// ---------------------------------------------------------------- arguments

struct UsageError {
    std::string text;
};

// The input: a file format of the table (fileformats.h), a folder or a separated file.
enum class InFormat { Auto, File, Dir, Sep };

struct Options {
    std::vector<std::string> positional;
    InFormat as = InFormat::Auto;
    const FileFormat* asFile = nullptr;  // with InFormat::File
    const FileFormat* to = nullptr;      // nullptr: the extension decides
    int32_t headings = 0;                // Markdown output: levels written as headings
    std::string sep = ";";
    std::string pattern = "*";
    bool ini = false;
    bool show = false;
    bool partial = false;
    bool lossy = false;
    bool mime = false;  // formats --mime
    bool hasPdf = false;
    std::string pdf;
    std::string saveTo;  // form --save OUT
    std::string xmlTo;   // form --xml OUT
};

// The names of the formats that read (or write), as a usage error lists them: "xml, tre
// or ini".
std::string formatNames(bool reading, std::vector<std::string> more) {
    std::vector<std::string> names;
    for (const FileFormat& f : fileFormats())
        if (reading ? f.open != nullptr : f.write != nullptr) names.emplace_back(f.name);
    names.insert(names.end(), more.begin(), more.end());
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

void parseAs(const std::string& v, Options& o) {
    if (v == "dir" || v == "sep") {
        o.as = v == "dir" ? InFormat::Dir : InFormat::Sep;
        return;
    }
    const FileFormat* f = findFormat(v);
    if (!f || !f->open) throw UsageError{"unknown input format '" + v + "' (" + formatNames(true, {"dir", "sep"}) + ")"};
    o.as = InFormat::File;
    o.asFile = f;
}

const FileFormat* parseTo(const std::string& v) {
    const FileFormat* f = findFormat(v);
    if (!f || !f->write) throw UsageError{"unknown output format '" + v + "' (" + formatNames(false, {}) + ")"};
    return f;
}

// What an option of a command is: not one it takes, a flag, or one that takes a value.
enum class OptionKind { Unknown, Flag, Value };

// Walks the arguments after the command: the positional ones come back in order, and each
// option goes to take with its value ("" for a flag). A value is the next argument, or
// what follows "=" in --name=value; a flag given a value, a missing value and an option
// kindOf does not know are usage errors. "--" ends the options; "-" is positional.
std::vector<std::string> walkArguments(const std::vector<std::string>& args,
                                       const std::function<OptionKind(const std::string&)>& kindOf,
                                       const std::function<void(const std::string&, const std::string&)>& take) {
    std::vector<std::string> positional;
    bool onlyPositional = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string a = args[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-' || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        switch (kindOf(a)) {
        case OptionKind::Unknown:
            throw UsageError{"unknown option " + a + " for " + args[0]};
        case OptionKind::Flag:
            if (inlineValue) throw UsageError{a + " takes no value"};
            break;
        case OptionKind::Value:
            if (!inlineValue) {
                if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
                value = args[++i];
            }
            break;
        }
        take(a, value);
    }
    return positional;
}

// Parses the arguments after the command. allowed lists the options the command takes.
Options parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                     size_t positionals) {
    Options o;
    auto flagOf = [&o](const std::string& a) -> bool* {
        return a == "--ini"       ? &o.ini
               : a == "--show"    ? &o.show
               : a == "--partial" ? &o.partial
               : a == "--lossy"   ? &o.lossy
               : a == "--mime"    ? &o.mime
                                  : nullptr;
    };
    auto kindOf = [&](const std::string& a) {
        if (std::find(allowed.begin(), allowed.end(), a) == allowed.end()) return OptionKind::Unknown;
        return flagOf(a) ? OptionKind::Flag : OptionKind::Value;
    };
    o.positional = walkArguments(args, kindOf, [&](const std::string& a, const std::string& value) {
        if (bool* flag = flagOf(a)) {
            *flag = true;
        } else if (a == "--as") {
            parseAs(value, o);
        } else if (a == "--headings") {
            if (value.size() != 1 || value[0] < '0' || value[0] - '0' > kMaxMarkdownHeadings)
                throw UsageError{"--headings takes a number of levels from 0 to 6"};
            o.headings = value[0] - '0';
        } else if (a == "--to") {
            o.to = parseTo(value);
        } else if (a == "--sep") {
            if (value.empty()) throw UsageError{"--sep needs a separator that is not empty"};
            o.sep = value;
        } else if (a == "--pattern") {
            o.pattern = value;
        } else if (a == "--pdf") {
            if (value.empty()) throw UsageError{"--pdf needs a file name"};
            o.hasPdf = true;
            o.pdf = value;
        } else if (a == "--save" || a == "--xml") {
            if (value.empty()) throw UsageError{a + " needs a file name"};
            (a == "--save" ? o.saveTo : o.xmlTo) = value;
        }
    });
    if (o.positional.size() != positionals) {
        throw UsageError{args[0] + " takes " + std::to_string(positionals) +
                         (positionals == 1 ? " path" : " paths") + ", " +
                         std::to_string(o.positional.size()) + " given"};
    }
    return o;
}

// ---------------------------------------------------------------- input checks

bool isDirectory(const std::string& path) {
    // A path that does not exist gives false like an ordinary file, so inputFormat goes on to its
    // extension and the later check in readInto names the reason. stat follows symbolic links, so
    // a link to a folder counts as one.
    struct stat st {};
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why path cannot be read as a file; "" when it can.
std::string fileProblem(const std::string& path) {
    const std::string p = nativePath(path);
    if (p.empty()) return "no file name";
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder";
    // Has to come before the open below: opening a FIFO for reading would block until a writer
    // appears.
    if (!S_ISREG(st.st_mode)) return "not an ordinary file";
    // Opening the file shows whether it may be read, which the result of stat alone does not tell.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

// Why path cannot be listed as a folder; "" when it can.
std::string folderProblem(const std::string& path) {
    const std::string p = nativePath(path);
    if (p.empty()) return "no folder name";
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    // As with files, the real attempt shows whether the folder may be listed.
    DIR* d = ::opendir(p.c_str());
    if (!d) return std::strerror(errno);
    ::closedir(d);
    return {};
}

// The path with the native separator turned into the stored one, for the path helpers.
std::string nativeToStored(std::string path) {
    // The path helpers split at backslashes: "forms/main.txt" has to become "forms\main.txt"
    // before getFileName can find "main.txt".
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string lowerExtension(const std::string& path) {
    // Either separator ends a folder name, and a dot before the last one belongs to a folder:
    // "my.dir/file" has no extension, while "a.b/Tree.TRE" gives ".tre".
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot);
    // Lowers ASCII letters alone, which does not depend on the locale and leaves the bytes of
    // UTF-8 characters as they are.
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return e;
}

InFormat inputFormat(const Options& o, const std::string& path) {
    if (o.as != InFormat::Auto) return o.as;
    if (isDirectory(path)) return InFormat::Dir;
    return InFormat::File;
}

// The file format read: the one --as names, else the one the extension chooses.
const FileFormat& inputFileFormat(const Options& o, const std::string& path) {
    return o.asFile ? *o.asFile : formatForPath(path);
}

const FileFormat& outputFormat(const Options& o, const std::string& path) {
    return o.to ? *o.to : formatForPath(path);
}

// A failure that reached the command from code that does not report it itself.
struct CliFailure {
    // Becomes the exit status of the program in runCli.
    int status;
    std::string text;
};

// Readers report every failure in a box: a read that showed one may have stopped early.
// Counts the boxes of one read.
class ReadWatch {
public:
    explicit ReadWatch(const CliPlatform& p) : p_(p), before_(p.boxes.size()) {}
    bool failed() const { return p_.boxes.size() != before_; }

private:
    const CliPlatform& p_;
    size_t before_;
};

// After a read that reported a failure the command's output may hold only part of the
// input: the run fails, unless --partial accepts that.
void failUnlessPartial(const ReadWatch& read, const Options& o, const std::string& path, const std::string& what) {
    if (read.failed() && !o.partial)
        throw CliFailure{1, "reading " + path + " reported a failure, so " + what +
                                " may hold only part of it (--partial accepts that)"};
}

// ---------------------------------------------------------------- reading a tree

// The document a command reads into, started as a new tree holding only the root node,
// as the editor starts one.
struct Session {
    Session() { doc_.resetToRoot(); }
    TreeDocument& doc() { return doc_; }

private:
    TreeDocument doc_;
};

// Reads path into the session's new tree. Throws CliFailure when the input cannot be read
// at all or a reader lets a failure reach its caller.
void readInto(Session& s, const Options& o, const std::string& path) {
    const InFormat f = inputFormat(o, path);
    if (const std::string why = f == InFormat::Dir ? folderProblem(path) : fileProblem(path); !why.empty()) {
        throw CliFailure{1, "cannot read " + path + ": " + why};
    }
    TreeDocument& doc = s.doc();
    switch (f) {
    case InFormat::Auto:
    case InFormat::File:
        // As the Open command does after its file dialog: the format's reader opens the
        // file as a new tree and reports its own failures.
        doc.currentFile = path;
        inputFileFormat(o, path).open(doc, path);
        return;
    case InFormat::Dir:
        cDir(doc).readDir(doc.root(), path, o.pattern, "0");
        return;
    case InFormat::Sep:
        cHier(doc).InSeparatedFile(path, o.sep);
        return;
    }
}

void dumpTree(const TreeDocument& doc, std::ostream& out) {
    const Preorder walk = doc.nodes();
    for (auto it = walk.begin(); it != walk.end(); ++it) {
        const TreeNode* n = *it;
        const cData* d = n->record();
        out << it.depth() << '\t' << cliEscape(n->key()) << '\t' << cliEscape(n->image()) << '\t'
            << (d ? std::to_string(d->objtype()) : std::string("-")) << '\t' << cliEscape(n->text())
            << '\t' << cliEscape(n->tag()) << '\n';
    }
}

// ---------------------------------------------------------------- commands

int cmdTree(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Options o = parseOptions(args, {"--as", "--sep", "--pattern", "--partial"}, 1);
    PlatformScope scope(err);
    Session s;
    const ReadWatch read(scope.p);
    readInto(s, o, o.positional[0]);
    dumpTree(s.doc(), out);
    out.flush();
    failUnlessPartial(read, o, o.positional[0], "the tree printed");
    return 0;
}

// Writes the session's tree to path; false when the file was not written. headings: the
// levels a Markdown file writes as headings.
bool writeTree(Session& s, const FileFormat& f, const std::string& path, int32_t headings = 0) {
    if (f.name == "md" && headings > 0) return writeMarkdownTree(s.doc(), path, headings);
    return f.write(s.doc(), path);
}

// What a file of the form loses of the tree, in the words of the editor's question.
FormatLoss lossOf(const FileFormat& f, const TreeDocument& doc, int32_t headings = 0) {
    if (f.name == "md" && headings > 0) return markdownLoss(doc, headings);
    return f.loss(doc);
}

// A tree is not written in a form that would not give it back, unless that is wanted:
// what would be lost is said in the words of the editor's question, and nothing is
// written.
void refuseLossyWrite(const FileFormat& f, const TreeDocument& doc, const std::string& target, bool lossy,
                      int32_t headings = 0) {
    const FormatLoss loss = lossOf(f, doc, headings);
    if (loss.lossless() || lossy) return;
    std::string text = loss.heading();
    for (const std::string& line : loss.lines()) text += "\n  " + line;
    throw CliFailure{1, text + "\nfrondel-cli: " + target + " was not written (--lossy writes it anyway)"};
}

// One line per file format: name TAB extensions TAB read and/or write; with --mime, the
// MIME types of the formats instead, one per line, each once (the desktop file lists
// them).
int cmdFormats(const std::vector<std::string>& args, std::ostream& out) {
    const Options o = parseOptions(args, {"--mime"}, 0);
    if (o.mime) {
        for (const std::string_view t : formatMimeTypes()) out << t << '\n';
        return 0;
    }
    for (const FileFormat& f : fileFormats()) {
        std::string exts;
        for (const std::string_view e : f.extensions) exts += (exts.empty() ? "" : " ") + std::string(e);
        std::string can = f.open ? "read" : "";
        if (f.write) can += can.empty() ? "write" : " write";
        out << f.name << '\t' << (exts.empty() ? "-" : exts) << '\t' << can << '\n';
    }
    return 0;
}

int cmdConvert(const std::vector<std::string>& args, std::ostream& err) {
    const Options o =
        parseOptions(args, {"--as", "--sep", "--pattern", "--to", "--headings", "--partial", "--lossy"}, 2);
    const std::string& in = o.positional[0];
    const std::string& outPath = o.positional[1];
    const FileFormat& f = outputFormat(o, outPath);
    PlatformScope scope(err);
    Session s;
    // Writing the tree of a read that stopped early (over the input itself, perhaps) would
    // lose the rest.
    const ReadWatch read(scope.p);
    readInto(s, o, in);
    if (read.failed() && !o.partial)
        throw CliFailure{1, "reading " + in + " reported a failure, so " + outPath +
                                " was not written (--partial writes the tree that was read)"};
    const KeepVersions keep(std::string(f.name), s.doc().nodeCount());

    refuseLossyWrite(f, s.doc(), outPath, o.lossy, o.headings);
    if (!writeTree(s, f, outPath, o.headings)) throw CliFailure{1, "could not write " + outPath};
    return 0;
}

// Writes one recorded line with its bold parts marked. The runs bold "Na", bold "me" and regular
// ": x" come out as "**Name**: x", because flush runs only where the font changes and at the end.
void printLine(const RecordingPrinter::Line& line, std::ostream& out) {
    // Neighbouring runs of the same font are one piece of text.
    std::string text;
    bool bold = false;
    auto flush = [&] {
        if (text.empty()) return;
        if (bold) {
            out << "**" << text << "**";
        } else {
            out << text;
        }
        text.clear();
    };
    for (const auto& r : line) {
        // An empty run must not touch the font state, or it would cut one bold text into two
        // marked pieces.
        if (r.text.empty()) continue;
        if (r.bold != bold) flush();
        bold = r.bold;
        text += r.text;
    }
    flush();
    out << '\n';
}

int cmdPrint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const CliHooks& hooks) {
    const Options o = parseOptions(args, {"--as", "--sep", "--pattern", "--ini", "--pdf", "--partial"}, 1);
    if (o.hasPdf && !hooks.pdfPrinter) {
        if (hooks.onDesktop) return hooks.onDesktop();
        throw UsageError{"--pdf is not available in this build"};
    }
    PlatformScope scope(err);
    Session s;
    const ReadWatch read(scope.p);
    readInto(s, o, o.positional[0]);

    RecordingPrinter recorder;
    std::unique_ptr<Printer> pdf;
    if (o.hasPdf) {
        std::string reason;
        pdf = hooks.pdfPrinter(o.pdf, reason);
        if (!pdf) throw CliFailure{1, "cannot print to " + o.pdf + ": " + reason};
    }
    WatchingPrinter watch(pdf ? *pdf : static_cast<Printer&>(recorder));
    scope.p.printerOverride = &watch;

    if (o.ini) {
        cIni(s.doc()).printIni(s.doc().root());
    } else {
        cPrint().TreePrint(s.doc().root());
    }

    scope.p.printerOverride = nullptr;
    if (!pdf) {
        for (const auto& line : recorder.lines) printLine(line, out);
    }
    if (watch.failed || (pdf && watch.jobs == 0)) {
        throw CliFailure{1, pdf ? "could not write " + o.pdf : std::string("the printout failed")};
    }
    out.flush();
    failUnlessPartial(read, o, o.positional[0], "the printout");
    return 0;
}

// The content frame of each tab page with the page before it, in page order.
struct FormPage {
    // Both pointers are set in every element that formPages returns.
    std::shared_ptr<cFrame> page, content;
};

std::vector<FormPage> formPages(const CliModelForm& form) {
    std::vector<FormPage> pages;
    // Pages are looked up by name, numbered from 1: page 2 consists of the items "TAB2" and
    // "FRA2". A page lacking either one is left out, so the result can be shorter than ntab.
    for (int16_t n = 1; n <= form.model.ntab; ++n) {
        const std::string num = std::to_string(n);
        FormPage p;
        try {
            p.page = form.fields.itemAs<cFrame>("TAB" + num);
            p.content = form.fields.itemAs<cFrame>("FRA" + num);
        } catch (const AppError&) {
            continue;  // a page the reader could not finish
        }
        if (p.page && p.content) pages.push_back(std::move(p));
    }
    return pages;
}

// The dynamic controls placed in a frame, in the collection's order.
std::vector<std::shared_ptr<cDynControl>> controlsIn(const CliModelForm& form, const std::shared_ptr<cFrame>& frame) {
    std::vector<std::shared_ptr<cDynControl>> r;
    // The collection counts from 1. A control belongs to the frame when its parent is that very
    // object; items that are not dynamic controls give null and are passed over.
    for (int32_t i = 1; i <= form.fields.Count(); ++i)
        if (auto c = form.fields.itemAs<cDynControl>(i); c && c->oparent == frame) r.push_back(std::move(c));
    return r;
}

// A text box writes no model lines of its own. The whole form's writer writes the TYPE
// line that makes it again (name, length, attribute codes, formula) and its position, so
// that the saved model builds the same form.
void saveTextBoxModel(const cTextBox& t, TextWriter& w) {
    // Writes "_" for an empty value so that each field keeps its place between the bars. A box
    // named Name with length 20, no attributes and no formula, and m_bLast 0, gives
    // "TYPE{LTEXT|Name|20|_|_|_|_}".
    const auto field = [](const std::string& v) { return v.empty() ? std::string("_") : v; };
    w.writeLine(std::string("TYPE{") + (t.m_bLast != 0 ? "LTEXTCR" : "LTEXT") + "|" + t.loadName + "|" +
                std::to_string(t.iLength) + "|" + field(t.sAttr) + "|" + field(t.sFormula) + "|_|_}");
    w.writeLine(t.posLine());
}

// The whole form as model lines: the header, then page by page the page's frames and
// the controls of its content frame, each as it saves itself (text boxes as above).
void saveFormModel(const CliModelForm& form, const std::string& path) {
    try {
        TextWriter w(nativePath(path));
        w.writeLine("VERSION{1}");
        w.writeLine("PROJECT{" + form.model.project + "}");
        for (const FormPage& p : formPages(form)) {
            // Each page is written from the outside in: the page, its content frame, then the
            // controls in that frame. The lines that make a container therefore come before those
            // of what it holds.
            p.page->doSave(w);
            p.content->doSave(w);
            for (const auto& c : controlsIn(form, p.content)) {
                if (const auto* t = dynamic_cast<const cTextBox*>(c.get()))
                    saveTextBoxModel(*t, w);
                else
                    c->doSave(w);
            }
        }
        // Reached only when every line before it was accepted; an AppError on the way skips it and
        // becomes a CliFailure.
        w.commit();
    } catch (const AppError& e) {
        throw CliFailure{1, "could not write " + path + ": " + e.description()};
    }
}

// The whole form as the controls' XML elements: one <frame> element per tab page,
// inside a <form> element.
void saveFormXml(const CliModelForm& form, const std::string& path) {
    cXml x;
    try {
        x.Newfile(nativePath(path));
        x.out("<form>");
        for (const FormPage& p : formPages(form)) {
            // A non-empty result is taken to mean that the page wrote the opening tag of its frame
            // element. The closing tag is written below on that condition, so that the two stay
            // paired.
            const bool open = !p.page->doXml(x).empty();
            p.content->doXml(x);
            for (const auto& c : controlsIn(form, p.content)) c->doXml(x);
            if (open) x.out("</frame>");
        }
        x.out("</form>");
        // The file is closed here only when no step has failed so far. A failure in closefile
        // itself is picked up by the check behind the try block.
        if (!x.failed()) x.closefile();
    } catch (const AppError& e) {
        throw CliFailure{1, "could not write " + path + ": " + e.description()};
    }
    // cXml can also record a failure without throwing, so passing the catch above does not yet
    // mean the file was written.
    if (x.failed()) throw CliFailure{1, "could not write " + path};
}

int cmdForm(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const CliHooks& hooks) {
    const Options o = parseOptions(args, {"--show", "--save", "--xml", "--partial"}, 1);
    if (o.show && !hooks.withDesktop) {
        if (hooks.onDesktop) return hooks.onDesktop();
        throw UsageError{"--show is not available in this build"};
    }
    if (o.show && (!o.saveTo.empty() || !o.xmlTo.empty()))
        throw UsageError{"--show cannot be combined with --save or --xml"};
    const std::string& path = o.positional[0];
    if (const std::string why = fileProblem(path); !why.empty()) {
        throw CliFailure{1, "cannot read " + path + ": " + why};
    }
    PlatformScope scope(err);
    CliModelForm form(getFileName(nativeToStored(path)));
    form.model.alsoErrorBox = [] { return globalOptions().getIntVal("OUTBOXERROR") == 1; };
    const ReadWatch read(scope.p);
    const bool whole = form.model.readModel(path, 0, &form.fields, &form.TabStrip1, &form.fraRight);
    const bool failed = !whole || read.failed();
    if (o.show) {
        const int status = hooks.withDesktop(
            [&] {
                platform().showModal(form, nullptr);
                return 0;
            },
            err);
        if (status == 0 && failed && !o.partial)
            throw CliFailure{1, "reading " + path + " reported a failure, so the form shown may hold only part of "
                                "it (--partial accepts that)"};
        return status;
    }
    // A model read only in part is written nowhere (over itself, perhaps), unless wanted.
    const bool writes = !o.saveTo.empty() || !o.xmlTo.empty();
    if (!failed || o.partial) {
        if (!o.saveTo.empty()) saveFormModel(form, o.saveTo);
        if (!o.xmlTo.empty()) saveFormXml(form, o.xmlTo);
    }
    cliDumpForm(form, out);
    out.flush();
    if (failed && !o.partial)
        throw CliFailure{1, "reading " + path + " reported a failure, so the form printed may hold only part of it" +
                                (writes ? std::string(" and nothing was written (--partial writes it)")
                                        : std::string(" (--partial accepts that)"))};
    return 0;
}

int cmdOptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const CliHooks& hooks) {
    const Options o = parseOptions(args, {"--show"}, 1);
    if (o.show && !hooks.withDesktop) {
        if (hooks.onDesktop) return hooks.onDesktop();
        throw UsageError{"--show is not available in this build"};
    }
    const std::string& ini = o.positional[0];
    if (const std::string why = fileProblem(ini); !why.empty()) {
        throw CliFailure{1, "cannot read " + ini + ": " + why};
    }
    PlatformScope scope(err);
    // The program's one option store: the dialog's text boxes read OUTBOXERROR from it.
    cOption& opts = globalOptions();
    if (!opts.iniread(ini)) throw CliFailure{1, "cannot read " + ini + ": " + oneLine(opts.readError())};
    if (o.show) {
        return hooks.withDesktop(
            [&] {
                frmOptions dlg(opts);
                platform().showModal(dlg, nullptr);
                if (!dlg.saveError.empty()) {
                    err << "frondel-cli: could not write " << ini << ": " << oneLine(dlg.saveError) << '\n';
                    return 1;
                }
                return 0;
            },
            err);
    }
    // Shown as the program shows it; the "user" looks at it and closes it.
    frmOptions dlg(opts);
    scope.p.modalUser = [&out](Form& f) {
        cliDumpForm(f, out);
        f.close();
    };
    platform().showModal(dlg, nullptr);
    return 0;
}

// ---------------------------------------------------------------- find and replace

// What find and replace were given: the file, the pattern, the replacement and the
// matcher's options.
struct FindArgs {
    std::string file, pattern, with, to;
    bool lossy = false;  // replace: write a target form that loses part of the tree
    FindOptions options;
};

FindArgs parseFindArgs(const std::vector<std::string>& args, bool replace) {
    FindArgs f;
    auto flagOf = [&](const std::string& a) -> bool* {
        return a == "--regex"                ? &f.options.regex
               : a == "--case"               ? &f.options.matchCase
               : a == "--words"              ? &f.options.wholeWords
               : replace && a == "--lossy"   ? &f.lossy
                                             : nullptr;
    };
    auto kindOf = [&](const std::string& a) {
        if (flagOf(a)) return OptionKind::Flag;
        return a == "--in" || (replace && a == "--to") ? OptionKind::Value : OptionKind::Unknown;
    };
    const std::vector<std::string> positional =
        walkArguments(args, kindOf, [&](const std::string& a, const std::string& value) {
            if (bool* flag = flagOf(a)) {
                *flag = true;
            } else if (a == "--to") {
                if (value.empty()) throw UsageError{"--to needs a file name"};
                f.to = value;
            } else if (value == "names") {
                f.options.in = FindIn::Names;
            } else if (value == "tags") {
                f.options.in = FindIn::Tags;
            } else if (value == "both") {
                f.options.in = FindIn::Both;
            } else {
                throw UsageError{"unknown value '" + value + "' for --in (names, tags or both)"};
            }
        });
    const size_t wanted = replace ? 3 : 2;
    if (positional.size() != wanted)
        throw UsageError{args[0] + " takes " + (replace ? "FILE PATTERN WITH" : std::string("FILE PATTERN")) + ", " +
                         std::to_string(positional.size()) + " arguments given"};
    f.file = positional[0];
    f.pattern = positional[1];
    if (f.pattern.empty()) throw UsageError{"the pattern is empty"};
    if (replace) f.with = positional[2];
    f.options.pattern = f.pattern;
    return f;
}

// The matcher of the arguments; a pattern or replacement that cannot be used is a usage
// error that says why.
NodeMatcher findMatcher(const FindArgs& f, bool replace) {
    NodeMatcher m(f.options);
    if (!m.error().empty()) throw UsageError{"bad regular expression '" + f.pattern + "': " + m.error()};
    if (replace) {
        if (const std::string why = m.replacementError(f.with); !why.empty())
            throw UsageError{"bad replacement '" + f.with + "': " + why};
    }
    return m;
}

// A node's names from the root down, joined by "/", each escaped as the tool prints
// texts, with "/" in a name written "\/".
std::string nodePath(const TreeNode* node) {
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = node; n; n = n->parent()) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        for (char c : cliEscape((*it)->text())) {
            if (c == '/') path += '\\';
            path += c;
        }
    }
    return path;
}

// Reads the file of find or replace; a read that reported a failure stops the command,
// since the tree may hold only part of the file.
void readForFind(Session& s, PlatformScope& scope, const std::string& file) {
    const size_t boxesBefore = scope.p.boxes.size();
    readInto(s, Options{}, file);
    if (scope.p.boxes.size() != boxesBefore) throw CliFailure{1, "reading " + file + " reported a failure"};
}

int cmdFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const FindArgs f = parseFindArgs(args, false);
    const NodeMatcher m = findMatcher(f, false);
    PlatformScope scope(err);
    Session s;
    readForFind(s, scope, f.file);
    const FindResult r = findNodes(s.doc().root(), false, m);
    for (const TreeNode* n : r.nodes) out << nodePath(n) << '\n';
    return r.nodes.empty() ? 1 : 0;
}

int cmdReplace(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const FindArgs f = parseFindArgs(args, true);
    const NodeMatcher m = findMatcher(f, true);
    const std::string target = f.to.empty() ? f.file : f.to;
    PlatformScope scope(err);
    Session s;
    readForFind(s, scope, f.file);
    TreeDocument& doc = s.doc();
    // Every new name is checked before the first change: a refused one writes nothing.
    std::vector<std::pair<TreeNode*, NodeFields>> changes;
    for (TreeNode* n : findNodes(doc.root(), false, m).nodes) {
        auto after = replacedFields(*n, m, f.with);
        if (!after) continue;
        if (const std::string problem = nameProblem(after->text); !problem.empty())
            throw CliFailure{1, nodePath(n) + ": " + problem + " Nothing was written."};
        changes.emplace_back(n, std::move(*after));
    }
    if (changes.empty()) throw CliFailure{1, "no node matches " + f.pattern + "; nothing was written"};
    for (auto& [n, after] : changes) setFields(doc, n, after);
    const FileFormat& form = outputFormat(Options{}, target);
    // A new name can be one the file's form cannot hold (a space in an XML name).
    refuseLossyWrite(form, doc, target, f.lossy);
    if (!writeTree(s, form, target)) throw CliFailure{1, "could not write " + target};
    out << changes.size() << (changes.size() == 1 ? " node" : " nodes") << " changed\n";
    return 0;
}

// ---------------------------------------------------------------- history and diff

// A version number as given on the command line: digits only, at least 1.
std::int64_t versionNumber(const std::string& text, const std::string& what) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoll(text) < 1)
        throw UsageError{what + " needs a version number (1, 2, ...), not '" + text + "'"};
    return std::stoll(text);
}

// The version number of a file, or a failure naming what the history holds.
VersionInfo versionOf(VersionStore& store, const std::string& file, const std::string& key, std::int64_t number) {
    for (VersionInfo& v : store.list(key))
        if (v.number == number) return std::move(v);
    throw CliFailure{1, file + " has no version " + std::to_string(number) + " in the history"};
}

int cmdHistory(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string show, restore, to;
    const std::vector<std::string> files = walkArguments(
        args,
        [](const std::string& a) {
            return a == "--show" || a == "--restore" || a == "--to" ? OptionKind::Value : OptionKind::Unknown;
        },
        [&](const std::string& a, const std::string& value) {
            (a == "--show" ? show : a == "--restore" ? restore : to) = value;
        });
    if (files.size() != 1) throw UsageError{"history takes 1 path, " + std::to_string(files.size()) + " given"};
    if (!show.empty() && !restore.empty()) throw UsageError{"history takes --show or --restore, not both"};
    if (!to.empty() && show.empty()) throw UsageError{"--to goes with --show"};
    if (!to.empty()) (void)parseTo(to);
    const std::string& file = files[0];
    PlatformScope scope(err);
    const std::string key = historyKey(file);
    VersionStore store(historyDatabasePath(cliStateFolder()));
    if (!show.empty()) {
        const VersionInfo v = versionOf(store, file, key, versionNumber(show, "--show"));
        const std::string bytes = store.content(key, v.number);
        out << (to.empty() ? bytes : versionAs(bytes, v.format, to));
        return 0;
    }
    if (!restore.empty()) {
        const VersionInfo v = versionOf(store, file, key, versionNumber(restore, "--restore"));
        const std::string bytes = store.content(key, v.number);
        {
            const KeepVersions keep(v.format, v.nodes);
            atomicWriteFile(file, bytes);
        }
        err << "frondel-cli: version " << v.number << " of " << file << " restored\n";
        return 0;
    }
    const std::vector<VersionRow> rows = historyRows(store, key);
    for (const VersionRow& r : rows)
        out << r.info.number << '\t' << versionTimeText(r.info.time) << '\t' << r.info.size << '\t' << r.nodes << '\n';
    return 0;
}

// One side of a diff: the tree of a file or of a kept version, FILE@N.
DiffTree diffSide(const std::string& operand, std::ostream& err) {
    const auto at = operand.rfind('@');
    const bool version = at != std::string::npos && at > 0 && at + 1 < operand.size() &&
                         operand.find_first_not_of("0123456789", at + 1) == std::string::npos &&
                         fileProblem(operand) != "";
    PlatformScope scope(err);
    const size_t boxesBefore = scope.p.boxes.size();
    DiffTree tree;
    if (version) {
        const std::string file = operand.substr(0, at);
        const std::string key = historyKey(file);
        VersionStore store(historyDatabasePath(cliStateFolder()));
        const VersionInfo v = versionOf(store, file, key, versionNumber(operand.substr(at + 1), "FILE@N"));
        tree = diffTreeOf(readVersion(store.content(key, v.number), v.format)->doc);
    } else {
        Session s;
        readInto(s, Options{}, operand);
        tree = diffTreeOf(s.doc());
    }
    if (scope.p.boxes.size() != boxesBefore) throw CliFailure{2, operand + " could not be read in full"};
    return tree;
}

int cmdDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Options o = parseOptions(args, {}, 2);
    try {
        const DiffTree a = diffSide(o.positional[0], err);
        const DiffTree b = diffSide(o.positional[1], err);
        const TreeDiff d = diffTrees(a, b);
        for (const std::string& line : describeDiff(d, a, b)) out << cliEscape(line) << '\n';
        return d.empty() ? 0 : 1;
    } catch (const CliFailure& e) {
        throw CliFailure{2, e.text};
    } catch (const UsageError&) {
        throw;
    } catch (...) {
        throw CliFailure{2, currentErrorDescription()};
    }
}

}  // namespace

int runCli(std::vector<std::string> args, std::ostream& out, std::ostream& err, const CliHooks& hooks) {
    runFolders().reset();
    if (hooks.folders) runFolders() = hooks.folders();
    // Files this run replaces keep their versions; a save whose versions could not be
    // kept says so on the error stream.
    // The history settings come from the run's settings file, read for them alone.
    struct VersionKeeping {
        explicit VersionKeeping(bool on, std::ostream& err) : on(on) {
            if (!on) return;
            settings.iniread(runFolders() ? runFolders()->settingsFile : defaultIniPath());
            keepVersions([&err](const std::string& message) { err << "frondel-cli: " << message << '\n'; },
                         cliStateFolder, [this]() -> const cOption& { return settings; });
        }
        cOption settings;
        ~VersionKeeping() {
            if (on) keepVersions({});
        }
        bool on;
    } versionKeeping(hooks.keepVersions, err);
    try {
        if (args.empty()) throw UsageError{"no command given"};
        const std::string& cmd = args[0];
        if (cmd == "--help" || cmd == "-h" || cmd == "help") {
            out << cliUsage();
            return 0;
        }
        if (cmd == "--version" || cmd == "-V") {
            out << "frondel-cli " << kVersion << '\n';
            out.flush();
            return out ? 0 : 1;
        }
        int status = 0;
        if (cmd == "tree") {
            status = cmdTree(args, out, err);
        } else if (cmd == "convert") {
            status = cmdConvert(args, err);
        } else if (cmd == "print") {
            status = cmdPrint(args, out, err, hooks);
        } else if (cmd == "form") {
            status = cmdForm(args, out, err, hooks);
        } else if (cmd == "options") {
            status = cmdOptions(args, out, err, hooks);
        } else if (cmd == "find") {
            status = cmdFind(args, out, err);
        } else if (cmd == "replace") {
            status = cmdReplace(args, out, err);
        } else if (cmd == "history") {
            status = cmdHistory(args, out, err);
        } else if (cmd == "diff") {
            status = cmdDiff(args, out, err);
        } else if (cmd == "formats") {
            status = cmdFormats(args, out);
        } else {
            throw UsageError{"unknown command '" + cmd + "'"};
        }
        out.flush();
        if (!out) {
            // Output that did not arrive (a full disk, a closed pipe) is no success.
            err << "frondel-cli: could not write the output\n";
            return 1;
        }
        return status;
    } catch (const UsageError& e) {
        err << "frondel-cli: " << e.text << " (try frondel-cli --help)\n";
        return 2;
    } catch (const CliFailure& e) {
        out.flush();
        err << "frondel-cli: " << e.text << '\n';
        return e.status;
    } catch (...) {
        // A failure that no reader reported and that reached the command.
        out.flush();
        err << "frondel-cli: " << oneLine(currentErrorDescription()) << '\n';
        return 1;
    }
}

}  // namespace frondel
