// What the program asks of the outside world, behind one interface reached through
// platform(). The headless implementation (headless.h) records and scripts everything;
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

struct MessageBoxRequest {
    std::string text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;  // "" means the program's own title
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
};

// The one platform of the process; a headless one until another is installed.
Platform& platform();
// Installs a platform (not owned); nullptr restores the built-in headless one.
void setPlatform(Platform* p);

// Shortcut for the common box: OK button, no icon, the program's title.
MsgResult msgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const std::string& title = "");

}  // namespace frondel
