// cLabel: fixed text on the row grid of a frame: the caption in front of an input
// control, or a section title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class cLabel : public cDynObj {
public:
    cLabel() = default;
    ~cLabel() override;
    std::string typeName() const override { return "cLabel"; }

    // ---- state (flags 16-bit, true = -1) ----
    int16_t vgap = 370;           // row pitch
    int16_t vdim = 350;           // height given by row placement
    cObjColl* objColl = nullptr;  // declared; the label does not keep the collection
    std::shared_ptr<cFrame> oparent;
    std::string loadName;
    int16_t Index = 0;
    int16_t ltitle = 0;           // title level; not 0 = a title
    int16_t iLength = 0;
    std::string sAttr;
    int16_t align = 0;            // "LEFT" 0, "RIGHT" 1
    int16_t m_bLast = 0;          // last control of its row (set through bLast)
    int16_t bPrint = -1;
    int16_t bVideo = -1;
    int16_t bHide = 0;
    Control* obj = nullptr;       // the wrapped label (owned by the form)

    // ---- cDynObj ----
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    void doSave(TextWriter& idfile) override;
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    void doXml(cXml& xml) override;
    // Subtracts the Width get (the label's own width).
    void alignLeft(int16_t l) override;
    void bLast(int16_t l) override { m_bLast = l; }
    // vgap := vg, vdim := vg - 10 (16-bit), then row placement.
    void setVGap(int16_t vg) override;
    void caption(const std::string& v) override;
    // caption t, ltitle l, bold, height 250.
    void Title(int16_t l, const std::string& t) override;
    void name(const std::string&) override {}
    std::string name() const override { return ""; }
    void help(const std::string&) override {}
    // A title gets the width of its window, height 250 and a blue-green background;
    // otherwise the width is set.
    void Width(int16_t v) override;
    // The label's width.
    int16_t Width() const override;
    void Height(int16_t) override {}
    int16_t Height() const override { return 0; }
    // iLength := l; width := 125 x l (16-bit).
    void lenght(int16_t l) override;
    void left(int16_t v) override;
    void formula(const std::string&) override {}
    void fontName(const std::string& v) override;
    void fontsize(int16_t v) override;
    void enable(int16_t) override {}
    void text(const std::string&) override {}
    std::string text() const override { return ""; }
    void Value(int16_t) override {}
    int16_t Value() const override { return 0; }
    void format(const std::string&) override {}
    // "H"/"HIDE", "LEFT", "RIGHT", "NOPRINT", "NOVIDEO"; bPrint is cleared first.
    void attr(const std::string& v) override;
    void msg(const std::string&) override {}
    void filepath(const std::string&) override {}
    void opt(int16_t, const std::string&) override {}
    std::string opt(int16_t) const override { return ""; }
    void setValuesFromFile(const std::string&) override {}
    void setValues(const std::string&) override {}
    void seterror(std::shared_ptr<cObject>) override {}
    void refresh() override {}
    void y(int16_t ypos) override;
    int16_t y() const override;
    void x(int16_t xpos) override;
    int16_t x() const override;
    void h(int16_t hlen) override;
    int16_t h() const override;
    void w(int16_t wlen) override;
    int16_t w() const override;
    void objtype(const std::string&) override {}

    // ---- placement ----
    // Grows the frame to hold the label (margin 100); failures are logged.
    void vrelocate();
    // Places the label on its row; a title keeps height 245. Failures are logged.
    void vrelocateVgap();

private:
    void applyTitleWidth();
};

}  // namespace frondel
