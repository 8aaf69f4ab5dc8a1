/*
 * Implements a text field whose behaviour is driven by attribute codes. Initialize creates the
 * control and connects its focus, key and validation events; attrCode then applies the codes that
 * shape appearance, alignment and format. When the focus is about to leave, obj_Validate runs the
 * codes in sAttr over the live text, sends complaints through WrError, and compares the result
 * with sText, the last accepted text. Setting the text from code updates sText as well, so such a
 * value becomes the new basis for that comparison.
 */
#include "dynform/ctextbox.h"

#include <cmath>

#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

cTextBox::~cTextBox() = default;

void cTextBox::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    createControl(f, cname, ind, ControlKind::TextBox, [&] {
        obj->onGotFocus = whileAlive([this] { obj_GotFocus(); });
        obj->onKeyPress = whileAlive<int16_t&>([this](int16_t& key) { obj_KeyPress(key); });
        // obj_Validate reports its own failures.
        obj->onValidate = whileAlive<bool&>([this](bool& cancel) { obj_Validate(cancel); });
        text("");
        setUpTextField(c, f, cname);
        // Set directly instead of through attr, so the matching left alignment is set by hand
        // beside it.
        sAttr = "AN";
        align = 0;
        obj->setFontName("courier new");
        obj->setFontSize(8);
        obj->setFontBold(true);
        low = -1;
        high = -1;
        bPrint = kTrue;
        bVideo = kTrue;
        bOut = kFalse;
    });
}

void cTextBox::doSave(TextWriter& /*idfile*/) {}

void cTextBox::doXml(cXml& xml) {
    // The last-field flag only changes the element name. A field NOME of length 10 holding abc
    // starts with <TEXT field="NOME" attr="AN" and closes with >abc</TEXT>; the content is the
    // control's live text, not sText.
    const char* tag = m_bLast != 0 ? "TEXTCR" : "TEXT";
    const std::string q = "\"";
    xml.out(std::string("  <") + tag + " field=" + q + loadName + q + " attr=" + q + sAttr + q + " formula=" + q +
            sFormula + q + " len=" + q + str::decimal(iLength) + q + " gerico=" + q + sOpt[0] + "," + sOpt[1] + q +
            " telem=" + q + sOpt[2] + "," + sOpt[3] + q + ">" + text() + "</" + tag + ">");
}

void cTextBox::Height(int16_t v) {
    try {
        dyn::need(obj).setHeight(v);
    } catch (...) {
        writeLog(0, 0, "ERRORE cTextBox.height:(" + str::decimal(v) + "," + sName + "):" + currentErrorDescription());
    }
}

void cTextBox::lenght(int16_t l) {
    // Also the limit obj_Validate applies to the number of characters. A length of 10 gives a
    // width of 1540.
    iLength = l;
    dyn::need(obj).setWidth(150.0f * static_cast<float>(l) + 40.0f);
}

void cTextBox::left(int16_t v) {
    Control& c = dyn::need(obj);
    c.setLeft(v);
    // Uses the width the control has now, so lenght should be called first: it does not grow the
    // frame itself. Left 2000 with width 1540 asks for a frame width of 3640.
    dyn::growFrameWidth(oparent, c.left() + c.width() + 100.0f);
}

void cTextBox::text(const std::string& v) {
    setColor("BLACK");
    // Control and sText receive the same value, so a later validation that leaves the text as it
    // is finds nothing changed.
    sText = v;
    dyn::need(obj).setText(v);
}

std::string cTextBox::text() const { return dyn::need(obj).text(); }

void cTextBox::Value(int16_t v) { text(str::decimal(v)); }

int16_t cTextBox::Value() const { return str::cintText(dyn::need(obj).text(), platform().separators()); }

void cTextBox::attr(const std::string& v) {
    try {
        cDynControl::attr(v);
    } catch (...) {
        writeLog(0, 0, "ERRORE cTextBox.attr:(" + v + "," + sName + "):" + currentErrorDescription());
    }
}

// Receives one code at a time, and later codes override earlier ones: "N" followed by "LEFT" stays
// numeric but is aligned left. Codes such as "A", "U" and "L" match no branch here; obj_Validate
// reads them from sAttr.
void cTextBox::attrCode(const std::string& code) {
    auto ctl = [this]() -> Control& { return dyn::need(obj); };
    auto numeric = [&](const char* empty, const char* pattern) {
        // Fills only an empty field, and through text(), so the inserted zero counts as accepted
        // text and not as an edit.
        if (ctl().text().empty()) text(empty);
        setFormat(pattern);
        ctl().setAlignment(1);
        align = 1;
        bNumeric = kTrue;
    };
    if (code == "N" || code == "D" || code == "M") {
        numeric("0", "###,###,###,##0");
    } else if (code == "F") {
        numeric("0.00", "###,##0.00");
    } else if (code == "P") {
        numeric("0", "##0");
    } else if (code == "AN") {
        ctl().setAlignment(0);
        align = 0;
        bNumeric = kFalse;
    } else if (code == "OUT") {
        ctl().setTabStop(false);
        setColor("GRAY");
        ctl().setFontItalic(true);
        // obj_GotFocus and obj_KeyPress test this flag, so focus arriving by a mouse click is
        // passed on as well, not just the Tab key's.
        bOut = kTrue;
    } else if (code == "LEFT") {
        ctl().setAlignment(0);
        align = 0;
    } else if (code == "RIGHT") {
        ctl().setAlignment(1);
        align = 1;
    } else if (code == "NOVIDEO") {
        bVideo = kFalse;
        ctl().setVisible(false);
    }
}

