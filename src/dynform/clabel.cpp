/*
 * Supplies the label's own creation defaults, row placement, saved lines and attribute codes on
 * top of cDynControl. A nonzero ltitle turns the label into a title, which changes its height, its
 * width rule and its XML tag. Title therefore has to run before Width if the title width and
 * colour are to apply.
 */
#include "dynform/clabel.h"

#include "dynform/cframe.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

namespace {
// Background of a title: red 0, green 192, blue 192 (0x00BBGGRR).
constexpr uint32_t kTitleBackColor = 0u + 192u * 256u + 192u * 65536u;
}  // namespace

cLabel::~cLabel() = default;

void cLabel::Initialize(cObjColl* /*c*/, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    // The lambda uses obj and captures the parameters by reference, so it has to run after the
    // control exists and before this method returns.
    createControl(f, cname, ind, ControlKind::Label, [&] {
        dyn::moveIntoFrame(*obj, f);
        obj->setLeft(100);
        obj->setWidth(2900);
        vrelocateVgap();
        obj->setFontName("arial");
        obj->setFontSize(8);
        obj->setVisible(true);
        bPrint = kTrue;
        bVideo = kTrue;
    });
}

void cLabel::vrelocateVgap() {
    try {
        placeOnRow(vdim);
        // Done after placeOnRow so that a title ends at 245 whatever vdim is; the 250 set by Title
        // lasts until the next placement.
        if (ltitle != 0) dyn::need(obj).setHeight(245);
    } catch (...) {
        writeLog(0, 0,
                 "ERRORE cLabel.vrelocateVgap:(" + str::decimal(Index) + "," + loadName + "):" + currentErrorDescription());
    }
}

void cLabel::doSave(TextWriter& idfile) {
    const Control& c = dyn::need(obj);
    const char* kind = ltitle == 1 ? "TITLE" : (m_bLast != 0 ? "LABELCR" : "LABEL");
    idfile.writeLine(std::string("TYPE{") + kind + "|" + loadName + "|" + c.caption() + "}");
    idfile.writeLine(posLine());
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
    // Arial from 8 to 9 counts as the default and gets no FONT line; Arial 10, or another face at
    // 8, gets one.
    if (str::ucase(c.fontName()) != "ARIAL" || c.fontSize() < 8 || c.fontSize() > 9)
        idfile.writeLine("  FONT{" + c.fontName() + "|" + dyn::twipsText(c.fontSize()) + "}");
}

void cLabel::doXml(cXml& xml) {
    std::string t = dyn::need(obj).caption();
    replaceAll(t, "à", "a'");
    replaceAll(t, "è", "e'");
    const char* tag = ltitle != 0 ? "TITLE" : (m_bLast != 0 ? "LABELCR" : "LABEL");
    xml.out(std::string("  <") + tag + ">" + t + "</" + tag + ">");
}

void cLabel::setVGap(int16_t vg) {
    vgap = vg;
    // Must be set before vrelocateVgap, which reads it: a pitch of 350 gives a height of 340.
    vdim = sub16(vg, 10);
    vrelocateVgap();
}

void cLabel::Title(int16_t l, const std::string& t) {
    caption(t);
    ltitle = l;
    dyn::need(obj).setFontBold(true);
    obj->setHeight(250);
}

void cLabel::applyTitleWidth() {
    Control& c = dyn::need(obj);
    // The width comes from the whole form and not from the frame, and the value passed to Width is
    // ignored for a title.
    c.setWidth(c.form().width());
    c.setHeight(250);
    c.setBackColor(kTitleBackColor);
}

void cLabel::Width(int16_t v) {
    if (ltitle != 0)
        applyTitleWidth();
    else
        dyn::need(obj).setWidth(v);
}

void cLabel::lenght(int16_t l) {
    iLength = l;
    // 20 characters give 2500 twips; 262 give 32750, the last product that fits 16 bits. This
    // bypasses Width, so a title is sized by its characters here too.
    dyn::need(obj).setWidth(mul16(125, l));
}

void cLabel::attr(const std::string& v) {
    // Cleared before the codes are applied, because NOVIDEO in the list sets it again.
    bPrint = kFalse;
    cDynControl::attr(v);
}

void cLabel::attrCode(const std::string& code) {
    if (code == "LEFT") {
        dyn::need(obj).setAlignment(0);
        align = 0;
    } else if (code == "RIGHT") {
        dyn::need(obj).setAlignment(1);
        align = 1;
    } else if (code == "NOVIDEO") {
        bVideo = kFalse;
        bPrint = kTrue;
        dyn::need(obj).setVisible(false);
    }
}

}  // namespace frondel
