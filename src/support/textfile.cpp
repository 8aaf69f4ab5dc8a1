#include "support/textfile.h"

#include <iconv.h>

#include "support/errors.h"
#include "support/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frondel {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Output is gathered into writes of up to this size: a tree file goes out in one or a
// few writes, which costs the system much less than many of 64 KiB.
constexpr std::size_t kWriteBuffer = 1024 * 1024;

std::atomic<bool> gFailAfterArmed{false};
std::atomic<std::uint64_t> gFailAfterBytes{0};
std::atomic<bool> gFailOnCommit{false};
std::atomic<std::uint64_t> gTempCounter{0};

// The replace observer and its guard (set by the app, called from any saving thread).
std::mutex gObserverMutex;
std::function<void(const ReplacedFile&)> gObserver;

// The innermost KeepVersions scope of this thread.
const KeepVersions*& keepScope() {
    thread_local const KeepVersions* scope = nullptr;
    return scope;
}
const KeepVersions* currentKeepScope() { return keepScope(); }

// "Disk full: /path/file (No space left on device)".
std::string describe(int32_t number, const std::string& path, const std::string& reason) {
    std::string text = errorDescription(number);
    text += ": ";
    text += path;
    if (!reason.empty()) {
        text += " (";
        text += reason;
        text += ")";
    }
    return text;
}

[[noreturn]] void raise(int32_t number, const std::string& path, const std::string& reason) {
    throw AppError(number, describe(number, path, reason));
}

std::string reasonOf(int e) { return std::strerror(e); }

// The reason given for a file above the read limit.
std::string tooLarge(std::uint64_t size) {
    return "the file has " + std::to_string(size) + " bytes; files larger than 1 GiB (" +
           std::to_string(kMaxReadBytes) + " bytes) are not read";
}

// Catalogue number for an errno met while writing, syncing, closing or renaming.
int32_t writeErrorNumber(int e) {
    switch (e) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return err::PermissionDenied;
    case EISDIR:
        return err::PathFileAccess;
    default:
        return err::DeviceIOError;
    }
}

// Catalogue number for an errno met while creating a file in a folder.
int32_t createErrorNumber(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return err::PathNotFound;
    case ENAMETOOLONG:
        return err::BadFileName;
    default:
        return writeErrorNumber(e);
    }
}

// Writes all bytes to fd; returns 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

std::string nativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

void removeLineEnds(std::string& text) {
    // The gap technique: the bytes between two line ends move down once, as one run, over
    // the room the line ends before them leave.
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    auto out = std::find_if(text.begin(), text.end(), isLineEnd);
    auto in = out;
    while (in != text.end()) {
        ++in;  // past the line end
        const auto runEnd = std::find_if(in, text.end(), isLineEnd);
        out = std::copy(in, runEnd, out);
        in = runEnd;
    }
    text.erase(out, text.end());
}

