// The platform services on Qt: message boxes, file dialogs, the printer, the event pump,
// the clock and the user's separators, and the display of forms (each in a FormWindow),
// modal or not, with pop-up menus and in-place label editing on the rendered tree views.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "qt/qtprinter.h"
#include "support/platform.h"

namespace frondel {

class FormWindow;

// The clipboard format that carries a copied subtree in the text tree form.
inline constexpr const char* kTextTreeMimeType = "application/x-frondel-texttree";

// "Desc|pattern|Desc|pattern" -> Qt name filters ("Desc (pattern)"). Patterns separated by
// ";" are kept together; "*.*" matches every file, as "*".
QStringList qtNameFilters(const std::string& filter);

class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    MsgResult messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    void beep() override;
    Printer& printer() override { return printer_; }
    void doEvents() override;
    std::string programFolder() override;
    // Located once, from the executable's folder and the process environment.
    const AppFolders& folders() override;
    // Uses these folders instead (tests).
    void setFolders(AppFolders f) { folders_ = std::move(f); }
    std::tm localTime() override;
    LocaleSeparators separators() override;
    void showModal(Form& form, Form* owner) override;
    void show(Form& form) override;
    void popupMenu(Form& form, MenuItem& menu) override;
    bool openWithDefaultApp(const std::string& path, std::string& reason) override;
    void startLabelEdit(Form& form, const std::string& treeViewName, const std::string& nodeKey) override;
    int64_t startTimer(int32_t ms, std::function<void()> f) override;
    void cancelTimer(int64_t id) override;
    // The subtree goes on the clipboard as kTextTreeMimeType and as text/plain.
    void setClipboard(const ClipboardData& data) override;
    ClipboardData clipboard() override;
    // Counts the clipboard's changes (its dataChanged signal) from the first call on.
    uint64_t clipboardGeneration() override;
    void printPreview(const std::function<void(Printer&)>& produce) override;

    // The window showing a form, or nullptr.
    FormWindow* windowFor(const Form& form) const;
    // Deletes the window of one form / every window still open; call before the forms
    // they show are destroyed.
    void releaseWindow(const Form& form);
    void releaseWindows();
    // The next pop-up menu opens at this global point instead of the pointer (a menu
    // asked for by the keyboard); nullopt forgets a point no menu used.
    void popupNextAt(std::optional<QPoint> global) { popupAt_ = global; }

private:
    QWidget* dialogParent(Form* form) const;
    uint64_t clipboardGeneration_ = 0;  // 0 until the first call starts counting
    QMetaObject::Connection clipboardWatch_;
    QtPrinter printer_;
    std::optional<AppFolders> folders_;
    std::optional<QPoint> popupAt_;
    std::unordered_map<const Form*, QPointer<FormWindow>> windows_;
    std::unordered_map<int64_t, std::unique_ptr<QTimer>> timers_;
    int64_t lastTimerId_ = 0;
};

}  // namespace frondel
