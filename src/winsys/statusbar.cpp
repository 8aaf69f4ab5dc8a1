/*
 * Creates a status bar on a form and passes panel settings on to it. Initialize has to succeed
 * first, because the other operations reach the bar through bar(), which throws when there is
 * none. Array arguments leave their last element unused, so their size is one more than the number
 * of panels.
 */
#include "winsys/statusbar.h"

#include "support/displaytext.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

StatusBar& cStatBar::bar() const {
    if (!obj) throw AppError(err::ObjectNotSet);
    return *obj;
}

void cStatBar::Initialize(Form& f, const std::string& cname) {
    try {
        StatusBar& sb = f.addAs<StatusBar>(ControlKind::StatusBar, cname, nullptr);
        sb.setHeight(255);
        sb.setVisible(true);
        // Stored only once the bar is fully set up. On failure obj becomes null, even if an
        // earlier call had made a bar, while form and loadName keep their former values.
        obj = &sb;
        form = &f;
        loadName = cname;
    } catch (...) {
        obj = nullptr;
        writeLog(0, 0, "ERRORE cStatBar:" + currentErrorDescription());
    }
}

void cStatBar::cnf() {
    bar().clearPanels();
    // Seven texts make six panels; the empty last one is the unused element, as is the seventh
    // width.
    addPanels({"Date", "User", "Operation", "Model", "Obj", "messages", ""});
    setWidths({1000, 1000, 1000, 1000, 1000, 1000, 1000});
}

void cStatBar::addPanels(const std::vector<std::string>& texts) {
    StatusBar& sb = bar();
    // Seven texts give n = 6. At least two are needed, or there is no panel n to turn into the
    // spring.
    const int32_t n = static_cast<int32_t>(texts.size()) - 1;
    for (int32_t i = 1; i <= n; ++i) {
        sb.addPanel(texts[static_cast<size_t>(i - 1)], i);
        sb.setPanelAutoSize(i, 2);
    }
    sb.setPanelAutoSize(n, 1);
}

void cStatBar::setWidths(const std::vector<int16_t>& widths) {
    StatusBar& sb = bar();
    const int32_t n = static_cast<int32_t>(widths.size()) - 1;
    for (int32_t i = 1; i <= n; ++i) sb.setPanelWidth(i, widths[static_cast<size_t>(i - 1)]);
}

// A panel shows a long text cut short.
void cStatBar::setText(int16_t panel, const std::string& text) { bar().setPanelText(panel, displayText(text)); }

void cStatBar::addPanel(int16_t panel, const std::string& text) { setText(panel, text); }

void cStatBar::setWidthType(int16_t panel, int16_t mode) { bar().setPanelAutoSize(panel, mode); }

void cStatBar::SBsetWidth(StatusBar* /*bar*/, int16_t panel, int16_t width) {
    StatusBar& sb = this->bar();
    sb.setPanelAutoSize(panel, 0);
    sb.setPanelWidth(panel, width);
}

void cStatBar::setImage(int16_t panel, const std::string& picture) {
    StatusBar& sb = bar();
    sb.setPanelPicture(panel, picture);
    sb.setPanelAutoSize(panel, 2);
}

// Needs a layout with at least six panels, such as the one cnf makes; otherwise the call throws.
void cStatBar::msg(const std::string& text) { setText(6, text); }

void cStatBar::setVisible(bool v) { bar().setVisible(v); }

void cStatBar::setWidth(int16_t twips) { bar().setWidth(twips); }

void cStatBar::setHeight(int16_t twips) { bar().setHeight(twips); }

int16_t cStatBar::Height() const { return cint16(bar().height()); }

}  // namespace frondel
