#include "app/recovery.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/recoveryfile.h"
#include "document/document.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/textfile.h"

namespace frondel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyExt = ".copy";
constexpr const char* kInfoExt = ".info";

std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

uint64_t fnv64(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string timeText(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// The local time a file was last written, "" when it cannot be read.
std::string fileTimeText(const std::string& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return "";
    const std::time_t when =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
    std::tm local{};
    if (!::localtime_r(&when, &local)) return "";
    return timeText(local);
}

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat);
// "" when the process does not exist or cannot be looked at.
std::string startTimeOf(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return "";
    // The command name, in parentheses, may hold spaces and parentheses of its own.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(rest >> field)) return "";
    return field;
}

// The side file: one "name=value" line each, values escaped like the copy's fields.
struct Info {
    std::string file, time, start;
    int64_t pid = 0;
};

bool readInfo(const std::string& path, Info& info) {
    std::string bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const AppError&) {
        return false;
    }
    bool hasFile = false, hasPid = false;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        std::string value;
        if (!unescapeRecoveryField(std::string_view(line).substr(eq + 1), value)) return false;
        if (name == "file") {
            info.file = value;
            hasFile = true;
        } else if (name == "time") {
            info.time = value;
        } else if (name == "start") {
            info.start = value;
        } else if (name == "pid") {
            char* end = nullptr;
            errno = 0;
            const long long pid = std::strtoll(value.c_str(), &end, 10);
            if (errno != 0 || end == value.c_str() || *end != '\0' || pid <= 0) return false;
            info.pid = pid;
            hasPid = true;
        }
    }
    return hasFile && hasPid;
}

void removeQuietly(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove(path, ec);
}

// path + suffix, or path + suffix + "." + a number when that is taken.
std::string freeName(const std::string& path, const std::string& suffix) {
    std::error_code ec;
    std::string candidate = path + suffix;
    for (int i = 1; fs::exists(candidate, ec); ++i) candidate = path + suffix + "." + std::to_string(i);
    return candidate;
}

}  // namespace

ProcessIdentity currentProcess() {
    const int64_t pid = ::getpid();
    return {pid, startTimeOf(pid)};
}

bool processRunning(const ProcessIdentity& p) {
    if (p.pid <= 0) return false;
    const std::string start = startTimeOf(p.pid);
    if (!start.empty()) return p.start.empty() || start == p.start;
    // Without /proc to look at, a process that can be signalled (or exists under another
    // user) counts as running.
    if (::kill(static_cast<pid_t>(p.pid), 0) == 0) return true;
    return errno == EPERM;
}

Recovery::Recovery(TreeDocument& doc) : doc_(doc), self_(currentProcess()) {}

Recovery::~Recovery() { cancelTimer(); }

std::string Recovery::folder() {
    const std::string state = stateFolder();
    return state.empty() ? state : (fs::path(state) / "recovery").string();
}

void Recovery::cancelTimer() {
    if (timer_ == 0) return;
    platform().cancelTimer(timer_);
    timer_ = 0;
}

void Recovery::changed() {
    if (timer_ != 0) return;
    timer_ = platform().startTimer(kDelayMs, [this] {
        timer_ = 0;
        update();
    });
}

void Recovery::discard() {
    cancelTimer();
    // The side file goes first: a copy without one is never offered.
    removeQuietly(infoPath_);
    removeQuietly(copyPath_);
    infoPath_.clear();
    copyPath_.clear();
}

void Recovery::update() {
    cancelTimer();
    if (!doc_.treeModified()) {
        discard();
        return;
    }
    const std::string dir = folder();
    try {
        if (dir.empty()) throw AppError(err::PathNotFound, "no state folder for the recovery copies");
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            std::string problem;
            if (!ensureFolder(dir, problem)) throw AppError(err::PathNotFound, problem);
            // The copies are the user's own documents: the folder is the user's alone.
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
        const std::string name = std::to_string(self_.pid) + "-" + (self_.start.empty() ? "0" : self_.start) + "-" +
                                 hex64(fnv64(doc_.currentFile));
        const std::string copy = (fs::path(dir) / (name + kCopyExt)).string();
        const std::string info = (fs::path(dir) / (name + kInfoExt)).string();
        // The copy first, then its side file: a side file always has a complete copy. The
        // side file says the same for every copy under one name, so it is written once.
        writeRecoveryFile(doc_, copy);
        if (info != infoPath_ || !fs::exists(info, ec)) {
            TextWriter out(info);
            out.writeLine("file=" + escapeRecoveryField(doc_.currentFile));
            out.writeLine("time=" + escapeRecoveryField(timeText(platform().localTime())));
            out.writeLine("pid=" + std::to_string(self_.pid));
            out.writeLine("start=" + escapeRecoveryField(self_.start));
            out.commit();
        }
        // A copy under another name (the tree's file changed) is out of date.
        if (copyPath_ != copy) {
            removeQuietly(infoPath_);
            removeQuietly(copyPath_);
        }
        copyPath_ = copy;
        infoPath_ = info;
    } catch (...) {
        writeLog(1, 1, "Recovery copy not written in " + dir);
    }
}

std::vector<FoundCopy> Recovery::leftBehind() {
    std::vector<FoundCopy> found;
    const std::string dir = folder();
    if (dir.empty()) return found;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != kInfoExt) continue;
        FoundCopy c;
        c.infoPath = p.string();
        c.copyPath = (p.parent_path() / (p.stem().string() + kCopyExt)).string();
        Info info;
        if (!readInfo(c.infoPath, info)) {
            c.unreadable = true;
        } else {
            if (processRunning({info.pid, info.start})) continue;
            c.file = info.file;
            // The copy's own time is that of the last write; the side file's, of the first.
            c.time = fileTimeText(c.copyPath);
            if (c.time.empty()) c.time = info.time;
        }
        found.push_back(std::move(c));
    }
    std::sort(found.begin(), found.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return a.time != b.time ? a.time > b.time : a.infoPath < b.infoPath;
    });
    return found;
}

void Recovery::remove(const FoundCopy& c) {
    removeQuietly(c.infoPath);
    removeQuietly(c.copyPath);
}

std::string Recovery::setAside(const FoundCopy& c) {
    std::error_code ec;
    std::string moved;
    if (fs::exists(c.copyPath, ec)) {
        moved = freeName(c.copyPath, ".damaged");
        fs::rename(c.copyPath, moved, ec);
        if (ec) moved = c.copyPath;
    }
    const std::string info = freeName(c.infoPath, ".damaged");
    fs::rename(c.infoPath, info, ec);
    return moved.empty() ? info : moved;
}

}  // namespace frondel
