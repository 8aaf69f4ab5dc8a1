// Random sequences of the rearranging commands, mixed with Add, Remove, Undo and Redo, on random
// trees: after every step each key is unique and finds its node, every node has its
// record and no record is left over, and nodeCount counts the nodes below the root.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rearrange_fixture.h"

namespace frondel::testing {
namespace {

class RearrangePropertyTest : public RearrangeTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RearrangePropertyTest, RandomCommandSequencesKeepTheTreeWhole) {
    open();
    std::mt19937 rng(GetParam());
    const std::vector<MenuItem*> commands = {tree->mnuMoveUp, tree->mnuMoveDown, tree->mnuIndent,
                                             tree->mnuOutdent, tree->mnuCut,     tree->mnuCopy,
                                             tree->mnuPaste,   tree->mnuSortChildren, &tree->mnuAdd,
                                             &tree->mnuRemove, &tree->mnuUndo,   &tree->mnuRedo};
    for (int i = 0; i < 20; ++i) add(root(), "n" + std::to_string(rng() % 50));
    for (int step = 0; step < 300; ++step) {
        std::vector<TreeNode*> all;
        tree->TreeView1.forEach([&](TreeNode* n) { all.push_back(n); });
        select(all[rng() % all.size()]);
        MenuItem* command = commands[rng() % commands.size()];
        const std::string shapeBefore = shapeOf(root());
        const int16_t countBefore = tree->doc.nodeCount();
        if (!command->userClick()) {
            // A command that is not offered changes nothing.
            EXPECT_EQ(shapeOf(root()), shapeBefore) << command->name();
            continue;
        }
        if (command == tree->mnuMoveUp || command == tree->mnuMoveDown || command == tree->mnuIndent ||
            command == tree->mnuOutdent || command == tree->mnuSortChildren)
            EXPECT_EQ(tree->doc.nodeCount(), countBefore) << command->name();
        expectInvariants(tree->doc);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << GetParam() << ", step " << step << ", " << command->name();
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rearrange, RearrangePropertyTest, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace frondel::testing
