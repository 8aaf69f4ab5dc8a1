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

}  // namespace
}  // namespace frondel::fmttest
