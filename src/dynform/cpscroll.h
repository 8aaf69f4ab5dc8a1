// CPScroll: scrolls a control that is larger than the area of its container. It creates a
// horizontal and a vertical scroll bar and a small corner button in the same container;
// refresh decides which bars are needed, places them along the right and bottom edges of
// the container's area, sets their ranges from the size difference, and the bars move the
// control when their value changes.
//
// All lengths are float twips; roundings go to the nearest integer, halves to even.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cobject.h"

namespace frondel {

class Control;
class Form;

class CPScroll : public cObject {
public:
    CPScroll();
    ~CPScroll() override;
    std::string typeName() const override { return "CPScroll"; }

    // Bit 1 allows the horizontal bar, bit 2 the vertical bar. Setting it refreshes when
    // a control has been set.
    int32_t ScrollBarType() const { return scrollBarType_; }
    void ScrollBarType(int32_t NewValue);
    // Takes NewControl as the scrolled control and creates "m_oHScroll" + Index,
    // "m_oVScroll" + Index and "m_oXScrollBtn" + Index in its container (out of the tab
    // order, hidden). Each failing stage is reported through writeLog
    // ("ScrollingControl.<n>:" + description) and the rest is not done.
    void ScrollingControl(int16_t Index, Control* NewControl);
    // Recomputes and places the bars; every failing step is skipped.
    void refresh();
    void MoveScrollUpDn();
    void MoveScrollUp();
    void MoveScrollDn();
    // Bar value / (max - min) x 100; 0 without the bar or with max == min.
    float PercertHorizontal() const;
    // Limits to 0..100 and sets the bar value to NewValue / 100 x (max - min), rounded.
    void PercertHorizontal(float NewValue);
    float PercertVertical() const;
    void PercertVertical(float NewValue);

    // Handlers of the bars' Change and the button's Click.
    void m_oHScroll_Change();
    void m_oVScroll_Change();
    void m_oXScrollBtn_Click();

    // The three controls (owned by the form; nullptr until created).
    Control* m_oHScroll = nullptr;
    Control* m_oVScroll = nullptr;
    Control* m_oXScrollBtn = nullptr;

    // The scrolled control and its container (not owned).
    Control* scrolledControl() const { return control_; }
    Control* container() const { return container_; }
    // Bar thickness (the height of a new horizontal bar), home position and margins.
    float barThickness() const { return thickness_; }
    float homeLeft = 0, homeTop = 0, rightMargin = 0, bottomMargin = 0;

private:
    Control* control_ = nullptr;
    Control* container_ = nullptr;
    Form* form_ = nullptr;
    int32_t scrollBarType_ = 0;
    float thickness_ = 0;
    // Hooks on the bars run only while this object lives.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
