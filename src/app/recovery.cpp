#include "app/recovery.h"

#include <signal.h>
#include <sys/stat.h>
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
#include <string_view>
#include <system_error>

#include "app/recoveryfile.h"
#include "document/document.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/privatefile.h"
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
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// When the file (not a link's target) was last written, in nanoseconds since 1970 and as
// local time; false when it is not there.
bool writtenAt(const std::string& path, int64_t& ns, std::string& text) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::tm local{};
    const std::time_t when = st.st_mtim.tv_sec;
    text = ::localtime_r(&when, &local) ? timeText(local) : std::string();
    return true;
}

bool isOrdinaryFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
// What can be read of a damaged one is kept: a line that cannot be read is left out.
struct Info {
    std::string file, time, start;
    int64_t pid = 0;
    bool hasFile = false, hasPid = false;
    bool damaged = false;
};

Info readInfo(const std::string& path) {
    Info info;
    std::string bytes;
    try {
        bytes = readPrivateFile(path);
    } catch (const AppError&) {
        info.damaged = true;
        return info;
    }
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        std::string value;
        if (!unescapeRecoveryField(std::string_view(line).substr(eq + 1), value)) {
            info.damaged = true;
            continue;
        }
        if (name == "file") {
            info.file = value;
            info.hasFile = true;
        } else if (name == "time") {
            info.time = value;
        } else if (name == "start") {
            info.start = value;
        } else if (name == "pid") {
            char* end = nullptr;
            errno = 0;
            const long long pid = std::strtoll(value.c_str(), &end, 10);
            if (errno != 0 || end == value.c_str() || *end != '\0' || pid <= 0) {
                info.damaged = true;
                continue;
            }
            info.pid = pid;
            info.hasPid = true;
        }
    }
    if (!info.hasFile || !info.hasPid) info.damaged = true;
    return info;
}

// The editor that wrote a copy, as its name says: "<pid>-<start, 0 when unknown>-<hash>".
bool processFromName(std::string_view name, ProcessIdentity& p) {
    const size_t first = name.find('-');
    const size_t second = first == std::string_view::npos ? first : name.find('-', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view pid = name.substr(0, first);
    const std::string_view start = name.substr(first + 1, second - first - 1);
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(start)) return false;
    p.pid = std::stoll(std::string(pid));
    p.start = start == "0" ? std::string() : std::string(start);
    return p.pid > 0;
}

void removeQuietly(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove(path, ec);
}

// path + suffix, or path + suffix + "." + a number when that is taken (by anything, a
// link that leads nowhere included).
std::string freeName(const std::string& path, const std::string& suffix) {
    std::error_code ec;
    std::string candidate = path + suffix;
    for (int i = 1; fs::exists(fs::symlink_status(candidate, ec)); ++i)
        candidate = path + suffix + "." + std::to_string(i);
    return candidate;
}

