// cCommand: a command button on the row grid of a frame, built from a form model's
// COMMAND line (name, length and caption). lenght(l) gives the width 125 x l (16-bit);
// rows and frame growth follow the label's margin 100 with the height vdim (285). A click
// calls "Calc" with the button's name on the collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdyncontrol.h"

namespace frondel {

class cCommand : public cDynControl {
public:
    cCommand() : cDynControl(285, 0) {}
    ~cCommand() override;
    std::string typeName() const override { return "cCommand"; }

    // Failures are reported as "ERRORE cCommand:(" ind "," cname "):" description.
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // "TYPE{COMMAND|" name "|" length "|" caption "}" (COMMANDCR when last of its row;
    // "_" for an empty caption), POS, ATTR.
    void doSave(TextWriter& idfile) override;
    // "  <COMMAND field=\"" name "\">" caption "</COMMAND>" (COMMANDCR).
    void doXml(cXml& xml) override;
    void Height(int16_t v) override;
    using cDynControl::Height;
    // 125 x l (16-bit).
    void lenght(int16_t l) override;
    // The caption.
    std::string text() const override;
    using cDynControl::text;
    void msg(const std::string&) override {}
    void opt(int16_t, const std::string&) override {}
    std::string opt(int16_t) const override { return ""; }

    void obj_Click();
};

}  // namespace frondel
