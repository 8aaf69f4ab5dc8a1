// cTextBox: single-line text input on the row grid of a frame. Attribute codes type it
// (whole numbers with thousands grouping, amounts with two decimals, percentages, letters
// only, upper or lower case, hidden, output-only, alignment); it filters keys, checks and
// reformats the text when the focus is about to leave, reports failed checks to its error
// destination (and in message boxes), and counts accepted changes in the collection.
//
// Numbers follow the user's separators (platform().separators()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dynform/cdyncontrol.h"

namespace frondel {

class cTextBox : public cDynControl {
public:
    cTextBox() : cDynControl(285, 10) {}
    ~cTextBox() override;
    std::string typeName() const override { return "cTextBox"; }

    // ---- state (flags 16-bit, true = -1); objColl's modified counts accepted edits,
    // sName is used in messages and by value lookups, sMsg replaces every generated
    // message when not "" ----
    std::string sText;            // the accepted text
    std::string sFormula;
    std::string sFormat;          // display pattern applied by validation
    std::string sTable, sField;
    int16_t low = -1, high = -1;
    int16_t bNumeric = 0;
    int16_t align = 0;
    int16_t bVideo = -1;
    int16_t bOut = 0;             // output-only
    std::string sIgnoreChar;      // characters key filtering swallows
    std::shared_ptr<cObject> errdest;  // receives "msg"
    // Asked on every reported error: true shows the message in a message box as well.
    // Whoever builds the box hands it this (the options dialog: the OUTBOXERROR option);
    // unset, there is no second box.
    std::function<bool()> alsoErrorBox;

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // Writes nothing.
    void doSave(TextWriter& idfile) override;
    void doXml(cXml& xml) override;
    void caption(const std::string&) override {}
    // Height := value; failures are logged ("ERRORE cTextBox.height:(").
    void Height(int16_t v) override;
    using cDynControl::Height;
    // iLength := l; width := 150 x l + 40 (single precision).
    void lenght(int16_t l) override;
    // Left edge; widens the frame when Left + Width + 100 passes its width.
    void left(int16_t v) override;
    void formula(const std::string& v) override { sFormula = v; }
    // sText and the control's text := v (no check, no formatting).
    void text(const std::string& v) override;
    // The control's current text.
    std::string text() const override;
    void Value(int16_t v) override;
    // The text as a 16-bit integer in the user's conventions; AppError when it is not a
    // number.
    int16_t Value() const override;
    // Codes "N" "D" "M" "F" "P" "AN" "H" "HIDE" "OUT" "LEFT" "RIGHT" "NOPRINT" "NOVIDEO";
    // a failure is logged and stops the remaining codes.
    void attr(const std::string& v) override;
    void seterror(std::shared_ptr<cObject> e) override { errdest = std::move(e); }

    // ---- the class's own operations ----
    // The validate handler: checks the text by the attribute codes, reformats it,
    // reports failures through WrError, counts and stores (sText) an accepted change;
    // Cancel keeps the focus whenever the text fails a check, and a failed text is never
    // stored.
    void obj_Validate(bool& Cancel) override;
    // Focus gained: an output-only field passes the focus on, another selects its text.
    void obj_GotFocus();
    // Key filtering: output-only swallows all; sIgnoreChar; Enter moves on.
    void obj_KeyPress(int16_t& KeyAscii);
    // Beep, "msg" on errdest (a message box when that fails), and a second message box
    // when alsoErrorBox answers true. Never throws.
    void WrError(const std::string& message);
    void ClearError();
    // Colour hooks; they leave the appearance unchanged.
    void setColor(const std::string& colorName);
    void setNormalColor();
    void setErrorColor();
    void setFormat(const std::string& f) { sFormat = f; }

protected:
    std::string logName() const override { return sName; }
    void attrCode(const std::string& code) override;
};

}  // namespace frondel
