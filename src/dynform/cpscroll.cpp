/*
 * Scrolls an oversized control by moving it, not by painting: each bar holds the distance the
 * control has travelled from its home position, and the change handlers turn that value into a
 * negative offset. ScrollingControl comes first, since it stores the control and its container and
 * creates the bars and corner button that the rest works on. refresh then derives bar need,
 * placement and ranges from the current sizes, so it has to run again after a size, margin or home
 * position changes. The corner button and the percentage setters only change bar values and leave
 * the moving to the handlers.
 */
#include "dynform/cpscroll.h"

#include <algorithm>

#include "dynform/cdynobj.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// Runs one statement; its failure is ignored and the next statement runs.
template <class Fn>
void ignoring(Fn fn) {
    // Each call guards one step, so a failure abandons that step alone and variables it had not
    // yet assigned keep their earlier values.
    try {
        fn();
    } catch (...) {
    }
}

// Nearest 16-bit integer, halves to even; Overflow outside the range.
int32_t round16(float v) { return cint16(static_cast<double>(v)); }

}  // namespace

CPScroll::CPScroll() = default;
CPScroll::~CPScroll() = default;

// The value is kept even before a control is set. ScrollingControl does not call refresh, so the
// bars stay hidden until this setter or refresh is called after it.
void CPScroll::ScrollBarType(int32_t NewValue) {
    scrollBarType_ = NewValue;
    if (control_) refresh();
}

void CPScroll::ScrollingControl(int16_t Index, Control* NewControl) {
    const std::string n = str::decimal(Index);
    // The form owns the bars and the button, so their hooks can outlast this object. Each hook
    // locks this pointer before it touches any member; it is weak because a shared copy would
    // itself keep life_ alive.
    const std::weak_ptr<int> alive = life_;
    // Names the step in the log: a failure while creating the vertical bar is logged as
    // "ScrollingControl.3:". Members set by earlier stages stay set.
    int stage = 1;
    try {
        if (!NewControl) throw AppError(err::ObjectNotSet);
        control_ = NewControl;
        container_ = NewControl->container();
        form_ = &NewControl->form();

        stage = 2;
        m_oHScroll = &form_->add(ControlKind::HScrollBar, "m_oHScroll" + n, container_);
        m_oHScroll->onChange = [this, alive] {
            if (alive.lock()) m_oHScroll_Change();
        };

        stage = 3;
        m_oVScroll = &form_->add(ControlKind::VScrollBar, "m_oVScroll" + n, container_);
        m_oVScroll->onChange = [this, alive] {
            if (alive.lock()) m_oVScroll_Change();
        };

        stage = 4;
        m_oXScrollBtn = &form_->add(ControlKind::CommandButton, "m_oXScrollBtn" + n, container_);
        m_oXScrollBtn->onClick = [this, alive] {
            if (alive.lock()) m_oXScrollBtn_Click();
        };

        stage = 5;
        m_oHScroll->setTabStop(false);
        m_oVScroll->setTabStop(false);
        m_oXScrollBtn->setTabStop(false);
        m_oHScroll->setVisible(false);
        m_oVScroll->setVisible(false);
        m_oXScrollBtn->setVisible(false);
        // Read before refresh first resizes the bar. The one value serves as the height of the
        // horizontal bar, the width of the vertical bar and both sides of the button.
        thickness_ = m_oHScroll->height();
    } catch (...) {
        writeLog(0, 0, "ScrollingControl." + std::to_string(stage) + ":" + currentErrorDescription());
    }
}

