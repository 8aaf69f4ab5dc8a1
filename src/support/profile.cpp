/*
 * Holds an INI file as a list of lines and edits that list in place, so that comments, blank lines
 * and line ends which no call touches are written back as they were, apart from a change of
 * encoding. A look-up finds the section header through an index of folded names, then scans the
 * lines up to the next header for the key. The index stores line positions, so code that inserts
 * or removes lines must clear indexed_. Edits stay in memory until save(); the free functions at
 * the end load the file anew on each call, and writePrivateProfileString saves at once.
 */
#include "support/profile.h"

#include "support/dirlist.h"
#include "support/errors.h"
#include "support/textfile.h"
#include "support/utf8.h"

#include <unordered_set>
#include <utility>

namespace frondel {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result views the caller's characters, so it must not outlive them or a change to the line.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// True for a section header; the name goes to `name`.
bool headerName(std::string_view text, std::string_view& name) {
    // A missing ']' is tolerated and text after it is ignored: "[ Main ] x" and "[Main" both give
    // "Main". The name is left untouched when the line is no header.
    std::string_view t = trimBlanks(text);
    if (t.empty() || t.front() != '[') return false;
    t.remove_prefix(1);
    const std::size_t close = t.find(']');
    name = trimBlanks(close == npos ? t : t.substr(0, close));
    return true;
}

// True for an entry line (not blank, not a comment, not a header).
bool isEntry(std::string_view text) {
    // A line without '=' counts as an entry as well; it is a key with an empty value.
    std::string_view t = trimBlanks(text);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    return true;
}

// Splits at the first '=', so "a = b = c" has the key "a". The caller checks isEntry first, since
// a comment would yield a key here too.
std::string_view entryKey(std::string_view text) {
    std::string_view t = trimBlanks(text);
    const std::size_t eq = t.find('=');
    return trimBlanks(eq == npos ? t : t.substr(0, eq));
}

// The length 3 is given because a view made from the bare literal would end at the NUL and not
// search for it.
bool hasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

[[noreturn]] void invalid(const std::string& what) {
    throw AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": " + what);
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
    std::string bytes;
    try {
        bytes = readFileBytes(path_);
    } catch (const AppError& e) {
        // Only a missing file is taken as empty. Other failures go to the caller, as treating an
        // unreadable file as empty would let a later save replace its contents.
        if (e.number() != err::FileNotFound) throw;
        return;  // a missing file is an empty one
    }
    // UTF-16 and UTF-32 become UTF-8 with its byte order mark, and are written back so.
    if (auto unicode = textFromUnicodeWithBom(bytes)) bytes = std::string(kBom) + *unicode;
    isNew_ = false;
    std::string text;
    // UTF-8 is tried first because it can be checked, while text in a single-byte code page can't
    // be told apart by its bytes. The mark is taken off so that a header on the first line still
    // begins with '[', and bom_ makes content() put it back.
    if (isValidUtf8(bytes)) {
        if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
            bom_ = true;
            bytes.erase(0, kBom.size());
        }
        text = std::move(bytes);
    } else {
        text = decodeCp1252(bytes);
    }
    // Each line keeps its own terminator, so files with mixed line ends survive. "a\r\nb" becomes
    // {"a", "\r\n"} and {"b", ""}; only the last line can have an empty end, and a final line
    // break adds no extra line.
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        Line line;
        if (end == npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else {
            line.text = text.substr(pos, end - pos);
            std::size_t next = end + 1;
            if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
            line.end = text.substr(end, next - end);
            pos = next;
        }
        lines_.push_back(std::move(line));
    }
}

std::size_t ProfileFile::findSection(std::string_view section) const {
    // The index is rebuilt on the first look-up after lines were added or removed. This happens
    // inside a const method, so even look-ups on a shared object must not run at the same time.
    if (!indexed_) {
        sectionIndex_.clear();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::string_view name;
            if (headerName(lines_[i].text, name)) sectionIndex_.emplace(foldCase(name), i);  // first one wins
        }
        indexed_ = true;
    }
    const auto it = sectionIndex_.find(foldCase(trimBlanks(section)));
    return it == sectionIndex_.end() ? npos : it->second;
}

