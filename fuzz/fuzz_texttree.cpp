// The text tree reader on arbitrary file content, as Open reads it (the root taking its
// fields from the root line); then the tree it built is written and read back, and must
// come back node for node, the root included.
//
// Checked: nothing escapes; count and records stay consistent; the report chain of a
// failure stays bounded; openTextTree returns true exactly when no box was shown; writing
// succeeds; the written file reads back without a box to the same texts, images ("Open"
// written as "Close" below the root), tags, types and shape.
#include <string>
#include <string_view>

#include "formats/texttree.h"
#include "fuzz_common.h"

using namespace frondel;
using frondel::fuzz::Env;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    static fuzz::DocHolder h;
    static fuzz::DocHolder back;

    const std::string in = env.put("input.tre", std::string_view(reinterpret_cast<const char*>(data), size));
    h.doc.resetToRoot();
    bool ok = false;
    fuzz::noEscape("openTextTree", [&] { ok = openTextTree(h.doc, in); });
    fuzz::checkDocument(h.doc, "openTextTree");
    FUZZ_CHECK(ok == env.hp.boxes.empty(), "openTextTree returned " + std::to_string(ok) + " after " +
                                               std::to_string(env.hp.boxes.size()) + " boxes");
    // One box per failing step, one per enclosing level (bounded) and the final one.
    FUZZ_CHECK(env.hp.boxes.size() <= static_cast<size_t>(kMaxEnclosingReports) + 4,
               std::to_string(env.hp.boxes.size()) + " boxes for one read");

    // Round trip of what was read.
    std::vector<fuzz::FlatNode> before = fuzz::flatten(h.doc);
    for (auto& n : before)
        if (n.image == "Open") n.image = "Close";
    const std::string out = env.path("written.tre");
    bool written = false;
    env.hp.boxes.clear();
    fuzz::noEscape("writeTextTree", [&] { written = writeTextTree(h.doc, out, kTextTreeVersion); });
    FUZZ_CHECK(written, "writeTextTree failed on a healthy disk");

    back.doc.resetToRoot();
    bool reread = false;
    fuzz::noEscape("openTextTree (written file)", [&] { reread = openTextTree(back.doc, out); });
    FUZZ_CHECK(reread && env.hp.boxes.empty(),
               "the written file did not read back: " +
                   (env.hp.boxes.empty() ? std::string("no box") : env.hp.boxes.front().request.text));
    fuzz::checkDocument(back.doc, "openTextTree (written file)");
    const TreeNode* r1 = h.doc.root();
    const TreeNode* r2 = back.doc.root();
    FUZZ_CHECK(r1->text() == r2->text() && r1->image() == r2->image() && r1->tag() == r2->tag() &&
                   h.doc.nodeData.item("Root").objtype() == back.doc.nodeData.item("Root").objtype(),
               "the root changed: [" + std::string(r1->text()) + "|" + std::string(r1->image()) + "|" +
                   std::string(r1->tag()) + "] -> [" + std::string(r2->text()) + "|" + std::string(r2->image()) +
                   "|" + std::string(r2->tag()) + "]");
    const std::vector<fuzz::FlatNode> after = fuzz::flatten(back.doc);
    FUZZ_CHECK(after.size() == before.size(),
               std::to_string(before.size()) + " nodes written, " + std::to_string(after.size()) + " read back");
    for (size_t i = 0; i < before.size(); ++i) {
        const auto& a = before[i];
        const auto& b = after[i];
        FUZZ_CHECK(a == b, "node " + std::to_string(i) + " changed: [" + a.text + "|" + a.image + "|" + a.tag +
                               "|" + std::to_string(a.type) + "@" + std::to_string(a.depth) + "] -> [" + b.text +
                               "|" + b.image + "|" + b.tag + "|" + std::to_string(b.type) + "@" +
                               std::to_string(b.depth) + "]");
    }
    return 0;
}
