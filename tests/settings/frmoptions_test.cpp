// The options dialog built from small settings files: pages, rows and their geometry,
// tab switching, OK and Cancel, a file that cannot be written, the empty store.
#include <gtest/gtest.h>

#include <functional>

#include "dynform/ccheckbox.h"
#include "dynform/cframe.h"
#include "dynform/clabel.h"
#include "dynform/cobjcoll.h"
#include "dynform/cpscroll.h"
#include "dynform/ctextbox.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "settings_fixture.h"
#include "support/errors.h"
#include "support/textfile.h"
#include "support/utf8.h"

namespace frondel::testing {
namespace {

// Checks the options dialog end to end: a small INI file is read into a store, the dialog builds
// its controls from that store, and OK writes the inputs back to store and file. open() loads a
// dialog directly, for tests that inspect controls. runModal() goes through showOptionsDialog, for
// tests that need its result, the owner or the message boxes. runModal() reads no file itself, so
// a test fills opts with iniread first. Most checks then compare three places: the controls, the
// store and the bytes on disk.
class OptionsDialog : public SettingsTest {
protected:
    // Reads the settings file into a store and loads a dialog on it.
    void open(const std::string& iniWithLf) {
        writeIni(iniWithLf);
        ASSERT_TRUE(opts.iniread(path()));
        // Read back from disk rather than taken from the argument: writeIni turns each LF into CR
        // LF, so the argument would never equal the file.
        before = readBytes(path());
        dlg = std::make_unique<frmOptions>(opts);
        dlg->load();
    }
    // control() gives a reference, so use it for controls that must exist. Tests that expect a
    // control to be absent call find() and check for null instead.
    Control& ctl(const std::string& name) { return dlg->control(name); }
    // Runs a modal dialog with a scripted user.
    bool runModal(const std::function<void(frmOptions&)>& user) {
        // The platform calls this while the form is shown modally, so the script has to close the
        // dialog itself, by OK, Cancel or close(). Values needed later are copied out inside the
        // script.
        hp.modalUser = [&](Form& f) { user(static_cast<frmOptions&>(f)); };
        return showOptionsDialog(&owner, opts);
    }

