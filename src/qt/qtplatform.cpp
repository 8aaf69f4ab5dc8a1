/*
 * Carries out the program's platform calls with Qt. Forms are shown in windows recorded by form
 * address; the record finds parents for dialogs and the tree view for a label edit, and holds
 * guarded pointers, because a window may be deleted while its entry remains. Modal forms, boxes,
 * file dialogs and pop-up menus run a nested event loop, so timers and other handlers can run
 * before such a call returns. Timer callbacks go through guarded(), so that failures do not unwind
 * into Qt. Windows refer to their forms and must be released before the forms are destroyed.
 */
#include "qt/qtplatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <ctime>

#include "qt/convert.h"
#include "qt/renderer.h"
#include "qt/treewidget.h"
#include "winsys/form.h"
#include "winsys/menu.h"
#include "winsys/treeview.h"

namespace frondel {

// Walks the text in pairs, so a last part without a partner is ignored and an empty text gives an
// empty list. "Text tree (*.tre)|*.tre|All|*.*" gives "Text tree (*.tre)" and "All (*)".
QStringList qtNameFilters(const std::string& filter) {
    QStringList out;
    const QStringList parts = toQ(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (desc.isEmpty() && pattern.isEmpty()) continue;
        QStringList patterns;
        for (QString p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!p.isEmpty() && !patterns.contains(p)) patterns << p;
        }
        // A description without a usable pattern still becomes a filter, one that matches every
        // file.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        // Qt reads the patterns from the last parentheses of the text, so the description
        // is given exactly one pair, holding the patterns.
        if (desc.endsWith(QLatin1Char(')'))) {
            const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
            if (open >= 0) desc = desc.left(open).trimmed();
        }
        // Happens also when the description was nothing but parentheses: "(*.tre)" with "*.tre"
        // becomes "*.tre (*.tre)".
        if (desc.isEmpty()) desc = pattern;
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QtPlatform::QtPlatform() = default;

// The clipboard connection captures this but hangs on the application object, which can outlive
// the platform, so it has to be cut by hand. Disconnecting is harmless if counting never started.
// The windows go next, while the members they may reach still exist.
QtPlatform::~QtPlatform() {
    QObject::disconnect(clipboardWatch_);
    releaseWindows();
}

// Starts a single-shot timer and returns its id. Ids count up from 1 and are not reused, so a late
// cancel cannot hit a newer timer.
int64_t QtPlatform::startTimer(int32_t ms, std::function<void()> f) {
    const int64_t id = ++lastTimerId_;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // The callback lives inside the timer's own connection, so deleting the timer here would
    // destroy the function while it runs; deleteLater puts that off until control is back in the
    // event loop. The entry is erased before the callback is called, so the callback may start new
    // timers or cancel its own id without harm.
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, f = std::move(f)] {
        // The timer goes once it has fired; it is deleted when its signal is over.
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second.release()->deleteLater();
        timers_.erase(it);
        guarded(f);
    });
    // Negative delays count as 0. Even then the timeout comes from the event loop, not from this
    // call, so the entry made on the next line is there when it fires.
    timer->start(std::max<int32_t>(ms, 0));
    timers_.emplace(id, std::move(timer));
    return id;
}

// Destroying the timer also drops its callback. An id that has already fired or was never given
// out is simply not found.
void QtPlatform::cancelTimer(int64_t id) { timers_.erase(id); }

// The result is null both for a form with no entry and for one whose window has since deleted
// itself, because the QPointer clears itself.
FormWindow* QtPlatform::windowFor(const Form& form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.data();
}

void QtPlatform::releaseWindow(const Form& form) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    // The entry is removed before the window is deleted, so code that runs during the deletion no
    // longer finds a half-destroyed window through windowFor().
    QPointer<FormWindow> w = it->second;
    windows_.erase(it);
    if (w) delete w.data();
}

void QtPlatform::releaseWindows() {
    // The map is emptied first, so deletions cannot disturb the loop. One window may be the Qt
    // parent of another and take it along; the QPointer of the child is then null and it is not
    // deleted twice.
    auto windows = std::move(windows_);
    windows_.clear();
    for (auto& [form, w] : windows)
        if (w) delete w.data();
}

