/*
 * Holds the state of a form's controls and tells the form when it changes. A typical setter checks
 * its argument, returns early if the value is the same, stores it, then calls changed(), which
 * hands the property to the form; event handlers run last, so listeners and handlers find the new
 * state in place. Input from the user comes in through the user... methods, which run the same
 * setters or handlers inside the form's dispatch. Containers and label pairings are plain pointers
 * between controls of one form, kept free of loops and in step at both ends. Status bar panels and
 * tabs are numbered from 1, combo box items from 0.
 */
#include "winsys/control.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "support/anycase.h"
#include "support/errors.h"
#include "winsys/form.h"

namespace frondel {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a name; "control" is returned only for a value outside the cases.
const char* kindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::TextBox: return "textbox";
    case ControlKind::CheckBox: return "checkbox";
    case ControlKind::ComboBox: return "combobox";
    case ControlKind::CommandButton: return "commandbutton";
    case ControlKind::Frame: return "frame";
    case ControlKind::HScrollBar: return "hscrollbar";
    case ControlKind::VScrollBar: return "vscrollbar";
    case ControlKind::TabStrip: return "tabstrip";
    case ControlKind::StatusBar: return "statusbar";
    case ControlKind::TreeView: return "treeview";
    case ControlKind::PictureBox: return "picturebox";
    }
    return "control";
}

// The two scroll bars mirror each other: a vertical one starts 255 wide and 1215 high, a
// horizontal one 1215 wide and 255 high. A new kind gets 1215 here unless it is given a case.
float defaultWidth(ControlKind kind) {
    switch (kind) {
    case ControlKind::VScrollBar: return 255.0f;
    case ControlKind::StatusBar: return 4800.0f;
    case ControlKind::TabStrip:
    case ControlKind::TreeView: return 2895.0f;
    default: return 1215.0f;
    }
}

float defaultHeight(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::CheckBox:
    case ControlKind::HScrollBar:
    case ControlKind::StatusBar: return 255.0f;
    case ControlKind::TextBox:
    case ControlKind::ComboBox: return 285.0f;
    case ControlKind::CommandButton: return 375.0f;
    case ControlKind::Frame: return 975.0f;
    case ControlKind::VScrollBar: return 1215.0f;
    case ControlKind::PictureBox: return 975.0f;
    case ControlKind::TabStrip:
    case ControlKind::TreeView: return 1935.0f;
    }
    return 255.0f;
}

// The whole face name has to match an entry, so an empty string is refused. setFontName() stores
// the caller's spelling, not the one in this list.
bool knownFontFace(const std::string& face) {
    static const std::array<const char*, 16> faces = {
        "MS Sans Serif", "MS Serif", "Arial", "Arial Black", "Courier", "Courier New",
        "Tahoma", "Times New Roman", "Verdana", "Segoe UI", "System", "Lucida Console",
        "Georgia", "Trebuchet MS", "DejaVu Sans", "DejaVu Sans Mono"};
    return std::any_of(faces.begin(), faces.end(), [&](const char* f) { return equalsNoCase(f, face); });
}

// Writes the fields directly instead of through the setters, so the form gets no property
// notifications while the control is being built.
Control::Control(Form& form, ControlKind kind, std::string name, Control* container, int16_t index)
    : form_(form), kind_(kind), name_(std::move(name)), container_(container), index_(index) {
    width_ = defaultWidth(kind);
    height_ = defaultHeight(kind);
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::Frame:
    case ControlKind::StatusBar:
    case ControlKind::PictureBox:
        // These four kinds are the ones focusableKind() refuses; a kind added to one list belongs
        // in the other too, or Tab stops and focus disagree.
        tabStop_ = false;
        borderStyle_ = kind == ControlKind::Frame || kind == ControlKind::PictureBox ? 1 : 0;
        break;
    default:
        break;
    }
    if (kind == ControlKind::Label) backColor_ = 0x8000000F;
    if (kind == ControlKind::TextBox) backColor_ = 0x80000005;
}

