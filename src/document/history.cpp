/*
 * Reversible edits and the timeline that replays them. A step is built after its edit has been
 * made and goes into a change through record, which first cuts off whatever could be redone. undo
 * runs the steps of the change just before current_ backwards, redo runs those of the change at
 * current_ forwards, and both then give the document the state number of the point reached.
 * Because steps grow and shrink as they run, each run ends with a recount into held_, and only
 * then are old changes trimmed.
 */
#include "document/history.h"

#include <utility>

#include "document/document.h"
#include "support/errors.h"

namespace frondel {

namespace {

// Steps look their node up by key on every run: a removed subtree is kept as a packed copy, so a
// stored pointer could not be relied on after it is put back.
TreeNode* nodeNamed(const TreeDocument& doc, const std::string& key) { return &doc.node(key); }

// The node a place is in: its parent, or the first top-level node for the top level.
TreeNode* shownFor(const TreeDocument& doc, const NodePlace& place) {
    if (!place.parentKey.empty()) return doc.find(place.parentKey);
    return doc.firstNode();
}

// A subtree that is in the document or out of it: Add starts it in, Remove starts it
// out, and undo and redo each flip it. While it is in, only its key is kept.
class PresenceStep : public HistoryStep {
public:
    explicit PresenceStep(std::string key) : key_(std::move(key)) {}
    // key_ is declared before held_, so the key is read before held is moved from. Swapping the
    // two fields would read a moved-from list.
    explicit PresenceStep(HeldSubtree held) : key_(held.nodes.front().key), held_(std::move(held)) {}
    TreeNode* undo(TreeDocument& doc) override { return flip(doc); }
    TreeNode* redo(TreeDocument& doc) override { return flip(doc); }
    size_t heldBytes() const override {
        size_t bytes = sizeof *this + frondel::heldBytes(key_);
        if (held_) bytes += frondel::heldBytes(held_->place.parentKey) + held_->nodes.heldBytes();
        return bytes;
    }

private:
    // held_ decides the direction: filled means the subtree is out and goes back in, empty means
    // it is in and gets taken out.
    TreeNode* flip(TreeDocument& doc) {
        if (held_) {
            TreeNode* n = restoreSubtree(doc, *held_);
            // Let go only after the restore has returned, so a restore that throws leaves the copy
            // in the step.
            held_.reset();
            return n;
        }
        HeldSubtree h = takeSubtree(doc, nodeNamed(doc, key_));
        // Reads h.place, so it has to come before h is moved into held_.
        TreeNode* shown = shownFor(doc, h.place);
        held_ = std::move(h);
        return shown;
    }
    std::string key_;
    std::optional<HeldSubtree> held_;
};

class MoveStep : public HistoryStep {
public:
    MoveStep(std::string key, NodePlace before, NodePlace after)
        : key_(std::move(key)), before_(std::move(before)), after_(std::move(after)) {}
    TreeNode* undo(TreeDocument& doc) override { return go(doc, before_); }
    TreeNode* redo(TreeDocument& doc) override { return go(doc, after_); }
    size_t heldBytes() const override {
        return sizeof *this + frondel::heldBytes(key_) + frondel::heldBytes(before_.parentKey) +
               frondel::heldBytes(after_.parentKey);
    }

private:
    TreeNode* go(TreeDocument& doc, const NodePlace& to) {
        TreeNode* n = nodeNamed(doc, key_);
        moveSubtree(doc, n, to);
        return n;
    }
    std::string key_;
    NodePlace before_, after_;
};

// Only the fields that differ are kept, old and new.
class FieldsStep : public HistoryStep {
public:
    FieldsStep(std::string key, const NodeFields& before, const NodeFields& after) : key_(std::move(key)) {
        // If only the text went from "a" to "b", text_ holds that pair and the other three stay
        // empty.
        if (before.text != after.text) text_ = {before.text, after.text};
        if (before.tag != after.tag) tag_ = {before.tag, after.tag};
        if (before.image != after.image) image_ = {before.image, after.image};
        if (before.objtype != after.objtype) type_ = {before.objtype, after.objtype};
    }
    TreeNode* undo(TreeDocument& doc) override { return apply(doc, true); }
    TreeNode* redo(TreeDocument& doc) override { return apply(doc, false); }
    size_t heldBytes() const override {
        size_t bytes = sizeof *this + frondel::heldBytes(key_);
        // type_ is not counted here because it owns no heap memory; sizeof covers it.
        for (const auto* p : {&text_, &tag_, &image_})
            if (*p) bytes += frondel::heldBytes((*p)->first) + frondel::heldBytes((*p)->second);
        return bytes;
    }

private:
    template <class T>
    using Pair = std::optional<std::pair<T, T>>;
    template <class T>
    static const T& pick(const std::pair<T, T>& p, bool old) {
        return old ? p.first : p.second;
    }
    TreeNode* apply(TreeDocument& doc, bool old) {
        TreeNode* n = nodeNamed(doc, key_);
        // Starts from the node's present fields, so those this step did not change are written
        // back as they are.
        NodeFields f = fieldsOf(doc, n);
        if (text_) f.text = pick(*text_, old);
        if (tag_) f.tag = pick(*tag_, old);
        if (image_) f.image = pick(*image_, old);
        if (type_) f.objtype = pick(*type_, old);
        setFields(doc, n, f);
        return n;
    }
    std::string key_;
    Pair<std::string> text_, tag_, image_;
    // The outer optional says whether the type changed; the inner ones are the old and new values,
    // which may themselves be empty.
    Pair<std::optional<int16_t>> type_;
};

}  // namespace

std::unique_ptr<HistoryStep> HistoryStep::added(const TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    return std::make_unique<PresenceStep>(std::string(node->key()));
}

std::unique_ptr<HistoryStep> HistoryStep::removed(HeldSubtree held) {
    // The step's constructor reads the first node, so an empty list must be refused here.
    if (held.nodes.empty()) throw AppError(err::InvalidCall);
    return std::make_unique<PresenceStep>(std::move(held));
}

std::unique_ptr<HistoryStep> HistoryStep::moved(const TreeNode* node, NodePlace before) {
    NodePlace after = placeOf(node);
    // A null step is allowed: record drops it.
    if (after == before) return nullptr;
    return std::make_unique<MoveStep>(std::string(node->key()), std::move(before), std::move(after));
}

std::unique_ptr<HistoryStep> HistoryStep::fieldsChanged(const TreeNode* node, const NodeFields& before,
                                                        const NodeFields& after) {
    if (!node) throw AppError(err::ObjectNotSet);
    if (before == after) return nullptr;
    return std::make_unique<FieldsStep>(std::string(node->key()), before, after);
}

History::History(TreeDocument& doc) : doc_(doc), baseState_(doc.state()) { doc_.history_ = this; }

History::~History() {
    // Unregisters only itself, so a history registered later on the same document stays in place.
    if (doc_.history_ == this) doc_.history_ = nullptr;
}

void History::savedHere() {
    // Renumbers the present point, so that leaving it and coming back returns to the state just
    // saved. With current_ at 2 that is changes_[1].
    if (current_ == 0)
        baseState_ = doc_.state();
    else
        changes_[current_ - 1].state = doc_.state();
}

void History::recount(Change& c) {
    size_t bytes = sizeof c + frondel::heldBytes(c.name) + c.steps.capacity() * sizeof c.steps.front();
    for (const auto& s : c.steps) bytes += s->heldBytes();
    // held_ already includes the old c.bytes, so the subtraction cannot wrap. With held_ 1000 and
    // a change going from 300 to 120, held_ becomes 820. A new change starts at 0 bytes and is
    // simply added.
    held_ = held_ - c.bytes + bytes;
    c.bytes = bytes;
}

void History::keepWithinLimit() {
    // The change before the current point stays: it is what the next undo takes back.
    while (held_ > limit_ && current_ > 1) {
        held_ -= changes_.front().bytes;
        // Copied out because pop_front destroys the change.
        const uint64_t after = changes_.front().state;
        changes_.pop_front();
        --current_;
        ++dropped_;
        // The point before the dropped change cannot be reached any more: the oldest
        // point is now the one after it.
        baseState_ = after;
    }
}

void History::record(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps) {
    std::erase(steps, nullptr);
    if (steps.empty()) return;
    // The redoable changes leave the total before they are erased, while their byte counts can
    // still be read.
    for (size_t i = current_; i < changes_.size(); ++i) held_ -= changes_[i].bytes;
    changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(current_), changes_.end());
    // The state after the change is one of its own, never the saved one of a dropped
    // branch.
    changes_.push_back({std::move(name), std::move(steps), doc_.newState()});
    ++current_;
    recount(changes_.back());
    keepWithinLimit();
}

