// frmOptions: the options dialog. It has no option controls of its own: every time it
// loads it builds one tab per section of the option store and, on each tab, one row per
// option (a heading, or a label with a text box or a check box) out of the dynamic
// controls, all held in one control collection. OK stores the edited values in the store
// and has it rewrite the settings file; Cancel discards them.
//
// Use: showOptionsDialog(owner) (or make one, then platform().showModal(dlg, owner)).
// Afterwards `saved` tells whether OK wrote the settings file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

class cOption;
class cObjColl;

class frmOptions : public Form {
public:
    // opts: the store the dialog shows and changes (not owned; outlives the dialog).
    explicit frmOptions(cOption& opts);
    // The process-wide store (globalOptions()).
    frmOptions();
    ~frmOptions() override;

    // ---- design-time controls (owned by the form) ----
    Control& fraRight;
    TabStrip& TabStrip1;
    Control& cmdOK;
    Control& cmdCancel;

    // ---- event handlers ----
    void Form_Load();
    void TabStrip1_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void Form_Unload();

    // ---- state ----
    // Tabs built so far; tab n (from 1) belongs to the n-th section.
    int16_t tabCount = 0;
    // Running number whose decimal text is the collection key of each label.
    int16_t labelCounter = 1;
    // The collection of everything the dialog builds (created on first use).
    cObjColl& collection();

    // Results, read by the owner after the dialog closed.
    // True when OK wrote the settings file.
    bool saved = false;
    // The message shown when OK could not write the file ("" when it could).
    std::string saveError;

    // The texts the dialog shows.
    static constexpr const char* kCaption = "Opzioni del programma";
    static constexpr float kGap = 380.0f;
    static constexpr int16_t kInputLeft = 4000;

private:
    void releaseControls();
    void buildEmptyPage();

    cOption& opts_;
    std::shared_ptr<cObjColl> coll_;
};

// Loads a new options dialog on the given store and shows it modally with owner as its
// owner (may be nullptr). Returns true when OK wrote the settings file.
bool showOptionsDialog(Form* owner, cOption& opts);
// The same on the process-wide store.
bool showOptionsDialog(Form* owner);

}  // namespace frondel
