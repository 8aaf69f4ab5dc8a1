// The undo history of a document: a list of named changes with a current point. Each
// change is one or more steps, each step a reversible edit that knows how to take itself
// back and do itself again on the document (see subtree.h for the edits). A change keeps
// only what it changed: an added node its key and place, a removed subtree its held copy
// (once), a moved node its two places, a field change the old and new values of the
// fields that differ.
//
// Recording a new command: do the edit, then record what it did, for example
//     history.record("Move", HistoryStep::moved(node, placeBefore));
// or, for a command made of several edits, a vector of steps (undone last first).
//
// The history is bounded by memory: the bytes its changes hold together (each step says
// what it holds: the object, its strings' heap bytes, a removed subtree's packed bytes)
// stay within a limit. When a new change, an undo or a redo passes it, the oldest changes
// are dropped, never the change at the current point nor anything that can be redone, so
// the newest change can always be undone even when it alone is larger than the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/subtree.h"

namespace frondel {

class TreeDocument;
class TreeNode;

class HistoryStep {
public:
    virtual ~HistoryStep() = default;
    // Take the edit back / do it again. Each returns the node to show afterwards (the
    // edited node, or the parent of a node that went away), or nullptr.
    virtual TreeNode* undo(TreeDocument& doc) = 0;
    virtual TreeNode* redo(TreeDocument& doc) = 0;

    // node was just added (with its subtree).
    static std::unique_ptr<HistoryStep> added(const TreeNode* node);
    // held was just taken out of the document.
    static std::unique_ptr<HistoryStep> removed(HeldSubtree held);
    // node was just moved from the place before.
    static std::unique_ptr<HistoryStep> moved(const TreeNode* node, NodePlace before);
    // node's fields were just changed from before to after; nullptr when they are equal.
    static std::unique_ptr<HistoryStep> fieldsChanged(const TreeNode* node, const NodeFields& before,
                                                      const NodeFields& after);

    // The bytes the step holds now: its own object and what it owns on the heap. It may
    // change with undo and redo (a removed subtree is held only while it is out).
    virtual size_t heldBytes() const = 0;
};

class History {
public:
    // The limit until setByteLimit says otherwise: 256 MB.
    static constexpr size_t kDefaultByteLimit = size_t{256} << 20;

    // The history of doc (not owned), which must outlive it; one history per document.
    explicit History(TreeDocument& doc);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Adds a change after the current point, dropping whatever could be redone. A change
    // without steps is not recorded.
    void record(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps);
    void record(std::string name, std::unique_ptr<HistoryStep> step);

    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ < changes_.size(); }
    // The name of the change undo / redo would act on ("" when there is none).
    std::string undoName() const;
    std::string redoName() const;

    // Take back / do again one change; the document is then in the state it had at
    // that point of the history, so it counts as saved exactly where it was saved.
    // Returns the node to show, or nullptr. Nothing happens without a change to act on.
    // A step that fails throws; the history then stays where it was.
    TreeNode* undo(TreeDocument& doc);
    TreeNode* redo(TreeDocument& doc);

    // No changes; the history starts at the document's present state (New, Open, a
    // start-up file).
    void clear();
    // The document was saved at the current point.
    void markSaved();
    bool atSavedPoint() const;
    // Forgets the saved point: no state reached by undo or redo is the saved one (the
    // document was loaded from a recovery copy and differs from its file).
    void forgetSavedPoint();

    size_t size() const { return changes_.size(); }
    // How many changes are done (the current point).
    size_t done() const { return current_; }

    // The most bytes the changes may hold together. A lower limit than the changes hold
    // takes effect with the next change, undo or redo.
    void setByteLimit(size_t bytes) { limit_ = bytes; }
    size_t byteLimit() const { return limit_; }
    // The bytes all changes hold now.
    size_t heldBytes() const { return held_; }
    // How many of the oldest changes the limit dropped since the history started (New,
    // Open, a start-up file).
    size_t dropped() const { return dropped_; }

private:
    friend class TreeDocument;
    // The document was marked saved: whatever it holds now is what the present point
    // stands for, changes made outside the history included.
    void savedHere();

    struct Change {
        std::string name;
        std::vector<std::unique_ptr<HistoryStep>> steps;
        uint64_t state;     // the document's state once the change is done
        size_t bytes = 0;   // what it held when last counted
    };
    // The document's state at point p (0: before the oldest change kept).
    uint64_t stateAt(size_t p) const { return p == 0 ? baseState_ : changes_[p - 1].state; }
    // Counts again what change c holds, keeping held_ right.
    void recount(Change& c);
    // Drops the oldest changes while the history holds more than its limit.
    void keepWithinLimit();

    TreeDocument& doc_;  // not owned
    std::deque<Change> changes_;
    size_t current_ = 0;  // changes before it are done, from it on undone
    uint64_t baseState_;
    size_t limit_ = kDefaultByteLimit;
    size_t held_ = 0;
    size_t dropped_ = 0;
};

}  // namespace frondel
