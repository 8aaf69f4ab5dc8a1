/*
 * Implements what the input controls share: creating the wrapped control in a frame, placing it on
 * a row, and forwarding property calls to it. createControl comes first because it fills obj,
 * oparent and Index, which the later calls read. Placement runs from vrelocateVgap through
 * placeOnRow to the virtual vrelocate, which lets the frame grow around the control. Creation,
 * placement and event-time validation log their failures, while the plain property calls let a
 * missing control reach the caller as an AppError.
 */
#include "dynform/cdyncontrol.h"

#include "dynform/cframe.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

// Must run before the cast to size_t, since a negative index such as -1 would turn into a huge
// one. The bounds match the 11 slots of sOpt.
void checkOptIndex(int16_t n) {
    if (n < 0 || n > 10) throw AppError(err::SubscriptOutOfRange);
}

}  // namespace

cDynControl::cDynControl(int16_t defaultVdim, int16_t defaultLength)
    : vdim(defaultVdim), iLength(defaultLength), defaultVdim_(defaultVdim) {}

cDynControl::~cDynControl() = default;

void cDynControl::createControl(const std::shared_ptr<cFrame>& f, const std::string& cname, int16_t ind,
                                ControlKind kind, const std::function<void()>& steps, const char* sep) {
    // Restores the height given to the constructor, so a changed vdim does not carry over into a
    // new creation.
    vdim = defaultVdim_;
    vgap = 370;
    oparent = f;
    loadName = cname;
    Index = ind;
    try {
        // If creation throws, obj keeps its earlier value and steps does not run. The catch ends
        // the failure here, so the caller gets no signal except the log line.
        obj = &dyn::createForFrame(f, kind, cname);
        steps();
    } catch (...) {
        writeLog(0, 0, "ERRORE " + typeName() + sep + str::decimal(ind) + "," + cname + "):" + currentErrorDescription());
    }
}

// With l = 5000 and a width of 1540 the left edge becomes 3460. The width must be final before
// this call, because a later change moves the right edge.
void cDynControl::alignLeft(int16_t l) { left(sub16(l, Width())); }

void cDynControl::setVGap(int16_t vg) {
    vgap = vg;
    vrelocateVgap();
}

void cDynControl::caption(const std::string& v) { dyn::need(obj).setCaption(v); }
void cDynControl::help(const std::string& v) { dyn::need(obj).setToolTip(v); }
void cDynControl::Width(int16_t v) { dyn::need(obj).setWidth(v); }
int16_t cDynControl::Width() const { return dyn::twips16(dyn::need(obj).width()); }
void cDynControl::left(int16_t v) { dyn::need(obj).setLeft(v); }

void cDynControl::fontName(const std::string& v) {
    // Fetched outside the try, so a missing control still throws and only a rejected face is
    // swallowed.
    Control& c = dyn::need(obj);
    try {
        c.setFontName(v);
    } catch (const AppError&) {
        // An unknown face keeps the current one.
    }
}

void cDynControl::fontsize(int16_t v) { dyn::need(obj).setFontSize(v); }
void cDynControl::enable(int16_t f) { dyn::need(obj).setEnabled(f != 0); }

void cDynControl::attr(const std::string& v) {
    sAttr = v;
    // Codes act one after the other, so "H,NOPRINT" hides the control and then clears bPrint.
    // Flags are only switched here, not reset: a later list without "H" does not show the control
    // again.
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            dyn::need(obj).setVisible(false);
            bHide = kTrue;
        } else if (code == "NOPRINT") {
            bPrint = kFalse;
        } else {
            attrCode(code);
        }
    });
}

void cDynControl::opt(int16_t n, const std::string& v) {
    checkOptIndex(n);
    sOpt[static_cast<std::size_t>(n)] = v;
}

std::string cDynControl::opt(int16_t n) const {
    checkOptIndex(n);
    return sOpt[static_cast<std::size_t>(n)];
}

void cDynControl::refresh() {
    // The verdict is dropped, but an exception from obj_Validate does reach the caller, unlike in
    // loggedValidate.
    bool cancel = false;
    obj_Validate(cancel);
}

void cDynControl::obj_Validate(bool& /*Cancel*/) {}

std::function<void(bool&)> cDynControl::loggedValidate() {
    // The handler holds a raw this, so whileAlive first checks a weak pointer to life_ and skips
    // the call once the object is gone. After a failure, cancel keeps whatever obj_Validate had
    // stored in it.
    return whileAlive<bool&>([this](bool& cancel) {
        try {
            obj_Validate(cancel);
        } catch (...) {
            writeLog(0, 0, "ERRORE " + typeName() + ".validate:(" + sName + "):" + currentErrorDescription());
        }
    });
}

void cDynControl::y(int16_t ypos) {
    dyn::need(obj).setTop(ypos);
    vrelocate();
}
int16_t cDynControl::y() const { return dyn::twips16(dyn::need(obj).top()); }
void cDynControl::x(int16_t xpos) { dyn::need(obj).setLeft(xpos); }
int16_t cDynControl::x() const { return dyn::twips16(dyn::need(obj).left()); }
void cDynControl::h(int16_t hlen) { dyn::need(obj).setHeight(hlen); }
int16_t cDynControl::h() const { return dyn::twips16(dyn::need(obj).height()); }
void cDynControl::w(int16_t wlen) { Width(wlen); }
int16_t cDynControl::w() const { return dyn::twips16(dyn::need(obj).width()); }

// Needs obj to be set already, as it is dereferenced directly; meant to run as part of the steps
// given to createControl.
void cDynControl::setUpTextField(cObjColl* c, const std::shared_ptr<cFrame>& f, const std::string& cname) {
    vrelocateVgap();
    lenght(10);
    dyn::moveIntoFrame(*obj, f);
    sName = cname;
    obj->setToolTip(cname);
    objColl = c;
}

void cDynControl::growFrameBelow(float margin) {
    Control& c = dyn::need(obj);
    // A control at top 740 with height 285 and margin 100 asks for a frame height of 1125.
    dyn::growFrameHeight(oparent, c.top() + c.height() + margin);
}

void cDynControl::placeOnRow(float height) {
    Control& c = dyn::need(obj);
    // Row 2 with a pitch of 370 lands at 740. The height is set before vrelocate, because the
    // frame growth reads both top and height.
    c.setTop(static_cast<float>(Index) * static_cast<float>(vgap));
    c.setHeight(height);
    vrelocate();
}

void cDynControl::vrelocate() {
    try {
        growFrameBelow(100.0f);
    } catch (...) {
        writeLog(0, 0, "ERRORE " + typeName() + ".vrelocate:(" + str::decimal(Index) + "," + logName() +
                           "):" + currentErrorDescription());
    }
}

void cDynControl::vrelocateVgap() {
    try {
        // vrelocate handles its own failures in this class, so the catch below serves a missing
        // control, a failed move or resize, or an override that throws.
        placeOnRow(vdim);
    } catch (...) {
        writeLog(0, 0, "ERRORE " + typeName() + ".vrelocate:(" + str::decimal(Index) + "," + logName() +
                           "):" + currentErrorDescription());
    }
}

std::string cDynControl::posLine() const {
    const Control& c = dyn::need(obj);
    return "  POS{" + dyn::twipsText(c.left()) + "|" + dyn::twipsText(c.top()) + "|" + dyn::twipsText(c.width()) +
           "|" + dyn::twipsText(c.height()) + "}";
}

}  // namespace frondel
