// cStatBar: creates a status bar on a window at run time and manages its panels.
//
// Panels are numbered from 1. A panel's sizing mode: 0 fixed width, 1 takes the rest of
// the bar (spring), 2 as wide as its content. The standard layout (cnf) has six panels,
// "Date", "User", "Operation", "Model", "Obj" and "messages", 1000 twips each; the sixth,
// the message panel, is the spring.
//
// Array arguments follow the classic upper-bound rule: for an array whose last index is
// n (n + 1 elements) panels 1 to n are made or sized from elements 0 to n - 1, and the
// last element is not used.
//
// Failures: Initialize reports its failure through writeLog ("ERRORE cStatBar:" and the
// description, with the message box) and leaves the object without a bar. Every other
// operation throws AppError to its caller: err::ObjectNotSet when there is no bar,
// err::SubscriptOutOfRange for a panel that does not exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frondel {

class Form;
class StatusBar;

class cStatBar {
public:
    // The bar made by Initialize (owned by its window), or nullptr.
    StatusBar* obj = nullptr;
    // The window it was made on (not owned), or nullptr.
    Form* form = nullptr;
    // The control name it was made under.
    std::string loadName;

    // Makes the bar on f under the control name cname, with f as its container, 255 twips
    // high and visible. Reports a failure (for example a name already used on f).
    void Initialize(Form& f, const std::string& cname);
    // The standard layout: every panel removed, then the six standard panels.
    void cnf();
    // Adds panels 1 to n (n = the array's last index): panel i gets the text of element
    // i - 1 and mode 2; then panel n gets mode 1.
    void addPanels(const std::vector<std::string>& texts);
    // Panel i gets the width of element i - 1, for i from 1 to the array's last index.
    void setWidths(const std::vector<int16_t>& widths);
    void setText(int16_t panel, const std::string& text);
    // Sets the text of an existing panel, as setText.
    void addPanel(int16_t panel, const std::string& text);
    void setWidthType(int16_t panel, int16_t mode);
    // Makes the panel fixed (mode 0) at width twips. bar is not used.
    void SBsetWidth(StatusBar* bar, int16_t panel, int16_t width);
    // Sets the panel's picture and gives it mode 2.
    void setImage(int16_t panel, const std::string& picture);
    // Sets the text of panel 6, the message panel of the standard layout.
    void msg(const std::string& text);

    const std::string& name() const { return sName_; }
    void setName(const std::string& v) { sName_ = v; }
    void setVisible(bool v);
    void setWidth(int16_t twips);
    void setHeight(int16_t twips);
    // The bar's height in twips, rounded to an integer.
    int16_t Height() const;
    // Reserved; does nothing.
    void doPrint(const std::string& what) { (void)what; }

private:
    StatusBar& bar() const;
    std::string sName_;
};

}  // namespace frondel
