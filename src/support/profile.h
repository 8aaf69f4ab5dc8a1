// The three classic INI-file services, working on UTF-8 files of any length.
//
// File layout, as these services read it:
// - Lines end at CR LF, a lone CR or a lone LF. The file is decoded by the rules of
//   textfile.h (UTF-8, else Windows-1252).
// - A section header is a line whose first non-blank character is "["; the section name
//   is the text after it up to the first "]" (or the end of the line), without surrounding
//   blanks (spaces and tabs). Text after the "]" is ignored.
// - Inside a section every line that is neither blank nor a comment (first non-blank
//   character ";") is an entry. An entry's key is the text before its first "=", without
//   surrounding blanks; a line without "=" is an entry too, whose key is the whole line.
// - Lines before the first header belong to no section: they are never returned and are
//   kept as they are.
// - Section names and keys are compared without regard to letter case (ASCII letters and
//   the Latin-1 letters), values exactly.
//
// Duplicates. When a section name occurs more than once, only its first occurrence is
// seen: getPrivateProfileSectionNames lists the name once (its first spelling, at its
// first place), getPrivateProfileSection returns the lines of the first occurrence, and
// writes go to the first occurrence; deleting the section removes every occurrence.
// Inside a section, reading returns every line (duplicate keys included); a write changes
// or deletes the first line whose key matches.
//
// Writing keeps every other line of the file byte for byte: comments, blank lines,
// spacing, lines outside sections and each line's own line end. A changed entry keeps its
// text up to and including the "=" and the blanks right after it (so "Key = old" becomes
// "Key = new"), and its line end. New lines take the file's line end (that of its first
// ended line; CR LF in a file that has none). A file that was read as Windows-1252 is
// written back in UTF-8; a UTF-8 byte order mark is kept. Every write replaces the file
// atomically (textfile.h): a failed write leaves the old file untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace frondel {

// A settings file held in memory: load once, read and change many entries, save once.
class ProfileFile {
public:
    // An empty file with no path.
    ProfileFile() = default;
    // Reads the file; a missing file gives an empty one (it is created by save()). Other
    // read failures throw AppError as readFileBytes (textfile.h).
    explicit ProfileFile(std::string path);

    const std::string& path() const noexcept { return path_; }
    // True when the file was missing at load time.
    bool isNew() const noexcept { return isNew_; }
    // True when a set/delete changed the content since load or the last save.
    bool modified() const noexcept { return modified_; }

    // Section names in file order, each once.
    std::vector<std::string> sectionNames() const;
    // The entry lines of the section, in file order, each without its line end and without
    // leading and trailing blanks, comments and blank lines left out. Empty when the
    // section does not exist.
    std::vector<std::string> sectionLines(std::string_view section) const;
    // The value of the first entry with that key (text after the first "=", without
    // surrounding blanks); nullopt when the section or the key is missing.
    std::optional<std::string> getString(std::string_view section, std::string_view key) const;

    // Sets the value of the first entry with that key. A missing section is added at the
    // end of the file, a missing key after the last non-blank line of its section.
    // Throws AppError(err::InvalidCall) when the section name is empty or holds "]", the
    // key is empty, holds "=" or starts with "[" or ";", or any of the three holds a line
    // break (CR or LF) or a NUL: such text could not be read back as written.
    void setString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first entry with that key (its line and line end). Nothing happens when
    // the section or key is missing.
    void deleteKey(std::string_view section, std::string_view key);
    // Removes every occurrence of the section: its header and every line up to the next
    // header. Nothing happens when it is missing.
    void deleteSection(std::string_view section);
    // The classic combined form: key nullopt deletes the section, value nullopt deletes the
    // key, else setString.
    void write(std::string_view section, const std::optional<std::string>& key,
               const std::optional<std::string>& value);

    // The file's new content as it would be saved.
    std::string content() const;
    // Writes content() to path() atomically (always, also when nothing changed) and
    // clears modified(). Throws AppError as TextWriter (textfile.h); err::BadFileName
    // when there is no path.
    void save();
    // The same to another path, which becomes path().
    void saveAs(const std::string& path);

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", "\r" or "" (last line only)
    };
    // Index of the header line of the first occurrence of the section, or npos.
    std::size_t findSection(std::string_view section) const;
    // One past the last line of the section whose header is at index h.
    std::size_t sectionEnd(std::size_t h) const;
    // Index of the first entry line of the section at h whose key matches, or npos.
    std::size_t findKey(std::size_t h, std::string_view key) const;
    std::string newLineEnd() const;
    void ensureLastLineEnded();

    std::string path_;
    std::vector<Line> lines_;
    // Folded section name -> header line of its first occurrence, built on first use and
    // dropped whenever lines are added or removed, so that finding a section never scans
    // the whole file (large files would otherwise take quadratic time).
    mutable std::unordered_map<std::string, std::size_t> sectionIndex_;
    mutable bool indexed_ = false;
    bool bom_ = false;
    bool isNew_ = true;
    bool modified_ = false;
};

// GetPrivateProfileSectionNames: the section names of the file in file order, each once.
// A missing file gives an empty list; other read failures throw AppError.
std::vector<std::string> getPrivateProfileSectionNames(const std::string& path);

// GetPrivateProfileSection: the entry lines of the section (ProfileFile::sectionLines).
// A missing file or section gives an empty list; other read failures throw AppError.
std::vector<std::string> getPrivateProfileSection(const std::string& section,
                                                  const std::string& path);

// WritePrivateProfileString: key nullopt deletes the section, value nullopt deletes the
// key, else the key gets the value (ProfileFile::write). The file is created when it is
// missing (except for a delete, which then does nothing); it is not rewritten when the
// write changes nothing. Every failure throws AppError with a description that names the
// file and the reason.
void writePrivateProfileString(const std::string& section,
                               const std::optional<std::string>& key,
                               const std::optional<std::string>& value,
                               const std::string& path);

// The classic buffer form of a list: every item followed by one NUL, and one more NUL at
// the end ("A\0BB\0\0"; an empty list gives "\0").
std::string toNulList(const std::vector<std::string>& items);

}  // namespace frondel
