// cOption: the program's option store behind FRONDEL.ini.
//
// The settings file is an INI file whose entries have the form
//     KEY=TEXT|LENGTH|VALUE
// TEXT is the label the options dialog shows, LENGTH decides the kind of row (empty: a
// heading; 0: not shown; n > 0: a text box of n characters; n < 0: a check box) and VALUE
// is the option's value. The store keeps all three as text and does not interpret them.
// The fields are cut by the piece rule of getField: empty pieces are dropped, so
// "KEY=Heading" is a heading with empty LENGTH and VALUE, and "KEY=a=b" has TEXT "a".
//
// Reading (iniread):
// - Sections and their lines are read through the INI services of support/profile.h, of
//   any length: nothing is cut off.
// - Keys are unique over the whole file and compared without regard to letter case. When
//   a key occurs a second time (in the same or another section) the first one is kept;
//   the later line is left out of the store (and so left untouched in the file) and a
//   line is written to the log (no message box).
// - A line without "=" or with nothing before its first "=" is not an option; it is left
//   out (logged) and stays in the file as it is. A later line of the same section whose
//   key equals such a line is left out too (a write of that key would land on the odd
//   line). A section with an empty name is skipped.
// - Blanks around the key and around the text after "=" are not part of the option, and
//   the fields are taken as they will read back once written as TEXT|LENGTH|VALUE
//   ("K=| a|5|v" gives "a", "5", "v"), so writing an unchanged option and reading it
//   again gives the same option.
// - LENGTH: an integer in the 16-bit range (blanks, a sign and leading zeros allowed) is
//   kept as its plain decimal text ("+05" -> "5"); any other non-empty text is kept as it
//   stands and written back unchanged. The dialog shows no row for such an option.
//
// Writing (iniwrite): every option is written back to its own line, changed or not, as
// TEXT|LENGTH|VALUE. All options go to the file in one atomic replace: the file is either
// completely rewritten or left exactly as it was. Lines that are not options (comments,
// blank lines, duplicates, odd lines) are kept byte for byte. A failure is reported to the
// caller (AppError) and the values stay in the store.
//
// Process-wide store: globalOptions() (below). The main window fills it at start-up:
//     globalOptions().iniread(defaultIniPath());
// and every reader asks it by key, e.g.
//     globalOptions().getIntVal("DRAGDROP") == 1
// getIntVal never fails, so it is safe to ask for a key the file does not hold.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/platform.h"

namespace frondel {

class cOption {
public:
    // ---- reading and writing the file ----

    // Reads the whole file into the store (the store is emptied first). A missing or
    // empty file gives an empty store. A file that exists but cannot be read also gives
    // an empty store: the failure is logged, kept in readError(), and false is returned.
    // Returns true otherwise. Never throws for a file problem.
    bool iniread(const std::string& inipath);

    // Writes every option back to inipath() in one atomic replace of the file. Throws
    // AppError when the file cannot be written (read-only folder or file, full disk, ...);
    // its description names the file and the reason. The file is then left as it was and
    // the store keeps its values. An empty store writes nothing and touches no file.
    void iniwrite();

    // The path given to iniread ("" before).
    const std::string& inipath() const noexcept { return inipath_; }
    // Why the last iniread could not read the file; "" when it could (or it was missing).
    const std::string& readError() const noexcept { return readError_; }

    // ---- options by key (keys compare without regard to letter case) ----

    // Number of options held. AppError(err::Overflow) above 32767.
    int16_t nopt() const;
    // True when the store holds the key.
    bool hasKey(const std::string& name) const;

    // The VALUE. AppError(err::InvalidCall) for a key the store does not hold.
    std::string getStrVal(const std::string& name) const;
    // The VALUE read as a decimal number (blanks around it allowed, "." as decimal point),
    // rounded to the nearest integer with halves to even. 0 when the key is missing, the
    // VALUE is empty or not a number, or the result is outside -32768..32767. Never fails.
    int16_t getIntVal(const std::string& name) const;
    // The LENGTH text ("" for a heading). AppError(err::InvalidCall) for a missing key.
    std::string getLen(const std::string& name) const;
    // The TEXT. AppError(err::InvalidCall) for a missing key.
    std::string getText(const std::string& name) const;
    // The section that holds the key. AppError(err::InvalidCall) for a missing key.
    std::string getSection(const std::string& name) const;

    // Replaces the VALUE of a key the store holds; nothing happens when it already equals
    // value (exact comparison). AppError(err::InvalidCall) for a missing key;
    // AppError(err::InvalidPropertyValue) for a value holding CR, LF or NUL (it could not
    // be written as one line); the store is then unchanged.
    void chgStrVal(const std::string& name, const std::string& value);

    // ---- building the store (iniread uses these; each adds a part of a NEW key) ----
    // A key whose part is already present gives AppError(err::KeyInUse).

    void putStrVal(const std::string& name, const std::string& value);
    void putIntVal(const std::string& name, int16_t n);       // VALUE = decimal text of n
    void putLen(const std::string& name, int16_t n);          // LENGTH = decimal text of n
    void putLenStr(const std::string& name, const std::string& text);  // LENGTH as given
    void putText(const std::string& name, const std::string& text);

    // ---- listing ----

    // Section names in file order.
    std::vector<std::string> sections() const;
    // The keys of one section (exact, case-sensitive comparison of the section name), in
    // file order, as the store spells them.
    std::vector<std::string> keysForSection(const std::string& section) const;
    // keysForSection of every name in sections(), in that order, found in one pass over
    // the store (a file of many sections is listed in time linear in its keys).
    std::vector<std::vector<std::string>> keysBySection() const;

    // The classic buffer forms of the two lists: writes each name followed by one NUL
    // into buffer, starting at its first character, and leaves the characters after the
    // last NUL as they were. The buffer grows when the names do not fit (nothing is cut).
    // Returns the number of names written. AppError(err::Overflow) above 32767.
    int16_t getSections(std::string& buffer) const;
    int16_t getKeyForSection(const std::string& section, std::string& buffer) const;

    // Empties the store (inipath and readError stay).
    void clear();

private:
    struct Entry {
        std::string key;      // as read
        std::string section;  // empty until the section is known
        std::string text;
        std::string length;
        std::string value;
        bool hasValue = false, hasLength = false, hasText = false;
    };
    Entry* find(const std::string& name);
    const Entry* find(const std::string& name) const;
    const Entry& need(const std::string& name) const;
    Entry& slot(const std::string& name);  // existing or new entry

    std::string inipath_;
    std::string readError_;
    std::vector<std::string> sectionList_;
    // Entries in the order their keys were first added (keyList / keySections order).
    std::vector<Entry> entries_;
    // Folded key -> index into entries_.
    std::map<std::string, std::size_t> index_;
};

// The one option store of the process. It lives for the whole run and starts empty; the
// main window fills it with iniread at start-up. Tests may reset it by assigning a fresh
// store: globalOptions() = cOption{};
cOption& globalOptions();

// Where the settings file lives: folders().settingsFile (beside the program in portable
// mode, the user's configuration folder when installed).
std::string defaultIniPath();

// Name of the settings file.
inline constexpr const char* kIniFileName = kSettingsFileName;

}  // namespace frondel
