#include "support/textfile.h"

#include "support/errors.h"
#include "support/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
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

std::string decodeTextBytes(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
        return std::string(bytes);
    }
    return decodeCp1252(bytes);
}

namespace {

// decodeTextBytes on bytes the caller gives up: valid UTF-8 is kept in its own buffer.
std::string decodeOwnedBytes(std::string&& bytes) {
    if (isValidUtf8(bytes)) {
        if (bytes.starts_with(kBom)) bytes.erase(0, kBom.size());
        return std::move(bytes);
    }
    return decodeCp1252(bytes);
}

}  // namespace

// ---- Reading --------------------------------------------------------------------------

std::string readFileBytes(const std::string& path) {
    if (path.empty()) raise(err::BadFileName, path, "empty path");
    const std::string native = nativePath(path);
    // Non-blocking open so that a pipe without a writer cannot make the open hang; only
    // ordinary files are read.
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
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
    if (!raw_) {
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

std::string TextReader::readLine() {
    settle();
    if (eof()) throw AppError(err::InputPastEnd);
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

TextWriter::TextWriter(const std::string& path, WriteMode mode) : path_(path) {
    namespace fs = std::filesystem;
    if (path.empty()) raise(err::BadFileName, path, "empty path");
    targetPath_ = nativePath(path);

    // Write through a symbolic link: replace the file it names, keep the link.
    struct stat lst {};
    if (::lstat(targetPath_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(fs::path(targetPath_), ec);
        if (!ec && !resolved.empty()) targetPath_ = resolved.string();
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
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            const int e = errno;
            if (e == EEXIST && attempt < 100) continue;
            tempPath_.clear();
            raise(createErrorNumber(e), path, reasonOf(e));
        }
    }
    if (exists) (void)::fchmod(fd_, st.st_mode & 07777);

    faultArmed_ = gFailAfterArmed.load();
    faultLimit_ = gFailAfterBytes.load();

    if (mode == WriteMode::Append && exists) {
        std::string old;
        try {
            old = readFileBytes(targetPath_);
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
      failDescription_(std::move(other.failDescription_)) {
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
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        const int e = errno;
        fail(writeErrorNumber(e), describe(writeErrorNumber(e), path_, reasonOf(e)));
    }
    committed_ = true;
    tempPath_.clear();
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
