#include "dynform/clabel.h"

#include "dynform/cframe.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "support/winsys/form.h"

namespace frondel {

namespace {
// Background of a title: red 0, green 192, blue 192 (0x00BBGGRR).
constexpr uint32_t kTitleBackColor = 0u + 192u * 256u + 192u * 65536u;
}  // namespace

cLabel::~cLabel() = default;

void cLabel::Initialize(cObjColl* /*c*/, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    vdim = 350;
    vgap = 370;
    oparent = f;
    loadName = cname;
    Index = ind;
    try {
        obj = &dyn::createForFrame(f, ControlKind::Label, cname);
        dyn::moveIntoFrame(*obj, f);
        obj->setLeft(100);
        obj->setWidth(2900);
        vrelocateVgap();
        obj->setFontName("arial");
        obj->setFontSize(8);
        obj->setVisible(true);
        bPrint = kTrue;
        bVideo = kTrue;
    } catch (...) {
        writeLog(0, 0, "ERRORE cLabel:(" + str::decimal(ind) + "," + cname + "):" + currentErrorDescription());
    }
}

void cLabel::vrelocate() {
    try {
        Control& c = dyn::need(obj);
        dyn::growFrameHeight(oparent, c.top() + c.height() + 100.0f);
    } catch (...) {
        writeLog(0, 0, "ERRORE cLabel.vrelocate:(" + str::decimal(Index) + "," + loadName + "):" + currentErrorDescription());
    }
}

void cLabel::vrelocateVgap() {
    try {
        Control& c = dyn::need(obj);
        c.setTop(static_cast<float>(Index) * static_cast<float>(vgap));
        c.setHeight(vdim);
        vrelocate();
        if (ltitle != 0) c.setHeight(245);
    } catch (...) {
        writeLog(0, 0,
                 "ERRORE cLabel.vrelocateVgap:(" + str::decimal(Index) + "," + loadName + "):" + currentErrorDescription());
    }
}

void cLabel::doSave(TextWriter& idfile) {
    const Control& c = dyn::need(obj);
    const char* kind = ltitle == 1 ? "TITLE" : (m_bLast != 0 ? "LABELCR" : "LABEL");
    idfile.writeLine(std::string("TYPE{") + kind + "|" + loadName + "|" + c.caption() + "}");
    idfile.writeLine("  POS{" + dyn::twipsText(c.left()) + "|" + dyn::twipsText(c.top()) + "|" +
                     dyn::twipsText(c.width()) + "|" + dyn::twipsText(c.height()) + "}");
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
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

void cLabel::alignLeft(int16_t l) { left(sub16(l, Width())); }

void cLabel::setVGap(int16_t vg) {
    vgap = vg;
    vdim = sub16(vg, 10);
    vrelocateVgap();
}

void cLabel::caption(const std::string& v) { dyn::need(obj).setCaption(v); }

void cLabel::Title(int16_t l, const std::string& t) {
    caption(t);
    ltitle = l;
    dyn::need(obj).setFontBold(true);
    obj->setHeight(250);
}

void cLabel::applyTitleWidth() {
    Control& c = dyn::need(obj);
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

int16_t cLabel::Width() const { return dyn::twips16(dyn::need(obj).width()); }

void cLabel::lenght(int16_t l) {
    iLength = l;
    dyn::need(obj).setWidth(mul16(125, l));
}

void cLabel::left(int16_t v) { dyn::need(obj).setLeft(v); }

void cLabel::fontName(const std::string& v) {
    Control& c = dyn::need(obj);
    try {
        c.setFontName(v);
    } catch (const AppError&) {
        // An unknown face keeps the current one.
    }
}

void cLabel::fontsize(int16_t v) { dyn::need(obj).setFontSize(v); }

void cLabel::attr(const std::string& v) {
    sAttr = v;
    bPrint = kFalse;
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            dyn::need(obj).setVisible(false);
            bHide = kTrue;
        } else if (code == "LEFT") {
            dyn::need(obj).setAlignment(0);
            align = 0;
        } else if (code == "RIGHT") {
            dyn::need(obj).setAlignment(1);
            align = 1;
        } else if (code == "NOPRINT") {
            bPrint = kFalse;
        } else if (code == "NOVIDEO") {
            bVideo = kFalse;
            bPrint = kTrue;
            dyn::need(obj).setVisible(false);
        }
    });
}

void cLabel::y(int16_t ypos) {
    dyn::need(obj).setTop(ypos);
    vrelocate();
}
int16_t cLabel::y() const { return dyn::twips16(dyn::need(obj).top()); }
void cLabel::x(int16_t xpos) { dyn::need(obj).setLeft(xpos); }
int16_t cLabel::x() const { return dyn::twips16(dyn::need(obj).left()); }
void cLabel::h(int16_t hlen) { dyn::need(obj).setHeight(hlen); }
int16_t cLabel::h() const { return dyn::twips16(dyn::need(obj).height()); }
void cLabel::w(int16_t wlen) { Width(wlen); }
int16_t cLabel::w() const { return dyn::twips16(dyn::need(obj).width()); }

}  // namespace frondel