    // Declared before dlg so that it is destroyed after it: members go in reverse order, and the
    // dialog works on this store, not on a copy, as the checks on opts after OK show.
    cOption opts;
    std::unique_ptr<frmOptions> dlg;
    std::string before;
    Form owner{"Tree"};
};

// Each entry reads KEY=text|length|value, and the length picks the row. No length gives a heading
// (H), a positive one a text box (NAME, T), a negative one a check box (FLAG). Zero or a length
// that is no number (HIDDEN, ODDLEN, ZERO) gives no row. [Vuota] has only a zero-length option, so
// its page stays empty.
const char* kSmall =
    "[Main]\n"
    "H=Titolo\n"
    "NAME=Nome|10|Mario\n"
    "HIDDEN=Nascosto|0|x\n"
    "ODDLEN=Strano|abc|y\n"
    "FLAG=Bandiera|-1|1\n"
    "[Vuota]\n"
    "ZERO=Zero|0|1\n"
    "[Terza]\n"
    "T=Testo|5|v\n";

TEST_F(OptionsDialog, DesignAndPagesFollowTheSections) {
    open(kSmall);
    EXPECT_EQ(dlg->caption(), "Opzioni del programma");
    EXPECT_EQ(dlg->top(), 0.0f);
    EXPECT_EQ(dlg->height(), 6300.0f);
    EXPECT_EQ(dlg->width(), 9200.0f);
    EXPECT_EQ(dlg->borderStyle, 3);
    EXPECT_FALSE(dlg->minButton);
    EXPECT_FALSE(dlg->maxButton);
    EXPECT_FALSE(dlg->showInTaskbar);
    EXPECT_EQ(dlg->startUpPosition, 1);
    EXPECT_EQ(dlg->cmdOK.caption(), "OK");
    EXPECT_TRUE(dlg->cmdOK.isDefault());
    EXPECT_EQ(dlg->cmdCancel.caption(), "Annulla");
    EXPECT_TRUE(dlg->cmdCancel.isCancel());
    EXPECT_EQ(dlg->cmdCancel.left(), 1320.0f);
    EXPECT_EQ(dlg->cmdCancel.top(), 4920.0f);

    ASSERT_EQ(dlg->TabStrip1.tabCount(), 3);
    EXPECT_EQ(dlg->tabCount, 3);
    const char* captions[] = {"Main", "Vuota", "Terza"};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(dlg->TabStrip1.tab(n).key, "TAB" + std::to_string(n));
        EXPECT_EQ(dlg->TabStrip1.tab(n).caption, captions[n - 1]);
        Control& page = ctl("TAB" + std::to_string(n));
        Control& content = ctl("FRA" + std::to_string(n));
        // The nesting is fraRight, then TABn, then FRAn, and the rows sit on FRAn. Both frames of
        // a page carry their own visible flag, so both are checked.
        EXPECT_EQ(page.container(), &dlg->fraRight);
        EXPECT_EQ(content.container(), &page);
        EXPECT_EQ(page.visible(), n == 1);
        EXPECT_EQ(content.visible(), n == 1);
        // The wrapper in the collection is named after the section, while the control it wraps is
        // named TABn. Looking a page up by its section name would therefore not find the control.
        EXPECT_EQ(dlg->collection().itemAs<cFrame>("TAB" + std::to_string(n))->name(), captions[n - 1]);
    }
    // The collection holds everything under its keys, in the order it was built.
    std::vector<std::string> keys;
    for (int32_t i = 1; i <= dlg->collection().Count(); ++i) keys.push_back(dlg->collection().keyAt(i));
    // The bare numbers are label keys from one counter that runs on across pages. A heading takes
    // one number, an option with an input takes two: H is 1, NAME is 2 with 3 used up, FLAG is 4
    // with 5 used up, and T on the third page is 6. Options without a row take no number.
    EXPECT_EQ(keys, (std::vector<std::string>{"TAB1", "FRA1", "SCR1", "1", "2", "TBNAME", "4", "CKFLAG",
                                              "TAB2", "FRA2", "SCR2", "TAB3", "FRA3", "SCR3", "6", "TBT"}));
    // A section whose options all have LENGTH 0 gives an empty page.
    EXPECT_TRUE(dlg->childrenOf(&ctl("FRA2")).empty());
}

TEST_F(OptionsDialog, RowsSitOnTheGridAndHiddenOptionsTakeNoRow) {
    open(kSmall);
    cObjColl& c = dlg->collection();

    // Row 1: the heading, a bold title.
    auto heading = c.itemAs<cLabel>("1");
    ASSERT_TRUE(heading && heading->obj);
    EXPECT_EQ(heading->obj->caption(), "Titolo");
    EXPECT_TRUE(heading->obj->fontBold());
    // Row r starts at 380 x r, so the heading in row 1 is at 380, NAME in row 2 at 760 and FLAG in
    // row 3 at 1140.
    EXPECT_EQ(heading->obj->top(), 380.0f);
    EXPECT_EQ(heading->obj->height(), 245.0f);

    // Row 2: label and text box.
    auto nameLabel = c.itemAs<cLabel>("2");
    ASSERT_TRUE(nameLabel && nameLabel->obj);
    EXPECT_EQ(nameLabel->obj->caption(), "Nome");
    EXPECT_EQ(nameLabel->obj->top(), 760.0f);
    EXPECT_EQ(nameLabel->obj->left(), 100.0f);
    EXPECT_EQ(nameLabel->obj->height(), 370.0f);
    auto box = c.itemAs<cTextBox>("TBNAME");
    ASSERT_TRUE(box && box->obj);
    EXPECT_EQ(box->obj->name(), "TBNAME");
    EXPECT_EQ(box->sName, "TBNAME");
    EXPECT_EQ(box->obj->text(), "Mario");
    EXPECT_EQ(box->iLength, 10);
    EXPECT_EQ(box->obj->top(), 760.0f);
    EXPECT_EQ(box->obj->left(), 4000.0f);
    // The width follows the allowed length: 150 x 10 + 40 = 1540.
    EXPECT_EQ(box->obj->width(), 1540.0f);
    EXPECT_EQ(box->obj->height(), 285.0f);
    EXPECT_EQ(box->obj->container(), &ctl("FRA1"));
    EXPECT_EQ(box->obj->labelledBy(), nameLabel->obj);  // the label names its box

    // HIDDEN (LENGTH 0) and ODDLEN (LENGTH not a number) have no row: FLAG is row 3.
    EXPECT_FALSE(dlg->find("TBHIDDEN") || dlg->find("CKHIDDEN") || dlg->find("TBODDLEN") || dlg->find("CKODDLEN"));
    auto flagLabel = c.itemAs<cLabel>("4");
    ASSERT_TRUE(flagLabel && flagLabel->obj);
    EXPECT_EQ(flagLabel->obj->caption(), "Bandiera");
    EXPECT_EQ(flagLabel->obj->top(), 1140.0f);
    auto check = c.itemAs<cCheckBox>("CKFLAG");
    ASSERT_TRUE(check && check->obj);
    EXPECT_EQ(check->obj->value(), 1);
    EXPECT_EQ(check->obj->top(), 1140.0f);
    EXPECT_EQ(check->obj->left(), 4000.0f);
    EXPECT_EQ(check->obj->height(), 285.0f);
    EXPECT_EQ(check->obj->spokenName(), "Bandiera");
    // A heading has no input beside it, so it must not be tied to the box in the row below;
    // otherwise that box would be announced with the wrong name.
    EXPECT_EQ(heading->obj->buddy(), nullptr);

    // The third page restarts at row 1.
    auto t = c.itemAs<cTextBox>("TBT");
    ASSERT_TRUE(t && t->obj);
    EXPECT_EQ(t->obj->top(), 380.0f);
    EXPECT_EQ(t->obj->width(), 790.0f);  // 150 x 5 + 40
    EXPECT_TRUE(hp.boxes.empty());
}

// Goes to the last page and back to the first, so that both hiding the old page and showing the
// new one are exercised. The final visibleOnForm check covers the whole chain of containers, not
// just the control's own flag.
TEST_F(OptionsDialog, SelectingATabShowsOnlyItsPage) {
    open(kSmall);
    dlg->TabStrip1.userSelect(3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ctl("TAB" + std::to_string(n)).visible(), n == 3);
        EXPECT_EQ(ctl("FRA" + std::to_string(n)).visible(), n == 3);
    }
    dlg->TabStrip1.userSelect(1);
    EXPECT_TRUE(ctl("TAB1").visible());
    EXPECT_FALSE(ctl("TAB3").visible());
    EXPECT_TRUE(ctl("TBNAME").visibleOnForm());
}