// An absolute path in its normal form; "" for a relative one.
std::string normalAbsolute(const std::string& path) {
    const fs::path p(path);
    return p.is_absolute() ? p.lexically_normal().string() : std::string();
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

bool FoundCopy::belongsTo(const std::string& path) const {
    const std::string mine = normalAbsolute(file);
    if (mine.empty()) return false;
    return mine == normalAbsolute(path) || sameFile(file, path);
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

bool Recovery::failed(const std::string& stage, const std::string& dir) {
    const AppError e = currentError();
    // A folder that cannot be used is one reason per problem with it; a write that fails
    // is one per kind of failure (a full disk, no permission, ...), whatever file it was.
    const std::string cause = stage + " " + std::to_string(e.number()) + (stage == "folder" ? " " + e.description() : "");
    if (cause == cause_) return false;
    cause_ = cause;
    problem_ = e.description();
    writeLog(1, 1, "Recovery copy not written in " + dir);
    return true;
}

void Recovery::tell() const {
    if (onWriteProblem) onWriteProblem(problem_);
}

void Recovery::written() {
    if (cause_.empty()) return;
    cause_.clear();
    problem_.clear();
    writeLog(1, 0, "Recovery copy written again");
    tell();
}

bool Recovery::checkFolder() {
    const std::string dir = folder();
    if (dir.empty()) return true;
    bool newCause = false;
    try {
        const std::string problem = privateFolderProblem(dir);
        if (problem.empty()) return true;
        throw AppError(err::PathFileAccess, problem);
    } catch (...) {
        newCause = failed("folder", dir);
    }
    if (newCause) tell();
    return false;
}

void Recovery::update() {
    cancelTimer();
    if (!doc_.treeModified()) {
        discard();
        return;
    }
    const std::string dir = folder();
    std::string stage = "folder";
    bool ok = true, newCause = false;
    try {
        if (dir.empty()) throw AppError(err::PathNotFound, "no state folder for the recovery copies");
        // The copies are the user's own documents: the folder is the user's alone.
        std::string problem;
        if (!ensurePrivateFolder(dir, problem)) throw AppError(err::PathFileAccess, problem);
        stage = "copy";
        const std::string name = std::to_string(self_.pid) + "-" + (self_.start.empty() ? "0" : self_.start) + "-" +
                                 hex64(fnv64(doc_.currentFile));
        const std::string copy = (fs::path(dir) / (name + kCopyExt)).string();
        const std::string info = (fs::path(dir) / (name + kInfoExt)).string();
        // The copy first, then its side file: a side file always has a complete copy. The
        // side file says the same for every copy under one name, so it is written once.
        writeRecoveryFile(doc_, copy);
        if (info != infoPath_ || !isOrdinaryFile(info)) {
            writePrivateFile(info, "file=" + escapeRecoveryField(doc_.currentFile) + "\r\ntime=" +
                                       escapeRecoveryField(timeText(platform().localTime())) + "\r\npid=" +
                                       std::to_string(self_.pid) + "\r\nstart=" + escapeRecoveryField(self_.start) +
                                       "\r\n");
        }
        // A copy under another name (the tree's file changed) is out of date.
        if (copyPath_ != copy) {
            removeQuietly(infoPath_);
            removeQuietly(copyPath_);
        }
        copyPath_ = copy;
        infoPath_ = info;
    } catch (...) {
        newCause = failed(stage, dir);
        ok = false;
    }
    // Told outside the handler: what is told may show a box.
    if (ok)
        written();
    else if (newCause)
        tell();
}

std::vector<FoundCopy> Recovery::leftBehind() {
    std::vector<FoundCopy> found;
    const std::string dir = folder();
    // Nothing is read from a folder that others could have put things in.
    if (dir.empty() || !privateFolderProblem(dir).empty()) return found;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != kInfoExt) continue;
        FoundCopy c;
        c.infoPath = p.string();
        c.copyPath = (p.parent_path() / (p.stem().string() + kCopyExt)).string();
        const Info info = readInfo(c.infoPath);
        ProcessIdentity writer;
        if (info.hasPid)
            writer = {info.pid, info.start};
        else
            processFromName(p.stem().string(), writer);
        if (processRunning(writer)) continue;
        c.file = info.file;
        c.infoDamaged = info.damaged;
        c.hasCopy = isOrdinaryFile(c.copyPath);
        // The copy's own time is that of the last write; the side file's, of the first.
        if (!c.hasCopy || !writtenAt(c.copyPath, c.writtenNs, c.time)) writtenAt(c.infoPath, c.writtenNs, c.time);
        if (c.time.empty()) c.time = info.time;
        found.push_back(std::move(c));
    }
    std::sort(found.begin(), found.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return a.writtenNs != b.writtenNs ? a.writtenNs > b.writtenNs : a.infoPath < b.infoPath;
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
    if (fs::exists(fs::symlink_status(c.copyPath, ec))) {
        moved = freeName(c.copyPath, ".damaged");
        fs::rename(c.copyPath, moved, ec);
        if (ec) moved = c.copyPath;
    }
    const std::string info = freeName(c.infoPath, ".damaged");
    fs::rename(c.infoPath, info, ec);
    return moved.empty() ? info : moved;
}

}  // namespace frondel
