#include "dynform/ccommand.h"

#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "support/winsys/form.h"

namespace frondel {

cCommand::~cCommand() = default;

void cCommand::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    vdim = 285;
    vgap = 370;
    oparent = f;
    loadName = cname;
    Index = ind;
    try {
        obj = &dyn::createForFrame(f, ControlKind::CommandButton, cname);
        const std::weak_ptr<int> alive = life_;
        obj->onClick = [this, alive] {
            if (alive.lock()) obj_Click();
        };
        vrelocateVgap();
        dyn::moveIntoFrame(*obj, f);
        sName = cname;
        objColl = c;
        obj->setFontName("arial");
        obj->setFontSize(8);
    } catch (...) {
        writeLog(0, 0, "ERRORE cCommand:(" + str::decimal(ind) + "," + cname + "):" + currentErrorDescription());
    }
}

void cCommand::doSave(TextWriter& idfile) {
    const Control& c = dyn::need(obj);
    const std::string cap = c.caption().empty() ? std::string("_") : c.caption();
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "COMMANDCR" : "COMMAND") + "|" + loadName + "|" +
                     str::decimal(iLength) + "|" + cap + "}");
    idfile.writeLine("  POS{" + dyn::twipsText(c.left()) + "|" + dyn::twipsText(c.top()) + "|" +
                     dyn::twipsText(c.width()) + "|" + dyn::twipsText(c.height()) + "}");
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
}

void cCommand::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "COMMANDCR" : "COMMAND";
    xml.out(std::string("  <") + tag + " field=\"" + loadName + "\">" + dyn::need(obj).caption() + "</" + tag + ">");
}

void cCommand::alignLeft(int16_t l) { left(sub16(l, Width())); }

void cCommand::setVGap(int16_t vg) {
    vgap = vg;
    vrelocateVgap();
}

void cCommand::caption(const std::string& v) { dyn::need(obj).setCaption(v); }
void cCommand::help(const std::string& v) { dyn::need(obj).setToolTip(v); }
void cCommand::Width(int16_t v) { dyn::need(obj).setWidth(v); }
int16_t cCommand::Width() const { return dyn::twips16(dyn::need(obj).width()); }
void cCommand::Height(int16_t v) { dyn::need(obj).setHeight(v); }

void cCommand::lenght(int16_t l) {
    iLength = l;
    dyn::need(obj).setWidth(mul16(125, l));
}

void cCommand::left(int16_t v) { dyn::need(obj).setLeft(v); }

void cCommand::fontName(const std::string& v) {
    Control& c = dyn::need(obj);
    try {
        c.setFontName(v);
    } catch (const AppError&) {
        // An unknown face keeps the current one.
    }
}

void cCommand::fontsize(int16_t v) { dyn::need(obj).setFontSize(v); }
void cCommand::enable(int16_t f) { dyn::need(obj).setEnabled(f != 0); }
std::string cCommand::text() const { return dyn::need(obj).caption(); }

void cCommand::attr(const std::string& v) {
    sAttr = v;
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            dyn::need(obj).setVisible(false);
            bHide = kTrue;
        } else if (code == "NOPRINT") {
            bPrint = kFalse;
        }
    });
}

void cCommand::y(int16_t ypos) {
    dyn::need(obj).setTop(ypos);
    vrelocate();
}
int16_t cCommand::y() const { return dyn::twips16(dyn::need(obj).top()); }
void cCommand::x(int16_t xpos) { dyn::need(obj).setLeft(xpos); }
int16_t cCommand::x() const { return dyn::twips16(dyn::need(obj).left()); }
void cCommand::h(int16_t hlen) { dyn::need(obj).setHeight(hlen); }
int16_t cCommand::h() const { return dyn::twips16(dyn::need(obj).height()); }
void cCommand::w(int16_t wlen) { dyn::need(obj).setWidth(wlen); }
int16_t cCommand::w() const { return dyn::twips16(dyn::need(obj).width()); }

void cCommand::vrelocate() {
    try {
        Control& c = dyn::need(obj);
        dyn::growFrameHeight(oparent, c.top() + c.height() + 100.0f);
    } catch (...) {
        writeLog(0, 0, "ERRORE cCommand.vrelocate:(" + str::decimal(Index) + "," + loadName + "):" + currentErrorDescription());
    }
}

void cCommand::vrelocateVgap() {
    try {
        Control& c = dyn::need(obj);
        c.setTop(static_cast<float>(Index) * static_cast<float>(vgap));
        c.setHeight(vdim);
        vrelocate();
    } catch (...) {
        writeLog(0, 0, "ERRORE cCommand.vrelocate:(" + str::decimal(Index) + "," + loadName + "):" + currentErrorDescription());
    }
}

void cCommand::obj_Click() {
    if (objColl) objColl->Calc(sName);
}

}  // namespace frondel