TEST_F(OptionsDialog, OkStoresEveryInputAndRewritesEveryKey) {
    writeIni(kSmall);
    ASSERT_TRUE(opts.iniread(path()));
    const bool saved = runModal([](frmOptions& d) {
        d.control("TBNAME").userSetText("Luigi Rossi");
        d.control("CKFLAG").userSetValue(0);
        d.cmdOK.userClick();
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(hp.modalShown, (std::vector<std::string>{"frmOptions"}));
    EXPECT_EQ(opts.getStrVal("NAME"), "Luigi Rossi");
    EXPECT_EQ(opts.getStrVal("FLAG"), "0");
    // The whole file is compared, so order, sections and rowless options must all survive. The
    // heading changes form: H=Titolo comes back as H=Titolo|| because the empty length and value
    // are written out too.
    EXPECT_EQ(readBytes(path()),
              "[Main]\r\n"
              "H=Titolo||\r\n"
              "NAME=Nome|10|Luigi Rossi\r\n"
              "HIDDEN=Nascosto|0|x\r\n"
              "ODDLEN=Strano|abc|y\r\n"
              "FLAG=Bandiera|-1|0\r\n"
              "[Vuota]\r\n"
              "ZERO=Zero|0|1\r\n"
              "[Terza]\r\n"
              "T=Testo|5|v\r\n");
    EXPECT_TRUE(hp.boxes.empty());
}

TEST_F(OptionsDialog, OkWithoutEditsAndCancelAfterEdits) {
    open(kSmall);
    dlg->control("TBNAME").userSetText("changed");
    dlg->cmdCancel.userClick();
    EXPECT_TRUE(dlg->closed());
    EXPECT_FALSE(dlg->saved);
    EXPECT_EQ(opts.getStrVal("NAME"), "Mario");
    EXPECT_EQ(readBytes(path()), before);
    // Everything the dialog built is gone from the form and the collection.
    EXPECT_EQ(dlg->collection().Count(), 0);
    EXPECT_FALSE(dlg->find("TAB1") || dlg->find("FRA1") || dlg->find("TBNAME") || dlg->find("m_oVScroll1"));
    // The dialog's own four controls are left, which shows that closing removes just what was
    // built from the store.
    EXPECT_EQ(dlg->controls().size(), 4u);  // fraRight, TabStrip1, cmdOK, cmdCancel

    // Opened again, it rebuilds from the store; OK without edits still writes every key.
    EXPECT_FALSE(runModal([](frmOptions& d) { d.cmdCancel.userClick(); }));
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_TRUE(runModal([](frmOptions& d) {
        EXPECT_EQ(d.control("TBNAME").text(), "Mario");
        d.cmdOK.userClick();
    }));
    // Nothing was edited, yet the heading now ends in ||. That difference from the input file is
    // the proof that OK wrote it.
    EXPECT_NE(readBytes(path()).find("H=Titolo||\r\n"), std::string::npos);
}

// A name longer than the 10 characters NAME allows, with the characters that used to
// move the focus on.
const char* kTooLong = "Giovanni D'Angelo (jr)";
// The message names the control, TBNAME, and not the key NAME, followed by the rejected text and
// the limit. The text here has 22 characters against the 10 allowed.
const char* kTooLongMessage = "TBNAME(Giovanni D'Angelo (jr)):max lunghezza 10 caratteri";

TEST_F(OptionsDialog, LeavingTheDialogNeverChecksAnEntryAndChangesNothing) {
    enum class Leave { CancelClicked, Escape, CloseBox };
    for (Leave how : {Leave::CancelClicked, Leave::Escape, Leave::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        // File and store are set up afresh for each way of leaving, so a change leaked by one
        // round cannot hide in the next.
        writeIni(kSmall);
        ASSERT_TRUE(opts.iniread(path()));
        before = readBytes(path());
        hp.boxes.clear();
        EXPECT_FALSE(runModal([&](frmOptions& d) {
            Control& name = d.control("TBNAME");
            ASSERT_TRUE(d.setFocus(&name));
            name.userSetText(kTooLong);
            switch (how) {
            case Leave::CancelClicked:
                // A click gives the button the focus first: that is no check of the entry.
                EXPECT_TRUE(d.setFocus(&d.cmdCancel));
                d.cmdCancel.userClick();
                break;
            // Escape is played as a click on Cancel without a focus change first, since cmdCancel
            // is the form's cancel button. The case above differs only in moving the focus
            // beforehand.
            case Leave::Escape: d.cmdCancel.userClick(); break;
            case Leave::CloseBox: d.close(0); break;
            }
            EXPECT_TRUE(d.closed());
        }));
        // The streamed text is evaluated only when the check fails, which means at least one box
        // exists, so front() has an element to return.
        EXPECT_TRUE(hp.boxes.empty()) << hp.boxTexts().front();
        EXPECT_EQ(readBytes(path()), before);
        EXPECT_EQ(opts.getStrVal("NAME"), "Mario");
    }
}

TEST_F(OptionsDialog, ARejectedEntryHoldsTheDialogAndIsNeverWritten) {
    writeIni(kSmall);
    ASSERT_TRUE(opts.iniread(path()));
    before = readBytes(path());
    EXPECT_TRUE(runModal([&](frmOptions& d) {
        Control& name = d.control("TBNAME");
        ASSERT_TRUE(d.setFocus(&name));
        name.userSetText(kTooLong);
        // The first attempt presses OK while the focus is still in the box; the other two try to
        // move the focus to OK and are refused, so no click follows. Repeating shows that a
        // rejection does not wear off: each attempt brings exactly one box, and focus and file
        // stay put.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            hp.boxes.clear();
            hp.answers.push_back(MsgResult::OK);
            if (attempt == 1)
                d.cmdOK.userClick();  // Enter: OK pressed without moving the focus
            else
                EXPECT_FALSE(d.setFocus(&d.cmdOK));  // a click on OK
            EXPECT_EQ(hp.boxTexts(), std::vector<std::string>{kTooLongMessage});
            EXPECT_FALSE(d.closed());
            EXPECT_EQ(d.focused(), &name);
            EXPECT_EQ(readBytes(path()), before);
        }
        // Corrected, the entry goes through.
        hp.boxes.clear();
        // Eight characters fit the limit of 10. The same dialog goes on after the three
        // rejections, so they must leave no state behind that blocks a valid OK.
        name.userSetText("D'Angelo");
        d.cmdOK.userClick();
        EXPECT_TRUE(d.closed());
        EXPECT_TRUE(hp.boxes.empty());
    }));
    EXPECT_EQ(opts.getStrVal("NAME"), "D'Angelo");
    EXPECT_NE(readBytes(path()).find("NAME=Nome|10|D'Angelo\r\n"), std::string::npos);
}

TEST_F(OptionsDialog, OkThatCannotWriteTellsTheUserAndKeepsTheValues) {
    writeIni(kSmall);
    ASSERT_TRUE(opts.iniread(path()));
    const std::string original = readBytes(path());
    hp.answers.push_back(MsgResult::OK);
    std::string error;
    // Set only after the store has been read and the original bytes kept, so the fault hits the
    // write made by OK. With 0 the write fails before any byte is out.
    TextFileFaults::failAfterBytes(0);
    const bool saved = runModal([&](frmOptions& d) {
        d.control("TBNAME").userSetText("Nuovo");
        d.cmdOK.userClick();
        // Copied inside the script because the form is only reachable there; afterwards it is
        // compared with the text of the message box.
        error = d.saveError;
        EXPECT_TRUE(d.closed());
    });
    TextFileFaults::reset();
    // A failed write still closes the dialog, so closed() alone does not mean stored on disk. The
    // result is false although the new value stays in opts.
    EXPECT_FALSE(saved);
    ASSERT_EQ(hp.boxes.size(), 1u);
    const std::string& text = hp.boxes[0].request.text;
    EXPECT_EQ(text, error);
    EXPECT_NE(text.find("Impossibile salvare le impostazioni nel file " + path()), std::string::npos) << text;
    EXPECT_NE(text.find(errorDescription(err::DiskFull)), std::string::npos) << text;
    EXPECT_EQ(readBytes(path()), original);
    EXPECT_EQ(opts.getStrVal("NAME"), "Nuovo");  // kept for the rest of the run

    // The next time the dialog opens it shows the kept value.
    runModal([](frmOptions& d) {
        EXPECT_EQ(d.control("TBNAME").text(), "Nuovo");
        d.cmdCancel.userClick();
    });
}

TEST_F(OptionsDialog, EmptyStoreShowsOnePageThatSaysWhereTheFileIsExpected) {
    // A missing file is not an error for iniread: it returns true and leaves the store empty.
    ASSERT_TRUE(opts.iniread(path()));  // no file
    // With nothing to store, OK and Cancel must end alike: the result is false and no file is
    // created.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const bool saved = runModal([&](frmOptions& d) {
            ASSERT_EQ(d.TabStrip1.tabCount(), 1);
            EXPECT_TRUE(d.control("TAB1").visible());
            std::string shown;
            // The captions are joined so that the check does not depend on how the message is
            // split over labels.
            for (Control* c : d.childrenOf(&d.control("FRA1"))) shown += c->caption() + "\n";
            EXPECT_NE(shown.find("Non ci sono impostazioni"), std::string::npos) << shown;
            EXPECT_NE(shown.find(path()), std::string::npos) << shown;
            (ok ? d.cmdOK : d.cmdCancel).userClick();
        });
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fs::exists(path()));
    }
    EXPECT_TRUE(hp.boxes.empty());
}

