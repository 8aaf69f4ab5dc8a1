#include "dynform/ccheckbox.h"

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

namespace {

void checkOptIndex(int16_t n) {
    if (n < 0 || n > 10) throw AppError(err::SubscriptOutOfRange);
}

bool emptyOrZero(const std::string& s) { return s.empty() || s == "0"; }

}  // namespace

cCheckBox::~cCheckBox() = default;

void cCheckBox::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    vgap = 370;
    oparent = f;
    loadName = cname;
    Index = ind;
    try {
        obj = &dyn::createForFrame(f, ControlKind::CheckBox, cname);
        const std::weak_ptr<int> alive = life_;
        obj->onGotFocus = [this, alive] {
            if (alive.lock()) obj_GotFocus();
        };
        obj->onKeyPress = [this, alive](int16_t& key) {
            if (alive.lock()) obj_KeyPress(key);
        };
        // A failure while the focus leaves the box (no collection, the counter past
        // 32767) is reported here instead of escaping into the window system.
        obj->onValidate = [this, alive](bool& cancel) {
            if (!alive.lock()) return;
            try {
                obj_Validate(cancel);
            } catch (...) {
                writeLog(0, 0, "ERRORE cCheckBox.validate:(" + sName + "):" + currentErrorDescription());
            }
        };
        obj->setLeft(6000);
        obj->setWidth(200);
        vrelocate();
        dyn::moveIntoFrame(*obj, f);
        sName = cname;
        objColl = c;
        obj->setFontName("courier new");
        obj->setFontSize(8);
        obj->setFontBold(true);
        iLength = 1;
        bNot = kFalse;
        m_bLast = kFalse;
        bPrint = kTrue;
        bOut = kFalse;
    } catch (...) {
        writeLog(0, 0, "ERRORE cCheckBox(" + str::decimal(ind) + "," + cname + "):" + currentErrorDescription());
    }
}

void cCheckBox::doSave(TextWriter& idfile) {
    const Control& c = dyn::need(obj);
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "CHECKCR" : "CHECK") + "|" + loadName + "|_}");
    idfile.write(emptyOrZero(sOpt[0]) ? std::string("  OPT{OUT|0|0|") : "  OPT{OUT|" + sOpt[0] + "|" + sOpt[1] + "|");
    idfile.writeLine(emptyOrZero(sOpt[2]) ? std::string("0|0}") : sOpt[2] + "|" + sOpt[3] + "}");
    if (!emptyOrZero(sOpt[6])) idfile.writeLine("  OPT{OUT2|" + sOpt[6] + "|" + sOpt[7] + "|0|0}");
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
    idfile.writeLine("  POS{" + dyn::twipsText(c.left()) + "|" + dyn::twipsText(c.top()) + "|" +
                     dyn::twipsText(c.width()) + "|" + dyn::twipsText(c.height()) + "}");
}

void cCheckBox::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "CHECKCR" : "CHECK";
    const std::string q = "\"";
    xml.out(std::string("  <") + tag + " field=" + q + loadName + q + " gerico=" + q + sOpt[0] + "," + sOpt[1] + q +
            " telem=" + q + sOpt[2] + "," + sOpt[3] + q + ">" + (dyn::need(obj).value() == 1 ? "SI" : "NO") + "</" +
            tag + ">");
}

void cCheckBox::alignLeft(int16_t l) { left(sub16(l, Width())); }

void cCheckBox::setVGap(int16_t vg) {
    vgap = vg;
    vrelocateVgap();
}

void cCheckBox::caption(const std::string& v) { dyn::need(obj).setCaption(v); }
void cCheckBox::help(const std::string& v) { dyn::need(obj).setToolTip(v); }
void cCheckBox::Width(int16_t v) { dyn::need(obj).setWidth(v); }
int16_t cCheckBox::Width() const { return dyn::twips16(dyn::need(obj).width()); }

void cCheckBox::lenght(int16_t l) {
    iLength = l;
    dyn::need(obj).setWidth(mul16(120, l));
}

void cCheckBox::left(int16_t v) { dyn::need(obj).setLeft(v); }

void cCheckBox::text(const std::string& v) {
    Control& c = dyn::need(obj);
    int16_t state;
    if (v == "S")
        state = 1;
    else if (v == "N")
        state = 0;
    else
        state = cint16(str::val(v));
    if (state < 0 || state > 2) throw AppError(err::InvalidPropertyValue);
    c.setValue(state);
}

std::string cCheckBox::text() const { return str::decimal(dyn::need(obj).value()); }

void cCheckBox::Value(int16_t v) {
    if (v < 0 || v > 2) throw AppError(err::InvalidPropertyValue);
    dyn::need(obj).setValue(v);
}

int16_t cCheckBox::Value() const { return to16(dyn::need(obj).value()); }

void cCheckBox::attr(const std::string& v) {
    sAttr = v;
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            dyn::need(obj).setVisible(false);
            bHide = kTrue;
        } else if (code == "OUT") {
            dyn::need(obj).setTabStop(false);
            bOut = kTrue;
        } else if (code == "NOPRINT") {
            bPrint = kFalse;
        } else if (code == "NOT") {
            bNot = kTrue;
        }
    });
}

void cCheckBox::opt(int16_t n, const std::string& v) {
    checkOptIndex(n);
    sOpt[static_cast<std::size_t>(n)] = v;
}

std::string cCheckBox::opt(int16_t n) const {
    checkOptIndex(n);
    return sOpt[static_cast<std::size_t>(n)];
}

void cCheckBox::refresh() {
    bool cancel = false;
    obj_Validate(cancel);
}

void cCheckBox::y(int16_t ypos) {
    dyn::need(obj).setTop(ypos);
    vrelocate();
}
int16_t cCheckBox::y() const { return dyn::twips16(dyn::need(obj).top()); }
void cCheckBox::x(int16_t xpos) { dyn::need(obj).setLeft(xpos); }
int16_t cCheckBox::x() const { return dyn::twips16(dyn::need(obj).left()); }
void cCheckBox::h(int16_t hlen) { dyn::need(obj).setHeight(hlen); }
int16_t cCheckBox::h() const { return dyn::twips16(dyn::need(obj).height()); }
void cCheckBox::w(int16_t wlen) { dyn::need(obj).setWidth(wlen); }
int16_t cCheckBox::w() const { return dyn::twips16(dyn::need(obj).width()); }

void cCheckBox::vrelocate() {
    Control& c = dyn::need(obj);
    dyn::growFrameHeight(oparent, c.top() + c.height() + 200.0f);
}

void cCheckBox::vrelocateVgap() {
    Control& c = dyn::need(obj);
    c.setTop(static_cast<float>(Index) * static_cast<float>(vgap));
    c.setHeight(285);
    vrelocate();
}

void cCheckBox::obj_Validate(bool& /*Cancel*/) {
    if (!objColl) throw AppError(err::ObjectNotSet);
    objColl->modified = add16(objColl->modified, 1);
    objColl->Calc(sName);
}

void cCheckBox::obj_GotFocus() {
    Control& c = dyn::need(obj);
    if (bOut != 0) c.form().queueTab();
}

void cCheckBox::obj_KeyPress(int16_t& KeyAscii) {
    Control& c = dyn::need(obj);
    if (bOut != 0) {
        KeyAscii = 0;
        return;
    }
    if (KeyAscii == 13) {
        c.form().queueTab();
        KeyAscii = 0;
    }
}

}  // namespace frondel
