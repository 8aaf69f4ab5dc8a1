// A form as plain text, for the command-line tool and for tests: one line per control in
// control order, fields separated by a tab and the line ended by "\n":
//     name  kind  container  left  top  width  height  visible  text
// kind is kindName() ("label", "textbox", ...); container is the name of the containing
// control ("" on the form); positions are the shortest decimal text of the float twips
// ("1540", "12.5"; "." always); visible is 1 or 0 (the control's own flag); text is a
// text box's or combo box's text, a check box's state or a scroll bar's value in
// decimal, and the caption of any other control. Right after a tab strip's line come its
// tabs, one line each:
//     tab  key  caption
// Text fields are escaped: backslash "\\", tab "\t", CR "\r", LF "\n", any other
// character below 32 "\xHH" (two upper-case hex digits).
#pragma once

#include <string>
#include <string_view>

namespace frondel {

class Form;

std::string dumpForm(const Form& form);

// Builds a form from the form-model file at path, on a window shaped like the options
// dialog (9200 x 6300 twips; the frame "fraRight", 8895 x 4695, holding "TabStrip1" of the
// same size), and returns its dump. ok tells whether the whole file was read; the reader's
// messages go through the platform as usual.
std::string dumpModel(const std::string& path, bool& ok);

// The escaping used for the text fields.
std::string dumpEscape(std::string_view text);
// The shortest decimal text of a float ("." as decimal point).
std::string dumpNumber(float v);

}  // namespace frondel