TEST_F(OptionsDialog, CheckBoxWithAnOddValueOpensUncheckedAndIsWrittenAsLeft) {
    open("[S]\nA=Parola|-1|si\nB=Cinque|-1|5\nC=Grigio|-1|2\n");
    EXPECT_EQ(ctl("CKA").value(), 0);
    EXPECT_EQ(ctl("CKB").value(), 0);
    EXPECT_EQ(ctl("CKC").value(), 2);
    ctl("CKB").userSetValue(1);
    dlg->cmdOK.userClick();
    EXPECT_TRUE(dlg->saved);
    // A was never touched but its "si" becomes 0, because OK writes what the check box shows and
    // not what was read. The 2 of C is a state the box can hold, so it is kept.
    EXPECT_EQ(readBytes(path()), "[S]\r\nA=Parola|-1|0\r\nB=Cinque|-1|1\r\nC=Grigio|-1|2\r\n");
    EXPECT_TRUE(hp.boxes.empty());
}

TEST_F(OptionsDialog, KeysThatLookLikeTheDialogsOwnNamesStillGetTheirRows) {
    // Prefixes keep the names apart. Key TAB2 becomes TBTAB2 beside the page frame TAB2, which
    // exists because there is a second section. Keys X and TBX become TBX and TBTBX, so a
    // control's name can equal another option's key.
    open("[One]\nTAB2=Pagina|5|a\ncmdOK=Bottone|-1|1\nX=Ics|3|x\nTBX=Ti bi ics|3|y\n"
         "TabStrip1=Tab|4|z\n[Two]\nFRA1=Effe|2|f\n");
    EXPECT_TRUE(hp.boxes.empty()) << (hp.boxes.empty() ? "" : hp.boxes[0].request.text);
    EXPECT_EQ(ctl("TAB2").kind(), ControlKind::Frame);
    for (const char* name : {"TBTAB2", "CKcmdOK", "TBX", "TBTBX", "TBTabStrip1", "TBFRA1"})
        EXPECT_NE(dlg->find(name), nullptr) << name;
    ctl("TBTBX").userSetText("nuovo");
    dlg->cmdOK.userClick();
    // Checks that the edit in TBTBX reached option TBX and not X, whose control is the one named
    // TBX.
    EXPECT_EQ(opts.getStrVal("TBX"), "nuovo");
    EXPECT_EQ(opts.getStrVal("X"), "x");
}

