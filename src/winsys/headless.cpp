/*
 * Plays the desktop for a program without a screen: requests are recorded and answered from queues
 * and callbacks set up beforehand. Prints build up the current job, which endDoc moves to the
 * finished jobs and killDoc drops. Forms and pop-up menus are handed to a callback that acts as
 * the user. Timers run on a counter that moves only in advanceTimers, apart from the time of day
 * that localTime gives.
 */
#include "winsys/headless.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/errors.h"
#include "winsys/form.h"
#include "winsys/menu.h"

namespace frondel {

// ---- printer ----

void HeadlessPrinter::checkFail() {
    // With failAfterPrints at 2, two prints pass while the count drops to 0, and the third throws.
    // failWith stays set, so later prints throw too until it is cleared.
    if (!failWith) return;
    if (failAfterPrints > 0) {
        --failAfterPrints;
        return;
    }
    throw AppError(err::PrinterError, *failWith);
}

void HeadlessPrinter::setFontBold(bool bold) { bold_ = bold; }

void HeadlessPrinter::print(const std::string& text, bool endLine) {
    checkFail();
    if (!lineOpen_) {
        current.lines.push_back(PrintedLine{text, bold_});
        lineOpen_ = true;
    } else {
        current.lines.back().text += text;
    }
    if (endLine) lineOpen_ = false;
}

void HeadlessPrinter::endDoc() {
    // endDoc is not a print: it fails only once the scripted failure applies.
    if (failWith && failAfterPrints == 0) throw AppError(err::PrinterError, *failWith);
    current.ended = true;
    jobs.push_back(std::move(current));
    current = PrintJob{};
    // Must be cleared together with the lines: a line still marked open would make the next print
    // call back() on an empty vector.
    lineOpen_ = false;
}

void HeadlessPrinter::killDoc() {
    current = PrintJob{};
    lineOpen_ = false;
}

// ---- platform ----

HeadlessPlatform::HeadlessPlatform() : programFolder_(executableFolder()), folders_(portableFolders(programFolder_)) {
    onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r); };
}

MsgResult HeadlessPlatform::messageBox(const MessageBoxRequest& request) {
    // Kept as an index because a callback may show another box, and the growing vector would
    // invalidate a reference. The bounds check below covers a callback that empties boxes.
    std::size_t index = boxes.size();
    boxes.push_back(RecordedBox{request, defaultAnswer(request)});
    if (onBox) onBox(request);
    MsgResult answer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    } else if (onUnexpectedBox) {
        answer = onUnexpectedBox(request);
    } else {
        answer = defaultAnswer(request);
    }
    if (index < boxes.size()) boxes[index].answer = answer;
    return answer;
}

std::optional<std::string> HeadlessPlatform::fileDialog(const FileDialogRequest& request) {
    dialogs.push_back(request);
    if (dialogAnswers.empty()) return std::nullopt;
    std::optional<std::string> a = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return a;
}

void HeadlessPlatform::doEvents() {
    ++doEventsCalls;
    if (onDoEvents) onDoEvents();
}

std::tm HeadlessPlatform::localTime() {
    if (fixedTime_) return *fixedTime_;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

void HeadlessPlatform::showModal(Form& form, Form* owner) {
    (void)owner;
    modalShown.push_back(form.name());
    if (!form.loaded()) form.load();
    // The load handler may already have closed the form.
    if (form.closed()) return;
    form.setVisible(true);
    if (modalUser) modalUser(form);
    // A modal form always ends closed; a user that left it open closes it like the
    // close box would.
    if (!form.closed()) {
        // onQueryUnload can refuse the close; the form is then only hidden and closed() stays
        // false.
        if (!form.close()) form.setVisible(false);
    }
}

void HeadlessPlatform::show(Form& form) {
    if (!form.loaded()) form.load();
    if (!form.closed()) form.setVisible(true);
}

void HeadlessPlatform::popupMenu(Form& form, MenuItem& menu) {
    popupsShown.push_back(menu.caption());
    menu.userOpen();
    if (popupUser) popupUser(form, menu);
}

bool HeadlessPlatform::openWithDefaultApp(const std::string& path, std::string& reason) {
    if (!openSucceeds) {
        reason = "no application is associated with the file";
        return false;
    }
    openedFiles.push_back(path);
    return true;
}

void HeadlessPlatform::printPreview(const std::function<void(Printer&)>& produce) {
    // A printer of its own keeps the preview out of printer_'s jobs and its scripted failure. If
    // produce ends several jobs, only the last is kept.
    HeadlessPrinter preview;
    produce(preview);
    // A job that failed and was thrown away shows an empty preview.
    previews.push_back(preview.jobs.empty() ? PrintJob{} : std::move(preview.jobs.back()));
}

std::vector<std::string> HeadlessPlatform::boxTexts() const {
    std::vector<std::string> r;
    r.reserve(boxes.size());
    for (const auto& b : boxes) r.push_back(b.request.text);
    return r;
}

int64_t HeadlessPlatform::startTimer(int32_t ms, std::function<void()> f) {
    timers_.push_back({++lastTimerId_, clockMs_ + std::max<int32_t>(ms, 0), std::move(f)});
    return lastTimerId_;
}

void HeadlessPlatform::cancelTimer(int64_t id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

int64_t HeadlessPlatform::nextTimerIn() const {
    int64_t next = -1;
    for (const Timer& t : timers_)
        if (next < 0 || t.due - clockMs_ < next) next = t.due - clockMs_;
    return next;
}

// Searches the whole list on each pass, since a callback may start or cancel timers. From clock 0,
// a 100 ms timer that restarts itself, advanced by 250, runs at 100 and 200 and is next due at
// 300.
void HeadlessPlatform::advanceTimers(int32_t ms) {
    const int64_t until = clockMs_ + std::max<int32_t>(ms, 0);
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->due <= until && (due == timers_.end() || it->due < due->due)) due = it;
        if (due == timers_.end()) break;
        clockMs_ = due->due;
        // Taken off the list before the call: the callback may change timers_ and so invalidate
        // the iterator.
        std::function<void()> f = std::move(due->f);
        timers_.erase(due);
        if (f) f();
    }
    clockMs_ = until;
}

}  // namespace frondel