Control::~Control() {
    // The form ended the pairings of a removed control; a form going away as a whole
    // only unlinks them.
    if (buddy_) buddy_->labelledBy_ = nullptr;
    // Without this the surviving partner would keep a pointer to freed memory, which spokenName()
    // reads through labelledBy_ and setCaption() through buddy_.
    if (labelledBy_) labelledBy_->buddy_ = nullptr;
}

void Control::setAccessibleName(const std::string& v) {
    if (accessibleName_ != v) { accessibleName_ = v; changed(Prop::Accessible); }
}

void Control::setAccessibleDescription(const std::string& v) {
    if (accessibleDescription_ != v) { accessibleDescription_ = v; changed(Prop::Accessible); }
}

// Keeps the pairing one to one: a label has at most one buddy, and a control at most one label. If
// label A names a text box and label B is then given the same box, A is unpaired first and B takes
// its place. nullptr ends the pairing and is accepted on a control of any kind.
void Control::setBuddy(Control* target) {
    if (target && (kind_ != ControlKind::Label || target == this || &target->form() != &form_))
        throw AppError(err::InvalidCall);
    if (buddy_ == target) return;
    Control* old = buddy_;
    // Has to run before the new link is made: the nested call clears target->labelledBy_, and
    // would wipe out this label's link if it came later.
    if (target && target->labelledBy_) target->labelledBy_->setBuddy(nullptr);
    if (old) old->labelledBy_ = nullptr;
    buddy_ = target;
    if (target) target->labelledBy_ = this;
    // Told only once both pointers are set, so a listener that asks the target for spokenName()
    // already gets the new label's caption.
    changed(Prop::Buddy);
    // The controls named now (or no longer) speak another name.
    if (old) old->changed(Prop::Accessible);
    if (target) target->changed(Prop::Accessible);
}

// The first source that applies wins: the control's own accessible name, returned unaltered, then
// the caption of its label, then its own caption. A label with an empty caption still counts, and
// the result is then empty.
std::string Control::spokenName() const {
    if (!accessibleName_.empty()) return accessibleName_;
    if (labelledBy_) return withoutMnemonic(labelledBy_->caption());
    return withoutMnemonic(caption_);
}

// Turns a caption into plain text: "&File" gives "File", "Save && Close" gives "Save & Close", and
// a lone "&" at the very end is dropped.
std::string withoutMnemonic(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        // Steps onto the character after the "&", which is then copied without being examined;
        // that is how the second half of "&&" survives as a literal "&".
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == '&') continue;
        out += caption[i];
    }
    return out;
}

// Finds the first "&" that marks a letter and returns that letter in upper case, or 0 if there is
// none. In "Save && E&xit" the pair is stepped over as a whole and the result is 'X'.
char mnemonicOf(const std::string& caption) {
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
    // caption.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // The cast to unsigned char matters: std::toupper is undefined for negative values, which
        // bytes above 127 become where char is signed.
        if (caption[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
        // Skips the second "&" of the pair; otherwise "&&x" would be read as marking x.
        ++i;
    }
    return 0;
}

void Control::changed(Prop what) { form_.notifyProperty(*this, what); }

// Climbs from the new container to the top and refuses if this control is met on the way, be it
// the container itself or one of its ancestors. A loop would keep visibleOnForm() climbing for
// ever. nullptr passes both checks and leaves the control without a container.
void Control::setContainer(Control* container) {
    for (Control* c = container; c; c = c->container())
        if (c == this) throw AppError(err::InvalidCall);
    if (container && &container->form() != &form_) throw AppError(err::InvalidCall);
    if (container_ == container) return;
    container_ = container;
    changed(Prop::Container);
}

void Control::setLeft(float v) { if (left_ != v) { left_ = v; changed(Prop::Geometry); } }
void Control::setTop(float v) { if (top_ != v) { top_ = v; changed(Prop::Geometry); } }
void Control::setWidth(float v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (width_ != v) { width_ = v; changed(Prop::Geometry); }
}
void Control::setHeight(float v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (height_ != v) { height_ = v; changed(Prop::Geometry); }
}
// Checks both sizes before storing anything, so a refused call leaves all four values alone. A
// change of several values is announced once, where the single setters would announce each.
void Control::move(float left, float top, float width, float height) {
    if (width < 0 || height < 0) throw AppError(err::InvalidPropertyValue);
    if (left_ == left && top_ == top && width_ == width && height_ == height) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    changed(Prop::Geometry);
}

void Control::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    changed(Prop::Visible);
}

