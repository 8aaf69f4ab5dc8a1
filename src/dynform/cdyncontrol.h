// cDynControl: what the five input control classes (cLabel, cTextBox, cCheckBox,
// cComboBox, cCommand) have in common: the wrapped control, its place on the row grid of
// a frame, the common state fields and the operations they all answer the same way. A
// class derives from it and overrides only what it does differently; operations a class
// has no use for are accepted here and do nothing (an ignored get answers "" or 0).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class cDynControl : public cDynObj {
public:
    ~cDynControl() override;

    // ---- state (flags 16-bit, true = -1) ----
    int16_t vdim;                 // height given by row placement
    int16_t vgap = 370;           // row pitch
    cObjColl* objColl = nullptr;  // not owned
    std::shared_ptr<cFrame> oparent;
    std::string loadName;         // name of the wrapped control
    int16_t Index = 0;            // row number
    std::string sName;            // field name
    std::string sAttr;
    int16_t iLength;
    std::string sMsg;             // custom error message
    int16_t bHide = 0;
    int16_t m_bLast = 0;          // last control of its row (set through bLast)
    int16_t bPrint = -1;
    std::array<std::string, 11> sOpt{};
    Control* obj = nullptr;       // the wrapped control (owned by the form)

    // ---- cDynObj: the shared forms ----
    void doPrint(const std::string&) override {}
    void doFile(const std::string&) override {}
    int16_t doFile2(const std::string&) override { return 0; }
    void inFile(const std::string&) override {}
    void inFile2(const std::string&) override {}
    // left(l - Width()), 16-bit.
    void alignLeft(int16_t l) override;
    void bLast(int16_t l) override { m_bLast = l; }
    // vgap := vg, then row placement.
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
    void left(int16_t v) override;
    void formula(const std::string&) override {}
    void fontName(const std::string& v) override;
    void fontsize(int16_t v) override;
    void enable(int16_t f) override;
    void text(const std::string&) override {}
    std::string text() const override { return ""; }
    void Value(int16_t) override {}
    int16_t Value() const override { return 0; }
    void format(const std::string&) override {}
    // sAttr := v; "H"/"HIDE" hides the control, "NOPRINT" clears bPrint, any other code
    // goes to attrCode.
    void attr(const std::string& v) override;
    void msg(const std::string& v) override { sMsg = v; }
    void filepath(const std::string&) override {}
    void opt(int16_t n, const std::string& v) override;
    std::string opt(int16_t n) const override;
    void setValuesFromFile(const std::string&) override {}
    void setValues(const std::string&) override {}
    void seterror(std::shared_ptr<cObject>) override {}
    // Runs obj_Validate and ignores its verdict.
    void refresh() override;
    void y(int16_t ypos) override;
    int16_t y() const override;
    void x(int16_t xpos) override;
    int16_t x() const override;
    void h(int16_t hlen) override;
    int16_t h() const override;
    // Through Width(wlen).
    void w(int16_t wlen) override;
    int16_t w() const override;
    void objtype(const std::string&) override {}

    // ---- placement ----
    // Grows the frame to hold the control (margin 100); failures are logged as
    // "ERRORE <class>.vrelocate:(" Index "," logName() "):" description.
    virtual void vrelocate();
    // Places the control on its row (top Index x vgap, height vdim); failures are logged
    // as vrelocate's.
    virtual void vrelocateVgap();
    // The validate handler; does nothing here.
    virtual void obj_Validate(bool& Cancel);

    // "  POS{" left "|" top "|" width "|" height "}": the control's place as a model line.
    std::string posLine() const;

protected:
    cDynControl(int16_t defaultVdim, int16_t defaultLength);

    // The name in the placement messages.
    virtual std::string logName() const { return loadName; }
    // An attribute code attr does not handle itself.
    virtual void attrCode(const std::string& /*code*/) {}

    // The shared first steps of Initialize: resets vdim and vgap, keeps f, cname and ind,
    // creates the control of the kind in f and runs steps; a failure is logged as
    // "ERRORE <class>" sep ind "," cname "):" description.
    void createControl(const std::shared_ptr<cFrame>& f, const std::string& cname, int16_t ind, ControlKind kind,
                       const std::function<void()>& steps, const char* sep = ":(");
    // The steps a text-like field (text box, combo box) takes once its control exists:
    // row placement, length 10, the move into f, name and tooltip cname, the collection c.
    void setUpTextField(cObjColl* c, const std::shared_ptr<cFrame>& f, const std::string& cname);
    // Frame growth below the control by margin (failures reach the caller).
    void growFrameBelow(float margin);
    // Top Index x vgap, the height, then vrelocate (failures reach the caller).
    void placeOnRow(float height);
    // fn as an event handler that runs only while this object exists.
    template <class... Args, class Fn>
    std::function<void(Args...)> whileAlive(Fn fn) const {
        return [alive = std::weak_ptr<int>(life_), fn](Args... args) {
            if (alive.lock()) fn(args...);
        };
    }
    // A validate handler (while this object exists) that runs obj_Validate and writes a
    // failure to the log as "ERRORE <class>.validate:(" sName "):" description instead of
    // letting it escape into the window system.
    std::function<void(bool&)> loggedValidate();

private:
    int16_t defaultVdim_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace frondel