// Tries the form's own window, then the active modal widget, then the active window, and last the
// recorded windows. The result may be nullptr, which leaves the dialog without a parent.
QWidget* QtPlatform::dialogParent(Form* form) const {
    if (form)
        if (FormWindow* w = windowFor(*form)) return w;
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (QWidget* a = QApplication::activeWindow()) return a;
    // The window manager may not have activated a window that was just shown: a box
    // then still belongs to the program's visible window (a modal one first).
    QWidget* visible = nullptr;
    for (const auto& [f, w] : windows_) {
        if (!w || !w->isVisible()) continue;
        if (w->isModal()) return w;
        // Remembered only as a fallback while the search for a modal window goes on; with several
        // visible windows the map's order decides which one is used.
        visible = w;
    }
    return visible;
}

// ---------------------------------------------------------------- boxes and dialogs

MsgResult QtPlatform::messageBox(const MessageBoxRequest& request) {
    QMessageBox box(dialogParent(nullptr));
    box.setWindowTitle(request.title.empty() ? QStringLiteral("Frondel") : toQ(request.title));
    // Without this Qt guesses the format, and a text containing markup such as "<b>" would be
    // rendered instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQLines(request.text));
    switch (request.icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        MsgResult result;
    };
    // The order of the list matters: buttonTexts is matched to it by position, and its first entry
    // is the fallback for Enter and for the result. It must not be empty, so a new MsgButtons
    // value needs a case here.
    std::vector<Choice> choices;
    switch (request.buttons) {
    case MsgButtons::OK: choices = {{QMessageBox::Ok, MsgResult::OK}}; break;
    case MsgButtons::OKCancel: choices = {{QMessageBox::Ok, MsgResult::OK}, {QMessageBox::Cancel, MsgResult::Cancel}}; break;
    case MsgButtons::AbortRetryIgnore:
        choices = {{QMessageBox::Abort, MsgResult::Abort}, {QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Ignore, MsgResult::Ignore}};
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo: choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}}; break;
    case MsgButtons::RetryCancel: choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices) buttons |= c.button;
    box.setStandardButtons(buttons);
    // With YesNo, for example, buttonTexts[1] renames No. Missing or empty texts keep Qt's own
    // label, and surplus ones are ignored.
    for (size_t i = 0; i < choices.size() && i < request.buttonTexts.size(); ++i)
        if (!request.buttonTexts[i].empty())
            if (QAbstractButton* b = box.button(choices[i].button)) b->setText(toQ(request.buttonTexts[i]));
    // Enter answers with the request's default button, else with the first one.
    QMessageBox::StandardButton enter = choices.front().button;
    for (const Choice& c : choices)
        if (request.defaultButton && c.result == *request.defaultButton) enter = c.button;
    box.setDefaultButton(enter);
    box.exec();
    // If no button was clicked this is NoButton, which equals no choice, so the search falls
    // through to the rules below.
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.result;
    // Closed without a button: Cancel where there is one, else the first button.
    for (const Choice& c : choices)
        if (c.result == MsgResult::Cancel) return c.result;
    return choices.front().result;
}

std::optional<std::string> QtPlatform::fileDialog(const FileDialogRequest& request) {
    QFileDialog dlg(dialogParent(nullptr));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.title.empty()) dlg.setWindowTitle(toQ(request.title));
    else dlg.setWindowTitle(request.save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only an open request that insists on an existing file is restricted; saving must accept new
    // names.
    dlg.setFileMode(!request.save && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The request counts filters from 1, so 2 selects filters[1]. A value outside the list
        // leaves the dialog's own choice.
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dlg.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.initialDir.empty()) dlg.setDirectory(toQ(request.initialDir));
    QString ext = toQ(request.defaultExt);
    // Kept without the dot, the same form that pattern.mid(2) yields in the handler below.
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
    // A name typed without an extension gets the one of the filter the user picked
    // ("Text tree (*.tre)" saves name.tre); a filter of every file keeps the default.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, ext](const QString& filter) {
        // For "Text tree (*.tre)" the text after the last parenthesis is "*.tre)", chopped to
        // "*.tre", and the suffix becomes "tre". "*" does not start with "*." and "*.a *.b" has
        // two stars, so both go back to the default extension.
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const QString pattern = filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0).trimmed();
        const bool single = pattern.startsWith(QLatin1String("*.")) && pattern.count(QLatin1Char('*')) == 1 &&
                            !pattern.contains(QLatin1Char(' '));
        dlg.setDefaultSuffix(single ? pattern.mid(2) : ext);
    });
    if (!request.fileName.empty()) dlg.selectFile(toQ(request.fileName));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    return fromQ(QDir::toNativeSeparators(files.first()));
}