void History::record(std::string name, std::unique_ptr<HistoryStep> step) {
    std::vector<std::unique_ptr<HistoryStep>> steps;
    steps.push_back(std::move(step));
    record(std::move(name), std::move(steps));
}

std::string History::undoName() const { return canUndo() ? changes_[current_ - 1].name : std::string(); }
std::string History::redoName() const { return canRedo() ? changes_[current_].name : std::string(); }

TreeNode* History::undo(TreeDocument& doc) {
    if (!canUndo()) return nullptr;
    Change& c = changes_[current_ - 1];
    TreeNode* shown = nullptr;
    try {
        // Last step first, since a later step may build on an earlier one. The node shown is the
        // one from the step undone last.
        for (auto it = c.steps.rbegin(); it != c.steps.rend(); ++it) shown = (*it)->undo(doc);
    } catch (...) {
        // Steps that ran before the failure may hold more or less than before, so the total is
        // corrected even though current_ does not move.
        recount(c);
        throw;
    }
    --current_;
    // current_ has already moved, so this is the state before the undone change; at 0 it is
    // baseState_.
    doc.returnToState(stateAt(current_));
    // Undoing an added node makes its step hold the subtree, so the change can grow. The trimming
    // below needs the new total.
    recount(c);
    keepWithinLimit();
    return shown;
}

TreeNode* History::redo(TreeDocument& doc) {
    if (!canRedo()) return nullptr;
    Change& c = changes_[current_];
    TreeNode* shown = nullptr;
    try {
        for (auto& s : c.steps) shown = s->redo(doc);
    } catch (...) {
        recount(c);
        throw;
    }
    ++current_;
    doc.returnToState(stateAt(current_));
    // Redoing a removal fills its step again, so redo can also push the total past the limit.
    recount(c);
    keepWithinLimit();
    return shown;
}

void History::clear() {
    changes_.clear();
    current_ = 0;
    // With no changes left, point 0 has to stand for the document as it is now. The byte limit is
    // kept.
    baseState_ = doc_.state();
    held_ = 0;
    dropped_ = 0;
}

void History::markSaved() { doc_.markSaved(); }

// The history has no saved flag of its own; undo and redo affect the answer through returnToState.
bool History::atSavedPoint() const { return !doc_.treeModified(); }

void History::forgetSavedPoint() { doc_.forgetSavedPoint(); }

}  // namespace frondel