// ---- Decoding -------------------------------------------------------------------------

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// The code units of UTF-16 or UTF-32 bytes without their mark, as UTF-8, through iconv.
// A unit that is no character (a lone surrogate, a value above U+10FFFF) and a last unit
// cut short by the end of the file each become U+FFFD, and the text goes on after it.
std::string unicodeToUtf8(std::string_view bytes, std::size_t unit, bool bigEndian) {
    const char* from = unit == 2 ? (bigEndian ? "UTF-16BE" : "UTF-16LE") : (bigEndian ? "UTF-32BE" : "UTF-32LE");
    const iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw AppError(err::InvalidCall, std::string("No converter from ") + from);
    // At most three UTF-8 bytes for every two bytes of input, four for every four.
    std::string out(bytes.size() / 2 * 3 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* to = out.data() + used;
        size_t toLeft = out.size() - used;
        const size_t r = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        used = out.size() - toLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (no character) or EINVAL (cut short): one replacement for one unit.
        if (out.size() - used < kReplacementUtf8.size()) out.resize(out.size() + 8);
        out.replace(used, kReplacementUtf8.size(), kReplacementUtf8);
        used += kReplacementUtf8.size();
        const size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    ::iconv_close(cd);
    out.resize(used);
    return out;
}

struct UnicodeMark {
    std::size_t length;  // bytes of the mark
    std::size_t unit;    // bytes of a code unit
    bool bigEndian;
};

// The UTF-16 or UTF-32 byte order mark the bytes open with, if any. The UTF-32
// little-endian mark begins with the UTF-16 one, so it is tested first.
std::optional<UnicodeMark> unicodeMark(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return UnicodeMark{4, 4, false};
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return UnicodeMark{4, 4, true};
    if (bytes.starts_with("\xFF\xFE")) return UnicodeMark{2, 2, false};
    if (bytes.starts_with("\xFE\xFF")) return UnicodeMark{2, 2, true};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> textFromUnicodeWithBom(std::string_view bytes) {
    const std::optional<UnicodeMark> mark = unicodeMark(bytes);
    if (!mark) return std::nullopt;
    return unicodeToUtf8(bytes.substr(mark->length), mark->unit, mark->bigEndian);
}

std::string decodeTextBytes(std::string_view bytes) {
    if (auto text = textFromUnicodeWithBom(bytes)) return std::move(*text);
    if (isValidUtf8(bytes)) {
        if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
        return std::string(bytes);
    }
    return decodeCp1252(bytes);
}

namespace {

// decodeTextBytes on bytes the caller gives up: valid UTF-8 is kept in its own buffer.
std::string decodeOwnedBytes(std::string&& bytes) {
    if (auto text = textFromUnicodeWithBom(bytes)) return std::move(*text);
    if (isValidUtf8(bytes)) {
        if (bytes.starts_with(kBom)) bytes.erase(0, kBom.size());
        return std::move(bytes);
    }
    return decodeCp1252(bytes);
}

}  // namespace

// ---- Reading --------------------------------------------------------------------------

std::string readFileBytes(const std::string& path, FileKind kind) {
    if (path.empty()) raise(err::BadFileName, path, "empty path");
    const std::string native = nativePath(path);
    // Non-blocking open so that a pipe without a writer cannot make the open hang; only
    // ordinary files are read.
    const int noFollow = kind == FileKind::Private ? O_NOFOLLOW : 0;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP && noFollow) raise(err::PathFileAccess, path, "a symbolic link");
        switch (e) {
        case ENOENT:
        case ENOTDIR:
            raise(err::FileNotFound, path, reasonOf(e));
        case EACCES:
        case EPERM:
            raise(err::PermissionDenied, path, reasonOf(e));
        case EISDIR:
            raise(err::PathFileAccess, path, reasonOf(e));
        case ENAMETOOLONG:
            raise(err::BadFileName, path, reasonOf(e));
        default:
            raise(err::PathFileAccess, path, reasonOf(e));
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        raise(err::DeviceIOError, path, reasonOf(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccess, path, "is a folder");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccess, path, "not an ordinary file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) {
        ::close(fd);
        raise(err::OutOfMemory, path, tooLarge(static_cast<std::uint64_t>(st.st_size)));
    }
    // Straight into one buffer of the size the file has; a file that grows meanwhile is
    // read on to its end, one that shrinks is cut where its data ends.
    std::string data;
    std::size_t filled = 0;
    if (st.st_size > 0) data.resize(static_cast<std::size_t>(st.st_size));
    auto readSome = [&](char* into, std::size_t room) {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            raise(err::DeviceIOError, path, reasonOf(e));
        }
    };
    for (;;) {
        if (filled < data.size()) {
            const std::size_t n = readSome(data.data() + filled, data.size() - filled);
            if (n == 0) break;
            filled += n;
            continue;
        }
        // The expected end: a small read tells whether there is more.
        char chunk[4096];
        const std::size_t n = readSome(chunk, sizeof chunk);
        if (n == 0) break;
        if (filled + n > kMaxReadBytes) {
            // A file that grew past the limit while it was read.
            ::close(fd);
            raise(err::OutOfMemory, path, tooLarge(filled + n));
        }
        data.resize(filled + n + std::max(filled / 2, kBufferSize));
        std::memcpy(data.data() + filled, chunk, n);
        filled += n;
    }
    ::close(fd);
    data.resize(filled);
    return data;
}

std::string readAllText(const std::string& path) { return decodeOwnedBytes(readFileBytes(path)); }

TextReader::TextReader(const std::string& path) : path_(path), text_(readFileBytes(path)), raw_(true) {}

void TextReader::settle() const {
    if (!raw_) return;
    // Valid UTF-8 is decoded in place; only Windows-1252 text needs a new buffer.
    text_ = decodeOwnedBytes(std::move(text_));
    raw_ = false;
}

std::string TextReader::takeTextWithoutLineEnds() {
    // UTF-16 and UTF-32 are decoded first: their line ends are not single bytes.
    if (!raw_ || unicodeMark(text_)) {
        std::string text = takeText();
        removeLineEnds(text);
        return text;
    }
    // Which decoding applies is decided on the bytes as they stand, line ends included (a
    // sequence cut by a line end is not UTF-8). The decoding is byte by byte and keeps CR
    // and LF, so the line ends can go before it, which saves the copy for UTF-8.
    const bool bom = text_.starts_with(kBom);
    const bool utf8 = isValidUtf8(text_);
    raw_ = false;
    removeLineEnds(text_);
    if (!utf8)
        text_ = decodeCp1252(text_);
    else if (bom)
        text_.erase(0, kBom.size());
    return takeText();
}

TextReader TextReader::fromText(std::string text) {
    TextReader r;
    r.text_ = std::move(text);
    return r;
}

std::size_t TextReader::lineCount() const {
    settle();
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) ++lines;
    }
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') ++lines;
    return lines;
}