void QtPlatform::beep() { QApplication::beep(); }

// Handlers run inside this call, so forms may have been closed or changed by the time it returns.
void QtPlatform::doEvents() { QCoreApplication::processEvents(); }

std::string QtPlatform::programFolder() { return fromQ(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())); }

const AppFolders& QtPlatform::folders() {
    // Nothing is searched for if setFolders() came first. The reference returned points into
    // folders_, so a later setFolders() changes what its holder sees.
    if (!folders_) folders_ = locateFolders(programFolder(), processEnvironment());
    return *folders_;
}

std::tm QtPlatform::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // Writes into the caller's own structure, unlike std::localtime, whose shared buffer a later
    // call overwrites.
    localtime_r(&now, &t);
    return t;
}

LocaleSeparators QtPlatform::separators() {
    const QLocale loc = QLocale::system();
    LocaleSeparators s;
    // Converted to UCS-4 so that a separator outside the basic plane stays one character. Only the
    // first is used, and an empty text leaves the structure's default.
    const QList<uint> dec = loc.decimalPoint().toUcs4();
    if (!dec.isEmpty()) s.decimal = static_cast<char32_t>(dec.first());
    const QList<uint> grp = loc.groupSeparator().toUcs4();
    if (!grp.isEmpty()) s.thousands = static_cast<char32_t>(grp.first());
    // The date separator is the first character of the short date format that is
    // neither a field letter nor a quote.
    const QString fmt = loc.dateFormat(QLocale::ShortFormat);
    // In "dd/MM/yyyy" the letters are passed over and "/" is taken; in "d. M. yyyy" it is ".". A
    // format with no such character keeps the default.
    for (QChar ch : fmt) {
        if (ch.isLetter() || ch == QLatin1Char('\'') || ch.isSpace()) continue;
        s.date = static_cast<char32_t>(ch.unicode());
        break;
    }
    return s;
}

// ---------------------------------------------------------------- forms

void QtPlatform::showModal(Form& form, Form* owner) {
    if (!form.loaded()) form.load();
    // The load handler may already have closed the form.
    if (form.closed()) return;
    // Chosen before the new window exists, so the form cannot be picked as its own parent.
    QWidget* parent = dialogParent(owner);
    auto* win = new FormWindow(form, parent ? parent->window() : nullptr);
    windows_[&form] = win;
    // Every other window of the program is blocked while this one is open.
    win->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before the form is shown, because closing can already happen while it is being
    // shown. A quit sent to a loop that has not started is lost, so closed() is checked again
    // before exec(); otherwise the loop would wait for a signal that has already passed.
    QObject::connect(win, &FormWindow::formClosed, &loop, &QEventLoop::quit);
    form.setVisible(true);
    win->showForm();
    if (!form.closed()) loop.exec(QEventLoop::DialogExec);
    auto it = windows_.find(&form);
    if (it != windows_.end() && it->second == win) windows_.erase(it);
    delete win;
    if (parent) parent->window()->activateWindow();
}

// Returns without waiting for the form to close. A form that already has a window gets that window
// shown again instead of a second one.
void QtPlatform::show(Form& form) {
    if (!form.loaded()) form.load();
    if (form.closed()) return;
    FormWindow* win = windowFor(form);
    if (!win) {
        win = new FormWindow(form, nullptr);
        windows_[&form] = win;
        // The signal comes from the window itself, so it is deleted later and not inside its own
        // emission. Its entry stays behind with a null pointer, and the next show() replaces it.
        QObject::connect(win, &FormWindow::formClosed, win, &QObject::deleteLater);
    }
    form.setVisible(true);
    win->showForm();
}

