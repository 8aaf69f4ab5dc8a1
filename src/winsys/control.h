// Window-system control models. A Control is one control of a Form: the properties the
// program reads and writes (twips as float), and plain event hooks set by its owner.
// Every property change is announced to the form's observers (the renderer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace frondel {

class Form;

enum class ControlKind {
    Label,
    TextBox,
    CheckBox,
    ComboBox,
    CommandButton,
    Frame,
    HScrollBar,
    VScrollBar,
    TabStrip,
    StatusBar,
    TreeView,
    PictureBox,
};

// "label", "textbox", ... as the command-line tool prints them.
const char* kindName(ControlKind kind);

enum class Prop {
    Geometry,
    Visible,
    ZOrder,
    Caption,
    Text,
    Value,
    Font,
    Alignment,
    BackColor,
    BorderStyle,
    Enabled,
    TabStop,
    ToolTip,
    Selection,
    Scroll,
    Tag,
    Container,
    MaxLength,
    Locked,
    Buttons,  // default / cancel button flags
    Panels,   // status bar
    Tabs,     // tab strip: tabs or selected tab
    Picture,
    Items,    // combo box list or list index
    Accessible,  // accessible name or description
    Buddy,       // the control a label names
};

class Control {
public:
    Control(Form& form, ControlKind kind, std::string name, Control* container, int16_t index);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& form() const { return form_; }
    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    // Index in a control array (txtData(3) has 3); -1 for a plain control.
    int16_t index() const { return index_; }

    // The container control (a frame, picture box or tab strip), or nullptr for the form.
    Control* container() const { return container_; }
    void setContainer(Control* container);

    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(float v);
    void setTop(float v);
    void setWidth(float v);
    void setHeight(float v);
    void move(float left, float top, float width, float height);

    // Scale coordinates exist for picture boxes (and forms); other kinds have none.
    bool hasScale() const { return kind_ == ControlKind::PictureBox; }
    float scaleLeft() const { return 0.0f; }
    float scaleTop() const { return 0.0f; }
    float scaleWidth() const { return width_; }
    float scaleHeight() const { return height_; }

    bool visible() const { return visible_; }
    void setVisible(bool v);
    // True when this control and every container up to the form are visible.
    bool visibleOnForm() const;

