#include "support/privatefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/platform.h"
#include "support/textfile.h"

namespace frondel {

namespace {

// Opens the private file at path for appending, made 0600 when missing: never through a
// link, never waiting for a reader; only an ordinary file is kept open. -1 with the
// reason otherwise.
int openForAppend(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        const int e = errno;
        reason = e == ELOOP ? "a symbolic link" : std::strerror(e);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not an ordinary file";
        return -1;
    }
    return fd;
}

}  // namespace

std::string readPrivateFile(const std::string& path) { return readFileBytes(path, FileKind::Private); }

void writePrivateFile(const std::string& path, std::string_view bytes) {
    TextWriter out(path, WriteMode::Replace, FileKind::Private);
    out.write(bytes);
    out.commit();
}

bool appendPrivateFile(const std::string& path, std::string_view bytes, std::uintmax_t limit,
                       std::string& reason) {
    const std::string native = nativePath(path);
    int fd = openForAppend(native, reason);
    if (fd < 0) return false;
    struct stat st {};
    const std::string older = native + ".1";
    // A full file is set aside as one older generation (a rename never follows a link);
    // when that cannot be done the entry still goes to the file as it is.
    if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) >= limit &&
        ::rename(native.c_str(), older.c_str()) == 0) {
        ::close(fd);
        fd = openForAppend(native, reason);
        if (fd < 0) return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

std::string privateFolderProblem(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        const int e = errno;
        return e == ENOENT ? std::string() : "The folder " + folder + " cannot be looked at: " + std::strerror(e);
    }
    if (S_ISLNK(st.st_mode)) return "The folder " + folder + " is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (st.st_uid != ::geteuid()) return "The folder " + folder + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "Other users can write to the folder " + folder;
    return {};
}

bool ensurePrivateFolder(const std::string& folder, std::string& message) {
    message = privateFolderProblem(folder);
    if (!message.empty()) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        const std::string parent = std::filesystem::path(folder).parent_path().string();
        if (!parent.empty() && !ensureFolder(parent, message)) return false;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            message = "Cannot create the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    // Whatever stands there now (also something made by another process meanwhile) is
    // checked again.
    message = privateFolderProblem(folder);
    return message.empty();
}

}  // namespace frondel
