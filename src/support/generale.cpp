#include "support/generale.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "support/errors.h"
#include "support/int16.h"
#include "support/platform.h"
#include "support/privatefile.h"
#include "support/vbstring.h"

namespace frondel {

namespace {

std::string twoDigits(int v) { return str::formatZeros(v, 2); }

std::string logFileName(const std::tm& t) { return "FRONDEL_" + twoDigits(t.tm_mon + 1) + ".log"; }

std::string logPathFor(const std::tm& t) {
    std::string folder = stateFolder();
    if (folder.empty()) return logFileName(t);
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.back() != sep && folder.back() != '/') folder += sep;
    return folder + logFileName(t);
}

// Field scanning shared by getToken, getField and getFieldEnd. Finds the n-th non-empty
// field; on success sets the byte range of the field and whether a separator ends it.
bool findField(std::string_view text, std::string_view separator, int16_t n, std::size_t& begin,
               std::size_t& end) {
    if (n <= 0 || separator.empty()) return false;
    int count = 0;
    std::size_t start = 0;
    std::size_t pos = text.find(separator, start);
    while (pos != std::string_view::npos) {
        if (pos > start) {
            ++count;
            if (count == n) {
                begin = start;
                end = pos;
                return true;
            }
        }
        start = pos + separator.size();
        pos = text.find(separator, start);
    }
    if (start >= text.size()) return false;
    ++count;
    if (count != n) return false;
    begin = start;
    end = text.size();
    return true;
}

}  // namespace

std::string logFilePath() { return logPathFor(platform().localTime()); }

void writeLog(int16_t noBox, int16_t code, const std::string& text) {
    // The error in progress is read first, before anything here can disturb it.
    int32_t errNumber = 0;
    std::string errText;
    if (code > 0) {
        errNumber = currentErrorNumber();
        errText = currentErrorDescription();
    }

    const std::tm t = platform().localTime();
    const std::string ds = str::chr(platform().separators().date);
    std::string entry = twoDigits(t.tm_mday) + ds + twoDigits(t.tm_mon + 1) + ds +
                        str::formatZeros(t.tm_year + 1900, 4) + " " + twoDigits(t.tm_hour) + ":" +
                        twoDigits(t.tm_min) + ":" + twoDigits(t.tm_sec) + " " + str::formatZeros(code, 3) +
                        " " + str::fitWidth(text, 100) + "\r\n";
    if (code > 0)
        entry += std::string(20, ' ') + "ERROR[" + std::to_string(errNumber) + "]" + errText + "\r\n";

    // A log that cannot be written must not stop the program: the entry then goes to
    // standard error. The log is a private file: a link, a pipe or a device in its place
    // is never written to, and never waited for.
    const std::string path = logPathFor(t);
    bool written = false;
    std::string reason;
    // The state folder of an installed program is made on the first entry; a portable
    // program writes beside itself.
    if (folders().portable || ensureFolder(stateFolder(), reason))
        written = appendPrivateFile(path, entry, kLogFileLimit, reason);
    if (!written) {
        std::string plain;
        for (char c : entry)
            if (c != '\r') plain += c;
        std::cerr << "writeLog: cannot write " << path << " (" << reason << "):\n" << plain << std::flush;
    }

    if (noBox == 0) {
        std::string shown(1, '[');
        shown += std::to_string(code);
        shown += "] ";
        shown += text;
        shown += "\r\n";
        msgBox(shown, MsgButtons::OK, MsgIcon::None, "");
    }
}

LogSummary::~LogSummary() {
    try {
        finish();
    } catch (...) {
    }
}

void LogSummary::line(const std::string& kind, const std::string& text) {
    auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& k) { return k.first == kind; });
    if (it == kinds_.end()) {
        kinds_.emplace_back(kind, 0);
        it = kinds_.end() - 1;
    }
    if (++it->second > kFirstFew) return;
    try {
        writeLog(1, 0, text);
    } catch (...) {
        // A log entry that cannot be made does not stop the operation it describes.
    }
}

void LogSummary::finish() {
    for (const auto& [kind, seen] : kinds_)
        if (seen > kFirstFew)
            writeLog(1, 0, prefix_ + ": " + std::to_string(seen - kFirstFew) + " more \"" + kind + "\" left out of the log");
    kinds_.clear();
}

std::string getToken(std::string_view text, int16_t n, std::string_view separator) {
    std::size_t b = 0, e = 0;
    if (!findField(text, separator, n, b, e)) return std::string();
    return std::string(text.substr(b, e - b));
}

std::string getField(std::string_view text, std::string_view separator, int16_t n) {
    return getToken(text, n, separator);
}

int16_t getFieldEnd(std::string_view text, std::string_view separator, int16_t n) {
    std::size_t b = 0, e = 0;
    if (!findField(text, separator, n, b, e)) return 0;
    return to16(static_cast<int64_t>(str::len(text.substr(0, e))) + 1);
}

std::string getBraceHead(std::string_view text) {
    std::size_t p = text.find('{');
    if (p == std::string_view::npos || p == 0) return std::string(text);
    return std::string(text.substr(0, p));
}

std::string getBraceBody(std::string_view text) {
    std::size_t p = text.find('{');
    if (p == std::string_view::npos) return std::string();
    std::size_t q = text.find('}', p + 1);
    if (q == std::string_view::npos) return std::string();
    return std::string(text.substr(p + 1, q - p - 1));
}

std::string getFileName(std::string_view path) {
    std::size_t p = path.rfind('\\');
    if (p == std::string_view::npos) return std::string(path);
    return std::string(path.substr(p + 1));
}

std::string getFileTitle(std::string_view path) {
    std::string name = getFileName(path);
    std::size_t d = name.find('.');
    if (d != std::string::npos) name.resize(d);
    return name;
}

std::string getFilePath(std::string_view path) {
    std::size_t p = path.rfind('\\');
    if (p == std::string_view::npos) return "\\";
    return std::string(path.substr(0, p + 1));
}

int16_t replaceAll(std::string& text, std::string_view find, std::string_view replacement) {
    if (find.empty()) return 0;
    // Searching on after each inserted replacement is the same as one left-to-right pass
    // over the original text with non-overlapping matches, which is linear.
    std::string out;
    int64_t count = 0;
    std::size_t from = 0;
    std::size_t pos = text.find(find, from);
    if (pos == std::string::npos) return 0;
    out.reserve(text.size());
    while (pos != std::string::npos) {
        out.append(text, from, pos - from);
        out += replacement;
        ++count;
        from = pos + find.size();
        pos = text.find(find, from);
    }
    out.append(text, from, std::string::npos);
    const int16_t result = to16(count);  // too many: Overflow, text left as it was
    text = std::move(out);
    return result;
}

}  // namespace frondel