// A control whose own flag is true still counts as hidden if one container above it is hidden. The
// form's own visibility is not looked at.
bool Control::visibleOnForm() const {
    for (const Control* c = this; c; c = c->container())
        if (!c->visible()) return false;
    return true;
}

// Has no test for an unchanged value: each call asks the form for a position and notifies, even if
// the control is in front already.
void Control::bringToFront() { z_ = form_.nextFrontZ(); changed(Prop::ZOrder); }
void Control::sendToBack() { z_ = form_.nextBackZ(); changed(Prop::ZOrder); }

void Control::setCaption(const std::string& v) {
    if (caption_ == v) return;
    caption_ = v;
    changed(Prop::Caption);
    // The paired control may be speaking this caption, see spokenName(), so its spoken name can
    // change although none of its own fields did.
    if (buddy_) buddy_->changed(Prop::Accessible);
}

// A handler of onChange may call setText() again; the recursion ends as soon as it sets the text
// already held.
void Control::setText(const std::string& v) {
    if (text_ == v) return;
    text_ = v;
    changed(Prop::Text);
    if (onChange) onChange();
}

void Control::setValue(int32_t v) {
    if (kind_ == ControlKind::CheckBox && (v < 0 || v > 2)) throw AppError(err::InvalidPropertyValue);
    if (kind_ == ControlKind::HScrollBar || kind_ == ControlKind::VScrollBar) {
        // The ends of a scroll bar may be given in either order: with min 100 and max 0, values
        // from 0 to 100 are accepted.
        const int32_t lo = std::min(min_, max_), hi = std::max(min_, max_);
        if (v < lo || v > hi) throw AppError(err::InvalidPropertyValue);
    }
    if (value_ == v) return;
    value_ = v;
    changed(Prop::Value);
    // A check box reports a new value as a click, also when code sets it; other kinds run
    // onChange.
    if (kind_ == ControlKind::CheckBox) {
        if (onClick) onClick();
    } else if (onChange) {
        onChange();
    }
}

void Control::setFontName(const std::string& v) {
    if (!knownFontFace(v)) throw AppError(err::InvalidPropertyValue);
    if (fontName_ != v) { fontName_ = v; changed(Prop::Font); }
}
void Control::setFontSize(float v) {
    if (v <= 0 || v > 2048) throw AppError(err::InvalidPropertyValue);
    if (fontSize_ != v) { fontSize_ = v; changed(Prop::Font); }
}
void Control::setFontBold(bool v) { if (fontBold_ != v) { fontBold_ = v; changed(Prop::Font); } }
void Control::setFontItalic(bool v) { if (fontItalic_ != v) { fontItalic_ = v; changed(Prop::Font); } }
void Control::setAlignment(int16_t v) {
    if (v < 0 || v > 2) throw AppError(err::InvalidPropertyValue);
    if (alignment_ != v) { alignment_ = v; changed(Prop::Alignment); }
}
void Control::setBackColor(uint32_t v) { if (backColor_ != v) { backColor_ = v; changed(Prop::BackColor); } }
void Control::setBorderStyle(int16_t v) {
    if (v < 0 || v > 1) throw AppError(err::InvalidPropertyValue);
    if (borderStyle_ != v) { borderStyle_ = v; changed(Prop::BorderStyle); }
}
void Control::setEnabled(bool v) { if (enabled_ != v) { enabled_ = v; changed(Prop::Enabled); } }
void Control::setTabStop(bool v) { if (tabStop_ != v) { tabStop_ = v; changed(Prop::TabStop); } }
void Control::setToolTip(const std::string& v) { if (toolTip_ != v) { toolTip_ = v; changed(Prop::ToolTip); } }
void Control::setSelStart(int32_t v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (selStart_ != v) { selStart_ = v; changed(Prop::Selection); }
}
void Control::setSelLength(int32_t v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (selLength_ != v) { selLength_ = v; changed(Prop::Selection); }
}
void Control::setMaxLength(int32_t v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (maxLength_ != v) { maxLength_ = v; changed(Prop::MaxLength); }
}
void Control::setLocked(bool v) { if (locked_ != v) { locked_ = v; changed(Prop::Locked); } }

