#include "settings/coption.h"

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "support/dirlist.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/profile.h"

namespace frondel {

namespace {

// The piece rule: cut at every separator, drop empty pieces, number the rest from 1; a
// piece beyond the last is "". Works on texts of any length (the 16-bit helpers of
// generale stop at 32767 characters).
std::string piece(const std::string& text, char sep, std::size_t n) {
    std::size_t count = 0, start = 0;
    while (start <= text.size()) {
        std::size_t pos = text.find(sep, start);
        if (pos == std::string::npos) pos = text.size();
        if (pos > start && ++count == n) return text.substr(start, pos - start);
        if (pos == text.size()) break;
        start = pos + 1;
    }
    return {};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Keys compare exactly as the INI services compare them.
std::string foldKey(const std::string& s) { return foldCase(s); }

// An integer in the 16-bit range written in decimal: blanks around it, an optional sign
// and leading zeros allowed. Anything else (empty, "1.5", "abc", "99999") is not one.
bool parseInt16(const std::string& text, int16_t& out) {
    const std::string t = trimBlanks(text);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i == t.size()) return false;
    long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        if (v > 32768) return false;
    }
    if (neg) v = -v;
    if (v < -32768 || v > 32767) return false;
    out = static_cast<int16_t>(v);
    return true;
}

// A decimal number: blanks around it, optional sign, digits with at most one "." (at
// least one digit in all). Returns false for anything else.
bool parseDecimal(const std::string& text, double& out) {
    const std::string t = trimBlanks(text);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    double v = 0, scale = 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                scale /= 10;
                v += (c - '0') * scale;
            } else {
                v = v * 10 + (c - '0');
            }
        } else {
            return false;
        }
    }
    if (!digits) return false;
    out = neg ? -v : v;
    return true;
}

struct Fields {
    std::string text, length, value;
    bool operator==(const Fields&) const = default;
};

// The LENGTH as the store keeps it: an integer as its plain decimal text, anything else
// as it stands.
std::string normalLength(const std::string& length) {
    int16_t n = 0;
    return parseInt16(length, n) ? std::to_string(n) : length;
}

Fields cutFields(const std::string& rest) {
    return {piece(rest, '|', 1), normalLength(piece(rest, '|', 2)), piece(rest, '|', 3)};
}

// The fields of an option line, as they will also read back after the option was written
// as TEXT|LENGTH|VALUE: blanks at the ends of that text and empty pieces are lost on
// reading, so "| a|5|v" is taken as "a", "5", "v" right away. A few rounds always reach
// that fixed point (each round only drops characters).
Fields readFields(const std::string& rest) {
    Fields f = cutFields(trimBlanks(rest));
    for (int round = 0; round < 16; ++round) {
        Fields again = cutFields(trimBlanks(f.text + "|" + f.length + "|" + f.value));
        if (again == f) break;
        f = std::move(again);
    }
    return f;
}

int16_t count16(std::size_t n) {
    if (n > 32767) throw AppError(err::Overflow);
    return static_cast<int16_t>(n);
}

// Log only (no message box); a log that cannot be written does not stop reading.
void logLine(const std::string& text) {
    try {
        writeLog(1, 0, text);
    } catch (...) {
    }
}

void writeNulList(const std::vector<std::string>& names, std::string& buffer) {
    std::size_t needed = 0;
    for (const auto& n : names) needed += n.size() + 1;
    if (buffer.size() < needed) buffer.resize(needed, '\0');
    std::size_t pos = 0;
    for (const auto& n : names) {
        buffer.replace(pos, n.size(), n);
        pos += n.size();
        buffer[pos++] = '\0';
    }
}

}  // namespace

// ---- lookups ---------------------------------------------------------------------------

cOption::Entry* cOption::find(const std::string& name) {
    auto it = index_.find(foldKey(name));
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const cOption::Entry* cOption::find(const std::string& name) const {
    auto it = index_.find(foldKey(name));
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const cOption::Entry& cOption::need(const std::string& name) const {
    const Entry* e = find(name);
    if (!e) throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": option '" + name + "' not found");
    return *e;
}

cOption::Entry& cOption::slot(const std::string& name) {
    if (Entry* e = find(name)) return *e;
    index_.emplace(foldKey(name), entries_.size());
    entries_.push_back(Entry{});
    entries_.back().key = name;
    return entries_.back();
}

int16_t cOption::nopt() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.hasValue ? 1 : 0;
    return count16(n);
}

bool cOption::hasKey(const std::string& name) const { return find(name) != nullptr; }

std::string cOption::getStrVal(const std::string& name) const { return need(name).value; }

int16_t cOption::getIntVal(const std::string& name) const {
    const Entry* e = find(name);
    if (!e) return 0;
    double v = 0;
    if (!parseDecimal(e->value, v)) return 0;
    const double r = std::nearbyint(v);  // default rounding mode: halves to even
    if (!(r >= -32768.0 && r <= 32767.0)) return 0;
    return static_cast<int16_t>(r);
}

std::string cOption::getLen(const std::string& name) const { return need(name).length; }
std::string cOption::getText(const std::string& name) const { return need(name).text; }
std::string cOption::getSection(const std::string& name) const { return need(name).section; }

void cOption::chgStrVal(const std::string& name, const std::string& value) {
    Entry* e = find(name);
    if (!e) throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": option '" + name + "' not found");
    if (e->value == value) return;
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw AppError(err::InvalidPropertyValue,
                       errorDescription(err::InvalidPropertyValue) + ": the value of '" + name +
                           "' holds a line break");
    e->value = value;
    e->hasValue = true;
}

void cOption::putStrVal(const std::string& name, const std::string& value) {
    Entry* e = find(name);
    if (e && e->hasValue) throw AppError(err::KeyInUse);
    Entry& s = e ? *e : slot(name);
    s.value = value;
    s.hasValue = true;
}

