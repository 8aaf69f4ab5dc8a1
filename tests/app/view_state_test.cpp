// The view of a file kept between uses: the expanded nodes and the selection taken from a
// tree and put back on it, the store's text, the store file's safety (owner-only, no
// links), and the main window that leaves a file and finds it again as it was.
#include "app_fixture.h"
#include "common/apperror.h"
#include "common/filebytes.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/viewstate.h"

namespace frondel::testing {
namespace {

namespace fs = std::filesystem;
using testing_util::readBytes;
using testing_util::writeBytes;

// Root 0, a 1, a1 2, a2 3, a21 4, b 5, b1 6 (display order).
const char* kPlan =
    "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|2|0|a|Close|\r\n2|0|0|a1|Close|\r\n2|1|0|a2|Close|\r\n"
    "3|0|0|a21|Close|\r\n1|1|0|b|Close|\r\n2|0|0|b1|Close|\r\n";

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ViewStateTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        open();
    }
    std::string planFile(const std::string& name) {
        const std::string p = path(name);
        writeBytes(p, kPlan);
        return p;
    }
    TreeNode* node(const std::string& text) const {
        TreeNode* found = nullptr;
        tree->TreeView1.forEach([&](TreeNode* n) {
            if (n->text() == text) found = n;
        });
        EXPECT_NE(found, nullptr) << text;
        return found;
    }
    // The expanded branches, by name, in display order.
    std::string expandedNames() const {
        std::string out;
        tree->TreeView1.forEach([&](TreeNode* n) {
            if (n->expanded() && n->childCount() > 0) out += (out.empty() ? "" : " ") + std::string(n->text());
        });
        return out;
    }
    std::string store() const { return path("views"); }
};

TEST_F(ViewStateTest, CaptureAndApplyNameNodesByTheirPlaceInDisplayOrder) {
    ASSERT_TRUE(tree->openAtStart(planFile("plan.tre")));
    node("a")->setExpanded(true);
    node("a2")->setExpanded(true);
    select(node("a21"));
    const ViewState seen = captureView(tree->TreeView1);
    EXPECT_EQ(seen, (ViewState{7, {0, 1, 3}, 4}));

    // Another shape of the same tree: put back exactly.
    node("a2")->setExpanded(false);
    node("b")->setExpanded(true);
    select(node("b1"));
    EXPECT_TRUE(applyView(tree->TreeView1, seen));
    EXPECT_EQ(expandedNames(), "Root a a2");
    EXPECT_EQ(tree->TreeView1.selectedItem(), node("a21"));
    EXPECT_EQ(node("a")->image(), "Open");  // the expand event ran
    EXPECT_EQ(node("b")->image(), "Close");

    // A view of a tree with another number of nodes changes nothing.
    const ViewState other{8, {0, 5}, 6};
    EXPECT_FALSE(applyView(tree->TreeView1, other));
    EXPECT_EQ(expandedNames(), "Root a a2");
    EXPECT_EQ(tree->TreeView1.selectedItem(), node("a21"));
}

