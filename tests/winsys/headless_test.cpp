/*
 * Checks a platform without a screen, whose message boxes, file dialogs, menus and printer are
 * answered by the test and recorded for it. Prepared answers are taken in order; once they run
 * out, a box falls back to a callback or its default button, and a file dialog counts as
 * cancelled. Modal forms and popup menus are handed to callbacks that act as the user. The printer
 * gathers lines in a current job, which endDoc files and killDoc drops. One test installs its
 * platform for the whole program and must take it out again; the others leave the installed one
 * alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/errors.h"
#include "winsys/headless.h"
#include "winsys/form.h"
#include "winsys/menu.h"

namespace frondel {
namespace {

// An unscripted headless box relies on this rule: it gives the first button, even where that is
// Abort.
TEST(Platform, DefaultAnswerIsTheFirstButton) {
    EXPECT_EQ(defaultAnswer(MsgButtons::OK), MsgResult::OK);
    EXPECT_EQ(defaultAnswer(MsgButtons::OKCancel), MsgResult::OK);
    EXPECT_EQ(defaultAnswer(MsgButtons::AbortRetryIgnore), MsgResult::Abort);
    EXPECT_EQ(defaultAnswer(MsgButtons::YesNoCancel), MsgResult::Yes);
    EXPECT_EQ(defaultAnswer(MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_EQ(defaultAnswer(MsgButtons::RetryCancel), MsgResult::Retry);
}

TEST(Platform, InstalledPlatformReceivesBoxesAndNullRestoresTheBuiltIn) {
    // Taken before the installation, since afterwards platform() gives the installed object and
    // there would be nothing to compare with.
    Platform& builtIn = platform();
    HeadlessPlatform p;
    setPlatform(&p);
    EXPECT_EQ(&platform(), &p);
    EXPECT_EQ(msgBox("hello"), MsgResult::OK);
    ASSERT_EQ(p.boxTexts(), std::vector<std::string>{"hello"});
    // The object is local, so it has to be taken out before the test ends, or platform() would
    // refer to a destroyed one.
    setPlatform(nullptr);
    EXPECT_EQ(&platform(), &builtIn);
}

TEST(Platform, ProgramFolderDefaultsToTheExecutablesFolder) {
    HeadlessPlatform p;
    // On Linux this link leads to the running program, which gives the folder without asking the
    // function under test.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(executableFolder(), exe);
    EXPECT_EQ(p.programFolder(), exe);
}

TEST(Platform, ClockIsFixedWhenSetElseReal) {
    HeadlessPlatform p;
    std::time_t now = std::time(nullptr);
    std::tm real{};
    localtime_r(&now, &real);
    std::tm got = p.localTime();
    // Only the date is compared, as the time of day may move on between the two readings.
    EXPECT_EQ(got.tm_year, real.tm_year);
    EXPECT_EQ(got.tm_yday, real.tm_yday);

    std::tm fixed{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 31 December 1999.
    fixed.tm_year = 99;
    fixed.tm_mon = 11;
    fixed.tm_mday = 31;
    p.setTime(fixed);
    EXPECT_EQ(p.localTime().tm_year, 99);
    EXPECT_EQ(p.localTime().tm_mday, 31);
}

TEST(HeadlessBoxes, ScriptedAnswersThenFallback) {
    HeadlessPlatform p;
    std::vector<std::string> seen;
    p.onBox = [&](const MessageBoxRequest& r) { seen.push_back(r.text); };
    p.answers = {MsgResult::No, MsgResult::Cancel};

    MessageBoxRequest r;
    r.text = "Save?";
    r.buttons = MsgButtons::YesNoCancel;
    r.icon = MsgIcon::Question;
    r.title = "Frondel";
    EXPECT_EQ(p.messageBox(r), MsgResult::No);
    EXPECT_EQ(p.messageBox(r), MsgResult::Cancel);
    EXPECT_EQ(p.messageBox(r), MsgResult::Yes);  // queue empty: default button
    // Once set, this callback takes over from the default button, but only for boxes the queue no
    // longer answers.
    p.onUnexpectedBox = [](const MessageBoxRequest&) { return MsgResult::Ignore; };
    EXPECT_EQ(p.messageBox(r), MsgResult::Ignore);

    // Each box is kept with the answer it got, whether that came from the queue, the default
    // button or the callback.
    ASSERT_EQ(p.boxes.size(), 4u);
    EXPECT_EQ(p.boxes[0].answer, MsgResult::No);
    EXPECT_EQ(p.boxes[2].answer, MsgResult::Yes);
    EXPECT_EQ(p.boxes[3].answer, MsgResult::Ignore);
    EXPECT_EQ(p.boxes[1].request.icon, MsgIcon::Question);
    EXPECT_EQ(p.boxes[1].request.title, "Frondel");
    EXPECT_EQ(seen.size(), 4u);
}

TEST(HeadlessBoxes, AnUnexpectedBoxCanFailTheCaller) {
    HeadlessPlatform p;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the callback.
    p.onUnexpectedBox = [](const MessageBoxRequest& r) -> MsgResult { throw std::logic_error("unexpected: " + r.text); };
    MessageBoxRequest r;
    r.text = "surprise";
    EXPECT_THROW(p.messageBox(r), std::logic_error);
    // The box has to be recorded before the callback runs, or the throw would lose it.
    ASSERT_EQ(p.boxes.size(), 1u);  // still recorded
    EXPECT_EQ(p.boxes[0].request.text, "surprise");
}

TEST(HeadlessDialogs, AnswersInOrderAndEmptyQueueCancels) {
    HeadlessPlatform p;
    // An empty optional in the queue is a cancelled dialog. The third call below finds the queue
    // used up and gets the same result, and all three requests are recorded.
    p.dialogAnswers = {std::string("/tmp/a.xml"), std::nullopt};
    FileDialogRequest r;
    r.save = true;
    r.filter = "XML|*.xml";
    EXPECT_EQ(p.fileDialog(r), std::optional<std::string>("/tmp/a.xml"));
    EXPECT_EQ(p.fileDialog(r), std::nullopt);
    EXPECT_EQ(p.fileDialog(r), std::nullopt);
    ASSERT_EQ(p.dialogs.size(), 3u);
    EXPECT_TRUE(p.dialogs[0].save);
    EXPECT_EQ(p.dialogs[2].filter, "XML|*.xml");
}

TEST(HeadlessPrinterTest, PrintsJoinIntoLinesAndBoldComesFromTheFirstPrint) {
    HeadlessPrinter pr;
    pr.setFontBold(true);
    // The flag tells whether the line ends: false leaves it open, so " tail" joins "Root". The
    // line keeps the bold of its first print although bold is off by then.
    pr.print("Root", false);
    pr.setFontBold(false);
    pr.print(" tail", true);
    pr.print("  child", true);
    // An empty text with a line end still makes a line, so blank lines reach the paper.
    pr.print("", true);
    EXPECT_TRUE(pr.jobs.empty());  // nothing on paper before endDoc
    pr.endDoc();

    ASSERT_EQ(pr.jobs.size(), 1u);
    const auto& lines = pr.jobs[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Root tail");
    EXPECT_TRUE(lines[0].bold);
    EXPECT_EQ(lines[1].text, "  child");
    EXPECT_FALSE(lines[1].bold);
    EXPECT_EQ(lines[2].text, "");
    EXPECT_TRUE(pr.jobs[0].ended);
    EXPECT_TRUE(pr.current.lines.empty());

    pr.print("dropped", true);
    pr.killDoc();
    EXPECT_TRUE(pr.current.lines.empty());
    EXPECT_EQ(pr.jobs.size(), 1u);
    // The line is left open on purpose: endDoc must include it in the job all the same.
    pr.print("next", false);
    pr.endDoc();
    ASSERT_EQ(pr.jobs.size(), 2u);
    EXPECT_EQ(pr.jobs[1].lines.at(0).text, "next");
}

TEST(HeadlessPrinterTest, ScriptedFailures) {
    HeadlessPrinter pr;
    pr.failWith = "Printer not ready";
    // The first two prints go through and the third throws.
    pr.failAfterPrints = 2;
    pr.print("a", true);
    pr.print("b", true);
    try {
        pr.print("c", true);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::PrinterError);
        EXPECT_EQ(e.description(), "Printer not ready");
    }
    // Ending the document fails too while the failure is set. The two lines stay in the current
    // job and nothing is filed.
    EXPECT_THROW(pr.endDoc(), AppError);
    EXPECT_EQ(pr.current.lines.size(), 2u);
    EXPECT_TRUE(pr.jobs.empty());
    // Both steps are needed: killDoc drops the lines left over, and without the reset the next
    // print would fail again.
    pr.killDoc();
    pr.failWith.reset();
    pr.print("ok", true);
    pr.endDoc();
    EXPECT_EQ(pr.jobs.size(), 1u);
}

TEST(HeadlessForms, ModalFormIsLoadedShownToTheUserAndClosed) {
    HeadlessPlatform p;
    Form f("frmEdit");
    int loads = 0;
    f.onLoad = [&] { ++loads; };
    bool visibleForUser = false;
    // Runs while the form is open, so visibility is noted before close() ends it.
    p.modalUser = [&](Form& form) {
        visibleForUser = form.visible();
        form.close();
    };
    p.showModal(f, nullptr);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(visibleForUser);
    EXPECT_TRUE(f.closed());
    EXPECT_FALSE(f.visible());

    // Shown again: loaded again; without a user it closes at once.
    p.modalUser = nullptr;
    p.showModal(f, nullptr);
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(f.closed());
    EXPECT_EQ(p.modalShown, (std::vector<std::string>{"frmEdit", "frmEdit"}));
}

TEST(HeadlessForms, ModalUserThatForgetsToCloseStillEndsClosed) {
    HeadlessPlatform p;
    Form f("frmSearch");
    // This user returns without closing the form, so showModal has to close it itself.
    p.modalUser = [](Form&) {};
    p.showModal(f, nullptr);
    EXPECT_TRUE(f.closed());
}

TEST(HeadlessForms, ShowMakesTheFormVisible) {
    HeadlessPlatform p;
    Form f("Tree");
    bool loaded = false;
    f.onLoad = [&] { loaded = true; };
    p.show(f);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(f.visible());
}

TEST(HeadlessForms, PopupMenuOpensTheItemAndLetsTheUserClick) {
    HeadlessPlatform p;
    Form f("Tree");
    MenuItem& top = f.addMenu("mnuPopup", "Popup");
    MenuItem& item = top.add("mnuBook", "Book");
    bool opened = false, clicked = false;
    top.onAboutToShow = [&] { opened = true; };
    item.onClick = [&] { clicked = true; };
    // Receives the menu being shown and clicks an entry by its name, as a user would. The record
    // of popups holds the caption "Popup", not the name "mnuPopup".
    p.popupUser = [](Form&, MenuItem& m) { m.find("mnuBook")->userClick(); };
    p.popupMenu(f, top);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(p.popupsShown, std::vector<std::string>{"Popup"});
}

TEST(HeadlessMisc, EventsBeepsAndOpeningFiles) {
    HeadlessPlatform p;
    int pumped = 0;
    p.onDoEvents = [&] { ++pumped; };
    p.doEvents();
    p.doEvents();
    p.beep();
    EXPECT_EQ(p.doEventsCalls, 2);
    EXPECT_EQ(pumped, 2);
    EXPECT_EQ(p.beeps, 1);

    std::string reason;
    EXPECT_TRUE(p.openWithDefaultApp("/tmp/x.ico", reason));
    p.openSucceeds = false;
    EXPECT_FALSE(p.openWithDefaultApp("/tmp/y.ico", reason));
    EXPECT_FALSE(reason.empty());
    // Only the opening that succeeded is recorded; the refused one leaves a reason instead.
    EXPECT_EQ(p.openedFiles, std::vector<std::string>{"/tmp/x.ico"});
}

}  // namespace
}  // namespace frondel