// Moves one end of the range and pulls the value along if it falls outside. With 0 to 100 and
// value 10, a new min of 50 makes the value 50. Listeners hear Prop::Scroll alone, and onChange
// does not run.
void Control::setScrollMin(int32_t v) {
    if (v < -32768 || v > 32767) throw AppError(err::InvalidPropertyValue);
    if (min_ == v) return;
    min_ = v;
    // Sorted first because min may exceed max, and std::clamp requires its lower bound not to be
    // above the upper one.
    const int32_t lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (value_ < lo || value_ > hi) value_ = std::clamp(value_, lo, hi);
    changed(Prop::Scroll);
}
// Mirror of setScrollMin(). With 0 to 100 and value 80, a new max of -20 gives the range -20 to 0,
// so the value becomes 0.
void Control::setScrollMax(int32_t v) {
    if (v < -32768 || v > 32767) throw AppError(err::InvalidPropertyValue);
    if (max_ == v) return;
    max_ = v;
    const int32_t lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (value_ < lo || value_ > hi) value_ = std::clamp(value_, lo, hi);
    changed(Prop::Scroll);
}
void Control::setSmallChange(int32_t v) {
    if (v < 0 || v > 32767) throw AppError(err::InvalidPropertyValue);
    if (smallChange_ != v) { smallChange_ = v; changed(Prop::Scroll); }
}
void Control::setLargeChange(int32_t v) {
    if (v < 0 || v > 32767) throw AppError(err::InvalidPropertyValue);
    if (largeChange_ != v) { largeChange_ = v; changed(Prop::Scroll); }
}

void Control::setTag(const std::string& v) { if (tag_ != v) { tag_ = v; changed(Prop::Tag); } }
// Shares Prop::Buttons with setCancelButton(), so a listener has to read both flags to learn which
// one changed.
void Control::setDefault(bool v) { if (default_ != v) { default_ = v; changed(Prop::Buttons); } }
void Control::setCancelButton(bool v) { if (cancel_ != v) { cancel_ = v; changed(Prop::Buttons); } }
void Control::setPicture(const std::string& path) { if (picture_ != path) { picture_ = path; changed(Prop::Picture); } }

bool Control::focusableKind() const {
    switch (kind_) {
    case ControlKind::Label:
    case ControlKind::Frame:
    case ControlKind::StatusBar:
    case ControlKind::PictureBox: return false;
    default: return true;
    }
}

// Looks at kind, enabled state and visibility up through the containers. The Tab stop flag plays
// no part: it does not keep a control from taking the focus.
bool Control::canFocus() const { return focusableKind() && enabled_ && visibleOnForm(); }

bool Control::setFocus() { return form_.setFocus(this); }

