// cComboBox: a drop-down list on the row grid of a frame, built from a form model's
// COMBO line (name and length). Its value is the text of the box; Value is the index of
// the chosen list entry (-1 when none). Rows and frame growth follow the text box:
// height vdim (285), margin 100; lenght(l) gives the width 150 x l + 40.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdyncontrol.h"

namespace frondel {

class ComboBox;

class cComboBox : public cDynControl {
public:
    cComboBox() : cDynControl(285, 10) {}
    ~cComboBox() override;
    std::string typeName() const override { return "cComboBox"; }

    // objColl's modified counts accepted edits; obj is the wrapped combo box.
    std::string sText;  // the accepted text

    // Failures are reported as "ERRORE cComboBox:(" ind "," cname "):" description.
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // "TYPE{COMBO|" name "|" length "}" (COMBOCR when last of its row), POS, ATTR.
    void doSave(TextWriter& idfile) override;
    // "  <COMBO field=\"" name "\" len=\"" length "\">" text "</COMBO>" (COMBOCR).
    void doXml(cXml& xml) override;
    void caption(const std::string&) override {}
    // 150 x l + 40 (single precision).
    void lenght(int16_t l) override;
    void text(const std::string& v) override;
    std::string text() const override;
    // The chosen entry, -1 for none; an index outside the list throws.
    void Value(int16_t v) override;
    int16_t Value() const override;
    // Adds the "|"-separated entries of v to the list.
    void setValues(const std::string& v) override;
    // A changed text is accepted and counted (refresh runs it too).
    void obj_Validate(bool& Cancel) override;

protected:
    std::string logName() const override { return sName; }

private:
    ComboBox& combo() const;
};

}  // namespace frondel
