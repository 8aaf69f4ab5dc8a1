/*
 * Keeps objects in insertion order under optional, case-insensitive keys, and reads or writes
 * field values by name. items_ holds the order and the original key spelling, byKey_ finds the
 * same object by upper-cased key, and the two must change together. Callers count positions from
 * 1, and later positions move down after a removal. getObjValue looks up the key while setObjValue
 * scans sName, so a text box added without a key can be set but not read by name.
 */
#include "dynform/cobjcoll.h"

#include "dynform/ccheckbox.h"
#include "dynform/ctextbox.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/vbstring.h"
#include "winsys/control.h"

namespace frondel {

void cObjColl::Add(std::shared_ptr<cObject> item, const std::string& key) {
    const std::string upper = str::ucase(key);
    // A duplicate is logged and dropped without an exception, and the first object stays: "Total"
    // followed by "TOTAL" keeps "Total". Items with an empty key skip this test and may repeat.
    if (!key.empty() && byKey_.count(upper)) {
        writeLog(0, 0, "ERRORE.cObjColl.Add:" + key);
        return;
    }
    // The map takes its copy before item is moved into items_; in the opposite order it would
    // store an empty pointer.
    if (!key.empty()) byKey_.emplace(upper, item);
    items_.push_back({key, upper, std::move(item)});
}

std::size_t cObjColl::positionOfKey(const std::string& key) const {
    const std::string upper = str::ucase(key);
    if (!key.empty() && byKey_.count(upper))
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].upper == upper) return i;
    throw AppError(err::InvalidCall);
}

void cObjColl::Remove(int32_t index) {
    if (index < 1 || index > Count()) throw AppError(err::SubscriptOutOfRange);
    const auto at = items_.begin() + (index - 1);
    // The map entry goes first, because erasing from items_ invalidates the iterator that supplies
    // the key.
    if (!at->upper.empty()) byKey_.erase(at->upper);
    items_.erase(at);
}

void cObjColl::Remove(const std::string& key) {
    Remove(static_cast<int32_t>(positionOfKey(key)) + 1);
}

void cObjColl::Clear() {
    const int32_t n = Count();
    // n is fixed beforehand because Count shrinks with each removal; the first item is taken every
    // time, as the rest move down.
    for (int32_t i = 0; i < n; ++i) Remove(1);
}

int32_t cObjColl::Count() const { return static_cast<int32_t>(items_.size()); }

std::shared_ptr<cObject> cObjColl::item(int32_t index) const {
    if (index < 1 || index > Count()) throw AppError(err::SubscriptOutOfRange);
    return items_[static_cast<std::size_t>(index - 1)].item;
}

std::shared_ptr<cObject> cObjColl::item(const std::string& key) const {
    const auto it = byKey_.find(str::ucase(key));
    if (key.empty() || it == byKey_.end()) throw AppError(err::InvalidCall);
    return it->second;
}

std::string cObjColl::keyAt(int32_t index) const {
    if (index < 1 || index > Count()) throw AppError(err::SubscriptOutOfRange);
    return items_[static_cast<std::size_t>(index - 1)].key;
}

std::string cObjColl::getObjValue(const std::string& s) {
    const std::string want = str::ucase(s);
    std::shared_ptr<cObject> o;
    try {
        // An unknown or empty name makes item throw, which ends in a message box and the answer
        // "0"; a stored null object answers "" instead.
        o = item(want);
    } catch (const AppError&) {
        msgBox("getObjValue.Campo " + s + " non esistente ");
        return "0";
    }
    if (!o) return "";
    const std::string type = o->typeName();
    if (type == "cTextBox") {
        auto& tb = static_cast<cTextBox&>(*o);
        // Finding the key is not enough: sName must match as well, otherwise the answer is "".
        if (str::ucase(tb.sName) == want) {
            std::string t = dyn::need(tb.obj).text();
            std::string r;
            for (char ch : t)
                if (ch != '.') r += ch;
            return r;
        }
    } else if (type == "cCheckBox") {
        auto& cb = static_cast<cCheckBox&>(*o);
        if (str::ucase(cb.sName) == want) return str::decimal(dyn::need(cb.obj).value());
    }
    return "";
}

void cObjColl::setObjValue(const std::string& s, const std::string& v) {
    // Holds the last stage reached for the error log: a null item is reported with 3, a failure
    // while writing the text with 7. Errors are logged here and do not reach the caller.
    int step = 0;
    try {
        writeLog(1, 0, "setObjvalue.s=" + s + " v=" + v);
        const std::string want = str::ucase(s);
        step = 1;
        const int32_t n = Count();
        for (int32_t i = 1; i <= n; ++i) {
            step = 2;
            std::shared_ptr<cObject> o = item(i);
            step = 3;
            if (!o) throw AppError(err::ObjectNotSet);
            if (o->typeName() != "cTextBox") continue;
            step = 4;
            auto& tb = static_cast<cTextBox&>(*o);
            step = 5;
            if (str::ucase(tb.sName) != want) continue;
            step = 7;
            dyn::need(tb.obj).setText(v);
            // Stops at the first text box whose sName matches, so a later one with the same name
            // is left alone and the closing log line appears only when none matched.
            return;
        }
        writeLog(1, 0, "setObjvalue.end");
    } catch (...) {
        const int32_t number = currentErrorNumber();
        const std::string description = currentErrorDescription();
        writeLog(0, 0, "setObjvalue.error(" + std::to_string(step) + ")." + std::to_string(number) + "-" + description);
    }
}

int16_t cObjColl::CalcAll() { return 0; }
void cObjColl::CalcCell(const std::string&) {}
std::string cObjColl::CalcVar(const std::string&) { return ""; }
void cObjColl::Calc(const std::string&) {}
int16_t cObjColl::CheckAllForErrors() { return 0; }
int16_t cObjColl::getNumberOfErrors() { return 0; }

}  // namespace frondel
