// Menus: a tree of items with captions ("&" marks the access key), enabled state,
// separators and shortcuts, an "about to open" event and a click event.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frondel {

class Form;

class MenuItem {
public:
    MenuItem(Form* form, MenuItem* parent, std::string name, std::string caption);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& v);
    // A caption of "-" makes the item a separator line.
    bool isSeparator() const { return caption_ == "-"; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool checked() const { return checked_; }
    void setChecked(bool v);
    // A key sequence in portable text form ("Ctrl+N", "Del", "F2"); "" for none.
    const std::string& shortcut() const { return shortcut_; }
    void setShortcut(const std::string& v);
    // Further key sequences that choose the item as well (not shown in the menu).
    const std::vector<std::string>& otherShortcuts() const { return otherShortcuts_; }
    void setOtherShortcuts(std::vector<std::string> v);
    // A key that chooses the item through the control that has the focus (the tree
    // view's Enter for Edit): shown beside the caption as a shortcut is, but never made a
    // window shortcut, so the other controls keep the key. "" for none.
    const std::string& shownKey() const { return shownKey_; }
    void setShownKey(const std::string& v);
    // Shown when the pointer rests on the item; "" for none.
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(const std::string& v);

    MenuItem* parent() const { return parent_; }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    MenuItem& add(const std::string& name, const std::string& caption);
    MenuItem& addSeparator(const std::string& name);
    // Depth-first search by name (this item included); nullptr when missing.
    MenuItem* find(const std::string& name);

    // Raised before the item's sub-menu is shown (by the menu bar or as a pop-up).
    std::function<void()> onAboutToShow;
    std::function<void()> onClick;

    // The user opened this item's sub-menu: raises onAboutToShow.
    void userOpen();
    // The user chose this item: raises onClick if enabled (the form's queued Tabs run
    // afterwards). Returns false when the item is disabled.
    bool userClick();

private:
    void changed();
    Form* form_;
    MenuItem* parent_;
    std::string name_, caption_, shortcut_, shownKey_, toolTip_;
    std::vector<std::string> otherShortcuts_;
    bool enabled_ = true, visible_ = true, checked_ = false;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace frondel
