// cCheckBox: a yes/no field on the row grid of a frame. Its state is 0 unchecked,
// 1 checked, 2 grayed; every validation counts in the collection and asks it to
// recalculate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdyncontrol.h"

namespace frondel {

class cCheckBox : public cDynControl {
public:
    cCheckBox() : cDynControl(285, 1) {}
    ~cCheckBox() override;
    std::string typeName() const override { return "cCheckBox"; }

    // ---- state (flags 16-bit, true = -1) ----
    std::string sFlag;
    int16_t bNot = 0;
    int16_t bOut = 0;

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    void doSave(TextWriter& idfile) override;
    void doXml(cXml& xml) override;
    // iLength := l; width := 120 x l (16-bit).
    void lenght(int16_t l) override;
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
    // ---- the class's own operations ----
    // Grows the frame to hold the box (margin 200). Failures reach the caller.
    void vrelocate() override;
    // Places the box on its row (height 285). Failures reach the caller.
    void vrelocateVgap() override;
    // Counts in the collection and asks it to recalculate (refresh runs it too).
    void obj_Validate(bool& Cancel) override;
    void obj_GotFocus();
    void obj_KeyPress(int16_t& KeyAscii);

protected:
    // Attribute codes "OUT" and "NOT" (besides "H"/"HIDE" and "NOPRINT").
    void attrCode(const std::string& code) override;
};

}  // namespace frondel