void CPScroll::refresh() {
    const float T = thickness_;
    Control* const C = container_;
    Control* const K = control_;
    Control* const hs = m_oHScroll;
    Control* const vs = m_oVScroll;
    Control* const btn = m_oXScrollBtn;
    const bool allowH = (scrollBarType_ & 1) != 0;
    const bool allowV = (scrollBarType_ & 2) != 0;

    // A measurement that fails leaves its 0 behind. With an area of 0 the usable size is not
    // positive, and the placing steps below are passed over.
    float areaW = 0, areaH = 0, W = 0, H = 0;
    // A container without scale coordinates (a frame) is measured by its outer size; a
    // control placed directly on the form uses the form's client area.
    ignoring([&] {
        if (!C)
            areaW = dyn::need(K).form().clientWidth() - homeLeft - rightMargin;
        else if (C->hasScale())
            areaW = C->scaleWidth() - C->scaleLeft() - homeLeft - rightMargin;
        else
            areaW = C->width() - C->left() - homeLeft - rightMargin;
    });
    ignoring([&] {
        if (!C)
            areaH = dyn::need(K).form().clientHeight() - homeTop - bottomMargin;
        else if (C->hasScale())
            areaH = C->scaleHeight() - C->scaleTop() - homeTop - bottomMargin;
        else
            areaH = C->height() - C->top() - homeTop - bottomMargin;
    });
    ignoring([&] { W = dyn::need(K).width(); });
    ignoring([&] { H = dyn::need(K).height(); });

    // The two bars influence each other, because each takes T from the other direction. With an
    // area of 1000 x 800, T 250 and a control of 900 x 1000, the vertical bar is needed, the width
    // left is 750, and so the horizontal one is needed too. A control exactly as large as the area
    // needs no bar.
    bool needV = areaH < H && allowV;
    float usableW = areaW - (needV ? T : 0.0f);
    bool needH = usableW < W && allowH;
    float usableH = areaH;

    if (needH) {
        usableH = areaH - T;
        // The horizontal bar may in turn force the vertical one: a control of 1200 x 700 in 1000 x
        // 800 with T 250 leaves a height of 550, so needV turns true and the usable width drops to
        // 750. No further pass is needed, as needH is already true.
        if (!needV) {
            needV = usableH < H && allowV;
            usableW = usableW - (needV ? T : 0.0f);
        }
        if (usableW > 0) {
            // With both bars usableW already leaves the corner free. With this bar alone T is
            // taken off here to make room for the button: 1000 wide with T 250 gives a bar of 750.
            ignoring([&] { dyn::need(hs).move(homeLeft, usableH + homeTop, usableW - (needV ? 0.0f : T), T); });
            ignoring([&] { dyn::need(hs).setScrollMin(0); });
            // The maximum is the hidden part: 1200 in 750 gives 450, and at that value the
            // control's right edge meets the end of the usable width.
            ignoring([&] { dyn::need(hs).setScrollMax(round16(W - usableW)); });
            // Keeps the current scroll position if the new range still holds it: a left of -300
            // with home 0 gives d = 300, which fits 0..450. With a maximum of 200 it does not fit,
            // and both bar and control go home. The control is moved explicitly so that this does
            // not depend on the bar reporting a change.
            ignoring([&] {
                const float d = homeLeft - dyn::need(K).left();
                Control& bar = dyn::need(hs);
                if (d >= static_cast<float>(bar.scrollMin()) && d <= static_cast<float>(bar.scrollMax())) {
                    bar.setValue(round16(d));
                } else {
                    ignoring([&] { bar.setValue(0); });
                    dyn::need(K).setLeft(homeLeft);
                }
            });
            // Steps are a fifth of the visible width and the whole of it. The added 1 keeps a step
            // from being 0 in a very narrow area; 750 gives 151 and 751.
            ignoring([&] { dyn::need(hs).setSmallChange(round16(usableW / 5.0f) + 1); });
            ignoring([&] { dyn::need(hs).setLargeChange(round16(usableW) + 1); });
            ignoring([&] { dyn::need(hs).bringToFront(); });
        }
    }
    if (!needH) {
        ignoring([&] { dyn::need(hs).sendToBack(); });
        // Without a bar the user could not bring back a part scrolled out of view, so the control
        // returns home.
        ignoring([&] { dyn::need(K).setLeft(homeLeft); });
    }
    if (!needV) {
        ignoring([&] { dyn::need(vs).sendToBack(); });
        ignoring([&] { dyn::need(K).setTop(homeTop); });
    } else if (usableH > 0) {
        // Mirrors the horizontal case: the height gives up T here only when there is no horizontal
        // bar, since otherwise usableH has already lost it.
        ignoring([&] { dyn::need(vs).move(usableW + homeLeft, homeTop, T, usableH - (needH ? 0.0f : T)); });
        ignoring([&] { dyn::need(vs).setScrollMin(0); });
        ignoring([&] { dyn::need(vs).setScrollMax(round16(H - usableH)); });
        ignoring([&] {
            const float d = homeTop - dyn::need(K).top();
            Control& bar = dyn::need(vs);
            if (d >= static_cast<float>(bar.scrollMin()) && d <= static_cast<float>(bar.scrollMax())) {
                bar.setValue(round16(d));
            } else {
                ignoring([&] { bar.setValue(0); });
                dyn::need(K).setTop(homeTop);
            }
        });
        ignoring([&] { dyn::need(vs).setSmallChange(round16(usableH / 5.0f) + 1); });
        ignoring([&] { dyn::need(vs).setLargeChange(round16(usableH) + 1); });
        ignoring([&] { dyn::need(vs).bringToFront(); });
    }
    // MoveScrollDn and MoveScrollUp read this visibility to decide which bars take part.
    ignoring([&] { dyn::need(hs).setVisible(needH); });
    ignoring([&] { dyn::need(vs).setVisible(needV); });
    if (needH || needV) {
        ignoring([&] { dyn::need(btn).move(areaW - T, areaH - T, T, T); });
        ignoring([&] { dyn::need(btn).setVisible(true); });
        ignoring([&] { dyn::need(btn).bringToFront(); });
    } else {
        ignoring([&] { dyn::need(btn).setVisible(false); });
    }
}

