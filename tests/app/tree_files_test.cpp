// Save, Open, New and Quit: the file dialogs, the save-before-discard prompt with every
// answer, failed saves and loads, and the caption.
#include "app_fixture.h"

#include <fstream>

namespace frondel::testing {
namespace {

// Compared whole with the recorded box text, so wording, line breaks and punctuation must match
// the application's string exactly.
const char* kPrompt =
    "I dati della struttura sono stati modificati.\r\n\r\nSalvare le modifiche apportate?";
// The notice before the Save dialog names the format it proposes: a tree never saved is
// a text tree.
const char* kSaveNotice = "This option saves the tree as a text tree file (.tre)...";
const char* kOpenNotice = "This option load the tree from a XML file...";

class FilesTest : public AppTest {
protected:
    // A changed tree that XML holds exactly: root > ROOT > top > (x, y).
    void changedTree() {
        // A freshly opened tree counts as unchanged; the adds below set the flag that makes New,
        // Open and Quit ask.
        open();
        TreeNode* top = add(add(root(), "ROOT"), "top");
        add(top, "x");
        add(top, "y");
        ASSERT_TRUE(tree->doc.treeModified());
    }
    bool hasNode(const std::string& text) const {
        bool found = false;
        // The walk has no early exit, so found is or-ed with each result; a plain assignment would
        // let a later node erase a hit.
        tree->TreeView1.forEach([&](TreeNode* n) { found = found || n->text() == text; });
        return found;
    }
};

TEST_F(FilesTest, DialogsProposeTheFileTitleAsXml) {
    open();
    // The proposed name is cut at the first dot and given .xml: "my.tree.xml" becomes "my.xml".
    // The first path lies outside the scratch folder, which shows that initialDir does not follow
    // the current file.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\data\\my.tree.xml", "my.xml"},
        {(folder / "deep.name.xml").string(), "deep.xml"},
    };
    for (const auto& [current, proposed] : cases) {
        for (bool save : {true, false}) {
            // Requests pile up over the rounds, and the size check below expects just the one made
            // in this round.
            hp.dialogs.clear();
            tree->doc.currentFile = current;
            // One OK for the notice that comes before the dialog; the empty file choice after it
            // stands for a cancelled dialog.
            answer({MsgResult::OK});
            chooseFile(std::nullopt);
            if (save)
                EXPECT_FALSE(tree->saveXml());
            else
                EXPECT_FALSE(tree->openXml());
            ASSERT_EQ(hp.dialogs.size(), 1u);
            const FileDialogRequest& rq = hp.dialogs[0];
            EXPECT_EQ(rq.save, save);
            EXPECT_EQ(rq.fileName, proposed);
            EXPECT_EQ(rq.initialDir, folder.string());
            EXPECT_EQ(rq.defaultExt, ".xml");
            EXPECT_EQ(rq.filter,
                      "XML Files (*.xml)|*.xml|Text tree (*.tre)|*.tre|All Files (*.*)|*.*|Text Files (*.txt)|*.txt"
                      "|OPML (*.opml)|*.opml|Markdown (*.md;*.markdown)|*.md;*.markdown|JSON (*.json)|*.json");
            // Filter indexes count from 1, so this selects the XML pair at the head of the filter
            // string.
            EXPECT_EQ(rq.filterIndex, 1);
            EXPECT_TRUE(rq.overwritePrompt);
            // A cancelled dialog changes nothing.
            EXPECT_EQ(tree->doc.currentFile, current);
        }
    }
    // The inner loop ends with save == false, so the last box recorded is the notice of Open.
    EXPECT_EQ(boxTexts().back(), kOpenNotice);
}

TEST_F(FilesTest, SaveWritesTheFileClearsTheFlagAndShowsTheNewName) {
    changedTree();
    const std::string target = path("saved.tree.xml");
    answer({MsgResult::OK});
    chooseFile(target);
    tree->mnuSave.userClick();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSaveNotice});
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, target);
    // The caption takes the file name without its folder, and loses the trailing star once the
    // tree is saved.
    EXPECT_EQ(tree->caption(), "FRONDEL (saved.tree.xml)");

    // Save as runs the same flow.
    add(root()->firstChild(), "more");
    const std::string other = path("other.xml");
    answer({MsgResult::OK});
    chooseFile(other);
    tree->mnuSaveAs.userClick();
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(tree->caption(), "FRONDEL (other.xml)");
    // Adding "more" set the flag again after the first save, so this proves that the second save
    // cleared it.
    EXPECT_FALSE(tree->doc.treeModified());
}

