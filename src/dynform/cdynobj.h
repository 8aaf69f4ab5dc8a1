// cDynObj: the operation set through which a form built at run time handles its input
// controls without knowing their kind. cLabel, cTextBox and cCheckBox (and the further
// kinds cComboBox and cCommand) implement it; each creates one control of the window
// system in a frame (cFrame), keeps it for its whole life and places it on a grid of rows
// inside that frame.
//
// Units: positions and sizes are twips, held by the wrapped control as float and passed
// here as 16-bit integers; gets round the float to the nearest integer, halves to even
// (AppError(err::Overflow) when it does not fit 16 bits). Flags are 16-bit, true = -1.
//
// The operations are declared in their fixed order. A class that has no use for one
// accepts the call and does nothing (an ignored get answers "" or 0).
//
// Calling order: make the object (std::make_shared), Initialize, add it to the collection
// under a key, set properties (caption or Title, name, lenght, attr, formula, seterror,
// text or Value), then place it (left or alignLeft, Width, setVGap).
//
// Row grid: a control in row Index of its frame has Top = Index x vgap (single precision)
// and the height vdim (label, text box) or 285 (check box); placing it grows the frame so
// that Top + height + margin (100 label and text box, 200 check box) fits; the frame never
// shrinks here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dynform/cobject.h"
#include "winsys/control.h"

namespace frondel {

class cObjColl;
class cFrame;
class cXml;
class TextWriter;

class cDynObj : public cObject {
public:
    ~cDynObj() override = default;

    // Creates the wrapped control named cname in frame f (on the frame's form, first in
    // the frame's own container, then moved into the frame) and applies the class
    // defaults; ind becomes the row number Index. Called once, right after the object is
    // made. Failures are reported through writeLog ("ERRORE <class>...") and the object
    // stays as far as it got. c is the control collection (not owned; may be nullptr for
    // a label); f is kept.
    virtual void Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) = 0;
    // Appends the control's form-model lines to an open text file.
    virtual void doSave(TextWriter& idfile) = 0;
    virtual void doPrint(const std::string& out) = 0;         // reserved
    virtual void doFile(const std::string& outrec) = 0;       // reserved
    virtual int16_t doFile2(const std::string& outrec) = 0;   // reserved, 0
    virtual void inFile(const std::string& outrec) = 0;       // reserved
    virtual void inFile2(const std::string& outrec) = 0;      // reserved
    // Emits the control's XML element as one line through the writer's out.
    virtual void doXml(cXml& xml) = 0;
    // Places the control so that its right edge is at l: left(l - Width()), 16-bit.
    virtual void alignLeft(int16_t l) = 0;
    // Marks the control as the last one of its row (flag).
    virtual void bLast(int16_t l) = 0;
    // Sets the row pitch and places the control on its row again.
    virtual void setVGap(int16_t vg) = 0;
    virtual void caption(const std::string& v) = 0;
    // Makes a label a section title (level l, caption t).
    virtual void Title(int16_t l, const std::string& t) = 0;
    // Logical field name sName.
    virtual void name(const std::string& v) = 0;
    virtual std::string name() const = 0;
    // Tooltip.
    virtual void help(const std::string& v) = 0;
    virtual void Width(int16_t v) = 0;
    virtual int16_t Width() const = 0;
    virtual void Height(int16_t v) = 0;
    virtual int16_t Height() const = 0;  // reserved, 0
    // Records iLength and derives the width from a count of characters.
    virtual void lenght(int16_t l) = 0;
    // Left edge (the text box also widens the frame).
    virtual void left(int16_t v) = 0;
    virtual void formula(const std::string& v) = 0;
    // Font face; an unknown face is ignored without error.
    virtual void fontName(const std::string& v) = 0;
    virtual void fontsize(int16_t v) = 0;
    virtual void enable(int16_t f) = 0;
    virtual void text(const std::string& v) = 0;
    virtual std::string text() const = 0;
    virtual void Value(int16_t v) = 0;
    virtual int16_t Value() const = 0;
    virtual void format(const std::string& v) = 0;  // reserved
    // Attribute string: comma-separated codes, matched exactly, applied first to last.
    virtual void attr(const std::string& v) = 0;
    // Custom error message that replaces generated ones.
    virtual void msg(const std::string& v) = 0;
    virtual void filepath(const std::string& v) = 0;  // reserved
    // Option texts 0..10; another index throws AppError(err::SubscriptOutOfRange) where a
    // class keeps them.
    virtual void opt(int16_t n, const std::string& v) = 0;
    virtual std::string opt(int16_t n) const = 0;
    virtual void setValuesFromFile(const std::string& path) = 0;  // reserved
    virtual void setValues(const std::string& v) = 0;             // reserved
    // The object that receives validation messages (any object answering "msg").
    virtual void seterror(std::shared_ptr<cObject> errdest) = 0;
    // Runs the control's validation as if the focus were leaving it, ignoring its verdict.
    virtual void refresh() = 0;
    // Top edge, then grow the frame.
    virtual void y(int16_t ypos) = 0;
    virtual int16_t y() const = 0;
    // Left edge (no frame growth).
    virtual void x(int16_t xpos) = 0;
    virtual int16_t x() const = 0;
    // Height (no frame growth).
    virtual void h(int16_t hlen) = 0;
    virtual int16_t h() const = 0;
    virtual void w(int16_t wlen) = 0;
    virtual int16_t w() const = 0;
    virtual void objtype(const std::string& ot) = 0;  // reserved

protected:
    // The named operations every control answers by late binding (msg, text, caption,
    // name, help, attr, ...); classes may extend the table.
    const OperationTable& operations() const override;
};

// Helpers shared by the control classes.
namespace dyn {

// A float twip value rounded to a 16-bit integer (halves to even); AppError(err::Overflow)
// when it does not fit.
int16_t twips16(float v);
// The shortest decimal text of a float, with the user's decimal separator when it has a
// fraction ("1540", "12,5" with a comma locale).
std::string twipsText(float v);
// The control c, or AppError(err::ObjectNotSet) when it is missing.
Control& need(Control* c);
// Creation of a wrapped control, first half: adds a control of kind named cname to the
// form that holds frame f, inside f's own container. Throws AppError(err::ObjectNotSet)
// when f or its control is missing, and what Form::add throws (err::ControlNameInUse for
// a name used twice).
Control& createForFrame(const std::shared_ptr<cFrame>& f, ControlKind kind, const std::string& cname);
// Second half: moves c into f's control and makes it visible.
void moveIntoFrame(Control& c, const std::shared_ptr<cFrame>& f);
// Frame growth: when bottom is greater than the frame control's height, the frame's
// height becomes bottom. Throws AppError(err::ObjectNotSet) without a frame control.
void growFrameHeight(const std::shared_ptr<cFrame>& f, float bottom);
// The same sideways.
void growFrameWidth(const std::shared_ptr<cFrame>& f, float right);
// Calls fn for every comma-separated piece of v, in order (empty pieces included).
template <class Fn>
void forEachCode(const std::string& v, Fn fn) {
    std::string::size_type start = 0;
    while (true) {
        const auto pos = v.find(',', start);
        fn(v.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
}

}  // namespace dyn

}  // namespace frondel