TEST_F(OptionsDialog, ALongSectionGetsAScrollBar) {
    std::string ini = "[Corta]\nA=a|5|1\n[Lunga]\n";
    for (int i = 0; i < 25; ++i) ini += "K" + std::to_string(i) + "=Riga " + std::to_string(i) + "|5|v\n";
    open(ini);
    EXPECT_FALSE(ctl("m_oVScroll1").visible());
    // visible() is the bar's own flag and is already set while page 2 is hidden. Only after the
    // tab is selected does visibleOnForm() hold too.
    EXPECT_TRUE(ctl("m_oVScroll2").visible());
    // The content frame grew to hold row 25: 25 x 380 + 285 + 100.
    EXPECT_GE(ctl("FRA2").height(), 25 * 380.0f + 285.0f + 100.0f);
    dlg->TabStrip1.userSelect(2);
    EXPECT_TRUE(ctl("m_oVScroll2").visibleOnForm());
}

// The file shipped beside the program opens as a full dialog and an OK without edits
// leaves it byte for byte.
TEST_F(OptionsDialog, ShippedSettingsFile) {
    const std::string shipped = std::string(FRONDEL_SOURCE_DIR) + "/data/FRONDEL.ini";
    fs::copy_file(shipped, path());
    const std::string original = readBytes(path());
    EXPECT_TRUE(isValidUtf8(original));
    // The first LF must directly follow a CR. A file with no line end fails as well: both searches
    // give npos, and npos + 1 wraps round to 0.
    EXPECT_EQ(original.find("\n"), original.find("\r\n") + 1);
    ASSERT_TRUE(opts.iniread(path()));
    // A negative length is what makes these three options check boxes, which the CK names below
    // rely on.
    for (const char* key : {"DRAGDROP", "DRAGALL", "OUTBOXERROR"}) EXPECT_LT(std::stoi(opts.getLen(key)), 0) << key;

    dlg = std::make_unique<frmOptions>(opts);
    dlg->load();
    EXPECT_GE(dlg->TabStrip1.tabCount(), 3);
    for (const char* name : {"CKDRAGDROP", "CKDRAGALL", "CKOUTBOXERROR"}) EXPECT_NE(dlg->find(name), nullptr) << name;
    bool someScroll = false, someHidden = false, someHeading = false;
    for (int n = 1; n <= dlg->tabCount; ++n)
        someScroll = someScroll || ctl("m_oVScroll" + std::to_string(n)).visible();
    for (const auto& s : opts.sections())
        for (const auto& k : opts.keysForSection(s)) {
            someHidden = someHidden || opts.getLen(k) == "0";
            someHeading = someHeading || opts.getLen(k).empty();
        }
    // These three make sure the shipped file really contains a long section, a hidden option and a
    // heading, so that the byte comparison below covers them.
    EXPECT_TRUE(someScroll);
    EXPECT_TRUE(someHidden);
    EXPECT_TRUE(someHeading);
    dlg->cmdOK.userClick();
    EXPECT_TRUE(dlg->saved);
    // This holds only while the shipped file is already in the form OK writes, with CR LF line
    // ends and headings ending in ||. Keep that form when editing it.
    EXPECT_EQ(readBytes(path()), original);
    EXPECT_TRUE(hp.boxes.empty());
}