std::string TextReader::readLine() {
    settle();
    if (eof()) throw AppError(err::InputPastEnd);
    ++linesRead_;
    const std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string::npos) {
        std::string line = text_.substr(pos_);
        pos_ = text_.size();
        return line;
    }
    std::string line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return line;
}

std::string TextReader::takeText() {
    settle();
    std::string text = std::move(text_);
    text_.clear();
    pos_ = 0;
    return text;
}

std::string TextReader::readRest() {
    settle();
    std::string rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
}

// ---- Writing --------------------------------------------------------------------------

namespace {

// Links followed before a chain of symbolic links counts as a loop (the system's own
// limit for a path).
constexpr int kMaxLinkHops = 40;

// The file a write to target replaces: target itself, or for a symbolic link the end of
// its chain of links, which need not exist yet. shown is the path for messages.
std::string linkTarget(const std::string& target, const std::string& shown) {
    namespace fs = std::filesystem;
    fs::path at(target);
    for (int hops = 0;; ++hops) {
        struct stat lst {};
        if (::lstat(at.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return at.string();
        if (hops == kMaxLinkHops) raise(err::PathFileAccess, shown, "a loop of symbolic links");
        std::error_code ec;
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) raise(err::PathFileAccess, shown, ec.message());
        // A relative link counts from the folder that holds it.
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
}

// True for a name a writer gives its temporary file: "." + name + "." + pid + "-" +
// counter + "-" + stamp + ".tmp", the name not empty; pid is that writer's process.
bool temporaryName(std::string_view name, pid_t& pid) {
    constexpr std::string_view kTail = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTail)) return false;
    name.remove_suffix(kTail.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 2) return false;
    const std::string_view stamp = name.substr(dot + 1);
    // Three numbers separated by "-".
    std::size_t fields = 1;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        if (stamp[i] == '-') {
            if (i == 0 || stamp[i - 1] == '-') return false;
            ++fields;
        } else if (stamp[i] < '0' || stamp[i] > '9') {
            return false;
        }
    }
    if (fields != 3 || stamp.back() == '-') return false;
    const std::string_view digits = stamp.substr(0, stamp.find('-'));
    if (digits.size() > 9) return false;
    long value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    if (value <= 0) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// Removes from folder the temporary files of writers whose process no longer runs: what
// a killed save leaves behind. A file whose process still runs (or whose process this
// one may not signal) stays, as does anything that is not an ordinary file.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        if (!temporaryName(name, pid)) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        const std::string full = it->path().string();
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        (void)::unlink(full.c_str());
    }
}

}  // namespace