void cOption::putIntVal(const std::string& name, int16_t n) { putStrVal(name, std::to_string(n)); }

void cOption::putLen(const std::string& name, int16_t n) { putLenStr(name, std::to_string(n)); }

void cOption::putLenStr(const std::string& name, const std::string& text) {
    Entry* e = find(name);
    if (e && e->hasLength) throw AppError(err::KeyInUse);
    Entry& s = e ? *e : slot(name);
    s.length = text;
    s.hasLength = true;
}

void cOption::putText(const std::string& name, const std::string& text) {
    Entry* e = find(name);
    if (e && e->hasText) throw AppError(err::KeyInUse);
    Entry& s = e ? *e : slot(name);
    s.text = text;
    s.hasText = true;
}

std::vector<std::string> cOption::sections() const { return sectionList_; }

std::vector<std::string> cOption::keysForSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& e : entries_)
        if (e.section == section && !e.section.empty()) keys.push_back(e.key);
    return keys;
}

std::vector<std::vector<std::string>> cOption::keysBySection() const {
    std::vector<std::vector<std::string>> keys(sectionList_.size());
    std::unordered_map<std::string, std::size_t> first;  // section name -> first place in the list
    for (std::size_t i = 0; i < sectionList_.size(); ++i) first.emplace(sectionList_[i], i);
    for (const auto& e : entries_) {
        if (e.section.empty()) continue;
        const auto at = first.find(e.section);
        if (at != first.end()) keys[at->second].push_back(e.key);
    }
    // A name listed twice gets the same keys at each place, as keysForSection gives.
    for (std::size_t i = 0; i < sectionList_.size(); ++i) {
        const std::size_t f = first.at(sectionList_[i]);
        if (f != i) keys[i] = keys[f];
    }
    return keys;
}

int16_t cOption::getSections(std::string& buffer) const {
    const int16_t n = count16(sectionList_.size());
    writeNulList(sectionList_, buffer);
    return n;
}

int16_t cOption::getKeyForSection(const std::string& section, std::string& buffer) const {
    const auto keys = keysForSection(section);
    const int16_t n = count16(keys.size());
    writeNulList(keys, buffer);
    return n;
}

void cOption::clear() {
    sectionList_.clear();
    entries_.clear();
    index_.clear();
}

// ---- file --------------------------------------------------------------------------------

bool cOption::iniread(const std::string& inipath) {
    clear();
    inipath_ = inipath;
    readError_.clear();

    // One read of the file; the section lists come from the same snapshot.
    ProfileFile file;
    try {
        file = ProfileFile(inipath);
    } catch (...) {
        readError_ = currentErrorDescription();
        logLine("cOption.iniread:" + readError_);
        return false;
    }

    // A file full of faulty lines logs the first few of each kind and then a count.
    LogSummary log("cOption.iniread");
    for (const std::string& section : file.sectionNames()) {
        if (section.empty()) {
            log.line("section without a name", "cOption.iniread: section without a name skipped");
            continue;
        }
        sectionList_.push_back(section);
        // Keys of this section's lines without "=": the INI services would write a key
        // of that name onto such a line, so a later option of the same key is left out.
        std::set<std::string> plainLines;
        for (const std::string& line : file.sectionLines(section)) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                plainLines.insert(foldKey(trimBlanks(line)));
                log.line("line without \"=\"", "cOption.iniread: line without \"=\" skipped in [" + section + "]: " + line);
                continue;
            }
            const std::string key = trimBlanks(line.substr(0, eq));
            if (key.empty()) {
                log.line("line without a key", "cOption.iniread: line without a key skipped in [" + section + "]: " + line);
                continue;
            }
            if (const Entry* first = find(key)) {
                log.line("key already read", "cOption.iniread: key " + key + " in [" + section + "] already read in [" +
                                                 first->section + "]; the first one is kept");
                continue;
            }
            if (plainLines.count(foldKey(key))) {
                log.line("key after a line without \"=\"", "cOption.iniread: key " + key + " in [" + section +
                                                                 "] follows a line of the same name without \"=\"; left out");
                continue;
            }
            // Everything after the first "=" up to the next "=" (the piece rule).
            const Fields f = readFields(piece(line.substr(eq), '=', 1));

            putStrVal(key, f.value);
            int16_t n = 0;
            if (f.length.empty())
                putLenStr(key, "");
            else if (parseInt16(f.length, n))
                putLen(key, n);
            else
                putLenStr(key, f.length);  // not an integer: kept as its text
            putText(key, f.text);
            find(key)->section = section;
        }
    }
    return true;
}

void cOption::iniwrite() {
    if (entries_.empty()) return;
    if (inipath_.empty()) throw AppError(err::BadFileName, errorDescription(err::BadFileName) + ": no settings file");

    // Other lines of the file stay as they are; a file that went missing since it was
    // read is created again with the options.
    ProfileFile file(inipath_);
    // The options of each section in their order, gathered in one pass (a loop over the
    // sections inside a loop over the options would be quadratic on large files).
    std::map<std::string, std::vector<const Entry*>> bySection;
    for (const auto& e : entries_)
        if (!e.section.empty()) bySection[e.section].push_back(&e);
    for (const std::string& section : sectionList_) {
        const auto it = bySection.find(section);
        if (it == bySection.end()) continue;
        for (const Entry* e : it->second) file.setString(section, e->key, e->text + "|" + e->length + "|" + e->value);
    }
    file.save();
}

// ---- the process-wide store ---------------------------------------------------------------

cOption& globalOptions() {
    static cOption store;
    return store;
}

std::string defaultIniPath() { return folders().settingsFile; }

}  // namespace frondel
