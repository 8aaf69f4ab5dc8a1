/*
 * Records which branches of a tree view are open and which node is selected, puts that back on a
 * tree, and keeps such views by file in a small text store. Nodes are known by their place in the
 * order forEach visits them, counted from 0, so a view fits only a tree with the same number of
 * nodes. ViewStore parses the whole store on each use, and keep writes all of it back with the
 * latest file first. The parser drops what it cannot use instead of failing.
 */
#include "app/viewstate.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "document/document.h"
#include "support/errors.h"
#include "support/platform.h"
#include "support/privatefile.h"
#include "support/textfile.h"
#include "winsys/treeview.h"

namespace frondel {

// ---------------------------------------------------------------- the view of a tree

ViewState captureView(const TreeView& view) {
    // Numbers go up by one a visit, so expanded comes out rising without a sort, which applyView
    // needs. An open branch visited third is kept as 2. With nothing selected no node matches, and
    // selected keeps its initial value.
    ViewState state;
    const TreeNode* selected = view.selectedItem();
    int64_t number = 0;
    view.forEach([&](const TreeNode* n) {
        // A leaf's flag shows nothing; only branches are kept.
        if (n->expanded() && n->childCount() > 0) state.expanded.push_back(number);
        if (n == selected) state.selected = number;
        ++number;
    });
    state.nodes = number;
    return state;
}

bool applyView(TreeView& view, const ViewState& state) {
    // The count is the only test that the numbers still belong to this tree; on a mismatch the
    // view is left as it was.
    if (view.count() != state.nodes) return false;
    TreeNode* selected = nullptr;
    int64_t number = 0;
    // The list is walked once alongside the nodes, so it must be rising: with 0 and 4, next moves
    // on at node 0 and then waits for node 4. A number out of order would block those after it.
    auto next = state.expanded.begin();
    TreeDocument& doc = view.document();
    // Each beginBatch needs its endBatch, which is why the catch below ends the batch before
    // passing the exception on.
    doc.beginBatch();
    try {
        view.forEach([&](TreeNode* n) {
            const bool listed = next != state.expanded.end() && *next == number;
            if (listed) ++next;
            // Branches not listed are closed, so the outcome does not depend on what was open
            // before.
            if (n->childCount() > 0) n->setExpanded(listed);
            if (number == state.selected) selected = n;
            ++number;
        });
    } catch (...) {
        doc.endBatch();
        throw;
    }
    doc.endBatch();
    // Set after the walk and the batch are over. Without a match the current selection stays.
    if (selected) view.setSelectedItem(selected);
    return true;
}

// ---------------------------------------------------------------- the store's text

namespace {

// Takes only a whole, non-negative decimal number: "", "12x", " 12" and values too large for
// int64_t give false. out may have been written even then ("12x" leaves 12), so callers use it
// only after true.
bool number(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// A path that can stand on one line of the store and names one file wherever it is read.
bool storablePath(std::string_view path) {
    // A line break would end the "file" line early and turn the remainder into a line of its own;
    // a relative path would depend on the current folder.
    return !path.empty() && path.front() == '/' && path.find_first_of("\r\n") == std::string_view::npos;
}

// A tree never holds more nodes than this (the root and the counted ones).
constexpr int64_t kMostNodes = int64_t{kMaxNodeCount} + 1;

}  // namespace

// A record runs from one "file" line to the next. Its "nodes" line must come before "selected" and
// "expanded", which are checked against it; unknown words are skipped.
std::vector<KeptView> parseViewStore(std::string_view text) {
    std::vector<KeptView> views;
    KeptView current;
    bool open = false;  // a "file" line started a record
    // Ends the open record and keeps it only if it has a node count, there is room, and its file
    // is not listed yet. The first record of a file wins, which is the latest, as keep inserts at
    // the front.
    auto close = [&] {
        if (!open) return;
        open = false;
        if (current.state.nodes <= 0 || views.size() >= kMaxKeptViews) return;
        const bool listed = std::any_of(views.begin(), views.end(), [&](const KeptView& v) { return v.file == current.file; });
        if (!listed) views.push_back(std::move(current));
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // After a last line without a line break this is one past the size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        // Without a space, space + 1 would wrap round to 0 and give the whole line as the rest.
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (word == "file") {
            close();
            current = KeptView{};
            // An unusable path leaves no record open, so the lines under it are skipped and not
            // added to the record before.
            open = storablePath(rest);
            if (open) current.file = std::string(rest);
            continue;
        }
        if (!open) continue;
        ViewState& s = current.state;
        int64_t v = 0;
        if (word == "nodes") {
            // The first valid count stays; a later, smaller one could leave numbers already
            // accepted outside the tree.
            if (s.nodes == 0 && number(rest, v) && v > 0 && v <= kMostNodes) s.nodes = v;
        } else if (word == "selected") {
            if (s.nodes > 0 && number(rest, v) && v < s.nodes) s.selected = v;
        } else if (word == "expanded" && s.nodes > 0) {
            // Numbers of the tree, rising: anything else is dropped, so the list stays
            // shorter than the tree.
            size_t p = 0;
            while (p < rest.size()) {
                size_t q = rest.find(' ', p);
                if (q == std::string_view::npos) q = rest.size();
                // With 5 nodes, "0 3 2 9 4" gives 0, 3 and 4: 2 does not rise and 9 is not below
                // 5. A doubled space gives an empty piece, which number refuses.
                if (number(rest.substr(p, q - p), v) && v < s.nodes && (s.expanded.empty() || v > s.expanded.back()))
                    s.expanded.push_back(v);
                p = q + 1;
            }
        }
    }
    // The last record has no "file" line after it to end it.
    close();
    return views;
}

std::string formatViewStore(const std::vector<KeptView>& views) {
    std::string text;
    for (const KeptView& v : views) {
        if (!storablePath(v.file)) continue;
        text += "file " + v.file + "\n";
        // Written ahead of the other two lines because the parser ignores them until it has a
        // count.
        text += "nodes " + std::to_string(v.state.nodes) + "\n";
        if (!v.state.expanded.empty()) {
            text += "expanded";
            for (int64_t n : v.state.expanded) {
                text += ' ';
                text += std::to_string(n);
            }
            text += "\n";
        }
        if (v.state.selected >= 0) text += "selected " + std::to_string(v.state.selected) + "\n";
    }
    return text;
}

// ---------------------------------------------------------------- the store

std::optional<ViewState> ViewStore::find(const std::string& file) const {
    for (KeptView& v : parseViewStore(readStateFile(path_)))
        if (v.file == file) return std::move(v.state);
    return std::nullopt;
}

bool ViewStore::keep(const std::string& file, const ViewState& state, std::string& error) const {
    // A path that cannot be stored is no error: nothing is written and the caller sees success.
    if (!storablePath(file) || path_.empty()) return true;
    std::vector<KeptView> views = parseViewStore(readStateFile(path_));
    std::erase_if(views, [&](const KeptView& v) { return v.file == file; });
    // The file's record moves to the front, so the resize below drops the one kept longest ago.
    views.insert(views.begin(), KeptView{file, state});
    if (views.size() > kMaxKeptViews) views.resize(kMaxKeptViews);
    try {
        writeStateFile(path_, formatViewStore(views));
    } catch (const AppError& e) {
        error = "The view of the file cannot be kept in " + path_ + ": " + e.description();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the store's bytes

std::string readStateFile(const std::string& path) {
    struct stat st {};
    // Far more than the store of the largest trees needs; anything bigger is not the
    // program's own.
    constexpr off_t kMostBytes = off_t{16} << 20;
    // lstat does not follow a symbolic link, so a link fails the regular-file test. A store that
    // is absent, too big or unreadable gives the same empty text, and so no views.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostBytes) return "";
    try {
        return readPrivateFile(path);
    } catch (const AppError&) {
        return "";
    }
}

void writeStateFile(const std::string& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(path).parent_path().string();
    std::error_code ec;
    // A bare file name has no parent folder to make. Permissions are set only on a folder made
    // here; an existing one keeps its own.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        std::string problem;
        if (!ensureFolder(folder, problem)) throw AppError(err::PathNotFound, problem);
        // A folder made for the user's state is the user's alone.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    writePrivateFile(path, bytes);
}

}  // namespace frondel