// h must be the position of a header. Comments and blank lines just above the next header still
// belong to this section, and the last section ends at lines_.size().
std::size_t ProfileFile::sectionEnd(std::size_t h) const {
    std::size_t i = h + 1;
    std::string_view name;
    while (i < lines_.size() && !headerName(lines_[i].text, name)) ++i;
    return i;
}

std::size_t ProfileFile::findKey(std::size_t h, std::string_view key) const {
    const std::string_view wanted = trimBlanks(key);
    const std::size_t end = sectionEnd(h);
    // The first match wins, so a repeated key further down is not seen. The position returned
    // holds only until lines_ changes.
    for (std::size_t i = h + 1; i < end; ++i) {
        if (isEntry(lines_[i].text) && equalsNoCase(entryKey(lines_[i].text), wanted)) return i;
    }
    return npos;
}

std::vector<std::string> ProfileFile::sectionNames() const {
    std::vector<std::string> names;
    // Names differing only in case are listed once, in the spelling of the first; headers without
    // a name are skipped.
    std::unordered_set<std::string> seen;  // folded names
    for (const Line& line : lines_) {
        std::string_view name;
        if (!headerName(line.text, name) || name.empty()) continue;
        if (seen.insert(foldCase(name)).second) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> ProfileFile::sectionLines(std::string_view section) const {
    std::vector<std::string> out;
    // When a section name occurs twice, only the lines under its first header are returned.
    const std::size_t h = findSection(section);
    if (h == npos) return out;
    const std::size_t end = sectionEnd(h);
    for (std::size_t i = h + 1; i < end; ++i) {
        if (isEntry(lines_[i].text)) out.emplace_back(trimBlanks(lines_[i].text));
    }
    return out;
}

std::optional<std::string> ProfileFile::getString(std::string_view section,
                                                  std::string_view key) const {
    const std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    const std::size_t k = findKey(h, key);
    if (k == npos) return std::nullopt;
    std::string_view t = trimBlanks(lines_[k].text);
    // Only the first '=' separates, so "a=b=c" gives "b=c". A key without '=' gives an empty
    // string, which callers can tell from the nullopt of a missing key.
    const std::size_t eq = t.find('=');
    if (eq == npos) return std::string();
    return std::string(trimBlanks(t.substr(eq + 1)));
}

std::string ProfileFile::newLineEnd() const {
    for (const Line& line : lines_) {
        if (!line.end.empty()) return line.end;
    }
    return "\r\n";
}

void ProfileFile::ensureLastLineEnded() {
    // Without this a header appended next would run on from the last line, as in "a=1[New]".
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = newLineEnd();
}

void ProfileFile::setString(std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::string_view sec = trimBlanks(section);
    const std::string_view k = trimBlanks(key);
    // The checks refuse text that would not read back as the same name, and they come before any
    // edit, so a throw leaves the lines unchanged. A ']' would end the section name early.
    if (sec.empty() || sec.find(']') != npos || hasLineBreakOrNul(section))
        invalid("section name \"" + std::string(section) + "\" cannot be written to " + path_);
    // A '=' would move the split between key and value, and a leading '[' or ';' would turn the
    // entry into a header or a comment.
    if (k.empty() || k.find('=') != npos || k.front() == '[' || k.front() == ';' ||
        hasLineBreakOrNul(key))
        invalid("key \"" + std::string(key) + "\" cannot be written to " + path_);
    if (hasLineBreakOrNul(value))
        invalid("the value of " + std::string(key) + " holds a line break: " + path_);

    const std::size_t h = findSection(sec);
    if (h == npos) {
        const std::string end = newLineEnd();
        ensureLastLineEnded();
        std::string header(1, '[');
        header.append(sec);
        header += ']';
        lines_.push_back({std::move(header), end});
        lines_.push_back({std::string(k) + "=" + std::string(value), end});
        modified_ = true;
        indexed_ = false;
        return;
    }
    const std::size_t found = findKey(h, k);
    if (found != npos) {
        Line& line = lines_[found];
        // What stands before the old value is kept. For "Key =  old", eq is 4 and keep moves from
        // 5 to 7, so the new line is "Key =  " followed by the value.
        const std::size_t eq = line.text.find('=');
        std::string text;
        if (eq == npos) {
            text = line.text + "=";
        } else {
            std::size_t keep = eq + 1;
            while (keep < line.text.size() && isBlank(line.text[keep])) ++keep;
            text = line.text.substr(0, keep);
        }
        text += value;
        // Writing the value already there leaves modified_ alone, which spares
        // writePrivateProfileString a save. The index stays valid because no line moves.
        if (text != line.text) {
            line.text = std::move(text);
            modified_ = true;
        }
        return;
    }
    // After the section's last non-blank line (the header at least).
    std::size_t last = h;
    const std::size_t end = sectionEnd(h);
    // With "[A]", "x=1", "" and "[B]" at 0 to 3, last becomes 1 and the entry goes in at 2, so the
    // blank line still separates the sections. Comments count as non-blank, so the entry follows
    // them.
    for (std::size_t i = h + 1; i < end; ++i) {
        if (!trimBlanks(lines_[i].text).empty()) last = i;
    }
    const std::string lineEnd = newLineEnd();
    if (lines_[last].end.empty()) lines_[last].end = lineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1),
                  Line{std::string(k) + "=" + std::string(value), lineEnd});
    modified_ = true;
    indexed_ = false;
}