void cTextBox::obj_Validate(bool& Cancel) {
    try {
        Control& c = dyn::need(obj);
        // Leaving an empty field is allowed whatever its codes; sText and the edit count stay as
        // they are.
        if (c.text().empty()) return;
        const LocaleSeparators sep = platform().separators();
        bool error = false;
        // Only marks the failure and lets the loop go on, so one text can be reported by several
        // codes.
        auto report = [&](const std::string& what) {
            WrError(sName + "(" + c.text() + "):" + what);
            error = true;
        };
        dyn::forEachCode(sAttr, [&](const std::string& code) {
            // Read again for each code, because "F", "U" and "L" rewrite the text and the codes
            // after them must see the result.
            const std::string t = c.text();
            if (code == "A") {
                // Refuses only a text that is a number as a whole: "12" fails, "via 12" passes.
                if (str::isNumeric(t, sep)) report("Errore sono consentite solo lettere");
            } else if (code == "N" || code == "P") {
                if (!str::isNumeric(t, sep)) {
                    report("Errore sono consentiti solo numeri");
                } else if (code == "P") {
                    // The value is compared as a rounded number: a text with an exponent
                    // can stand for more than 16 bits hold, and is simply out of range.
                    bool outside = str::len(t) > 3;
                    if (!outside) {
                        const double v = roundHalfEven(str::cdblText(t, sep));
                        outside = v > 100 || v < 0;
                    }
                    if (outside) report("Errore un valore percentuale deve essere compreso tra 0 e 100");
                }
            } else if (code == "F") {
                text(str::formatPattern(t, sFormat, sep));
            } else if (code == "U") {
                text(str::ucase(t));
            } else if (code == "L") {
                text(str::lcase(t));
            }
        });
        if (!error) {
            // Dots are left out of the count so that grouping does not use up the allowed length:
            // "1.234.567" counts as 7. A text already refused by a code is not measured.
            const std::string t = c.text();
            int32_t dots = 0;
            for (char ch : t)
                if (ch == '.') ++dots;
            const int32_t count = str::len(t) - dots;
            if (count > iLength) report("max lunghezza " + str::decimal(iLength) + " caratteri");
        }
        // Written straight to the control and not through text(), which would overwrite sText and
        // hide the change from the comparison below. With "N", an accepted "0" and a typed
        // 1234567, the formatted number differs from sText and is counted once.
        if (!sFormat.empty()) c.setText(str::formatPattern(c.text(), sFormat, sep));
        // A rejected entry is never accepted: it keeps the focus at every attempt to
        // leave it, until it is corrected or emptied.
        if (error) {
            Cancel = true;
            return;
        }
        if (c.text() == sText) return;
        if (!objColl) throw AppError(err::ObjectNotSet);
        // Counted before sText is stored: if the collection is missing or the counter overflows,
        // the failure is logged and the text is not recorded as accepted.
        objColl->modified = add16(objColl->modified, 1);
        sText = c.text();
    } catch (...) {
        writeLog(0, 0, "ERRORE cTextBox.validate:(" + sName + "):" + currentErrorDescription());
    }
}

void cTextBox::obj_GotFocus() {
    Control& c = dyn::need(obj);
    if (bOut != 0) {
        c.form().queueTab();
        return;
    }
    c.setSelStart(0);
    // With the whole text selected, the first key typed replaces it.
    c.setSelLength(str::len(c.text()));
}

void cTextBox::obj_KeyPress(int16_t& KeyAscii) {
    Control& c = dyn::need(obj);
    if (bOut != 0) {
        // The key is passed by reference, and setting it to 0 swallows it.
        KeyAscii = 0;
        return;
    }
    // The cast through uint16_t turns a negative code into the character 32768..65535 it stands
    // for. This filter runs before the Enter test, so a carriage return listed in sIgnoreChar is
    // swallowed without moving on.
    if (KeyAscii != 0 && !sIgnoreChar.empty() &&
        str::instr(sIgnoreChar, str::chr(static_cast<char32_t>(static_cast<uint16_t>(KeyAscii)))) > 0)
        KeyAscii = 0;
    // Enter moves on to the next field; every other character, the apostrophe and "("
    // included, is typed.
    if (KeyAscii == 13) {
        c.form().queueTab();
        KeyAscii = 0;
    }
}

void cTextBox::WrError(const std::string& message) {
    try {
        const std::string t = sMsg.empty() ? message : sMsg;
        // Each step has its own catch, so a failed beep does not suppress the message. A missing
        // destination is thrown on purpose, to reach the same message box as a destination that
        // fails.
        try {
            platform().beep();
        } catch (...) {
        }
        try {
            if (!errdest) throw AppError(err::ObjectNotSet);
            errdest->callByName("msg", {t});
        } catch (...) {
            try {
                msgBox(t);
            } catch (...) {
            }
        }
        try {
            if (alsoErrorBox && alsoErrorBox()) msgBox(t);
        } catch (...) {
        }
    } catch (...) {
    }
}

void cTextBox::ClearError() {
    // Unlike WrError, this lets a missing or failing destination reach the caller. The empty text
    // is what clears the message.
    if (!errdest) throw AppError(err::ObjectNotSet);
    errdest->callByName("msg", {""});
}

void cTextBox::setColor(const std::string& /*colorName*/) {}
void cTextBox::setNormalColor() { setColor(bOut != 0 ? "GRAY" : "BLACK"); }
void cTextBox::setErrorColor() { setColor("RED"); }

}  // namespace frondel
