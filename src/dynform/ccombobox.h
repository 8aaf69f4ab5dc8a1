// cComboBox: a drop-down list on the row grid of a frame, built from a form model's
// COMBO line (name and length). Its value is the text of the box; Value is the index of
// the chosen list entry (-1 when none). Rows and frame growth follow the text box:
// height vdim (285), margin 100; lenght(l) gives the width 150 x l + 40.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class ComboBox;

class cComboBox : public cDynObj {
public:
    cComboBox() = default;
    ~cComboBox() override;
    std::string typeName() const override { return "cComboBox"; }

    int16_t vdim = 285;
    int16_t vgap = 370;
    cObjColl* objColl = nullptr;  // not owned; accepted edits count in modified
    std::shared_ptr<cFrame> oparent;
    std::string loadName;
    int16_t Index = 0;
    std::string sName;
    std::string sText;  // the accepted text
    std::string sAttr;
    int16_t iLength = 10;
    std::string sMsg;
    int16_t bHide = 0;
    int16_t m_bLast = 0;
    int16_t bPrint = -1;
    std::array<std::string, 11> sOpt{};
    ComboBox* obj = nullptr;  // the wrapped combo box (owned by the form)

    // Failures are reported as "ERRORE cComboBox:(" ind "," cname "):" description.
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // "TYPE{COMBO|" name "|" length "}" (COMBOCR when last of its row), POS, ATTR.
    void doSave(TextWriter& idfile) override;
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    // "  <COMBO field=\"" name "\" len=\"" length "\">" text "</COMBO>" (COMBOCR).
    void doXml(cXml& xml) override;
    void alignLeft(int16_t l) override;
    void bLast(int16_t l) override { m_bLast = l; }
    void setVGap(int16_t vg) override;
    void caption(const std::string&) override {}
    void Title(int16_t, const std::string&) override {}
    void name(const std::string& v) override { sName = v; }
    std::string name() const override { return sName; }
    void help(const std::string& v) override;
    void Width(int16_t v) override;
    int16_t Width() const override;
    void Height(int16_t) override {}
    int16_t Height() const override { return 0; }
    void lenght(int16_t l) override;
    void left(int16_t v) override;
    void formula(const std::string&) override {}
    void fontName(const std::string& v) override;
    void fontsize(int16_t v) override;
    void enable(int16_t f) override;
    void text(const std::string& v) override;
    std::string text() const override;
    // The chosen entry, -1 for none; an index outside the list throws.
    void Value(int16_t v) override;
    int16_t Value() const override;
    void format(const std::string&) override {}
    // "H"/"HIDE", "NOPRINT".
    void attr(const std::string& v) override;
    void msg(const std::string& v) override { sMsg = v; }
    void filepath(const std::string&) override {}
    void opt(int16_t n, const std::string& v) override;
    std::string opt(int16_t n) const override;
    void setValuesFromFile(const std::string&) override {}
    // Adds the "|"-separated entries of v to the list.
    void setValues(const std::string& v) override;
    void seterror(std::shared_ptr<cObject>) override {}
    // Runs validation: a changed text is accepted and counted.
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

    void vrelocate();
    void vrelocateVgap();
    void obj_Validate(bool& Cancel);

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