TextWriter::TextWriter(const std::string& path, WriteMode mode, FileKind kind) : path_(path) {
    namespace fs = std::filesystem;
    if (path.empty()) raise(err::BadFileName, path, "empty path");
    targetPath_ = nativePath(path);
    const bool isPrivate = kind == FileKind::Private;

    if (isPrivate) {
        // A link in place of a private file is never written through. The rename at
        // commit replaces whatever name stands there then, never a file it points to.
        struct stat lst {};
        if (::lstat(targetPath_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
            raise(err::PathFileAccess, path, "a symbolic link");
    } else {
        // Write through a symbolic link: replace (or create) the file it names, keep the link.
        targetPath_ = linkTarget(targetPath_, path);
    }

    struct stat st {};
    const bool exists = ::stat(targetPath_.c_str(), &st) == 0;
    if (!exists && errno == ENOTDIR) raise(err::PathNotFound, path, reasonOf(ENOTDIR));
    if (exists) {
        if (S_ISDIR(st.st_mode)) raise(err::PathFileAccess, path, "is a folder");
        if (!S_ISREG(st.st_mode)) raise(err::PathFileAccess, path, "not an ordinary file");
        // A file without any write permission is read-only, also for a user (root) whom
        // the system would let write it anyway.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(targetPath_.c_str(), W_OK) != 0) {
            raise(err::PermissionDenied, path, "read-only file");
        }
    }

    fs::path target(targetPath_);
    fs::path folder = target.parent_path();
    std::string name = target.filename().string();
    if (name.empty()) raise(err::BadFileName, path, "no file name");
    if (folder.empty()) folder = ".";
    struct stat dst {};
    if (::stat(folder.c_str(), &dst) != 0) raise(err::PathNotFound, path, reasonOf(errno));
    if (!S_ISDIR(dst.st_mode)) raise(err::PathNotFound, path, reasonOf(ENOTDIR));

    // Unique temporary name beside the target; O_EXCL makes a clash fail instead of
    // sharing a file.
    if (name.size() > 64) name.resize(64);
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const unsigned long long n = gTempCounter.fetch_add(1);
        tempPath_ = (folder / ("." + name + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(n) + "-" + std::to_string(stamp % 1000000) +
                               ".tmp"))
                        .string();
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, isPrivate ? 0600 : 0666);
        if (fd_ < 0) {
            const int e = errno;
            if (e == EEXIST && attempt < 100) continue;
            tempPath_.clear();
            raise(createErrorNumber(e), path, reasonOf(e));
        }
    }
    if (isPrivate) {
        (void)::fchmod(fd_, 0600);
    } else if (exists) {
        // The replacement belongs to the old file's owner and group where the system lets
        // this process give it away (root, or a group this user is in); failing that it
        // stays this user's file. Its permissions are the old ones without set-user-ID
        // and set-group-ID, which a file written by this program must never gain.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd_, st.st_mode & 0777);
    }
    removeStaleTemporaries(folder);

    faultArmed_ = gFailAfterArmed.load();
    faultLimit_ = gFailAfterBytes.load();
    if (const KeepVersions* scope = currentKeepScope()) {
        keep_ = true;
        keepFormat_ = scope->format_;
        keepNodes_ = scope->nodes_;
    }

    if (mode == WriteMode::Append && exists) {
        std::string old;
        try {
            old = readFileBytes(targetPath_, kind);
        } catch (const AppError& e) {
            discard();
            throw AppError(e.number(), describe(e.number(), path, "cannot read it to append"));
        }
        write(old);
    }
}

TextWriter::~TextWriter() { discard(); }

TextWriter::TextWriter(TextWriter&& other) noexcept
    : path_(std::move(other.path_)),
      targetPath_(std::move(other.targetPath_)),
      tempPath_(std::move(other.tempPath_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      written_(other.written_),
      faultLimit_(other.faultLimit_),
      faultArmed_(other.faultArmed_),
      committed_(other.committed_),
      failNumber_(other.failNumber_),
      failDescription_(std::move(other.failDescription_)),
      keep_(other.keep_),
      kept_(std::move(other.kept_)),
      keepFormat_(std::move(other.keepFormat_)),
      keepNodes_(other.keepNodes_) {
    other.tempPath_.clear();
}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        targetPath_ = std::move(other.targetPath_);
        tempPath_ = std::move(other.tempPath_);
        other.tempPath_.clear();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        written_ = other.written_;
        faultLimit_ = other.faultLimit_;
        faultArmed_ = other.faultArmed_;
        committed_ = other.committed_;
        failNumber_ = other.failNumber_;
        failDescription_ = std::move(other.failDescription_);
        keep_ = other.keep_;
        kept_ = std::move(other.kept_);
        keepFormat_ = std::move(other.keepFormat_);
        keepNodes_ = other.keepNodes_;
    }
    return *this;
}

void TextWriter::fail(int32_t number, const std::string& description) {
    discard();
    failNumber_ = number;
    failDescription_ = description;
    throw AppError(number, description);
}

void TextWriter::flushBuffer() {
    if (buffer_.empty()) return;
    const int e = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (e != 0) fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
}

