/*
 * Keeps a tree of menu items and reports changes to the form, if there is one. Setters compare
 * first, so setting the same value again announces nothing. User actions run their handler through
 * the form's dispatch, which lets queued Tabs run once the outermost handler returns; without a
 * form the handler is called directly.
 */
#include "winsys/menu.h"

#include "winsys/form.h"

namespace frondel {

MenuItem::MenuItem(Form* form, MenuItem* parent, std::string name, std::string caption)
    : form_(form), parent_(parent), name_(std::move(name)), caption_(std::move(caption)) {}

void MenuItem::changed() {
    if (form_) form_->notifyMenu(*this);
}

void MenuItem::setCaption(const std::string& v) { if (caption_ != v) { caption_ = v; changed(); } }
void MenuItem::setEnabled(bool v) { if (enabled_ != v) { enabled_ = v; changed(); } }
void MenuItem::setVisible(bool v) { if (visible_ != v) { visible_ = v; changed(); } }
void MenuItem::setChecked(bool v) { if (checked_ != v) { checked_ = v; changed(); } }
void MenuItem::setShortcut(const std::string& v) { if (shortcut_ != v) { shortcut_ = v; changed(); } }
void MenuItem::setShownKey(const std::string& v) { if (shownKey_ != v) { shownKey_ = v; changed(); } }
void MenuItem::setToolTip(const std::string& v) { if (toolTip_ != v) { toolTip_ = v; changed(); } }

void MenuItem::setOtherShortcuts(std::vector<std::string> v) {
    if (otherShortcuts_ == v) return;
    otherShortcuts_ = std::move(v);
    changed();
}

MenuItem& MenuItem::add(const std::string& name, const std::string& caption) {
    items_.push_back(std::make_unique<MenuItem>(form_, this, name, caption));
    // Announces this item, the parent, rather than the new child. The returned reference stays
    // valid as items_ grows, because the vector holds pointers.
    changed();
    return *items_.back();
}

MenuItem& MenuItem::addSeparator(const std::string& name) { return add(name, "-"); }

MenuItem* MenuItem::find(const std::string& name) {
    if (name_ == name) return this;
    for (auto& i : items_)
        if (MenuItem* f = i->find(name)) return f;
    return nullptr;
}

void MenuItem::userOpen() {
    auto run = [&] {
        if (onAboutToShow) onAboutToShow();
    };
    if (form_)
        form_->dispatch(run);
    else
        run();
}

bool MenuItem::userClick() {
    if (!enabled_ || isSeparator()) return false;
    // A disabled ancestor blocks the click even when the item itself is enabled.
    for (MenuItem* p = parent_; p; p = p->parent_)
        if (!p->enabled_) return false;
    auto run = [&] {
        if (onClick) onClick();
    };
    if (form_)
        form_->dispatch(run);
    else
        run();
    // Also true when no onClick is set: it means the click was accepted.
    return true;
}

}  // namespace frondel