    // Stacking order among the siblings of one container: a larger z is in front.
    int32_t zOrder() const { return z_; }
    void bringToFront();
    void sendToBack();

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& v);
    // Text of a text box or combo box. Setting it raises change when it differs.
    const std::string& text() const { return text_; }
    void setText(const std::string& v);
    // Check state 0, 1 or 2 of a check box (setting a new value raises click);
    // value of a scroll bar (setting a new value raises change).
    int32_t value() const { return value_; }
    void setValue(int32_t v);

    const std::string& fontName() const { return fontName_; }
    // An unknown face is refused with AppError(err::InvalidPropertyValue).
    void setFontName(const std::string& v);
    float fontSize() const { return fontSize_; }
    void setFontSize(float v);
    bool fontBold() const { return fontBold_; }
    void setFontBold(bool v);
    bool fontItalic() const { return fontItalic_; }
    void setFontItalic(bool v);

    // 0 left, 1 right, 2 centre.
    int16_t alignment() const { return alignment_; }
    void setAlignment(int16_t v);
    uint32_t backColor() const { return backColor_; }
    void setBackColor(uint32_t v);
    // 0 none, 1 fixed single.
    int16_t borderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool v);
    // False for a control that takes the focus without checking the one that had it (a
    // Cancel button: leaving a dialog never asks for a correct entry first).
    bool causesValidation() const { return causesValidation_; }
    void setCausesValidation(bool v) { causesValidation_ = v; }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(const std::string& v);
    // Selection of a text box, in characters from 0.
    int32_t selStart() const { return selStart_; }
    int32_t selLength() const { return selLength_; }
    void setSelStart(int32_t v);
    void setSelLength(int32_t v);
    // Longest text a text box takes, in characters; 0 = no limit.
    int32_t maxLength() const { return maxLength_; }
    void setMaxLength(int32_t v);
    bool locked() const { return locked_; }
    void setLocked(bool v);

    // Scroll bars: minimum, maximum, small and large change (value is value()).
    int32_t scrollMin() const { return min_; }
    int32_t scrollMax() const { return max_; }
    int32_t smallChange() const { return smallChange_; }
    int32_t largeChange() const { return largeChange_; }
    void setScrollMin(int32_t v);
    void setScrollMax(int32_t v);
    void setSmallChange(int32_t v);
    void setLargeChange(int32_t v);

    const std::string& tag() const { return tag_; }
    void setTag(const std::string& v);

    // Command buttons: Enter presses the default button, Esc the cancel button.
    bool isDefault() const { return default_; }
    bool isCancel() const { return cancel_; }
    void setDefault(bool v);
    void setCancelButton(bool v);

    // What assistive technology (a screen reader) says for the control. An empty name
    // leaves it to spokenName(): the caption of the label that names the control, or the
    // control's own caption.
    const std::string& accessibleName() const { return accessibleName_; }
    void setAccessibleName(const std::string& v);
    const std::string& accessibleDescription() const { return accessibleDescription_; }
    void setAccessibleDescription(const std::string& v);
    // A label's buddy: the control its caption names and its mnemonic (the letter after
    // "&") moves the focus to. Controls of other kinds have none (AppError(err::InvalidCall));
    // a buddy on another form too. A control has at most one label: naming it from a
    // second label takes it from the first. Removing either ends the pairing.
    Control* buddy() const { return buddy_; }
    void setBuddy(Control* target);
    // The label whose buddy this control is, or nullptr.
    Control* labelledBy() const { return labelledBy_; }
    // The name a screen reader speaks: the accessible name, else the caption of the label
    // that names the control, else the control's own caption (buttons, check boxes),
    // without the mnemonic marks. "" when there is none.
    std::string spokenName() const;

    // Picture box: the picture shown (a file path, or "" for none).
    const std::string& picture() const { return picture_; }
    void setPicture(const std::string& path);

    // Whether the control can take the focus by its kind (labels, frames, status bars
    // and picture boxes cannot).
    bool focusableKind() const;
    // Focusable now: focusable kind, enabled, visible on the form.
    bool canFocus() const;
    // Asks the form to move the focus here (the validate rule applies).
    bool setFocus();

    // ---- events, set by the owning object ----
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    // The character code; set it to 0 to swallow the key.
    std::function<void(int16_t& keyAscii)> onKeyPress;
    // A key went down, before its key press: keyCode names the key (13 Enter, 27 Esc,
    // 112 to 123 F1 to F12), shift holds 1 shift, 2 ctrl, 4 alt. Set keyCode to 0 to
    // swallow the key.
    std::function<void(int16_t& keyCode, int16_t shift)> onKeyDown;
    // Raised before the focus moves away; set cancel to keep the focus here.
    std::function<void(bool& cancel)> onValidate;
    std::function<void()> onChange;
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    // button: 1 left, 2 right, 4 middle; shift: 1 shift, 2 ctrl, 4 alt; x, y in twips.
    std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseDown;
    std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseMove;
    std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseUp;

    // ---- input from the user (renderer or test) ----
    // A key typed into the control: runs the key-press hook; returns the character to
    // insert, or 0 when swallowed. The form's queued Tabs run afterwards.
    int16_t userKeyPress(int16_t keyAscii);
    // A key went down in the control: runs the key-down hook; returns the key code, or 0
    // when swallowed.
    int16_t userKeyDown(int16_t keyCode, int16_t shift);
    // The user changed the text (typing, paste): sets it and raises change.
    void userSetText(const std::string& v);
    void userClick();
    // The user moved a scroll bar or ticked a check box.
    void userSetValue(int32_t v);

protected:
    void changed(Prop what);

private:
    friend class Form;
    Form& form_;
    ControlKind kind_;
    std::string name_;
    Control* container_;
    int16_t index_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    int32_t z_ = 0;
    std::string caption_, text_, tag_, toolTip_, picture_;
    std::string accessibleName_, accessibleDescription_;
    Control* buddy_ = nullptr;
    Control* labelledBy_ = nullptr;
    int32_t value_ = 0;
    std::string fontName_ = "MS Sans Serif";
    float fontSize_ = 8.25f;
    bool fontBold_ = false, fontItalic_ = false;
    int16_t alignment_ = 0;
    uint32_t backColor_ = 0x8000000F;  // the system's button face
    int16_t borderStyle_ = 1;
    bool enabled_ = true, tabStop_ = true, locked_ = false;
    bool causesValidation_ = true;
    int32_t selStart_ = 0, selLength_ = 0, maxLength_ = 0;
    int32_t min_ = 0, max_ = 32767, smallChange_ = 1, largeChange_ = 1;
    bool default_ = false, cancel_ = false;
};

