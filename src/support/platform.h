// What the program asks of the outside world, behind one interface reached through
// platform(). The headless implementation (winsys/headless.h) records and scripts everything;
// the Qt implementation (src/qt) is the real desktop.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frondel {

class Form;
class MenuItem;

enum class MsgButtons { OK = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The answer a box gives when the user just presses Enter: its first button.
MsgResult defaultAnswer(MsgButtons buttons);
struct MessageBoxRequest;
// The answer of that request's default button (its defaultButton, else its first one).
MsgResult defaultAnswer(const MessageBoxRequest& request);

struct MessageBoxRequest {
    std::string text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;  // "" means the program's own title
    // The button that Enter presses and that the headless platform answers with; unset:
    // the first button.
    std::optional<MsgResult> defaultButton;
    // Captions for the buttons, in the order of the button set ("Save anyway", "Cancel"
    // for OKCancel); a missing or empty one keeps the standard caption.
    std::vector<std::string> buttonTexts;
};

// A common file dialog. The filter is "Description|pattern|Description|pattern...".
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialDir;
    std::string fileName;     // proposed file name
    std::string defaultExt;   // without or with the leading dot
    std::string filter;
    int filterIndex = 1;      // from 1
    bool overwritePrompt = false;
    bool fileMustExist = false;
};

// The default printer as a text surface. Every operation may throw AppError
// (err::PrinterError with a clear description when there is no printer or the job is
// refused). Nothing reaches paper before endDoc(); killDoc() throws the job away.
class Printer {
public:
    virtual ~Printer() = default;
    virtual void setFontBold(bool bold) = 0;
    virtual bool fontBold() const = 0;
    // Prints text; with endLine the line is ended (the next print starts a new line).
    virtual void print(const std::string& text, bool endLine) = 0;
    virtual void endDoc() = 0;
    virtual void killDoc() = 0;
    // How many characters of the regular font fit across the page, so that an indent
    // wider than the page can be cut at its edge; 0 when the page has no width (nothing
    // is cut).
    virtual int32_t pageColumns() { return 0; }
};

// Name of the settings file.
inline constexpr const char* kSettingsFileName = "FRONDEL.ini";

// Where the program keeps its files. There are two modes:
//  - portable: FRONDEL.ini stands beside the executable, and the executable's folder
//    holds everything (settings, icons, log, recent files; the file dialogs start there);
//  - installed: read-only data (the default FRONDEL.ini, icons/) comes from
//    <prefix>/share/frondel beside the executable's <prefix>/bin, and the user's files
//    live in the XDG base folders: settings in $XDG_CONFIG_HOME/frondel (~/.config),
//    the log and the recent-file list in $XDG_STATE_HOME/frondel (~/.local/state), own
//    icons in $XDG_DATA_HOME/frondel/icons (~/.local/share) when that folder exists.
// Folders are named here, never created: ensureFolder() makes one when it is first needed.
// Every path is absolute and has no trailing separator.
struct AppFolders {
    bool portable = true;
    std::string programFolder;    // the executable's folder
    std::string dataFolder;       // read-only program data
    std::string settingsFile;     // the FRONDEL.ini the options are read from and saved to
    std::string defaultSettings;  // installed: the shipped FRONDEL.ini a missing settingsFile
                                  // is copied from; portable: "" (the file is its own default)
    std::string iconsBase;        // the folder whose icons/ holds the icons; stored icon paths
                                  // ("icons/misc/book.ico") are taken from here
    std::string stateFolder;      // per-user state: log, recent files, recovery copies
    std::string dialogFolder;     // where Open and Save start when the tree has no file:
                                  // portable the program folder, installed the documents folder
};

// What locateFolders reads from the outside world.
struct FolderEnvironment {
    // The value of an environment variable; nullopt when it is not set.
    std::function<std::optional<std::string>(const std::string&)> variable;
    // The user's documents folder as the desktop names it ("" when unknown).
    std::function<std::string()> documentsFolder;
    // The user's home folder when HOME is not set ("" when unknown).
    std::function<std::string()> accountHome;
};

// The real environment: getenv, `xdg-user-dir DOCUMENTS` (run without a shell) and the
// password database.
FolderEnvironment processEnvironment();

// Decides the folders of a program whose executable lies in exeFolder. Portable when
// exeFolder/FRONDEL.ini exists. An XDG variable that is unset, empty or not an absolute
// path counts as unset (its default under the home folder applies). The documents folder
// is used only when it is an existing folder; else the home folder.
AppFolders locateFolders(const std::string& exeFolder, const FolderEnvironment& env);

