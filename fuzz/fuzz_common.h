// Shared set-up of the fuzz targets: one headless platform per process whose program
// folder is a private scratch folder (log files land there and are removed after every
// input), one reused input path, and checks that abort with a readable reason so that
// libFuzzer records the input as a crash.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "support/errors.h"
#include "support/generale.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel::fuzz {

// Stops the run with a message; libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "\nFUZZ INVARIANT BROKEN: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond, what)                                                       \
    do {                                                                             \
        if (!(cond)) ::frondel::fuzz::fail(std::string(#cond) + " -- " + (what));   \
    } while (0)

// The environment of one fuzzing process.
class Env {
public:
    static Env& get() {
        static Env env;
        return env;
    }

    HeadlessPlatform hp;
    std::filesystem::path dir;  // private scratch folder (also the program folder)

    // A path inside the scratch folder.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes bytes as the whole content of the file name in the scratch folder and
    // returns its path. The same name is reused for every input.
    std::string put(const std::string& name, std::string_view bytes) const {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) fail("cannot write the fuzz input to " + p);
        return p;
    }

    // Forgets what the previous input left behind: recorded boxes, dialogs, printed
    // jobs, the log file.
    void reset() {
        hp.boxes.clear();
        hp.answers.clear();
        hp.dialogs.clear();
        hp.dialogAnswers.clear();
        hp.headlessPrinter().jobs.clear();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".log") std::filesystem::remove(e.path(), ec);
    }

    // Boxes shown since the last reset whose text starts with prefix.
    size_t boxesStartingWith(std::string_view prefix) const {
        size_t n = 0;
        for (const auto& b : hp.boxes)
            if (std::string_view(b.request.text).substr(0, prefix.size()) == prefix) ++n;
        return n;
    }

private:
    Env() {
        // libFuzzer ends the process without running exit handlers, so a folder made here
        // could not be removed at the end: scripts/fuzz.sh names one (FRONDEL_FUZZ_SCRATCH)
        // and removes it after the run; a run by hand gets a fresh one in /tmp.
        if (const char* given = std::getenv("FRONDEL_FUZZ_SCRATCH"); given && *given) {
            dir = given;
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::filesystem::create_directories(dir, ec);
            if (ec) fail("cannot make the scratch folder " + dir.string());
        } else {
            char tmpl[] = "/tmp/frondel-fuzz-XXXXXX";
            const char* made = mkdtemp(tmpl);
            if (!made) fail("mkdtemp failed");
            dir = made;
        }
        hp.setProgramFolder(dir.string());
        // A box nobody scripted is answered as a user pressing Enter would.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        setPlatform(&hp);
    }
};

// Runs body; an exception that escapes is a fault unless it is an AppError and
// appErrorAllowed says the caller documents it.
template <class Body>
void noEscape(const char* what, Body&& body, bool appErrorAllowed = false) {
    try {
        body();
    } catch (const AppError& e) {
        if (!appErrorAllowed)
            fail(std::string(what) + " let AppError " + std::to_string(e.number()) + " escape: " +
                 e.description());
    } catch (const std::exception& e) {
        fail(std::string(what) + " let an exception escape: " + e.what());
    } catch (...) {
        fail(std::string(what) + " let an unknown exception escape");
    }
}

// The document invariants every reader must keep: the count equals the number of nodes
// below the root, every node has its record and no record is left without a node.
inline void checkDocument(const TreeDocument& doc, const char* who) {
    const TreeDocument& tv = doc;
    const TreeNode* root = doc.root();
    FUZZ_CHECK(root != nullptr, std::string(who) + ": the root node is gone");
    FUZZ_CHECK(tv.topLevel().size() == 1, std::string(who) + ": nodes were added beside the root");
    int64_t below = -1;
    for (const TreeNode* n : preorder(root)) {
        (void)n;
        ++below;
    }
    FUZZ_CHECK(below == tv.size() - 1, std::string(who) + ": nodes outside the root's subtree");
    FUZZ_CHECK(doc.nodeCount() == below,
               std::string(who) + ": nodeCount " + std::to_string(doc.nodeCount()) + " but " +
                   std::to_string(below) + " nodes below the root");
    FUZZ_CHECK(static_cast<int64_t>(doc.nodeData.count()) == tv.size(),
               std::string(who) + ": " + std::to_string(doc.nodeData.count()) + " records for " +
                   std::to_string(tv.size()) + " nodes");
    tv.forEach([&](TreeNode* n) {
        FUZZ_CHECK(doc.nodeData.contains(n->key()), std::string(who) + ": node '" + std::string(n->key()) + "' has no record");
        FUZZ_CHECK(tv.find(n->key()) == n, std::string(who) + ": key '" + std::string(n->key()) + "' does not find its node");
    });
}

// A form with a tree view and its document, as the main window holds them.
struct DocHolder {
    Form form{"Tree"};
    TreeView& tv = form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
    TreeDocument doc;
    DocHolder() {
        tv.setDocument(&doc);
        doc.resetToRoot();
    }
};

// One node of a tree as a flat record, for comparisons.
struct FlatNode {
    int32_t depth;
    std::string text, image, tag;
    int16_t type;
    bool operator==(const FlatNode&) const = default;
};

// The nodes below the root in depth-first order (root excluded).
inline std::vector<FlatNode> flatten(const TreeDocument& doc) {
    std::vector<FlatNode> out;
    std::vector<std::pair<const TreeNode*, int32_t>> stack;
    const auto& top = doc.root()->children();
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 1);
    while (!stack.empty()) {
        auto [n, d] = stack.back();
        stack.pop_back();
        const cData* rec = doc.nodeData.find(n->key());
        out.push_back({d, std::string(n->text()), std::string(n->image()), std::string(n->tag()),
                        rec ? rec->objtype() : int16_t(-999)});
        const auto& ch = n->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(*it, d + 1);
    }
    return out;
}

}  // namespace frondel::fuzz
