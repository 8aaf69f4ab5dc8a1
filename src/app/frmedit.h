// The node edit dialog: a node's name, tag, type and image, where the image can be an
// icon file chosen from the icons folder beside the program (one level of sub-folders,
// each holding ".ico" files). Loaded for each edit and shown modally; the main window
// fills it before showing it and reads the public members after it has closed.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

class frmEdit : public Form {
public:
    frmEdit();

    // ---- controls, in control order (owned by the form) ----
    Control& Label1;  // "Name"
    Control& txtText;
    Control& Label2;  // "Tag"
    Control& txtTag;
    Control& Label4;  // "Type"
    ComboBox& cmbType;
    Control& Label3;  // "Image"
    ComboBox& cmbImagePath;  // icon folders
    ComboBox& cmbImage;      // icons of the chosen folder, without ".ico"
    Control& pctImage;       // preview of the chosen icon
    Control& txtImageIn;     // the node's current image (read-only)
    Control& cmdOK;
    Control& cmdCancel;

    // ---- results ----
    bool ok = false;     // the dialog ended with OK
    std::string stesto;  // the name typed
    std::string stag;    // the tag typed
    // The chosen icon, "icons\" folder "\" name ".ico" in lower case; "" when none.
    std::string simage;
    int16_t iType = 0;   // the chosen type number

    // ---- handlers ----
    void Form_Load();
    void cmbImagePath_Click();
    void cmbImage_Click();
    void cmbType_Click();
    // Image matching: selects the folder and icon that the text names, if listed.
    void txtImageIn_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The folder whose icons/ the lists were read from (folders().iconsBase at load).
    const std::string& programFolder() const { return programFolder_; }

private:
    void clearPreview();
    void showPreview();
    std::string programFolder_;
};

}  // namespace frondel
