// cObjColl: the keyed collection in which a dynamically built form keeps everything it
// creates (frames, scrolling panels, dynamic controls).
//
// Items stay in insertion order and are reached by position (from 1) or by key; keys
// compare without regard to letter case and may be held once. The collection holds
// shared references: an item lives at least as long as it is in the collection.
//
// Besides the collection operations it reads or sets a control's value by the control's
// name, counts accepted edits in `modified`, and carries calculation and error-check hooks
// that do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <deque>
#include <unordered_map>

#include "dynform/cobject.h"

namespace frondel {

class cObjColl {
public:
    // Counter of accepted edits: a text box adds 1 when validation leaves it with a changed
    // text, a check box on every validation (checked 16-bit arithmetic: past 32767 the
    // adding control fails with AppError(err::Overflow)).
    int16_t modified = 0;

    // Appends item under key. A key already held (in any letter case) is reported through
    // writeLog ("ERRORE.cObjColl.Add:" + key, shown in a message box) and the item is not
    // added; the caller goes on. An empty key adds the item without a key.
    void Add(std::shared_ptr<cObject> item, const std::string& key);
    // Removes the item at a position (from 1) or under a key. A missing one throws
    // AppError (err::SubscriptOutOfRange for a position, err::InvalidCall for a key).
    void Remove(int32_t index);
    void Remove(const std::string& key);
    // Removes the first item as many times as there were items.
    void Clear();
    // The number of items.
    int32_t Count() const;
    // The item at a position (from 1) or under a key; a missing one throws as Remove.
    std::shared_ptr<cObject> item(int32_t index) const;
    std::shared_ptr<cObject> item(const std::string& key) const;
    // The same, cast to a class; nullptr when the item is of another class.
    template <class T>
    std::shared_ptr<T> itemAs(int32_t index) const { return std::dynamic_pointer_cast<T>(item(index)); }
    template <class T>
    std::shared_ptr<T> itemAs(const std::string& key) const { return std::dynamic_pointer_cast<T>(item(key)); }
    // The key an item was added under, by position ("" for an item without a key).
    std::string keyAt(int32_t index) const;

    // The value of the control whose name is s: a text box's text without any ".", a
    // check box's state as "0", "1" or "2", "" for another kind or a name that does not
    // match. A key that is not held shows "getObjValue.Campo " + s + " non esistente "
    // in a message box and answers "0".
    std::string getObjValue(const std::string& s);
    // Sets the text of the first text box whose name is s (check boxes are never set).
    // Traces to the log; reports its failures through writeLog and returns.
    void setObjValue(const std::string& s, const std::string& v);

    // Hooks that do nothing.
    int16_t CalcAll();
    void CalcCell(const std::string& name);
    std::string CalcVar(const std::string& name);
    // Called by a check box with its own name after every validation.
    void Calc(const std::string& name);
    int16_t CheckAllForErrors();
    int16_t getNumberOfErrors();

private:
    struct Entry {
        std::string key;    // as given
        std::string upper;  // the key in upper case ("" for no key)
        std::shared_ptr<cObject> item;
    };
    std::size_t positionOfKey(const std::string& key) const;  // index into items_
    std::deque<Entry> items_;  // removing the first item is cheap (Clear)
    std::unordered_map<std::string, std::shared_ptr<cObject>> byKey_;
};

}  // namespace frondel