// The portable set for a folder: everything in it.
AppFolders portableFolders(const std::string& folder);
// The folder of the running executable.
std::string executableFolder();

// A copied subtree as the clipboard holds it, in two forms.
struct ClipboardData {
    // The text tree form, so that another window of this program pastes it exactly;
    // "" when the clipboard holds none.
    std::string textTree;
    // Plain text, one line per node indented by one tab per level, for any program.
    std::string plainText;
};

// The user's number and date conventions.
struct LocaleSeparators {
    char32_t decimal = U'.';
    char32_t thousands = U',';
    char32_t date = U'/';
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual MsgResult messageBox(const MessageBoxRequest& request) = 0;
    // nullopt when the dialog is cancelled, else the chosen path.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    virtual void beep() = 0;
    virtual Printer& printer() = 0;
    // Lets pending window events run during a long operation.
    virtual void doEvents() = 0;
    // The folder the program runs from (no trailing separator).
    virtual std::string programFolder() = 0;
    // Where the program keeps its files (see AppFolders).
    virtual const AppFolders& folders() = 0;
    // Local wall-clock time.
    virtual std::tm localTime() = 0;
    virtual LocaleSeparators separators() = 0;
    // Shows a loaded form modally; returns when it is closed (Form::close()).
    virtual void showModal(Form& form, Form* owner) = 0;
    // Shows a form without blocking (the main window).
    virtual void show(Form& form) = 0;
    // Shows a pop-up menu at the pointer; the chosen item's click handler runs
    // before this returns.
    virtual void popupMenu(Form& form, MenuItem& menu) = 0;
    // Opens an existing regular file with the desktop's default application, without a
    // shell. Returns false with a reason when that was not possible.
    virtual bool openWithDefaultApp(const std::string& path, std::string& reason) = 0;
    // Starts an in-place edit of a tree node's label (no-op where nothing is shown).
    virtual void startLabelEdit(Form& form, const std::string& treeViewName, const std::string& nodeKey) { (void)form; (void)treeViewName; (void)nodeKey; }
    // A single-shot timer: f runs once from the event loop, about ms milliseconds from
    // now, unless cancelTimer is given the returned number first (an unknown or spent
    // number is ignored). The headless platform runs its timers only when told to.
    virtual int64_t startTimer(int32_t ms, std::function<void()> f) = 0;
    virtual void cancelTimer(int64_t id) = 0;
    // Puts both forms on the system clipboard, replacing what it held.
    virtual void setClipboard(const ClipboardData& data) { (void)data; }
    // What the system clipboard holds now (both forms "" when nothing usable).
    virtual ClipboardData clipboard() { return {}; }
    // A number that changes whenever the system clipboard's content changes, so that what
    // was read from it can be kept until then; 0 when the platform cannot tell (the
    // clipboard must then be read each time).
    virtual uint64_t clipboardGeneration() { return 0; }
    // Shows what produce prints, page by page, in a preview from which the user may
    // print; produce runs a whole print job on the printer it is given, as often as the
    // preview needs the pages. Returns when the preview is closed.
    virtual void printPreview(const std::function<void(Printer&)>& produce) { (void)produce; }
};

// The one platform of the process. Until one is installed, a platform without windows
// answers: every box gets its default answer, nothing is shown or printed.
Platform& platform();
// Installs a platform (not owned); nullptr restores the one without windows.
void setPlatform(Platform* p);

// The folders of the installed platform.
const AppFolders& folders();
// The per-user folder for state that is not a setting (log, recent files, recovery
// copies); not created here (ensureFolder).
std::string stateFolder();

// Creates folder and the folders above it when missing. False with a message naming the
// folder and the system's reason ("Cannot create the folder /x/y: Permission denied")
// when that fails or when the path names something that is not a folder.
bool ensureFolder(const std::string& folder, std::string& message);

// Installed mode, first start: copies the shipped default settings to the user's
// settings file when that file does not exist yet (its folder is created; the copy is
// written atomically, so an interrupted copy leaves no half file). True when the
// settings file exists afterwards or nothing had to be done; false with a message
// naming the real paths otherwise.
bool prepareSettingsFile(std::string& message);

// Where the Open and Save dialogs start: installed, the folder of currentFile when it has
// one that exists, else the documents folder; portable, the program folder as always.
std::string dialogStartFolder(const std::string& currentFile);

// Shortcut for the common box: OK button, no icon, the program's title.
MsgResult msgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const std::string& title = "");
// The same for a request with all its fields.
MsgResult msgBox(const MessageBoxRequest& request);

}  // namespace frondel
