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
// written the entry goes to standard error instead.
void writeLog(int16_t noBox, int16_t code, const std::string& text);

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
