// cCommand: a command button on the row grid of a frame, built from a form model's
// COMMAND line (name, length and caption). lenght(l) gives the width 125 x l (16-bit);
// rows and frame growth follow the label's margin 100 with the height vdim (285). A click
// calls "Calc" with the button's name on the collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class cCommand : public cDynObj {
public:
    cCommand() = default;
    ~cCommand() override;
    std::string typeName() const override { return "cCommand"; }

    int16_t vdim = 285;
    int16_t vgap = 370;
    cObjColl* objColl = nullptr;  // not owned
    std::shared_ptr<cFrame> oparent;
    std::string loadName;
    int16_t Index = 0;
    std::string sName;
    std::string sAttr;
    int16_t iLength = 0;
    int16_t bHide = 0;
    int16_t m_bLast = 0;
    int16_t bPrint = -1;
    Control* obj = nullptr;  // the wrapped button (owned by the form)

    // Failures are reported as "ERRORE cCommand:(" ind "," cname "):" description.
    void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) override;
    // "TYPE{COMMAND|" name "|" length "|" caption "}" (COMMANDCR when last of its row;
    // "_" for an empty caption), POS, ATTR.
    void doSave(TextWriter& idfile) override;
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    // "  <COMMAND field=\"" name "\">" caption "</COMMAND>" (COMMANDCR).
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
    void Height(int16_t v) override;
    int16_t Height() const override { return 0; }
    void lenght(int16_t l) override;
    void left(int16_t v) override;
    void formula(const std::string&) override {}
    void fontName(const std::string& v) override;
    void fontsize(int16_t v) override;
    void enable(int16_t f) override;
    void text(const std::string&) override {}
    // The caption.
    std::string text() const override;
    void Value(int16_t) override {}
    int16_t Value() const override { return 0; }
    void format(const std::string&) override {}
    // "H"/"HIDE", "NOPRINT".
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

    void vrelocate();
    void vrelocateVgap();
    void obj_Click();

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