TEST_F(FilesTest, FailedSaveIsReportedAndKeepsTheTreeChanged) {
    changedTree();
    // The parent folder does not exist, so the file cannot be created.
    const std::string target = (folder / "no such folder" / "t.xml").string();
    // The first OK closes the notice, the second the error box.
    answer({MsgResult::OK, MsgResult::OK});
    chooseFile(target);
    EXPECT_FALSE(tree->saveXml());
    ASSERT_EQ(hp.boxes.size(), 2u);
    // rfind with position 0 can match only at the start, which makes it a prefix test. The rest of
    // the message is not fixed, so the next check asks only that something follows the prefix.
    EXPECT_EQ(hp.boxes[1].request.text.rfind("Errore.xmlsave: ", 0), 0u) << hp.boxes[1].request.text;
    EXPECT_GT(hp.boxes[1].request.text.size(), std::string("Errore.xmlsave: ").size());
    EXPECT_TRUE(tree->doc.treeModified());
    // The chosen path becomes the current file even though the save failed, while the caption
    // keeps the former name and its star.
    EXPECT_EQ(tree->doc.currentFile, target);
    EXPECT_EQ(tree->caption(), "FRONDEL (newtree.tre) *");
    EXPECT_FALSE(std::filesystem::exists(target));
}

enum class Command { New, Open, Quit };

// One scripted run: answers feed the message boxes and files the dialogs, each in order, and boxes
// lists the texts expected on the way.
struct PromptCase {
    const char* what;
    Command command;
    std::vector<MsgResult> answers;
    std::vector<std::optional<std::string>> files;  // "@" + name: in the scratch folder
    std::vector<std::string> boxes;                 // "Errore*" matches the failure prefix
    bool kept;                                      // the command was abandoned
};

class PromptTest : public FilesTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, AnswersDecideWhetherTheCommandGoesOn) {
    const PromptCase& c = GetParam();
    changedTree();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // command reads it. Its z node tells a loaded tree from the old one.
    std::ofstream(path("in.xml")) << "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<ROOT>\r\n<z>\r\n</z>\r\n</ROOT>\r\n";
    // Answers and files must be queued before the click, because the whole dialogue runs inside
    // userClick.
    hp.answers.insert(hp.answers.end(), c.answers.begin(), c.answers.end());
    for (const auto& f : c.files) {
        // The case table is built before a fixture exists, so a path in the scratch folder can
        // only be formed here. An unset entry passes through as a cancelled dialog.
        if (f && !f->empty() && (*f)[0] == '@')
            chooseFile(path(f->substr(1)));
        else
            chooseFile(f);
    }

    bool closed = false;
    switch (c.command) {
    case Command::New: tree->mnuNew.userClick(); break;
    case Command::Open: tree->mnuOpen.userClick(); break;
    case Command::Quit:
        tree->mnuQuit.userClick();
        closed = tree->closed();
        break;
    }