// Returns what is left in the local copy after the handler has run, so a handler that takes its
// argument by reference can replace the key. The lambda refers to locals of this call, so dispatch
// has to run it before returning.
int16_t Control::userKeyPress(int16_t keyAscii) {
    int16_t key = keyAscii;
    form_.dispatch([&] {
        if (onKeyPress) onKeyPress(key);
    });
    return key;
}

int16_t Control::userKeyDown(int16_t keyCode, int16_t shift) {
    int16_t key = keyCode;
    form_.dispatch([&] {
        if (onKeyDown) onKeyDown(key, shift);
    });
    return key;
}

void Control::userSetText(const std::string& v) {
    form_.dispatch([&] { setText(v); });
}

// Runs the handler and changes no state. A check box is toggled through userSetValue(), where
// setValue() runs onClick itself; calling both would run the handler twice.
void Control::userClick() {
    form_.dispatch([&] {
        if (onClick) onClick();
    });
}

void Control::userSetValue(int32_t v) {
    form_.dispatch([&] { setValue(v); });
}

// ---------------------------------------------------------------- StatusBar

StatusBar::StatusBar(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::StatusBar, std::move(name), container, index) {}

const StatusPanel& StatusBar::panel(int32_t i) const {
    if (i < 1 || i > panelCount()) throw AppError(err::SubscriptOutOfRange);
    return panels_[static_cast<size_t>(i - 1)];
}

// Writable counterpart of panel(). It notifies nobody, so a caller that changes the panel must
// call changed(Prop::Panels) afterwards.
StatusPanel& StatusBar::at(int32_t i) {
    if (i < 1 || i > panelCount()) throw AppError(err::SubscriptOutOfRange);
    return panels_[static_cast<size_t>(i - 1)];
}

// Inserts in front of panel number before, or appends when before is 0 or negative, and returns
// the new panel's number. With three panels, 2 inserts at vector position 1 and returns 2, 4
// amounts to appending, and 5 throws with nothing changed.
int32_t StatusBar::addPanel(const std::string& text, int32_t before) {
    StatusPanel p;
    p.text = text;
    int32_t pos;
    if (before <= 0) {
        panels_.push_back(p);
        pos = panelCount();
    } else {
        if (before > panelCount() + 1) throw AppError(err::SubscriptOutOfRange);
        panels_.insert(panels_.begin() + (before - 1), p);
        pos = before;
    }
    changed(Prop::Panels);
    return pos;
}

void StatusBar::removePanel(int32_t i) {
    // Called only for its range check: erasing at a bad position would be undefined behaviour.
    at(i);
    panels_.erase(panels_.begin() + (i - 1));
    changed(Prop::Panels);
}

void StatusBar::clearPanels() {
    panels_.clear();
    changed(Prop::Panels);
}

void StatusBar::setPanelText(int32_t i, const std::string& text) {
    at(i).text = text;
    changed(Prop::Panels);
}
void StatusBar::setPanelName(int32_t i, const std::string& name) {
    at(i).name = name;
    changed(Prop::Panels);
}

// Joins the panels into one line: a panel with text "Ready" and no name, an empty one, and one
// named "Line" with text "12" give "Ready; Line: 12". The separator depends on what has been
// written so far, so skipped panels leave no stray "; ".
std::string StatusBar::spokenPanels() const {
    std::string out;
    for (const StatusPanel& p : panels_) {
        if (p.text.empty() && p.name.empty()) continue;
        if (!out.empty()) out += "; ";
        out += p.name.empty() ? p.text : p.name + ": " + p.text;
    }
    return out;
}

void StatusBar::setPanelWidth(int32_t i, float width) {
    if (width < 0) throw AppError(err::InvalidPropertyValue);
    at(i).width = width;
    changed(Prop::Panels);
}
void StatusBar::setPanelAutoSize(int32_t i, int16_t mode) {
    if (mode < 0 || mode > 2) throw AppError(err::InvalidPropertyValue);
    at(i).autoSize = mode;
    changed(Prop::Panels);
}
void StatusBar::setPanelPicture(int32_t i, const std::string& picture) {
    at(i).picture = picture;
    changed(Prop::Panels);
}

