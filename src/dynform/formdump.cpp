#include "dynform/formdump.h"

#include <charconv>

#include <memory>

#include "dynform/cdynamic.h"
#include "dynform/cobjcoll.h"
#include "support/winsys/control.h"
#include "support/winsys/form.h"

namespace frondel {

std::string dumpEscape(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(text.size());
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\\': r += "\\\\"; break;
        case '\t': r += "\\t"; break;
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        default:
            if (u < 32) {
                r += "\\x";
                r += hex[u >> 4];
                r += hex[u & 15];
            } else {
                r += ch;
            }
        }
    }
    return r;
}

std::string dumpNumber(float v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {

std::string controlText(const Control& c) {
    switch (c.kind()) {
    case ControlKind::TextBox:
    case ControlKind::ComboBox: return c.text();
    case ControlKind::CheckBox:
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: return std::to_string(c.value());
    default: return c.caption();
    }
}

}  // namespace

std::string dumpForm(const Form& form) {
    std::string out;
    for (const Control* c : form.controls()) {
        out += dumpEscape(c->name());
        if (c->index() >= 0) {
            out += '(';
            out += std::to_string(c->index());
            out += ')';
        }
        out += '\t';
        out += kindName(c->kind());
        out += '\t';
        if (c->container()) out += dumpEscape(c->container()->name());
        out += '\t';
        out += dumpNumber(c->left());
        out += '\t';
        out += dumpNumber(c->top());
        out += '\t';
        out += dumpNumber(c->width());
        out += '\t';
        out += dumpNumber(c->height());
        out += '\t';
        out += c->visible() ? "1" : "0";
        out += '\t';
        out += dumpEscape(controlText(*c));
        out += '\n';
        if (c->kind() == ControlKind::TabStrip) {
            const auto& ts = static_cast<const TabStrip&>(*c);
            for (int32_t i = 1; i <= ts.tabCount(); ++i)
                out += "tab\t" + dumpEscape(ts.tab(i).key) + "\t" + dumpEscape(ts.tab(i).caption) + "\n";
        }
    }
    return out;
}

std::string dumpModel(const std::string& path, bool& ok) {
    Form form("frmModel");
    form.move(0, 0, 9200, 6300);
    Control& fraRight = form.add(ControlKind::Frame, "fraRight");
    fraRight.move(0, 0, 8895, 4695);
    fraRight.setBorderStyle(0);
    auto& strip = form.addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fraRight);
    strip.move(0, 0, 8895, 4695);
    cObjColl fields;
    cDynamic reader;
    ok = reader.readModel(path, 0, &fields, &strip, &fraRight);
    std::string text = dumpForm(form);
    fields.Clear();
    return text;
}

}  // namespace frondel
