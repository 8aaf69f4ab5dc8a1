// cCheckBox: a yes/no field on the row grid of a frame. Its state is 0 unchecked,
// 1 checked, 2 grayed; every validation counts in the collection and asks it to
// recalculate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class cCheckBox : public cDynObj {
public:
    cCheckBox() = default;
    ~cCheckBox() override;
    std::string typeName() const override { return "cCheckBox"; }

    // ---- state (flags 16-bit, true = -1) ----
    int16_t vgap = 370;
    cObjColl* objColl = nullptr;  // not owned
    std::shared_ptr<cFrame> oparent;
    std::string loadName;
    int16_t Index = 0;
    std::string sName;
    std::string sAttr;
    std::string sFlag;
    int16_t iLength = 1;
    std::string sMsg;
    int16_t bNot = 0;
    int16_t bHide = 0;
    int16_t m_bLast = 0;          // last control of its row (set through bLast)
    int16_t bPrint = -1;
    int16_t bOut = 0;
    std::array<std::string, 11> sOpt{};
    Control* obj = nullptr;       // the wrapped check box (owned by the form)

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    void doSave(TextWriter& idfile) override;
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    void doXml(cXml& xml) override;
    void alignLeft(int16_t l) override;
    void bLast(int16_t l) override { m_bLast = l; }
    void setVGap(int16_t vg) override;
    void caption(const std::string& v) override;
    void Title(int16_t, const std::string&) override {}
    void name(const std::string& v) override { sName = v; }
    std::string name() const override { return sName; }
    void help(const std::string& v) override;
    void Width(int16_t v) override;
    int16_t Width() const override;
    void Height(int16_t) override {}
    int16_t Height() const override { return 0; }
    // iLength := l; width := 120 x l (16-bit).
    void lenght(int16_t l) override;
    void left(int16_t v) override;
    void formula(const std::string&) override {}
    void fontName(const std::string&) override {}
    void fontsize(int16_t) override {}
    void enable(int16_t) override {}
    // "S" 1, "N" 0, else the leading number ("." decimal point) rounded; a state outside
    // 0..2 throws AppError(err::InvalidPropertyValue).
    void text(const std::string& v) override;
    // "0", "1" or "2".
    std::string text() const override;
    void Value(int16_t v) override;
    int16_t Value() const override;
    void format(const std::string&) override {}
    // "H"/"HIDE", "OUT", "NOPRINT", "NOT".
    void attr(const std::string& v) override;
    void msg(const std::string& v) override { sMsg = v; }
    void filepath(const std::string&) override {}
    void opt(int16_t n, const std::string& v) override;
    std::string opt(int16_t n) const override;
    void setValuesFromFile(const std::string&) override {}
    void setValues(const std::string&) override {}
    void seterror(std::shared_ptr<cObject>) override {}
    // Runs validation (counts and recalculates).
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
    // Grows the frame to hold the box (margin 200). Failures reach the caller.
    void vrelocate();
    // Places the box on its row (height 285). Failures reach the caller.
    void vrelocateVgap();
    void obj_Validate(bool& Cancel);
    void obj_GotFocus();
    void obj_KeyPress(int16_t& KeyAscii);

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
