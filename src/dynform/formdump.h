// A form as plain text, for the command-line tool and for tests: one line per control in
// control order, fields separated by a tab and the line ended by "\n":
//     name  kind  container  left  top  width  height  visible  text
// kind is kindName() ("label", "textbox", ...); container is the name of the containing
// control ("-" on the form); positions are the shortest decimal text of the float twips
// ("1540", "12.5"; "." always); visible is 1 or 0 (the control's own flag); text is a
// text box's or combo box's text, a check box's state, and the caption of any other
// control. After the controls come the tabs of the tab strip "TabStrip1", one line each:
//     tab  key  caption
// Text fields are escaped: backslash "\\", tab "\t", CR "\r", LF "\n", any other
// character below 32 "\xHH" (two upper-case hex digits).
#pragma once

#include <string>
#include <string_view>

#include "dynform/cdynamic.h"
#include "dynform/cobjcoll.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

std::string dumpForm(const Form& form);

// A window shaped like the options dialog (9200 x 6300 twips) for a form model: the frame
// fraRight (8895 x 4695, no border) and its tab strip TabStrip1 of the same size inside
// it. Choosing a tab shows that page's frames "TAB" n and "FRA" n and hides the others, as
// in the options dialog.
//     ModelForm f("name"); f.model.readModel(path, 0, &f.fields, &f.TabStrip1, &f.fraRight);
class ModelForm : public Form {
public:
    explicit ModelForm(const std::string& caption);
    ~ModelForm() override;

    Control& fraRight;    // owned by the form
    TabStrip& TabStrip1;  // owned by the form
    // Declared after the controls they refer to, so they are destroyed first.
    cObjColl fields;
    cDynamic model;

    void TabStrip1_Click();
};

// The escaping used for the text fields.
std::string dumpEscape(std::string_view text);
// The shortest decimal text of a float ("." as decimal point).
std::string dumpNumber(float v);

}  // namespace frondel