void ProfileFile::deleteKey(std::string_view section, std::string_view key) {
    const std::size_t h = findSection(section);
    if (h == npos) return;
    const std::size_t k = findKey(h, key);
    if (k == npos) return;
    // Only the first match goes; a repeated key further down becomes the one that look-ups find.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    modified_ = true;
    indexed_ = false;
}

void ProfileFile::deleteSection(std::string_view section) {
    // Repeats until no header of that name is left, because findSection gives only the first. Each
    // pass removes at least the header, so the loop ends.
    for (std::size_t h = findSection(section); h != npos; h = findSection(section)) {
        const std::size_t end = sectionEnd(h);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        modified_ = true;
        indexed_ = false;
    }
}

void ProfileFile::write(std::string_view section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value) {
    // A missing key decides first: the whole section goes, even when a value is given.
    if (!key) {
        deleteSection(section);
    } else if (!value) {
        deleteKey(section, *key);
    } else {
        setString(section, *key, *value);
    }
}

std::string ProfileFile::content() const {
    std::size_t size = bom_ ? kBom.size() : 0;
    for (const Line& line : lines_) size += line.text.size() + line.end.size();
    std::string out;
    out.reserve(size);
    if (bom_) out += kBom;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

void ProfileFile::save() {
    if (path_.empty())
        throw AppError(err::BadFileName, errorDescription(err::BadFileName) + ": no path");
    atomicWriteFile(path_, content());
    // The flags change only after the write has returned, so a failed save leaves the edits marked
    // as unsaved.
    modified_ = false;
    isNew_ = false;
}

void ProfileFile::saveAs(const std::string& path) {
    path_ = path;
    save();
}

std::vector<std::string> getPrivateProfileSectionNames(const std::string& path) {
    return ProfileFile(path).sectionNames();
}

std::vector<std::string> getPrivateProfileSection(const std::string& section,
                                                  const std::string& path) {
    return ProfileFile(path).sectionLines(section);
}

void writePrivateProfileString(const std::string& section,
                               const std::optional<std::string>& key,
                               const std::optional<std::string>& value,
                               const std::string& path) {
    ProfileFile file(path);
    // Deleting from a missing file has nothing to do; without the early return the isNew() test
    // below would create an empty file.
    const bool deleting = !key || !value;
    if (deleting && file.isNew()) return;
    file.write(section, key, value);
    if (file.modified() || file.isNew()) file.save();
}

// Each item ends in a NUL and one more closes the list: "a" and "b" give "a\0b\0\0", and no items
// give a single NUL. An empty item would look like the end of the list to a reader.
std::string toNulList(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += item;
        out += '\0';
    }
    out += '\0';
    return out;
}

}  // namespace frondel