// ---------------------------------------------------------------- TabStrip

TabStrip::TabStrip(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::TabStrip, std::move(name), container, index) {}

const Tab& TabStrip::tab(int32_t i) const {
    if (i < 1 || i > tabCount()) throw AppError(err::SubscriptOutOfRange);
    return tabs_[static_cast<size_t>(i - 1)];
}

int32_t TabStrip::addTab(const std::string& key, const std::string& caption) {
    // Tabs without a key are exempt from the check, so several of them may exist.
    if (!key.empty())
        for (const auto& t : tabs_)
            if (t.key == key) throw AppError(err::KeyNotUnique);
    tabs_.push_back({key, caption});
    // The first tab added becomes the selected one without onClick. This keeps the rule that
    // selected_ is 0 exactly when there are no tabs.
    if (selected_ == 0) selected_ = 1;
    changed(Prop::Tabs);
    return tabCount();
}

void TabStrip::removeTab(int32_t i) {
    tab(i);
    tabs_.erase(tabs_.begin() + (i - 1));
    // Keeps selected_ within the tabs left. With tab 3 of 4 selected, removing tab 1 makes it 2,
    // still the same tab; removing tab 3 leaves it 3, now the former tab 4. If the last tab is
    // selected and removed, its left neighbour takes over. onClick does not run in these cases.
    if (tabs_.empty())
        selected_ = 0;
    else if (selected_ > i || selected_ > tabCount())
        selected_ = std::max(1, selected_ - 1);
    changed(Prop::Tabs);
}

void TabStrip::select(int32_t i) {
    tab(i);
    if (selected_ == i) return;
    selected_ = i;
    changed(Prop::Tabs);
    if (onClick) onClick();
}

// An empty result means either that no tab is selected or that the selected tab has no key.
std::string TabStrip::selectedKey() const {
    if (selected_ < 1 || selected_ > tabCount()) return "";
    return tabs_[static_cast<size_t>(selected_ - 1)].key;
}

void TabStrip::userSelect(int32_t i) {
    form().dispatch([&] { select(i); });
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Form& form, std::string name, Control* container, int16_t index)
    : Control(form, ControlKind::ComboBox, std::move(name), container, index) {}

void ComboBox::addItem(const std::string& item) {
    items_.push_back(item);
    changed(Prop::Items);
}

void ComboBox::removeItem(int32_t i) {
    if (i < 0 || i >= listCount()) throw AppError(err::InvalidCall);
    items_.erase(items_.begin() + i);
    // Keeps the same item selected when one before it goes: with index 3, removing item 1 gives 2.
    // Removing the selected item itself leaves none selected (-1), while the text stays as it was.
    if (listIndex_ == i)
        listIndex_ = -1;
    else if (listIndex_ > i)
        --listIndex_;
    changed(Prop::Items);
}

void ComboBox::clear() {
    items_.clear();
    listIndex_ = -1;
    changed(Prop::Items);
}

// Accepts -1 for no selection, which leaves the text alone. For an item the order is fixed: index
// stored, Prop::Items announced, text set (with onChange if it differs), and onClick last, so a
// click handler sees index and text agree.
void ComboBox::setListIndex(int32_t i) {
    if (i < -1 || i >= listCount()) throw AppError(err::InvalidPropertyValue);
    if (listIndex_ == i) return;
    listIndex_ = i;
    changed(Prop::Items);
    if (i >= 0) setText(items_[static_cast<size_t>(i)]);
    if (onClick) onClick();
}

// The reference points into the item list and lasts only until items are added or removed.
const std::string& ComboBox::list(int32_t i) const {
    if (i < 0 || i >= listCount()) throw AppError(err::InvalidCall);
    return items_[static_cast<size_t>(i)];
}

}  // namespace frondel