// 20,000 sections need more label numbers than 16 bits count: the dialog shows the
// sections that fit, says how many options it left out, and OK keeps the others as read.
TEST_F(OptionsDialog, MoreOptionsThanTheLabelCounterShowsWhatFitsAndSaysSo) {
    constexpr int kSections = 20000;
    std::string ini;
    for (int s = 1; s <= kSections; ++s)
        ini += "[S" + std::to_string(s) + "]\nH" + std::to_string(s) + "=Titolo\nT" + std::to_string(s) +
               "=Testo|10|v" + std::to_string(s) + "\nC" + std::to_string(s) + "=Scelta|-1|1\n";
    writeIni(ini);
    ASSERT_TRUE(opts.iniread(path()));
    hp.answers.push_back(MsgResult::OK);
    int shownTabs = 0;
    runModal([&](frmOptions& d) {
        shownTabs = d.tabCount;
        EXPECT_EQ(d.TabStrip1.tabCount(), shownTabs);
        // The last section shown is whole, the next one is not there.
        const std::string last = std::to_string(shownTabs);
        EXPECT_NE(d.find("TBT" + last), nullptr);
        EXPECT_NE(d.find("CKC" + last), nullptr);
        EXPECT_EQ(d.find("TBT" + std::to_string(shownTabs + 1)), nullptr);
        d.control("TBT1").userSetText("changed");
        d.cmdOK.userClick();
    });
    // Five label numbers a section (heading, and two per option) out of 32,767.
    EXPECT_EQ(shownTabs, 32765 / 5);
    ASSERT_EQ(hp.boxes.size(), 1u);
    // Three options a section: 3 x (20,000 - 6,553) = 40,341 left out, and 19,659 of 60,000 shown.
    const int optionsLeft = 3 * (kSections - shownTabs);
    EXPECT_EQ(hp.boxes[0].request.text,
              "Le impostazioni sono troppe per questa finestra: sono mostrate " + std::to_string(3 * shownTabs) +
                  " opzioni di " + std::to_string(3 * kSections) + " (" + std::to_string(shownTabs) + " sezioni di " +
                  std::to_string(kSections) + "). Le altre " + std::to_string(optionsLeft) +
                  " non sono mostrate e restano come sono nel file.");
    // A fresh store is read from disk, so these checks see the file and not values kept in opts.
    // T1 was on a page and edited; the last section had no page and must still be written with its
    // old value.
    cOption reread;
    ASSERT_TRUE(reread.iniread(path()));
    EXPECT_EQ(reread.getStrVal("T1"), "changed");
    EXPECT_EQ(reread.getStrVal("T" + std::to_string(kSections)), "v" + std::to_string(kSections));
    EXPECT_EQ(reread.sections().size(), static_cast<size_t>(kSections));
}

