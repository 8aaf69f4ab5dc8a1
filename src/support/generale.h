// The shared helpers: the monthly log writer and the string functions that cut fields
// out of lines, take paths apart and replace text.
//
// Positions are 1-based character positions (UTF-8 code points, not bytes); positions,
// counts and field numbers are 16-bit. Paths in stored data use backslashes, and the path
// helpers here look for backslashes only; nativePath() turns them into the native
// separator when a file is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frondel {

// Appends one entry to the month's log file in the program's folder
// (FRONDEL_mm.log, CR LF line ends):
//   "dd/mm/yyyy hh:mm:ss 000 " + text cut or padded to exactly 100 characters
// (the date separator is the user's; the code has at least three digits), and when
// code > 0 a second line of 20 spaces, "ERROR[" number "]" and the description of the
// error being handled (currentErrorNumber/currentErrorDescription).
// When noBox == 0 it then shows "[" code "] " text CR LF in a message box (OK button, the
// program's title).
// writeLog never throws because of the log file: when the file cannot be opened or
// written the entry goes to standard error instead. The log is a private file
// (support/privatefile.h): a symbolic link, a pipe or a device in its place is never
// written to nor waited for, and a new log is readable by the user alone.
// The file is bounded: an entry that finds it at kLogFileLimit bytes or more first renames
// it to the same name + ".1" (replacing the one before) and starts a new file.
void writeLog(int16_t noBox, int16_t code, const std::string& text);

inline constexpr std::uintmax_t kLogFileLimit = std::uintmax_t{8} << 20;

// Log entries (no message box) of one long operation, such as reading a settings file,
// with repeats summarised: of each kind of message the first kFirstFew are written, the
// rest only counted, and finish() (or the destructor) writes one line per kind saying
// how many more there were.
class LogSummary {
public:
    static constexpr int kFirstFew = 10;
    // prefix starts every summary line (for example "cOption.iniread").
    explicit LogSummary(std::string prefix) : prefix_(std::move(prefix)) {}
    ~LogSummary();
    LogSummary(const LogSummary&) = delete;
    LogSummary& operator=(const LogSummary&) = delete;

    // Logs text, or only counts it when kFirstFew messages of this kind were logged.
    void line(const std::string& kind, const std::string& text);
    // Writes the counts of what was left out, once.
    void finish();

private:
    std::string prefix_;
    std::vector<std::pair<std::string, long long>> kinds_;  // kind -> messages seen, in first-seen order
};

// The path of the current month's log file, with the native separator.
std::string logFilePath();

// The n-th non-empty field of text cut at separator ("" when there is none, or n <= 0).
// Empty fields (two separators in a row, one at the start or at the end) are not counted:
// getToken("a||b", 2, "|") == "b".
std::string getToken(std::string_view text, int16_t n, std::string_view separator);
// The same as getToken with the arguments in another order.
std::string getField(std::string_view text, std::string_view separator, int16_t n);
// The position of the separator that ends the n-th non-empty field; the length + 1 when
// that field runs to the end of the text; 0 when there is no n-th field.
// Throws AppError(err::Overflow) when the position does not fit 16 bits.
int16_t getFieldEnd(std::string_view text, std::string_view separator, int16_t n);

// The part before the first "{"; the whole text when there is no "{" or it comes first.
std::string getBraceHead(std::string_view text);
// The part between the first "{" and the first "}" after it; "" when either is missing.
std::string getBraceBody(std::string_view text);

// After the last backslash (the whole path when there is none).
std::string getFileName(std::string_view path);
// getFileName cut before its first "." (the whole name when it has no dot).
std::string getFileTitle(std::string_view path);
// Up to and including the last backslash; "\" when the path has no backslash.
std::string getFilePath(std::string_view path);

// Replaces every occurrence of find in text (case-sensitive), never searching the
// inserted text again; returns the number of replacements, 0 when find is "".
// Throws AppError(err::Overflow), leaving text unchanged, when the count exceeds 32767.
int16_t replaceAll(std::string& text, std::string_view find, std::string_view replacement);

// The path with every backslash turned into the native separator (declared with the
// text-file services in textfile.h, which define it).
std::string nativePath(std::string_view path);

}  // namespace frondel