TEST(ViewStoreText, RoundTripsAndSkipsWhatItCannotUse) {
    const std::vector<KeptView> views = {{"/home/u/plan.tre", {7, {0, 1, 3}, 4}}, {"/x/y z.xml", {1, {}, -1}}};
    const std::string text = formatViewStore(views);
    EXPECT_EQ(text, "file /home/u/plan.tre\nnodes 7\nexpanded 0 1 3\nselected 4\nfile /x/y z.xml\nnodes 1\n");
    EXPECT_EQ(parseViewStore(text), views);

    const struct {
        const char* what;
        std::string text;
        std::vector<KeptView> views;
    } cases[] = {
        {"empty", "", {}},
        {"CR LF line ends", "file /a\r\nnodes 3\r\nselected 2\r\n", {{"/a", {3, {}, 2}}}},
        {"no count", "file /a\nexpanded 0\nselected 0\n", {}},
        {"a relative path", "file a.tre\nnodes 3\n", {}},
        {"numbers out of range, falling or not numbers", "file /a\nnodes 4\nexpanded 0 2 1 2 4 -1 x 3 99999999999999999999\nselected 4\n",
         {{"/a", {4, {0, 2, 3}, -1}}}},
        {"a count above any tree", "file /a\nnodes 40000\n", {}},
        {"the first record of a path counts", "file /a\nnodes 2\nfile /a\nnodes 3\n", {{"/a", {2, {}, -1}}}},
        {"lines it does not know", "hello\nfile /a\nnodes 2\nzoom 3\n\n", {{"/a", {2, {}, -1}}}},
        {"a number before the count", "file /a\nexpanded 0\nnodes 2\n", {{"/a", {2, {}, -1}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseViewStore(c.text), c.views) << c.what;

    // At most kMaxKeptViews files.
    std::string many;
    for (std::size_t i = 0; i < kMaxKeptViews + 5; ++i) many += "file /f" + std::to_string(i) + "\nnodes 1\n";
    const std::vector<KeptView> kept = parseViewStore(many);
    ASSERT_EQ(kept.size(), kMaxKeptViews);
    EXPECT_EQ(kept.back().file, "/f" + std::to_string(kMaxKeptViews - 1));
}

TEST_F(ViewStateTest, TheStoreKeepsTheNewestViewOfEachFileAndForgetsTheOldest) {
    const ViewStore views(store());
    EXPECT_EQ(views.find("/a"), std::nullopt);
    std::string error;
    for (std::size_t i = 0; i <= kMaxKeptViews; ++i)
        ASSERT_TRUE(views.keep("/f" + std::to_string(i), ViewState{2, {0}, 1}, error)) << error;
    EXPECT_EQ(views.find("/f0"), std::nullopt);  // left longest ago
    EXPECT_EQ(views.find("/f1"), (ViewState{2, {0}, 1}));
    ASSERT_TRUE(views.keep("/f1", ViewState{3, {}, 2}, error));
    EXPECT_EQ(views.find("/f1"), (ViewState{3, {}, 2}));
    const std::vector<KeptView> all = parseViewStore(readBytes(store()));
    ASSERT_EQ(all.size(), kMaxKeptViews);
    EXPECT_EQ(all.front().file, "/f1");
}

TEST_F(ViewStateTest, TheStoreFileIsTheOwnersAloneAndNeverWrittenThroughALink) {
    // Made with its folder: both for the owner only.
    const std::string deep = path("state/frondel/views");
    writeStateFile(deep, "file /a\nnodes 1\n");
    EXPECT_EQ(modeOf(deep), 0600u);
    EXPECT_EQ(modeOf(path("state/frondel")), 0700u);
    EXPECT_EQ(readStateFile(deep), "file /a\nnodes 1\n");

    // A file others could read becomes the owner's first.
    writeBytes(store(), "old");
    ASSERT_EQ(::chmod(store().c_str(), 0644), 0);
    writeStateFile(store(), "new");
    EXPECT_EQ(modeOf(store()), 0600u);
    EXPECT_EQ(readBytes(store()), "new");

    // A link where the store belongs is neither followed nor replaced.
    const std::string elsewhere = path("elsewhere");
    writeBytes(elsewhere, "someone else's");
    const std::string linked = path("linked");
    fs::create_symlink(elsewhere, linked);
    EXPECT_EQ(readStateFile(linked), "");
    EXPECT_EQ(testing_util::errorOf([&] { writeStateFile(linked, "mine"); }), err::PathFileAccess);
    EXPECT_EQ(readBytes(elsewhere), "someone else's");
    EXPECT_TRUE(fs::is_symlink(linked));
    // A dangling one is not made into a file either.
    const std::string dangling = path("dangling");
    fs::create_symlink(path("nothing"), dangling);
    EXPECT_EQ(testing_util::errorOf([&] { writeStateFile(dangling, "mine"); }), err::PathFileAccess);
    EXPECT_FALSE(fs::exists(path("nothing")));
    // A folder in its place.
    fs::create_directories(path("folder"));
    EXPECT_EQ(testing_util::errorOf([&] { writeStateFile(path("folder"), "mine"); }), err::PathFileAccess);
    EXPECT_EQ(readStateFile(path("folder")), "");

    // Refused by the store, which says so.
    const ViewStore views(linked);
    std::string error;
    EXPECT_FALSE(views.keep("/a", ViewState{1, {}, 0}, error));
    EXPECT_NE(error.find(linked), std::string::npos) << error;
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST_F(ViewStateTest, AFileOpenedAgainComesBackWithItsExpandedNodesAndSelection) {
    const std::string plan = planFile("plan.tre");
    const std::string other = planFile("other.tre");
    ASSERT_TRUE(tree->openAtStart(plan));
    const std::string fresh = expandedNames();
    node("a")->setExpanded(true);
    node("a2")->setExpanded(true);
    select(node("a21"));
    ASSERT_TRUE(tree->openAtStart(other));
    EXPECT_EQ(expandedNames(), fresh);  // a file never left has no view of its own

    // Back from the recent list: as it was left, the selection shown.
    tree->mnuRecent.userOpen();
    ASSERT_EQ(tree->recentFiles.paths().at(1), plan);
    EXPECT_TRUE(tree->mnuRecent.find("mnuRecent2")->userClick());
    EXPECT_EQ(tree->doc.currentFile, plan);
    EXPECT_EQ(expandedNames(), "Root a a2");
    EXPECT_EQ(tree->TreeView1.selectedItem(), node("a21"));
    EXPECT_EQ(tree->sb.panel(3).text, "a21");
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->caption(), "FRONDEL (plan.tre)");

    // New and quitting keep the view too.
    node("b")->setExpanded(true);
    tree->mnuNew.userClick();
    ASSERT_TRUE(tree->openAtStart(plan));
    EXPECT_EQ(expandedNames(), "Root a a2 b");
    node("a")->setExpanded(false);
    select(node("b1"));
    int16_t cancel = 0;
    tree->Form_QueryUnload(cancel, 0);
    tree.reset();
    open();
    ASSERT_TRUE(tree->openAtStart(plan));
    EXPECT_EQ(expandedNames(), "Root a2 b");
    EXPECT_EQ(tree->TreeView1.selectedItem(), node("b1"));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(ViewStateTest, OnlyTheViewOfTheFileAsSavedIsKept) {
    const std::string plan = planFile("plan.tre");
    ASSERT_TRUE(tree->openAtStart(plan));
    node("a")->setExpanded(true);
    select(node("a1"));
    ASSERT_TRUE(tree->openAtStart(plan));
    ASSERT_EQ(expandedNames(), "Root a");

    // Changes thrown away at the save prompt: their view is not the file's.
    node("b")->setExpanded(true);
    add(node("b"), "unsaved");
    answer({MsgResult::No});
    ASSERT_TRUE(tree->openRecent(plan));
    EXPECT_EQ(expandedNames(), "Root a");
    EXPECT_EQ(tree->TreeView1.selectedItem(), node("a1"));

    // Saved: the view of the saved tree is kept, here under the new name.
    node("b")->setExpanded(true);
    add(node("b1"), "saved");
    answer({MsgResult::OK});
    chooseFile(path("grown.tre"));
    ASSERT_TRUE(tree->saveXml());
    ASSERT_TRUE(tree->openAtStart(plan));
    ASSERT_TRUE(tree->openAtStart(path("grown.tre")));
    EXPECT_EQ(expandedNames(), "Root a b");

    // A file changed elsewhere since (another number of nodes) opens as any file does.
    std::string grownElsewhere = std::string(kPlan) + "1|0|0|c|Close|\r\n";
    grownElsewhere.replace(grownElsewhere.find("0|2|0|Root"), 10, "0|3|0|Root");
    writeBytes(plan, grownElsewhere);
    ASSERT_TRUE(tree->openAtStart(plan));
    ASSERT_EQ(tree->TreeView1.count(), 8);
    EXPECT_EQ(expandedNames(), "Root");
    EXPECT_EQ(tree->TreeView1.selectedItem(), root());
}

TEST_F(ViewStateTest, AStoreThatCannotBeWrittenIsLoggedAndOpenStillWorks) {
    fs::create_directories(store());  // a folder where the store belongs
    const std::string plan = planFile("plan.tre");
    ASSERT_TRUE(tree->openAtStart(plan));
    node("a")->setExpanded(true);
    ASSERT_TRUE(tree->openAtStart(planFile("other.tre")));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_NE(testing_util::logText(folder).find("The view of the file cannot be kept in " + store()), std::string::npos)
        << testing_util::logText(folder);
    ASSERT_TRUE(tree->openAtStart(plan));
    EXPECT_EQ(expandedNames(), "Root");
}

}  // namespace
}  // namespace frondel::testing