    const auto texts = boxTexts();
    // Must stop the test on a mismatch, since the loop indexes c.boxes by the number of recorded
    // texts.
    ASSERT_EQ(texts.size(), c.boxes.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The star is no wildcard: this exact string is a marker that switches to the prefix test.
        if (c.boxes[i] == "Errore*")
            EXPECT_EQ(texts[i].rfind("Errore.xmlsave: ", 0), 0u) << texts[i];
        else
            EXPECT_EQ(texts[i], c.boxes[i]);
    }
    const RecordedBox& prompt = hp.boxes[0];
    EXPECT_EQ(prompt.request.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(prompt.request.icon, MsgIcon::Information);
    EXPECT_EQ(prompt.request.title, "Root");
    // Leftover entries would mean that an expected box or dialog never appeared.
    EXPECT_TRUE(hp.answers.empty());
    EXPECT_TRUE(hp.dialogAnswers.empty());

    // An abandoned command must leave the old nodes, the changed flag and the window as they were,
    // and load nothing.
    if (c.kept) {
        EXPECT_TRUE(hasNode("top"));
        EXPECT_TRUE(tree->doc.treeModified());
        EXPECT_FALSE(closed);
        EXPECT_FALSE(hasNode("z"));
    } else if (c.command == Command::Quit) {
        EXPECT_TRUE(closed);
    } else {
        EXPECT_FALSE(hasNode("top"));
        EXPECT_FALSE(tree->doc.treeModified());
        if (c.command == Command::Open) {
            EXPECT_TRUE(hasNode("z"));
        }
    }
}

// Builds five rows for each of the three commands, 15 cases in all.
std::vector<PromptCase> promptCases() {
    const std::optional<std::string> cancel;
    const std::optional<std::string> good = std::string("@saved.xml");
    // Nothing creates this subfolder, so saving there fails.
    const std::optional<std::string> bad = std::string("@missing/dir/saved.xml");
    const std::optional<std::string> in = std::string("@in.xml");
    using R = MsgResult;
    std::vector<PromptCase> v;
    for (Command cmd : {Command::New, Command::Open, Command::Quit}) {
        const bool isOpen = cmd == Command::Open;
        // Extends a row whose command goes on. For Open, {No} becomes {No, OK} with in.xml as the
        // file and the open notice as second box; New and Quit get their lists back unchanged.
        // Rows that abandon the command bypass it, as no further box follows.
        auto then = [&](std::vector<MsgResult> a, std::vector<std::optional<std::string>> f,
                        std::vector<std::string> b) {
            // Open goes on with its notice and dialog.
            if (isOpen) {
                a.push_back(R::OK);
                f.push_back(in);
                b.push_back(kOpenNotice);
            }
            return std::make_tuple(a, f, b);
        };
        v.push_back({"cancel", cmd, {R::Cancel}, {}, {kPrompt}, true});
        {
            auto [a, f, b] = then({R::No}, {}, {kPrompt});
            v.push_back({"no", cmd, a, f, b, false});
        }
        v.push_back({"yes, dialog cancelled", cmd, {R::Yes, R::OK}, {cancel}, {kPrompt, kSaveNotice}, true});
        // Yes answers the prompt, the first OK the save notice, the second the error box.
        v.push_back({"yes, save failed", cmd, {R::Yes, R::OK, R::OK}, {bad},
                     {kPrompt, kSaveNotice, "Errore*"}, true});
        {
            auto [a, f, b] = then({R::Yes, R::OK}, {good}, {kPrompt, kSaveNotice});
            v.push_back({"yes, saved", cmd, a, f, b, false});
        }
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(EveryAnswer, PromptTest, ::testing::ValuesIn(promptCases()),
                         [](const ::testing::TestParamInfo<PromptCase>& info) {
                             std::string n = std::string(info.param.command == Command::New    ? "New_"
                                                         : info.param.command == Command::Open ? "Open_"
                                                                                               : "Quit_") +
                                             info.param.what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "yes, saved" under New becomes "New_yes__saved". The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// An Open tells the views once: one reset for the new tree and the read together, no
// node one by one, and one new caption.
TEST_F(FilesTest, AnOpenIsOneResetAndOneCaption) {
    Tree& t = open();
    {
        // Binary mode keeps the \r\n written below from becoming \r\r\n on Windows.
        std::ofstream f(path("two.tre"), std::ios::binary);
        f << "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|0|0|a|Close|\r\n1|0|0|b|Close|\r\n";
    }
    // Counts what a view would have to redraw. Only the outermost batch counts as a reset; resets
    // and inserts inside it are covered by it, so a batch holding a reset and two inserts gives
    // resets 1 and inserts 0.
    struct Views : TreeObserver {
        int depth = 0, resets = 0, inserts = 0;
        void beginBatch() override {
            if (depth++ == 0) ++resets;
        }
        void endBatch() override { --depth; }
        void beginReset() override {
            if (depth == 0) ++resets;
        }
        void endInsert(TreeNode*) override {
            if (depth == 0) ++inserts;
        }
    } views;
    struct Captions : FormObserver {
        int changes = 0;
        void formChanged(Form&, FormProp what) override {
            if (what == FormProp::Caption) ++changes;
        }
    } captions;
    t.TreeView1.addObserver(&views);
    t.addObserver(&captions);
    ASSERT_TRUE(t.openAtStart(path("two.tre")));
    // Both observers are locals, so they must be detached before they go out of scope while the
    // form lives on.
    t.removeObserver(&captions);
    t.TreeView1.removeObserver(&views);
    EXPECT_EQ(root()->childCount(), 2);
    EXPECT_EQ(views.resets, 1);
    EXPECT_EQ(views.inserts, 0);
    EXPECT_EQ(captions.changes, 1);
    EXPECT_EQ(t.caption(), "FRONDEL (two.tre)");
}

TEST_F(FilesTest, UnchangedTreeIsDiscardedWithoutAsking) {
    open();
    tree->mnuNew.userClick();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(tree->doc.currentFile, "newtree.tre");
    EXPECT_EQ(tree->caption(), "FRONDEL (newtree.tre)");
    // Every way of closing runs the check; unchanged, nothing is asked.
    EXPECT_TRUE(tree->close(2));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(FilesTest, EveryWayOfClosingAsksForAChangedTree) {
    for (int16_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // The previous round ended with the form closed, so each mode needs a new changed tree.
        changedTree();
        hp.boxes.clear();
        answer({MsgResult::Cancel});
        EXPECT_FALSE(tree->close(mode));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{kPrompt});
        // Cancel left the tree open and still changed, so the second close asks again; No then
        // lets it go.
        answer({MsgResult::No});
        EXPECT_TRUE(tree->close(mode));
    }
}

TEST_F(FilesTest, OpenReadsTheFileAndTheTreeCountsAsUnchanged) {
    changedTree();
    const std::string file = path("round.trip.xml");
    answer({MsgResult::OK});
    chooseFile(file);
    ASSERT_TRUE(tree->saveXml());
    answer({MsgResult::No});
    tree->mnuNew.userClick();
    // Drops the boxes of the preparation, so the later comparisons list only what appears from
    // Open onwards.
    hp.boxes.clear();

    answer({MsgResult::OK});
    chooseFile(file);
    EXPECT_TRUE(tree->openXml());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kOpenNotice});
    EXPECT_TRUE(hasNode("x"));
    EXPECT_TRUE(hasNode("y"));
    EXPECT_FALSE(tree->doc.treeModified());
    EXPECT_EQ(tree->doc.currentFile, file);
    EXPECT_EQ(tree->caption(), "FRONDEL (round.trip.xml)");
    // The document's count leaves out the root, the view's includes it, and nodeData has an entry
    // for the root too. With the root and the four nodes of changedTree that is 4, 5 and 5.
    EXPECT_EQ(tree->doc.nodeCount(), tree->TreeView1.count() - 1);
    EXPECT_EQ(tree->doc.nodeData.count(), static_cast<size_t>(tree->TreeView1.count()));

    // Right after Open, New and Quit ask nothing; an add then never meets a key the
    // reader gave.
    TreeNode* n = add(root(), "added");
    EXPECT_NE(n, nullptr);
    // Clears the flag set by the add, so the New below has nothing to ask; the box list still
    // holds just the notice of Open.
    tree->doc.markSaved();
    tree->mnuNew.userClick();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kOpenNotice});
}

TEST_F(FilesTest, FailedOpenIsReportedUnderTheNewCaption) {
    changedTree();
    const std::string missing = path("missing.xml");
    // In order: discard the changes, close the open notice, close the error box.
    answer({MsgResult::No, MsgResult::OK, MsgResult::OK});
    chooseFile(missing);
    EXPECT_FALSE(tree->openXml());
    const auto texts = boxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], kPrompt);
    EXPECT_EQ(texts[1], kOpenNotice);
    // A failed load is reported with the same prefix as a failed save.
    EXPECT_EQ(texts[2].rfind("Errore.xmlsave: ", 0), 0u) << texts[2];
    // Only the root is left: the old tree is discarded before the read, so a failed read does not
    // bring it back.
    EXPECT_EQ(tree->TreeView1.count(), 1);
    EXPECT_EQ(tree->doc.currentFile, missing);
    EXPECT_EQ(tree->caption(), "FRONDEL (missing.xml)");
}

}  // namespace
}  // namespace frondel::testing