void TextWriter::write(std::string_view text) {
    if (failNumber_ != 0) throw AppError(failNumber_, failDescription_);
    if (fd_ < 0) raise(err::BadFileNameOrNumber, path_, "the file is closed");
    if (faultArmed_ && written_ + text.size() > faultLimit_) {
        // Simulated full disk: what fits reaches the file, then the write fails.
        buffer_.append(text.substr(0, static_cast<std::size_t>(faultLimit_ - written_)));
        written_ = faultLimit_;
        flushBuffer();
        fail(err::DiskFull, describe(err::DiskFull, path_, reasonOf(ENOSPC)));
    }
    written_ += text.size();
    if (keep_) kept_.append(text);
    // A large piece goes straight to the file; smaller ones are gathered into writes of
    // up to kWriteBuffer. Small output stays in a small buffer; past that the whole
    // write buffer is taken at once rather than grown step by step.
    if (text.size() >= kWriteBuffer / 2) {
        flushBuffer();
        const int e = writeAll(fd_, text.data(), text.size());
        if (e != 0) fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
        return;
    }
    if (buffer_.size() + text.size() > kWriteBuffer) flushBuffer();
    if (buffer_.size() + text.size() > kBufferSize && buffer_.capacity() < kWriteBuffer) buffer_.reserve(kWriteBuffer);
    buffer_.append(text);
}

void TextWriter::writeLine(std::string_view text) {
    // One write call, so a simulated or real failure never leaves half a line end.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    write(line);
}

void TextWriter::commit() {
    if (failNumber_ != 0) throw AppError(failNumber_, failDescription_);
    if (committed_) return;
    if (fd_ < 0) raise(err::BadFileNameOrNumber, path_, "the file is closed");
    flushBuffer();
    if (gFailOnCommit.load()) fail(err::DeviceIOError, describe(err::DeviceIOError, path_, reasonOf(EIO)));
    if (::fsync(fd_) != 0) {
        const int e = errno;
        fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        const int e = errno;
        fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
    }
    // A document's old content is read just before it is replaced.
    std::function<void(const ReplacedFile&)> observer;
    ReplacedFile replaced;
    if (keep_) {
        std::lock_guard<std::mutex> lock(gObserverMutex);
        observer = gObserver;
    }
    if (observer) {
        std::error_code ec;
        const auto full = std::filesystem::absolute(targetPath_, ec);
        replaced.path = ec ? targetPath_ : full.lexically_normal().string();
        struct stat st {};
        if (::stat(targetPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            replaced.oldTime = static_cast<std::int64_t>(st.st_mtime);
            try {
                replaced.oldBytes = readFileBytes(targetPath_);
            } catch (...) {
                replaced.oldBytes.reset();
            }
        }
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        const int e = errno;
        fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
    }
    committed_ = true;
    tempPath_.clear();
    if (observer) {
        replaced.newBytes = std::move(kept_);
        replaced.format = keepFormat_;
        replaced.nodes = keepNodes_;
        try {
            observer(replaced);
        } catch (...) {
            // The file is saved; keeping its versions is never the save's failure.
        }
    }
    // Make the rename itself durable; a folder that cannot be synced changes nothing for
    // the caller, the file is in place.
    const std::string parent = std::filesystem::path(targetPath_).parent_path().string();
    const std::string folder = parent.empty() ? std::string(".") : parent;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
}

void TextWriter::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty() && !committed_) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    buffer_.clear();
}

void atomicWriteFile(const std::string& path, std::string_view bytes) {
    TextWriter w(path);
    w.write(bytes);
    w.commit();
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a.empty() || b.empty()) return false;
    if (::stat(nativePath(a).c_str(), &sa) != 0 || ::stat(nativePath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// ---- Keeping versions -----------------------------------------------------------------

void setReplaceObserver(std::function<void(const ReplacedFile&)> observer) {
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObserver = std::move(observer);
}

KeepVersions::KeepVersions(std::string format, std::int32_t nodes)
    : outer_(keepScope()), format_(std::move(format)), nodes_(nodes) {
    keepScope() = this;
}

KeepVersions::~KeepVersions() { keepScope() = outer_; }

// ---- Fault seam -----------------------------------------------------------------------

void TextFileFaults::failAfterBytes(std::uint64_t n) {
    gFailAfterBytes.store(n);
    gFailAfterArmed.store(true);
}

void TextFileFaults::failOnCommit() { gFailOnCommit.store(true); }

void TextFileFaults::reset() {
    gFailAfterArmed.store(false);
    gFailAfterBytes.store(0);
    gFailOnCommit.store(false);
}

}  // namespace frondel
