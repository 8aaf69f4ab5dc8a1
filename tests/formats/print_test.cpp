// cPrint: the indented printout of a tree on the (headless) default printer.
#include "formats/cprint.h"

#include "formats_fixture.h"

namespace frondel::fmttest {
namespace {

using PrintTest = FormatsTest;

std::vector<std::pair<std::string, bool>> lines(const PrintJob& job) {
    std::vector<std::pair<std::string, bool>> r;
    for (const auto& l : job.lines) r.emplace_back(l.text, l.bold);
    return r;
}

TEST_F(PrintTest, RootAloneIsOneBoldLine) {
    cPrint().TreePrint(root());
    ASSERT_EQ(printer().jobs.size(), 1u);
    EXPECT_TRUE(printer().jobs[0].ended);
    EXPECT_EQ(lines(printer().jobs[0]), (std::vector<std::pair<std::string, bool>>{{"Root", true}}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PrintTest, IndentationFollowsDepthAndLinesFollowTreeOrder) {
    TreeNode* fruit = node(root(), "Fruit", "f");
    TreeNode* apple = node(fruit, "Apple");
    node(apple, "Seed", "tiny | one");
    node(fruit, "Pear", "p");
    node(root(), "Veg", "");
    cPrint().TreePrint(root());
    ASSERT_EQ(printer().jobs.size(), 1u);
    EXPECT_EQ(lines(printer().jobs[0]), (std::vector<std::pair<std::string, bool>>{
                                             {"Root", true},
                                             {"        Fruit f", false},
                                             {"            Apple ", false},
                                             {"                Seed tiny | one", false},
                                             {"            Pear p", false},
                                             {"        Veg ", false},
                                         }));
    EXPECT_FALSE(printer().fontBold());
}

TEST_F(PrintTest, PrintingFromAnInnerNodeUsesItsOwnLevels) {
    TreeNode* a = node(root(), "A");
    node(node(a, "B"), "C", "c");
    cPrint().TVPrintNode(a, 3);
    printer().endDoc();
    EXPECT_EQ(lines(printer().jobs.at(0)), (std::vector<std::pair<std::string, bool>>{
                                               {"                B ", false},
                                               {"                    C c", false},
                                           }));
}

// A printer failure half way is reported, and nothing of the job reaches paper.
TEST_F(PrintTest, FailureIsReportedAndTheJobDiscarded) {
    TreeNode* a = node(root(), "A");
    node(a, "B");
    node(root(), "C");
    for (int okPrints : {0, 2, 5}) {
        SCOPED_TRACE(okPrints);
        hp.boxes.clear();
        printer().failWith = "Printer error: out of paper";
        printer().failAfterPrints = okPrints;
        cPrint().TreePrint(root());
        EXPECT_EQ(boxes(), std::vector<std::string>{"Errore.treeexpandall: Printer error: out of paper"});
        EXPECT_TRUE(printer().jobs.empty());
        EXPECT_TRUE(printer().current.lines.empty());
        EXPECT_FALSE(printer().fontBold());
    }
    // The next printout after the fault is a whole one.
    printer().failWith.reset();
    cPrint().TreePrint(root());
    ASSERT_EQ(printer().jobs.size(), 1u);
    EXPECT_EQ(printer().jobs[0].lines.size(), 4u);
}

TEST_F(PrintTest, GivenPrinterIsUsedInsteadOfThePlatformOne) {
    HeadlessPrinter own;
    node(root(), "A");
    cPrint(&own).TreePrint(root());
    EXPECT_TRUE(printer().jobs.empty());
    ASSERT_EQ(own.jobs.size(), 1u);
    EXPECT_EQ(own.jobs[0].lines.size(), 2u);
}

// A chain far deeper than a small stack would allow a recursive walk.
TEST_F(PrintTest, DeepChainPrintsWithoutExhaustingTheStack) {
    constexpr int kDepth = 3000;
    TreeNode* n = root();
    for (int i = 0; i < kDepth; ++i) n = tv->add(n, "k" + std::to_string(i), "n" + std::to_string(i));
    onSmallStack([&] { cPrint().TreePrint(root()); });
    ASSERT_EQ(printer().jobs.size(), 1u);
    const auto& job = printer().jobs[0];
    ASSERT_EQ(job.lines.size(), static_cast<size_t>(kDepth) + 1);
    EXPECT_EQ(job.lines.back().text, std::string(4 * (kDepth + 1), ' ') + "n2999 ");
}

// The page is 20 characters wide: indents up to 20 stay as they are, wider ones are cut
// at 20; the texts are never touched.
TEST_F(PrintTest, AnIndentWiderThanThePageIsCutAtThePageWidth) {
    printer().columns = 20;
    TreeNode* n = root();
    for (int i = 1; i <= 6; ++i) n = tv->add(n, "k" + std::to_string(i), "n" + std::to_string(i), "Close");
    n->setTag("deep tag");
    cPrint().TreePrint(root());
    ASSERT_EQ(printer().jobs.size(), 1u);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Root", true},
        {std::string(8, ' ') + "n1 ", false},
        {std::string(12, ' ') + "n2 ", false},
        {std::string(16, ' ') + "n3 ", false},
        {std::string(20, ' ') + "n4 ", false},
        {std::string(20, ' ') + "n5 ", false},
        {std::string(20, ' ') + "n6 deep tag", false},
    };
    EXPECT_EQ(lines(printer().jobs[0]), expected);
}

// The deepest chain a tree holds: its last node is at level 32,767 (32,768 blocks, beyond
// a 16-bit count). It prints whole, and with the indent cut at the page the printout
// grows with the nodes, not with the square of the depth.
TEST_F(PrintTest, TheDeepestChainPrintsInOutputLinearInItsNodes) {
    constexpr int kDepth = 32767;
    constexpr int32_t kColumns = 88;
    printer().columns = kColumns;
    TreeNode* n = root();
    for (int i = 1; i <= kDepth; ++i) n = tv->add(n, "k" + std::to_string(i), "n" + std::to_string(i));
    cPrint().TreePrint(root());
    EXPECT_TRUE(hp.boxTexts().empty());
    ASSERT_EQ(printer().jobs.size(), 1u);
    const auto& job = printer().jobs[0];
    ASSERT_EQ(job.lines.size(), static_cast<size_t>(kDepth) + 1);
    EXPECT_EQ(job.lines[20].text, std::string(84, ' ') + "n20 ");
    EXPECT_EQ(job.lines[21].text, std::string(kColumns, ' ') + "n21 ");
    EXPECT_EQ(job.lines.back().text, std::string(kColumns, ' ') + "n32767 ");
    size_t bytes = 0;
    for (const auto& l : job.lines) bytes += l.text.size();
    EXPECT_LE(bytes, job.lines.size() * (kColumns + 8));
}

}  // namespace
}  // namespace frondel::fmttest
