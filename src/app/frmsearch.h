// The search dialog: the text to find and two options. Loaded for each use and shown
// modally; the main window reads the public members after it has closed.
#pragma once

#include <string>

#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

class frmSearch : public Form {
public:
    frmSearch();

    // ---- controls, in control order (owned by the form) ----
    Control& Label1;
    Control& txtSearch;
    Control& chkIgnore;
    Control& chkAll;
    Control& cmdSearch;
    Control& cmfCancel;

    // ---- results ----
    // The text to find; "" when the dialog ended with Cancel, Esc or the close box.
    std::string search;
    bool ignoreCase = false;
    bool allFields = false;

    // ---- handlers ----
    void Form_Load();
    void cmdSearch_Click();
    void cmfCancel_Click();
    void Form_Unload();

private:
    bool searched_ = false;  // the dialog ended with "Search"
};

}  // namespace frondel