void CPScroll::MoveScrollUpDn() {
    std::string tag;
    ignoring([&] { tag = dyn::need(m_oXScrollBtn).tag(); });
    // The button's tag remembers the last jump: "NW" means the next click returns to the start,
    // and any other tag sends it to the end.
    if (tag == "NW")
        MoveScrollUp();
    else
        MoveScrollDn();
}

void CPScroll::MoveScrollDn() {
    for (Control* bar : {m_oHScroll, m_oVScroll})
        ignoring([&] {
            // Hidden bars are passed over, as refresh does not update the range of a bar it does
            // not need.
            if (dyn::need(bar).visible()) bar->setValue(bar->scrollMax());
        });
    ignoring([&] { dyn::need(m_oXScrollBtn).setTag("NW"); });
}

void CPScroll::MoveScrollUp() {
    for (Control* bar : {m_oHScroll, m_oVScroll})
        ignoring([&] {
            if (dyn::need(bar).visible()) bar->setValue(bar->scrollMin());
        });
    ignoring([&] { dyn::need(m_oXScrollBtn).setTag("SE"); });
}

namespace {

float percentOf(const Control* bar) {
    if (!bar) return 0;
    // Taken in 32 bits, and tested for 0 before the division. A value of 150 in 0..450 gives about
    // 33.3.
    const int32_t range = bar->scrollMax() - bar->scrollMin();
    if (range == 0) return 0;
    return static_cast<float>(bar->value()) / static_cast<float>(range) * 100.0f;
}

void setPercent(Control* bar, float v) {
    if (!bar) return;
    ignoring([&] {
        // A request of 150 counts as 100. Halves round to even, so 50 percent of a range of 451 is
        // 225.5 and sets 226.
        const float p = std::clamp(v, 0.0f, 100.0f);
        const float range = static_cast<float>(bar->scrollMax() - bar->scrollMin());
        bar->setValue(round16(p / 100.0f * range));
    });
}

}  // namespace

float CPScroll::PercertHorizontal() const { return percentOf(m_oHScroll); }
void CPScroll::PercertHorizontal(float NewValue) { setPercent(m_oHScroll, NewValue); }
float CPScroll::PercertVertical() const { return percentOf(m_oVScroll); }
void CPScroll::PercertVertical(float NewValue) { setPercent(m_oVScroll, NewValue); }

void CPScroll::m_oHScroll_Change() {
    // The inverse of the offset computed in refresh: value 300 with home 0 puts the left edge at
    // -300.
    if (control_ && m_oHScroll) control_->setLeft(homeLeft - static_cast<float>(m_oHScroll->value()));
}

void CPScroll::m_oVScroll_Change() {
    if (control_ && m_oVScroll) control_->setTop(homeTop - static_cast<float>(m_oVScroll->value()));
}

void CPScroll::m_oXScrollBtn_Click() { MoveScrollUpDn(); }

}  // namespace frondel
