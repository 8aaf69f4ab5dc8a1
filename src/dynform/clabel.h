// cLabel: fixed text on the row grid of a frame: the caption in front of an input
// control, or a section title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdyncontrol.h"

namespace frondel {

class cLabel : public cDynControl {
public:
    cLabel() : cDynControl(350, 0) {}
    ~cLabel() override;
    std::string typeName() const override { return "cLabel"; }

    // ---- state (flags 16-bit, true = -1); objColl is not kept by a label ----
    int16_t ltitle = 0;           // title level; not 0 = a title
    int16_t align = 0;            // "LEFT" 0, "RIGHT" 1
    int16_t bVideo = -1;

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    void doSave(TextWriter& idfile) override;
    void doXml(cXml& xml) override;
    // vgap := vg, vdim := vg - 10 (16-bit), then row placement.
    void setVGap(int16_t vg) override;
    // caption t, ltitle l, bold, height 250.
    void Title(int16_t l, const std::string& t) override;
    void name(const std::string&) override {}
    std::string name() const override { return ""; }
    void help(const std::string&) override {}
    // A title gets the width of its window, height 250 and a blue-green background;
    // otherwise the width is set.
    void Width(int16_t v) override;
    using cDynControl::Width;
    // iLength := l; width := 125 x l (16-bit).
    void lenght(int16_t l) override;
    void enable(int16_t) override {}
    // "H"/"HIDE", "LEFT", "RIGHT", "NOPRINT", "NOVIDEO"; bPrint is cleared first.
    void attr(const std::string& v) override;
    void msg(const std::string&) override {}
    void opt(int16_t, const std::string&) override {}
    std::string opt(int16_t) const override { return ""; }

    // ---- placement ----
    // Places the label on its row; a title keeps height 245. Failures are logged.
    void vrelocateVgap() override;

protected:
    void attrCode(const std::string& code) override;

private:
    void applyTitleWidth();
};

}  // namespace frondel