// The size a control has right after it is created at run time, by kind (twips).
float defaultWidth(ControlKind kind);
float defaultHeight(ControlKind kind);

// A caption as it reads: "&&" becomes "&" and a single "&" (the mnemonic mark) goes.
std::string withoutMnemonic(const std::string& caption);
// The letter after a caption's "&" in upper case; 0 when it has none.
char mnemonicOf(const std::string& caption);

// Font faces the controls accept.
bool knownFontFace(const std::string& face);

struct StatusPanel {
    std::string text;
    float width = 1440;
    int16_t autoSize = 0;  // 0 fixed, 1 spring (takes the rest), 2 fits its content
    std::string picture;
    int16_t alignment = 0;
    // What the panel shows ("Key"), spoken before its text.
    std::string name;
};

class StatusBar : public Control {
public:
    StatusBar(Form& form, std::string name, Control* container, int16_t index);

    int32_t panelCount() const { return static_cast<int32_t>(panels_.size()); }
    // Panels are numbered from 1; a number that does not exist throws
    // AppError(err::SubscriptOutOfRange).
    const StatusPanel& panel(int32_t i) const;
    // Adds a panel at the end (or before position i when i is given) and returns its number.
    int32_t addPanel(const std::string& text = "", int32_t before = 0);
    void removePanel(int32_t i);
    void clearPanels();
    void setPanelText(int32_t i, const std::string& text);
    void setPanelWidth(int32_t i, float width);
    void setPanelAutoSize(int32_t i, int16_t mode);
    void setPanelPicture(int32_t i, const std::string& picture);
    void setPanelName(int32_t i, const std::string& name);
    // The panels as a screen reader speaks them: "Key: R2; Level: 1", a panel without a
    // name by its text alone, empty panels left out.
    std::string spokenPanels() const;

private:
    StatusPanel& at(int32_t i);
    std::vector<StatusPanel> panels_;
};

struct Tab {
    std::string key;
    std::string caption;
};

class TabStrip : public Control {
public:
    TabStrip(Form& form, std::string name, Control* container, int16_t index);

    int32_t tabCount() const { return static_cast<int32_t>(tabs_.size()); }
    // Tabs are numbered from 1; a missing one throws AppError(err::SubscriptOutOfRange).
    const Tab& tab(int32_t i) const;
    // A key used twice throws AppError(err::KeyNotUnique). The first tab added becomes
    // the selected one.
    int32_t addTab(const std::string& key, const std::string& caption);
    void removeTab(int32_t i);
    // 0 when there are no tabs.
    int32_t selectedIndex() const { return selected_; }
    // Selecting another tab raises click.
    void select(int32_t i);
    // The key of the selected tab, "" when none.
    std::string selectedKey() const;
    // The area below the tab headers, relative to the strip's container (twips).
    float clientLeft() const { return left() + 30.0f; }
    float clientTop() const { return top() + 330.0f; }
    float clientWidth() const { return width() - 60.0f; }
    float clientHeight() const { return height() - 360.0f; }

    // The user clicked a tab header.
    void userSelect(int32_t i);

private:
    std::vector<Tab> tabs_;
    int32_t selected_ = 0;
};

class ComboBox : public Control {
public:
    ComboBox(Form& form, std::string name, Control* container, int16_t index);
    const std::vector<std::string>& items() const { return items_; }
    void addItem(const std::string& item);
    void removeItem(int32_t i);  // from 0
    void clear();
    int32_t listCount() const { return static_cast<int32_t>(items_.size()); }
    // -1 when nothing is chosen; choosing sets the text and raises click.
    int32_t listIndex() const { return listIndex_; }
    void setListIndex(int32_t i);
    const std::string& list(int32_t i) const;

private:
    std::vector<std::string> items_;
    int32_t listIndex_ = -1;
};

}  // namespace frondel
