/*
 * Runs a check box from its setup in a frame to its saved text and XML forms. Initialize creates
 * the control, connects its events and sets the starting flags, so it comes before the methods
 * that use obj. Leaving the box counts a modification in the collection and starts a recalculation
 * under the box's name. The flag bOut, set through attrCode, makes the focus and key handlers turn
 * input away.
 */
#include "dynform/ccheckbox.h"

#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// Matches the exact text "0"; "00" or "0.0" counts as a value.
bool emptyOrZero(const std::string& s) { return s.empty() || s == "0"; }

}  // namespace

cCheckBox::~cCheckBox() = default;

void cCheckBox::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    createControl(f, cname, ind, ControlKind::CheckBox, [&] {
        obj->onGotFocus = whileAlive([this] { obj_GotFocus(); });
        obj->onKeyPress = whileAlive<int16_t&>([this](int16_t& key) { obj_KeyPress(key); });
        // A failure while the focus leaves the box (no collection, the counter past
        // 32767) is logged instead of escaping into the window system.
        obj->onValidate = loggedValidate();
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
    }, "(");
}

void cCheckBox::doSave(TextWriter& idfile) {
    dyn::need(obj);
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "CHECKCR" : "CHECK") + "|" + loadName + "|_}");
    // The first entry of each pair decides: if it is empty or "0", the second is dropped and 0|0
    // is written. With "5", "2" and an empty third option the finished line is OPT{OUT|5|2|0|0}.
    idfile.write(emptyOrZero(sOpt[0]) ? std::string("  OPT{OUT|0|0|") : "  OPT{OUT|" + sOpt[0] + "|" + sOpt[1] + "|");
    idfile.writeLine(emptyOrZero(sOpt[2]) ? std::string("0|0}") : sOpt[2] + "|" + sOpt[3] + "}");
    if (!emptyOrZero(sOpt[6])) idfile.writeLine("  OPT{OUT2|" + sOpt[6] + "|" + sOpt[7] + "|0|0}");
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
    idfile.writeLine(posLine());
}

void cCheckBox::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "CHECKCR" : "CHECK";
    const std::string q = "\"";
    // State 1 alone is written as SI; unchecked and grayed both give NO. The options go out as
    // they are, without the zero fallback of doSave.
    xml.out(std::string("  <") + tag + " field=" + q + loadName + q + " gerico=" + q + sOpt[0] + "," + sOpt[1] + q +
            " telem=" + q + sOpt[2] + "," + sOpt[3] + q + ">" + (dyn::need(obj).value() == 1 ? "SI" : "NO") + "</" +
            tag + ">");
}

void cCheckBox::lenght(int16_t l) {
    iLength = l;
    dyn::need(obj).setWidth(mul16(120, l));
}

void cCheckBox::text(const std::string& v) {
    Control& c = dyn::need(obj);
    int16_t state;
    if (v == "S")
        state = 1;
    else if (v == "N")
        state = 0;
    else
        state = cint16(str::val(v));
    // Checked before setValue, so a refused text leaves the box's state as it was.
    if (state < 0 || state > 2) throw AppError(err::InvalidPropertyValue);
    c.setValue(state);
}

std::string cCheckBox::text() const { return str::decimal(dyn::need(obj).value()); }

void cCheckBox::Value(int16_t v) {
    if (v < 0 || v > 2) throw AppError(err::InvalidPropertyValue);
    dyn::need(obj).setValue(v);
}

int16_t cCheckBox::Value() const { return to16(dyn::need(obj).value()); }

void cCheckBox::attrCode(const std::string& code) {
    if (code == "OUT") {
        // Takes the box out of the tab order; bOut covers the other ways to reach it, such as a
        // mouse click.
        dyn::need(obj).setTabStop(false);
        bOut = kTrue;
    } else if (code == "NOT") {
        bNot = kTrue;
    }
}

void cCheckBox::vrelocate() { growFrameBelow(200.0f); }

void cCheckBox::vrelocateVgap() { placeOnRow(285.0f); }

void cCheckBox::obj_Validate(bool& /*Cancel*/) {
    if (!objColl) throw AppError(err::ObjectNotSet);
    // Counted before Calc runs, so the recalculation already sees the new count.
    objColl->modified = add16(objColl->modified, 1);
    objColl->Calc(sName);
}

void cCheckBox::obj_GotFocus() {
    Control& c = dyn::need(obj);
    // Passes the focus on at once when the box is marked OUT.
    if (bOut != 0) c.form().queueTab();
}

void cCheckBox::obj_KeyPress(int16_t& KeyAscii) {
    Control& c = dyn::need(obj);
    if (bOut != 0) {
        // The key is passed by reference, and setting it to 0 discards it.
        KeyAscii = 0;
        return;
    }
    // Enter acts as Tab, and the key itself is discarded so that it has no further effect.
    if (KeyAscii == 13) {
        c.form().queueTab();
        KeyAscii = 0;
    }
}

}  // namespace frondel
