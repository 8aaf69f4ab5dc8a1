/*
 * Maps named, late-bound requests with text arguments onto the cDynObj virtuals, and supplies the
 * helpers for creating, placing and formatting controls. The number of arguments picks get or set,
 * numeric text is converted to 16 bits, and the virtual call reaches the concrete class, so one
 * table serves different kinds of control. In the dyn helpers createForFrame comes first and
 * moveIntoFrame second; the grow functions can then enlarge the frame around the placed control.
 */
#include "dynform/cdynobj.h"

#include <charconv>

#include "dynform/cframe.h"
#include "support/errors.h"
#include "support/int16.h"
#include "support/platform.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// The cast is unchecked, so a handler of this table may only be run on an object that really is a
// cDynObj.
cDynObj& dynOf(cObject& o) { return static_cast<cDynObj&>(o); }

void needArgs(const std::vector<std::string>& a, std::size_t n) {
    if (a.size() != n) throw AppError(err::InvalidCall);
}

int16_t int16Arg(const std::string& s) { return str::cintText(s, platform().separators()); }

// A property with a text get and a text set: no argument reads it, one argument sets it.
template <class Get, class Set>
NamedOperation textProperty(Get get, Set set) {
    return [get, set](cObject& self, const std::vector<std::string>& a) -> std::string {
        // The get returns before needArgs is reached, so two or more arguments throw InvalidCall
        // without touching the control.
        if (a.empty()) return get(dynOf(self));
        needArgs(a, 1);
        set(dynOf(self), a[0]);
        return "";
    };
}

template <class Set>
NamedOperation textSetter(Set set) {
    return [set](cObject& self, const std::vector<std::string>& a) -> std::string {
        needArgs(a, 1);
        set(dynOf(self), a[0]);
        return "";
    };
}

// A 16-bit property: the get answers the decimal text.
template <class Get, class Set>
NamedOperation intProperty(Get get, Set set) {
    return [get, set](cObject& self, const std::vector<std::string>& a) -> std::string {
        if (a.empty()) return str::decimal(get(dynOf(self)));
        needArgs(a, 1);
        set(dynOf(self), int16Arg(a[0]));
        return "";
    };
}

OperationTable makeControlOperations() {
    OperationTable t;
    // Entries made with textSetter are write-only: a call without arguments, which would be a get
    // elsewhere, throws InvalidCall.
    t["MSG"] = textSetter([](cDynObj& o, const std::string& v) { o.msg(v); });
    t["CAPTION"] = textSetter([](cDynObj& o, const std::string& v) { o.caption(v); });
    t["HELP"] = textSetter([](cDynObj& o, const std::string& v) { o.help(v); });
    t["ATTR"] = textSetter([](cDynObj& o, const std::string& v) { o.attr(v); });
    t["FORMULA"] = textSetter([](cDynObj& o, const std::string& v) { o.formula(v); });
    t["FONTNAME"] = textSetter([](cDynObj& o, const std::string& v) { o.fontName(v); });
    t["NAME"] = textProperty([](cDynObj& o) { return o.name(); },
                             [](cDynObj& o, const std::string& v) { o.name(v); });
    t["TEXT"] = textProperty([](cDynObj& o) { return o.text(); },
                             [](cDynObj& o, const std::string& v) { o.text(v); });
    t["VALUE"] = intProperty([](cDynObj& o) { return o.Value(); }, [](cDynObj& o, int16_t v) { o.Value(v); });
    t["WIDTH"] = intProperty([](cDynObj& o) { return o.Width(); }, [](cDynObj& o, int16_t v) { o.Width(v); });
    t["X"] = intProperty([](cDynObj& o) { return o.x(); }, [](cDynObj& o, int16_t v) { o.x(v); });
    t["Y"] = intProperty([](cDynObj& o) { return o.y(); }, [](cDynObj& o, int16_t v) { o.y(v); });
    t["W"] = intProperty([](cDynObj& o) { return o.w(); }, [](cDynObj& o, int16_t v) { o.w(v); });
    t["H"] = intProperty([](cDynObj& o) { return o.h(); }, [](cDynObj& o, int16_t v) { o.h(v); });
    t["LENGHT"] = textSetter([](cDynObj& o, const std::string& v) { o.lenght(int16Arg(v)); });
    t["REFRESH"] = [](cObject& self, const std::vector<std::string>& a) -> std::string {
        needArgs(a, 0);
        dynOf(self).refresh();
        return "";
    };
    return t;
}

}  // namespace

const OperationTable& cDynObj::operations() const {
    // Built on the first call and then shared by all objects, which is why the handlers take the
    // object as an argument and capture no instance.
    static const OperationTable table = makeControlOperations();
    return table;
}

namespace dyn {

int16_t twips16(float v) { return cint16(static_cast<double>(v)); }

std::string twipsText(float v) {
    char buf[64];
    // to_chars ignores the locale, writes a point and adds no terminator, so r.ptr marks the end
    // and the point is swapped afterwards. A whole value such as 1540 has no point and passes
    // unchanged.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    const auto dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, str::chr(platform().separators().decimal));
    return s;
}

Control& need(Control* c) {
    if (!c) throw AppError(err::ObjectNotSet);
    return *c;
}

Control& createForFrame(const std::shared_ptr<cFrame>& f, ControlKind kind, const std::string& cname) {
    if (!f || !f->obj) throw AppError(err::ObjectNotSet);
    // The new control starts as a sibling of the frame, because the container passed is the
    // frame's own parent; moveIntoFrame makes it a child.
    return f->obj->form().add(kind, cname, f->obj->container());
}

void moveIntoFrame(Control& c, const std::shared_ptr<cFrame>& f) {
    if (!f || !f->obj) throw AppError(err::ObjectNotSet);
    c.setContainer(f->obj);
    c.setVisible(true);
}

void growFrameHeight(const std::shared_ptr<cFrame>& f, float bottom) {
    if (!f || !f->obj) throw AppError(err::ObjectNotSet);
    // Only a larger value is written: with a height of 1000, a bottom of 1100 sets 1100, while 900
    // or 1000 changes nothing.
    if (bottom > f->obj->height()) f->obj->setHeight(bottom);
}

void growFrameWidth(const std::shared_ptr<cFrame>& f, float right) {
    if (!f || !f->obj) throw AppError(err::ObjectNotSet);
    if (right > f->obj->width()) f->obj->setWidth(right);
}

}  // namespace dyn

}  // namespace frondel
