/*
 * Runs the dialog that edits a node's name, tag, type and icon, and leaves the answers in members
 * that the caller reads once it has closed. The choice of icon passes down a chain: a folder
 * picked in cmbImagePath fills cmbImage and selects its first entry, and that selection sets
 * simage and the preview. Setting txtImageIn drives the same chain from a stored path. It has to
 * be set after Form_Load, which fills the folder list searched there and empties simage.
 */
#include "app/frmedit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "document/document.h"
#include "support/dirlist.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/icons.h"
#include "support/platform.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

// The images a node gets from the program itself; the dialog leaves the lists alone for
// them.
constexpr std::array<const char*, 4> kStandardImages = {"Open", "Close", "Leaf", "Root"};

std::string iconsFolderOf(const std::string& programFolder) {
    return programFolder + "/" + kIconsFolder;
}

// A listing that cannot be read counts as empty: the dialog still edits name, tag and type.
std::vector<std::string> safeDirectories(const std::string& folder) {
    // Only AppError is turned into an empty list; other exceptions pass through to the caller.
    try {
        return listDirectories(folder);
    } catch (const AppError&) {
        return {};
    }
}

std::vector<std::string> safeIconFiles(const std::string& folder) {
    try {
        return listFiles(folder, "*.ico");
    } catch (const AppError&) {
        return {};
    }
}

}  // namespace

// The handlers capture this, so the form must stay at one address for as long as its controls can
// raise events.
frmEdit::frmEdit()
    : Form("frmEdit"),
      Label1(add(ControlKind::Label, "Label1")),
      txtText(add(ControlKind::TextBox, "txtText")),
      Label2(add(ControlKind::Label, "Label2")),
      txtTag(add(ControlKind::TextBox, "txtTag")),
      Label4(add(ControlKind::Label, "Label4")),
      cmbType(addAs<ComboBox>(ControlKind::ComboBox, "cmbType")),
      Label3(add(ControlKind::Label, "Label3")),
      cmbImagePath(addAs<ComboBox>(ControlKind::ComboBox, "cmbImagePath")),
      cmbImage(addAs<ComboBox>(ControlKind::ComboBox, "cmbImage")),
      pctImage(add(ControlKind::PictureBox, "pctImage")),
      txtImageIn(add(ControlKind::TextBox, "txtImageIn")),
      cmdOK(add(ControlKind::CommandButton, "cmdOK")),
      cmdCancel(add(ControlKind::CommandButton, "cmdCancel")) {
    setCaption("Edit Node...");
    borderStyle = 1;
    minButton = false;
    maxButton = false;
    showInTaskbar = false;
    startUpPosition = 3;
    setClientSize(6480, 2835);

    Label1.move(240, 360, 855, 255);
    Label1.setCaption("&Name");
    Label1.setBuddy(&txtText);
    txtText.move(1320, 360, 1335, 285);
    Label2.move(240, 720, 855, 255);
    Label2.setCaption("T&ag");
    Label2.setBuddy(&txtTag);
    txtTag.move(1320, 720, 3015, 285);
    Label4.move(240, 1080, 855, 255);
    Label4.setCaption("T&ype");
    Label4.setBuddy(&cmbType);
    cmbType.move(1320, 1080, 3015, 315);
    Label3.move(240, 1440, 975, 255);
    Label3.setCaption("&Image");
    Label3.setBuddy(&cmbImagePath);
    cmbImagePath.move(1320, 1440, 2055, 315);
    cmbImage.move(3600, 1440, 1815, 315);
    pctImage.move(5640, 1200, 615, 615);
    txtImageIn.move(1320, 1800, 4935, 285);
    txtImageIn.setLocked(true);
    // Label3 says only "Image" and leads to the first of three image controls, so each gets a name
    // of its own that tells folder, file and path apart.
    cmbImagePath.setAccessibleName("Image folder");
    cmbImage.setAccessibleName("Image file");
    txtImageIn.setAccessibleName("Image file path");
    cmdOK.move(240, 2280, 975, 375);
    cmdOK.setCaption("OK");
    cmdOK.setDefault(true);
    cmdCancel.move(1320, 2280, 1095, 375);
    cmdCancel.setCaption("Cancel");
    cmdCancel.setCancelButton(true);

    onLoad = [this] { Form_Load(); };
    cmbImagePath.onClick = [this] { cmbImagePath_Click(); };
    cmbImage.onClick = [this] { cmbImage_Click(); };
    cmbType.onClick = [this] { cmbType_Click(); };
    txtImageIn.onChange = [this] { txtImageIn_Change(); };
    cmdOK.onClick = [this] { cmdOK_Click(); };
    cmdCancel.onClick = [this] { cmdCancel_Click(); };
}

