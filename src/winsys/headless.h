// The headless platform: every message box, file dialog and printed line is recorded;
// answers come from scripts that a test (or the command-line tool) sets up.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/platform.h"

namespace frondel {

struct PrintedLine {
    std::string text;  // the text of the whole line (several prints without line end join)
    bool bold = false; // the font of the first print on the line
};

struct PrintJob {
    std::vector<PrintedLine> lines;
    bool ended = false;   // endDoc() was called
    bool killed = false;  // killDoc() was called
};

class HeadlessPrinter : public Printer {
public:
    void setFontBold(bool bold) override;
    bool fontBold() const override { return bold_; }
    void print(const std::string& text, bool endLine) override;
    void endDoc() override;
    void killDoc() override;

    // Jobs sent to "paper" (ended), in order.
    std::vector<PrintJob> jobs;
    // The job being built (not yet ended).
    PrintJob current;
    // When set, the next print (or endDoc) throws AppError(err::PrinterError, failWith).
    std::optional<std::string> failWith;
    // When > 0, that many prints succeed and then failWith applies.
    int failAfterPrints = 0;
    // The page width in characters that pageColumns() reports (0: no width).
    int32_t columns = 0;
    int32_t pageColumns() override { return columns; }

private:
    bool bold_ = false;
    bool lineOpen_ = false;
    void checkFail();
};

struct RecordedBox {
    MessageBoxRequest request;
    MsgResult answer;
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();

    MsgResult messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    void beep() override { ++beeps; }
    Printer& printer() override { return printer_; }
    void doEvents() override;
    std::string programFolder() override { return programFolder_; }
    // Portable folders at the program folder unless setFolders chose others.
    const AppFolders& folders() override { return folders_; }
    std::tm localTime() override;
    LocaleSeparators separators() override { return separators_; }
    void showModal(Form& form, Form* owner) override;
    void show(Form& form) override;
    void popupMenu(Form& form, MenuItem& menu) override;
    bool openWithDefaultApp(const std::string& path, std::string& reason) override;
    int64_t startTimer(int32_t ms, std::function<void()> f) override;
    void cancelTimer(int64_t id) override;
    void setClipboard(const ClipboardData& data) override { clipboardData = data; }
    ClipboardData clipboard() override { return clipboardData; }
    // Runs produce once on a printer of its own and keeps the job in previews.
    void printPreview(const std::function<void(Printer&)>& produce) override;

    // --- scripting and records ---
    std::vector<RecordedBox> boxes;
    std::deque<MsgResult> answers;  // next answers; when empty, onUnexpectedBox decides
    // Called for a box with no scripted answer; returns the answer. Default: the box's
    // default button. Tests may set it to fail.
    std::function<MsgResult(const MessageBoxRequest&)> onUnexpectedBox;
    // Called for every box after it is recorded (the command-line tool prints them).
    std::function<void(const MessageBoxRequest&)> onBox;

    std::vector<FileDialogRequest> dialogs;
    std::deque<std::optional<std::string>> dialogAnswers;  // empty: cancelled

    // The "user" of a modal form: receives it once shown, must close it (Form::close).
    // Without one, a modal form is closed at once (like Cancel).
    std::function<void(Form&)> modalUser;
    std::vector<std::string> modalShown;  // names of forms shown modally

    // The "user" of a pop-up menu: gets the menu, may click an item.
    std::function<void(Form&, MenuItem&)> popupUser;
    std::vector<std::string> popupsShown;

    std::function<void()> onDoEvents;
    int doEventsCalls = 0;
    int beeps = 0;

    // The system clipboard: what the program put there, or what a test puts there as
    // another program would.
    ClipboardData clipboardData;

    // The jobs shown in print previews, in order (each as its printer received it).
    std::vector<PrintJob> previews;

    std::vector<std::string> openedFiles;  // openWithDefaultApp calls that succeeded
    bool openSucceeds = true;

    // Also makes every folder of folders() this one (portable mode).
    void setProgramFolder(std::string folder) {
        programFolder_ = std::move(folder);
        folders_ = portableFolders(programFolder_);
    }
    // Sets the folders (and the program folder to theirs).
    void setFolders(AppFolders f) {
        programFolder_ = f.programFolder;
        folders_ = std::move(f);
    }
    void setTime(const std::tm& t) { fixedTime_ = t; }
    void setSeparators(LocaleSeparators s) { separators_ = s; }

    HeadlessPrinter& headlessPrinter() { return printer_; }

    // Timers: the headless clock stands still until a test moves it on; then every timer
    // that has come due runs, earliest first (a timer started by one that runs counts
    // from the moment it was started).
    void advanceTimers(int32_t ms);
    // Timers started and not yet run or cancelled.
    size_t pendingTimers() const { return timers_.size(); }
    // Milliseconds until the next timer is due; -1 when none is pending.
    int64_t nextTimerIn() const;

    // Texts of every box shown so far.
    std::vector<std::string> boxTexts() const;

private:
    HeadlessPrinter printer_;
    std::string programFolder_;
    AppFolders folders_;
    std::optional<std::tm> fixedTime_;
    LocaleSeparators separators_;
    struct Timer {
        int64_t id;
        int64_t due;  // on the headless clock, in milliseconds
        std::function<void()> f;
    };
    std::vector<Timer> timers_;
    int64_t clockMs_ = 0;
    int64_t lastTimerId_ = 0;
};

}  // namespace frondel
