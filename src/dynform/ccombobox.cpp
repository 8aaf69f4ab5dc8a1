#include "dynform/ccombobox.h"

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

ComboBox& needCombo(ComboBox* c) {
    if (!c) throw AppError(err::ObjectNotSet);
    return *c;
}

void checkOptIndex(int16_t n) {
    if (n < 0 || n > 10) throw AppError(err::SubscriptOutOfRange);
}

}  // namespace

cComboBox::~cComboBox() = default;

void cComboBox::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    vdim = 285;
    vgap = 370;
    oparent = f;
    loadName = cname;
    Index = ind;
    try {
        obj = &static_cast<ComboBox&>(dyn::createForFrame(f, ControlKind::ComboBox, cname));
        const std::weak_ptr<int> alive = life_;
        obj->onValidate = [this, alive](bool& cancel) {
            if (!alive.lock()) return;
            try {
                obj_Validate(cancel);
            } catch (...) {
                writeLog(0, 0, "ERRORE cComboBox.validate:(" + sName + "):" + currentErrorDescription());
            }
        };
        vrelocateVgap();
        lenght(10);
        dyn::moveIntoFrame(*obj, f);
        sName = cname;
        obj->setToolTip(cname);
        objColl = c;
        obj->setFontName("courier new");
        obj->setFontSize(8);
    } catch (...) {
        writeLog(0, 0, "ERRORE cComboBox:(" + str::decimal(ind) + "," + cname + "):" + currentErrorDescription());
    }
}

void cComboBox::doSave(TextWriter& idfile) {
    const Control& c = needCombo(obj);
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "COMBOCR" : "COMBO") + "|" + loadName + "|" +
                     str::decimal(iLength) + "}");
    idfile.writeLine("  POS{" + dyn::twipsText(c.left()) + "|" + dyn::twipsText(c.top()) + "|" +
                     dyn::twipsText(c.width()) + "|" + dyn::twipsText(c.height()) + "}");
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
}

void cComboBox::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "COMBOCR" : "COMBO";
    xml.out(std::string("  <") + tag + " field=\"" + loadName + "\" len=\"" + str::decimal(iLength) + "\">" +
            text() + "</" + tag + ">");
}

void cComboBox::alignLeft(int16_t l) { left(sub16(l, Width())); }

void cComboBox::setVGap(int16_t vg) {
    vgap = vg;
    vrelocateVgap();
}

void cComboBox::help(const std::string& v) { needCombo(obj).setToolTip(v); }
void cComboBox::Width(int16_t v) { needCombo(obj).setWidth(v); }
int16_t cComboBox::Width() const { return dyn::twips16(needCombo(obj).width()); }

void cComboBox::lenght(int16_t l) {
    iLength = l;
    needCombo(obj).setWidth(150.0f * static_cast<float>(l) + 40.0f);
}

void cComboBox::left(int16_t v) { needCombo(obj).setLeft(v); }

void cComboBox::fontName(const std::string& v) {
    ComboBox& c = needCombo(obj);
    try {
        c.setFontName(v);
    } catch (const AppError&) {
        // An unknown face keeps the current one.
    }
}

void cComboBox::fontsize(int16_t v) { needCombo(obj).setFontSize(v); }
void cComboBox::enable(int16_t f) { needCombo(obj).setEnabled(f != 0); }

void cComboBox::text(const std::string& v) {
    sText = v;
    needCombo(obj).setText(v);
}

std::string cComboBox::text() const { return needCombo(obj).text(); }

void cComboBox::Value(int16_t v) {
    needCombo(obj).setListIndex(v);
    sText = obj->text();
}

int16_t cComboBox::Value() const { return to16(needCombo(obj).listIndex()); }

void cComboBox::attr(const std::string& v) {
    sAttr = v;
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            needCombo(obj).setVisible(false);
            bHide = kTrue;
        } else if (code == "NOPRINT") {
            bPrint = kFalse;
        }
    });
}

void cComboBox::opt(int16_t n, const std::string& v) {
    checkOptIndex(n);
    sOpt[static_cast<std::size_t>(n)] = v;
}

std::string cComboBox::opt(int16_t n) const {
    checkOptIndex(n);
    return sOpt[static_cast<std::size_t>(n)];
}

void cComboBox::setValues(const std::string& v) {
    ComboBox& c = needCombo(obj);
    std::string::size_type start = 0;
    while (start <= v.size()) {
        const auto pos = v.find('|', start);
        const std::string piece = v.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty()) c.addItem(piece);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
}

void cComboBox::refresh() {
    bool cancel = false;
    obj_Validate(cancel);
}

void cComboBox::y(int16_t ypos) {
    needCombo(obj).setTop(ypos);
    vrelocate();
}
int16_t cComboBox::y() const { return dyn::twips16(needCombo(obj).top()); }
void cComboBox::x(int16_t xpos) { needCombo(obj).setLeft(xpos); }
int16_t cComboBox::x() const { return dyn::twips16(needCombo(obj).left()); }
void cComboBox::h(int16_t hlen) { needCombo(obj).setHeight(hlen); }
int16_t cComboBox::h() const { return dyn::twips16(needCombo(obj).height()); }
void cComboBox::w(int16_t wlen) { needCombo(obj).setWidth(wlen); }
int16_t cComboBox::w() const { return dyn::twips16(needCombo(obj).width()); }

void cComboBox::vrelocate() {
    try {
        Control& c = needCombo(obj);
        dyn::growFrameHeight(oparent, c.top() + c.height() + 100.0f);
    } catch (...) {
        writeLog(0, 0, "ERRORE cComboBox.vrelocate:(" + str::decimal(Index) + "," + sName + "):" + currentErrorDescription());
    }
}

void cComboBox::vrelocateVgap() {
    try {
        Control& c = needCombo(obj);
        c.setTop(static_cast<float>(Index) * static_cast<float>(vgap));
        c.setHeight(vdim);
        vrelocate();
    } catch (...) {
        writeLog(0, 0, "ERRORE cComboBox.vrelocate:(" + str::decimal(Index) + "," + sName + "):" + currentErrorDescription());
    }
}

void cComboBox::obj_Validate(bool& /*Cancel*/) {
    const std::string t = needCombo(obj).text();
    if (t == sText) return;
    if (!objColl) throw AppError(err::ObjectNotSet);
    objColl->modified = add16(objColl->modified, 1);
    sText = t;
}

}  // namespace frondel
