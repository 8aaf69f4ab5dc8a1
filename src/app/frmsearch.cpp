/*
 * Asks for a search text and two options and leaves them in public members for the caller. The
 * Search button copies the controls and sets searched_ before closing; on unload, an unset
 * searched_ blanks the text, so an empty search means there is nothing to look for.
 */
#include "app/frmsearch.h"

namespace frondel {

frmSearch::frmSearch()
    : Form("frmSearch"),
      Label1(add(ControlKind::Label, "Label1")),
      txtSearch(add(ControlKind::TextBox, "txtSearch")),
      chkIgnore(add(ControlKind::CheckBox, "chkIgnore")),
      chkAll(add(ControlKind::CheckBox, "chkAll")),
      cmdSearch(add(ControlKind::CommandButton, "cmdSearch")),
      cmfCancel(add(ControlKind::CommandButton, "cmfCancel")) {
    setCaption("Search...");
    borderStyle = 2;
    startUpPosition = 3;
    showInTaskbar = false;
    setClientSize(4350, 1230);

    Label1.move(120, 120, 975, 255);
    Label1.setCaption("Search &for:");
    Label1.setBuddy(&txtSearch);
    txtSearch.move(1080, 120, 3135, 285);
    chkIgnore.move(1080, 480, 1335, 255);
    chkIgnore.setCaption("&Ignore case");
    chkAll.move(2640, 480, 1575, 255);
    chkAll.setCaption("Search &any field");
    cmdSearch.move(120, 840, 1095, 255);
    cmdSearch.setCaption("Search");
    cmdSearch.setDefault(true);
    cmfCancel.move(1440, 840, 1095, 255);
    cmfCancel.setCaption("Cancel");
    cmfCancel.setCancelButton(true);

    onLoad = [this] { Form_Load(); };
    onUnload = [this] { Form_Unload(); };
    cmdSearch.onClick = [this] { cmdSearch_Click(); };
    cmfCancel.onClick = [this] { cmfCancel_Click(); };
}

void frmSearch::Form_Load() {
    // Each load starts afresh, so a search made earlier can't make a later Cancel count as one.
    searched_ = false;
    txtSearch.setText("");
    chkIgnore.setValue(0);
    chkAll.setValue(0);
}

void frmSearch::cmdSearch_Click() {
    search = txtSearch.text();
    // A value of 1 means ticked. Cancelling leaves both options as they were, so they matter only
    // with a non-empty search.
    ignoreCase = chkIgnore.value() == 1;
    allFields = chkAll.value() == 1;
    searched_ = true;
    close();
}

void frmSearch::cmfCancel_Click() { close(); }

// Cancel, Esc and the close box all end here without a search.
void frmSearch::Form_Unload() {
    if (!searched_) search = "";
}

}  // namespace frondel