TEST_F(OptionsDialog, KeysBySectionListsWhatKeysForSectionGives) {
    // Covers the cases where the two listings could part: a section that appears twice, one
    // without keys, and two names that differ only in case.
    writeIni("[A]\nX=1\n[B]\nY=2\n[A]\nZ=3\n[C]\n[b]\nW=4\n");
    ASSERT_TRUE(opts.iniread(path()));
    const auto sections = opts.sections();
    const auto grouped = opts.keysBySection();
    ASSERT_EQ(grouped.size(), sections.size());
    for (size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(grouped[i], opts.keysForSection(sections[i])) << sections[i];
}

}  // namespace
}  // namespace frondel::testing

namespace frondel::testing {
namespace {

// Random settings files made of the characters that matter ("[", "]", "=", "|", ";",
// blanks, signs, digits, letters, line ends, bytes that are not UTF-8): reading them,
// building the dialog and pressing OK never fails, and what OK wrote reads back to the
// same options.
TEST_F(OptionsDialog, RandomFilesNeverBreakStoreOrDialog) {
    // The fixed seed repeats the same files from run to run with the same standard library, so the
    // round number in the trace is enough to reproduce a failure.
    std::mt19937 rng(12345);
    // LF stands in the list twice and is drawn twice as often, which gives more and shorter lines.
    // The last three bytes are drawn one at a time, so they mostly form broken UTF-8.
    const std::string alphabet = "[]=|;  \t+-0123456789ABCabcxyz\r\n\n\xE8\xC3\xA0";
    allowBoxes = true;  // a text box may report a value of the wrong length: not a failure
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = "[S]\r\n";
        const int len = std::uniform_int_distribution<int>(0, 600)(rng);
        for (int i = 0; i < len; ++i)
            bytes += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        writeBytes(path(), bytes);
        cOption o;
        ASSERT_TRUE(o.iniread(path()));
        {
            frmOptions d(o);
            d.load();
            // Visits each page before OK, so that showing and hiding pages is tried on odd content
            // as well.
            for (int n = 1; n <= d.TabStrip1.tabCount(); ++n) d.TabStrip1.userSelect(n);
            d.cmdOK.userClick();
            ASSERT_TRUE(d.closed());
        }
        cOption back;
        ASSERT_TRUE(back.iniread(path()));
        // Compared with the store after OK, not with the random bytes, since OK may change values,
        // as it does for check boxes with odd ones. Sections and key lists are asserted first, so
        // the loops over o also cover everything in back.
        ASSERT_EQ(back.sections(), o.sections());
        for (const auto& s : o.sections()) {
            ASSERT_EQ(back.keysForSection(s), o.keysForSection(s));
            for (const auto& k : o.keysForSection(s)) {
                EXPECT_EQ(back.getText(k), o.getText(k)) << k;
                EXPECT_EQ(back.getLen(k), o.getLen(k)) << k;
                EXPECT_EQ(back.getStrVal(k), o.getStrVal(k)) << k;
            }
        }
    }
}

}  // namespace
}  // namespace frondel::testing
