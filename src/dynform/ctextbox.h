// cTextBox: single-line text input on the row grid of a frame. Attribute codes type it
// (whole numbers with thousands grouping, amounts with two decimals, percentages, letters
// only, upper or lower case, hidden, output-only, alignment); it filters keys, checks and
// reformats the text when the focus is about to leave, reports failed checks to its error
// destination (and in message boxes), and counts accepted changes in the collection.
//
// Numbers follow the user's separators (platform().separators()).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class cTextBox : public cDynObj {
public:
    cTextBox() = default;
    ~cTextBox() override;
    std::string typeName() const override { return "cTextBox"; }

    // ---- state (flags 16-bit, true = -1) ----
    int16_t vdim = 285;
    int16_t vgap = 370;
    cObjColl* objColl = nullptr;  // not owned; its modified counts accepted edits
    std::shared_ptr<cFrame> oparent;
    std::string loadName;         // name of the wrapped control
    int16_t Index = 0;
    std::string sName;            // field name used in messages and by value lookups
    std::string sText;            // the accepted text
    std::string sAttr;
    std::string sFormula;
    std::string sFormat;          // display pattern applied by validation
    int16_t iLength = 10;
    std::string sTable, sField;
    std::string sMsg;             // replaces every generated message when not ""
    int16_t low = -1, high = -1;
    int16_t bHide = 0;
    int16_t m_bLast = 0;          // last control of its row (set through bLast)
    int16_t bNumeric = 0;
    int16_t align = 0;
    int16_t bPrint = -1;
    int16_t bVideo = -1;
    int16_t bOut = 0;             // output-only
    std::string sIgnoreChar;      // characters key filtering swallows
    std::shared_ptr<cObject> errdest;  // receives "msg"
    std::array<std::string, 11> sOpt{};
    Control* obj = nullptr;       // the wrapped text box (owned by the form)

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // Writes nothing.
    void doSave(TextWriter& idfile) override;
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    void doXml(cXml& xml) override;
    void alignLeft(int16_t l) override;
    void bLast(int16_t l) override { m_bLast = l; }
    // vgap := vg, then row placement.
    void setVGap(int16_t vg) override;
    void caption(const std::string&) override {}
    void Title(int16_t, const std::string&) override {}
    void name(const std::string& v) override { sName = v; }
    std::string name() const override { return sName; }
    void help(const std::string& v) override;
    void Width(int16_t v) override;
    int16_t Width() const override;
    // Height := value; failures are logged ("ERRORE cTextBox.height:(").
    void Height(int16_t v) override;
    int16_t Height() const override { return 0; }
    // iLength := l; width := 150 x l + 40 (single precision).
    void lenght(int16_t l) override;
    // Left edge; widens the frame when Left + Width + 100 passes its width.
    void left(int16_t v) override;
    void formula(const std::string& v) override { sFormula = v; }
    void fontName(const std::string& v) override;
    void fontsize(int16_t v) override;
    void enable(int16_t f) override;
    // sText and the control's text := v (no check, no formatting).
    void text(const std::string& v) override;
    // The control's current text.
    std::string text() const override;
    void Value(int16_t v) override;
    // The text as a 16-bit integer in the user's conventions; AppError when it is not a
    // number.
    int16_t Value() const override;
    void format(const std::string&) override {}
    // Codes "N" "D" "M" "F" "P" "AN" "H" "HIDE" "OUT" "LEFT" "RIGHT" "NOPRINT" "NOVIDEO";
    // a failure is logged and stops the remaining codes.
    void attr(const std::string& v) override;
    void msg(const std::string& v) override { sMsg = v; }
    void filepath(const std::string&) override {}
    void opt(int16_t n, const std::string& v) override;
    std::string opt(int16_t n) const override;
    void setValuesFromFile(const std::string&) override {}
    void setValues(const std::string&) override {}
    void seterror(std::shared_ptr<cObject> e) override { errdest = std::move(e); }
    // Runs obj_Validate and ignores its verdict.
    void refresh() override;
    void y(int16_t ypos) override;
    int16_t y() const override;
    void x(int16_t xpos) override;
    int16_t x() const override;
    void h(int16_t hlen) override;
    int16_t h() const override;
    void w(int16_t wlen) override;
    int16_t w() const override;
    void objtype(const std::string&) override {}

    // ---- the class's own operations ----
    // The validate handler: checks the text by the attribute codes, reformats it,
    // reports failures through WrError, counts an accepted change; Cancel keeps the focus
    // when a changed text failed a check.
    void obj_Validate(bool& Cancel);
    // Focus gained: an output-only field passes the focus on, another selects its text.
    void obj_GotFocus();
    // Key filtering: output-only swallows all; sIgnoreChar; Enter, "'" and "(" move on.
    void obj_KeyPress(int16_t& KeyAscii);
    void vrelocate();
    void vrelocateVgap();
    // Beep, "msg" on errdest (a message box when that fails), and a second message box
    // when the option OUTBOXERROR is 1. Never throws.
    void WrError(const std::string& message);
    void ClearError();
    // Colour hooks; they leave the appearance unchanged.
    void setColor(const std::string& colorName);
    void setNormalColor();
    void setErrorColor();
    void setFormat(const std::string& f) { sFormat = f; }

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