void QtPlatform::popupMenu(Form& form, MenuItem& menu) {
    // Runs before the menu is filled, so changes its handler makes to the items still appear. It
    // is called without guarded(), as is userClick() below, so a failure in either reaches the
    // caller.
    menu.userOpen();
    QMenu popup(dialogParent(&form));
    FormWindow::fillMenu(&popup, menu, nullptr, [](MenuItem* mi) { guarded([&] { mi->userOpen(); }); }, nullptr);
    const QPoint at = popupAt_.value_or(QCursor::pos());
    // The point serves one menu only; the next opens at the pointer again unless a new point is
    // set.
    popupAt_.reset();
    QAction* chosen = popup.exec(at);
    if (!chosen) return;
    // The action carries its model item's address as a number. The click is reported only after
    // the menu has closed, and a dismissed menu reports none.
    auto* item = reinterpret_cast<MenuItem*>(chosen->data().value<quintptr>());
    if (item) item->userClick();
}

bool QtPlatform::openWithDefaultApp(const std::string& path, std::string& reason) {
    QString p = toQ(path);
#ifndef _WIN32
    // Done before the checks, since outside Windows a backslash would count as part of the file
    // name. The reason is written only when the result is false.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    const QFileInfo info(p);
    if (!info.exists()) {
        reason = "the file does not exist";
        return false;
    }
    if (!info.isFile()) {
        reason = "the path does not name a regular file";
        return false;
    }
    // A file URL goes to the desktop's handler for the file's type; no shell is involved.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        reason = "no application is associated with the file";
        return false;
    }
    return true;
}

// Does nothing if the form has no window, or the tree view or the node cannot be found.
void QtPlatform::startLabelEdit(Form& form, const std::string& treeViewName, const std::string& nodeKey) {
    FormWindow* w = windowFor(form);
    if (!w) return;
    NodeTreeView* view = w->treeView(treeViewName);
    if (!view) return;
    TreeNode* node = view->core().find(nodeKey);
    if (node) view->startEdit(node);
}

// ---------------------------------------------------------------- clipboard and preview

void QtPlatform::setClipboard(const ClipboardData& data) {
    // Both forms of the data go into one object, because each setMimeData() replaces the
    // clipboard's whole contents. An empty tree is left out, so the presence of the format tells a
    // reader that there is a subtree.
    auto* mime = new QMimeData;
    if (!data.textTree.empty())
        mime->setData(QLatin1String(kTextTreeMimeType), QByteArray::fromStdString(data.textTree));
    mime->setText(toQ(data.plainText));
    QGuiApplication::clipboard()->setMimeData(mime);  // the clipboard owns it
}

ClipboardData QtPlatform::clipboard() {
    ClipboardData data;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return data;
    // The tree's bytes are passed on unchanged, while the plain text is converted to UTF-8. A
    // format that is absent leaves its field empty.
    if (mime->hasFormat(QLatin1String(kTextTreeMimeType)))
        data.textTree = mime->data(QLatin1String(kTextTreeMimeType)).toStdString();
    if (mime->hasText()) data.plainText = fromQ(mime->text());
    return data;
}

uint64_t QtPlatform::clipboardGeneration() {
    // The first call returns 1 and connects the counter; the value 0 marks that this has not
    // happened yet, which keeps the connection single. Callers compare two results: equal values
    // mean no change was signalled in between.
    if (clipboardGeneration_ == 0) {
        clipboardGeneration_ = 1;
        clipboardWatch_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                           QGuiApplication::instance(), [this] { ++clipboardGeneration_; });
    }
    return clipboardGeneration_;
}

void QtPlatform::printPreview(const std::function<void(Printer&)>& produce) {
    // The producer can be run several times for one preview, so it should give the same pages each
    // time.
    showPrintPreview(dialogParent(nullptr), produce);
}

}  // namespace frondel
