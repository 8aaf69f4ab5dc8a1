/*
 * Writes a form's controls as text, one tab-separated line each in the order the form lists them,
 * followed by the tabs of its tab strip. Names and texts pass through dumpEscape, so a tab or line
 * break inside them cannot be taken for a separator. The second half builds a form with a frame
 * and a tab strip, whose click handler shows the page frames of the selected tab and hides the
 * others.
 */
#include "dynform/formdump.h"

#include <charconv>

#include <memory>

#include "dynform/cdynamic.h"
#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

std::string dumpEscape(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(text.size());
    for (char ch : text) {
        // Bytes from 128 up would compare as negative where char is signed; as unsigned they pass
        // through unchanged, which keeps UTF-8 text intact. Byte 27 becomes \x1B.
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
    // Without a precision to_chars gives the shortest text that reads back as the same float, with
    // a point in any locale: 1540 stays "1540". 64 characters are ample for that.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {

// The text a control shows: the check state of a check box, the text of a text box or
// combo box, the caption of anything else.
std::string controlText(const Control& c) {
    switch (c.kind()) {
    case ControlKind::CheckBox: return std::to_string(c.value());
    case ControlKind::TextBox:
    case ControlKind::ComboBox: return c.text();
    default: return c.caption();
    }
}

std::string controlName(const Control& c) {
    // A negative index marks a control outside an array; index 0 is a real element and is written
    // as name(0).
    if (c.index() < 0) return c.name();
    return c.name() + "(" + std::to_string(c.index()) + ")";
}

}  // namespace

std::string dumpForm(const Form& form) {
    std::string out;
    for (const Control* c : form.controls()) {
        out += dumpEscape(controlName(*c));
        out += '\t';
        out += kindName(c->kind());
        out += '\t';
        // A control placed directly on the form has no container and shows "-".
        out += c->container() ? dumpEscape(controlName(*c->container())) : std::string("-");
        for (float v : {c->left(), c->top(), c->width(), c->height()}) {
            out += '\t';
            out += dumpNumber(v);
        }
        out += '\t';
        out += c->visible() ? "1" : "0";
        out += '\t';
        out += dumpEscape(controlText(*c));
        out += '\n';
    }
    // A form without this control, or with another kind under the name, gives nullptr and adds no
    // tab lines. Tabs count from 1.
    if (const auto* ts = dynamic_cast<const TabStrip*>(form.find("TabStrip1"))) {
        for (int32_t i = 1; i <= ts->tabCount(); ++i)
            out += "tab\t" + dumpEscape(ts->tab(i).key) + "\t" + dumpEscape(ts->tab(i).caption) + "\n";
    }
    return out;
}

// The strip is created inside fraRight, so fraRight has to be declared before TabStrip1: members
// are initialised in declaration order, whatever order is written here.
ModelForm::ModelForm(const std::string& caption)
    : Form("frmModel"),
      fraRight(add(ControlKind::Frame, "fraRight")),
      TabStrip1(addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fraRight)) {
    setCaption(caption);
    move(0, 0, 9200, 6300);
    fraRight.move(0, 0, 8895, 4695);
    fraRight.setBorderStyle(0);
    fraRight.setCaption("");
    TabStrip1.move(0, 0, 8895, 4695);
    TabStrip1.onClick = [this] { TabStrip1_Click(); };
}

// The hook captures this and reads model and fields, so it is cleared before they go, and a late
// click cannot reach a half-destroyed form.
ModelForm::~ModelForm() { TabStrip1.onClick = nullptr; }

void ModelForm::TabStrip1_Click() {
    for (int16_t n = 1; n <= model.ntab; ++n) {
        const std::string k = std::to_string(n);
        // With "TAB2" selected, TAB2 and FRA2 are shown and the frames of every other number up to
        // ntab are hidden.
        const bool on = TabStrip1.selectedKey() == "TAB" + k;
        for (const char* prefix : {"TAB", "FRA"}) {
            // Caught per key, so a missing TAB page does not keep the FRA page of the same number
            // from being switched.
            try {
                if (auto f = fields.itemAs<cFrame>(prefix + k)) f->visible(on);
            } catch (...) {
                // A page that is not in the collection has nothing to show.
            }
        }
    }
}

}  // namespace frondel