void frmEdit::Form_Load() {
    // Cleared on each load, so that an earlier showing's icon or OK is not taken for this one's.
    simage = "";
    ok = false;
    programFolder_ = folders().iconsBase;

    cmbImagePath.clear();
    cmbImage.clear();
    // Sorted without regard to case, so the lists look the same on every system.
    for (const std::string& folder : safeDirectories(iconsFolderOf(programFolder_)))
        cmbImagePath.addItem(folder);

    cmbType.clear();
    const cData types;
    // Added in order from 0, so a list index is also the type number that cmbType_Click stores.
    for (int16_t t = 0; t < types.getNTypes(); ++t) cmbType.addItem(types.typesString(t));
    cmbType.setListIndex(0);
}

void frmEdit::clearPreview() { pctImage.setPicture(""); }

// Shows simage when it names an icon file inside the icons folder; nothing otherwise
// (for instance an icon listed under a name cut at its first dot).
void frmEdit::showPreview() {
    const auto path = resolveIconPath(programFolder_, simage);
    pctImage.setPicture(path ? *path : std::string());
}

void frmEdit::cmbImagePath_Click() {
    const int32_t i = cmbImagePath.listIndex();
    if (i < 0) {
        clearPreview();
        return;
    }
    // Emptied first, or the icons of the folder chosen before would stay in the list.
    cmbImage.clear();
    const std::string folder = iconsFolderOf(programFolder_) + "/" + cmbImagePath.list(i);
    for (const std::string& name : safeIconFiles(folder)) cmbImage.addItem(getFileTitle(name));
    if (cmbImage.listCount() > 0) cmbImage.setListIndex(0);
}

void frmEdit::cmbImage_Click() {
    const int32_t i = cmbImage.listIndex();
    if (i < 0) {
        clearPreview();
        return;
    }
    const int32_t f = cmbImagePath.listIndex();
    // With no list entry selected, the folder's name comes from the combo's text.
    const std::string folder = f >= 0 ? cmbImagePath.list(f) : cmbImagePath.text();
    // Stored in lower case with backslashes: folder "Tools" and icon "Saw" end in
    // "\tools\saw.ico". The list holds titles without the extension, so it is put back here.
    simage = str::lcase(std::string(kIconsFolder) + "\\" + folder + "\\" + cmbImage.list(i) + ".ico");
    showPreview();
}

void frmEdit::cmbType_Click() {
    // No selection (-1) becomes type 0, so iType is never negative.
    iType = static_cast<int16_t>(std::max<int32_t>(cmbType.listIndex(), 0));
}

void frmEdit::txtImageIn_Change() {
    clearPreview();
    std::string text = txtImageIn.text();
    if (std::find(kStandardImages.begin(), kStandardImages.end(), text) != kStandardImages.end()) {
        // Deselecting makes both click handlers return early, so simage keeps its value.
        cmbImagePath.setListIndex(-1);
        cmbImage.setListIndex(-1);
        clearPreview();
        return;
    }
    if (text.empty()) return;
    // Stored images use backslashes; a path written with slashes means the same.
    std::replace(text.begin(), text.end(), '/', '\\');

    // Selecting the folder below also selects its first icon, which overwrites simage; the old
    // value is kept for the case where the node's icon is not listed.
    const std::string before = simage;
    std::string folder = str::lcase(getFilePath(text));
    replaceAll(folder, std::string(kIconsFolder) + "\\", "");
    // What is left after the icons folder is removed, such as "tools\", loses its last backslash
    // to compare equal to the list entry "Tools" in lower case.
    if (!folder.empty()) folder.pop_back();
    bool folderFound = false;
    for (int32_t i = 0; i < cmbImagePath.listCount(); ++i) {
        if (str::lcase(cmbImagePath.list(i)) == folder) {
            cmbImagePath.setListIndex(i);
            folderFound = true;
            break;
        }
    }

    const std::string icon = str::lcase(getFileTitle(text));
    for (int32_t i = 0; i < cmbImage.listCount(); ++i) {
        if (str::lcase(cmbImage.list(i)) == icon) {
            cmbImage.setListIndex(i);
            return;
        }
    }
    // The folder is listed but the icon is not: the first icon that choosing the folder
    // selected was not the node's, so nothing is chosen and OK keeps the node's image.
    if (folderFound) {
        cmbImage.setListIndex(-1);
        // Deselecting does not undo the first icon's path, so simage is put back by hand.
        simage = before;
        clearPreview();
    }
}

void frmEdit::cmdOK_Click() {
    // Only name and tag are copied here; simage and iType were already set as the lists were
    // clicked.
    stesto = txtText.text();
    stag = txtTag.text();
    ok = true;
    close();
}

void frmEdit::cmdCancel_Click() {
    // simage and iType may have changed before Cancel, so the caller must look at ok before using
    // them.
    ok = false;
    close();
}

}  // namespace frondel
