// How a tree file looked in the window when it was last left: which nodes were expanded
// and which one was selected. The main window keeps this per file in the state folder
// (the store "views"), so that a file opened again, from Recent files, Open or the
// command line, comes back as it was left.
//
// A node is named by its number in display order (the root 0, then each node before its
// subtree, first child first): reading the same file again gives the same numbers. The
// number of nodes is kept too, and a view is put back only on a tree of that size, so a
// file changed elsewhere since is not given the view of another tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frondel {

class TreeView;

struct ViewState {
    int64_t nodes = 0;              // nodes of the tree, the root included
    std::vector<int64_t> expanded;  // display-order numbers, rising, each below nodes
    int64_t selected = -1;          // display-order number; -1 for none
    bool operator==(const ViewState&) const = default;
};

// The view as the tree view shows it now.
ViewState captureView(const TreeView& view);
// Expands exactly the nodes of state (the others with children collapse) and selects its
// node, made visible. Nothing changes, and false is returned, when the view holds another
// number of nodes.
bool applyView(TreeView& view, const ViewState& state);

// One file's view in the store.
struct KeptView {
    std::string file;  // absolute path
    ViewState state;
    bool operator==(const KeptView&) const = default;
};

// The store's text: for each file, newest first,
//     file <absolute path>
//     nodes <count>
//     expanded <number> <number> ...
//     selected <number>
// (UTF-8, LF line ends). parseViewStore skips what it cannot use: lines it does not know,
// a record without a path or a count, numbers out of range (they are dropped), a path
// listed twice (the first counts), records beyond kMaxKeptViews.
std::vector<KeptView> parseViewStore(std::string_view text);
std::string formatViewStore(const std::vector<KeptView>& views);

// How many files the store remembers; the file left longest ago goes first.
constexpr std::size_t kMaxKeptViews = 30;

// The store: a file in the per-user state folder.
class ViewStore {
public:
    explicit ViewStore(std::string path) : path_(std::move(path)) {}

    // The view kept for file (an absolute path), as the store holds it now.
    std::optional<ViewState> find(const std::string& file) const;
    // Keeps state as file's view, the newest, and writes the store. False with error
    // (naming the store first, then the reason) when it cannot be written.
    bool keep(const std::string& file, const ViewState& state, std::string& error) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The one pair of functions through which the store's bytes pass. Reading never follows
// a symbolic link: a link, a missing file or anything but an ordinary file reads as "".
// Writing is atomic (the atomic writer), gives a new file to its owner alone (mode
// 0600, an existing one is made so first), makes the folder (owner-only) when missing,
// and refuses a symbolic link or anything but an ordinary file at the path (AppError
// err::PathFileAccess; the writer's own errors otherwise).
std::string readStateFile(const std::string& path);
void writeStateFile(const std::string& path, std::string_view bytes);

}  // namespace frondel
