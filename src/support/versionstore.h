// The store of earlier versions of the user's files: one SQLite database per user (WAL
// journal, owner-only permissions, never opened through a symbolic link). It knows only
// paths, bytes and what the caller says about them (time, format name, node count).
//
// Each distinct content is held once, under its SHA-256, compressed with zlib; a version
// is a row naming a file (its full path), a number that never changes and is never reused
// for that file (1 for its first version), the time, the size, the format, the node count
// and the content. Versions are kept bounded (thinVersions): every version of the last
// seven days, then the newest of each day for 90 days, then the newest of each month, and
// the newest version of a file always; a size cap on the stored content drops the oldest
// versions of all files first.
//
// Every operation opens the database, does its work in one transaction and closes it, so
// that several editors share the file; a database locked by another one for more than
// kLockWaitMs milliseconds fails. A database that is damaged (not a database, corrupt) is
// moved aside under a dated name and a new one started.
//
// Failures throw AppError: err::PermissionDenied (the folder or file cannot be written),
// err::DiskFull, err::PathFileAccess (locked too long, a link in place of the database),
// err::DeviceIOError (any other failure), err::InvalidCall (no such version).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frondel {

inline constexpr int kLockWaitMs = 2000;
inline constexpr std::uint64_t kDefaultHistoryCap = std::uint64_t{1} << 30;

// What the caller knows of some bytes of a file.
struct VersionMeta {
    std::int64_t time = 0;   // seconds since 1970 (UTC)
    std::string format;      // "xml", "tre", ...; "" when unknown
    std::int32_t nodes = -1; // -1 when unknown
};

// What the caller worked out of a version once, kept so that it need not be worked out
// again: its node count and its changes against the version numbered against.
struct VersionSummary {
    std::int64_t against = 0;  // the version compared with (0: none, the first)
    std::int32_t nodes = -1;
    std::int64_t added = 0, removed = 0, changed = 0, moved = 0;
    bool operator==(const VersionSummary&) const = default;
};

struct VersionInfo {
    std::int64_t number = 0;  // 1 for the file's first version
    std::int64_t time = 0;
    std::int64_t size = 0;    // bytes of the content
    std::string format;
    std::int32_t nodes = -1;
    std::string hash;         // SHA-256, 64 lower-case hex digits
    std::optional<VersionSummary> summary;  // as last kept by keepSummary
};

// The lower-case hex SHA-256 of bytes.
std::string contentHash(std::string_view bytes);
// zlib form of bytes, and back. inflateStored throws AppError(err::DeviceIOError) when blob
// is not the zlib form of exactly size bytes (size at most kMaxReadBytes).
std::string deflateBytes(std::string_view bytes);
std::string inflateStored(std::string_view blob, std::uint64_t size);

// The thinning rule on a file's version times (any order): the indexes of the versions to
// drop at time now. Within seven days of now all stay; older ones within 90 days keep the
// newest of each UTC day, older still the newest of each UTC month; the newest version
// (the largest time, the last of equal times) always stays.
std::vector<std::size_t> thinVersions(const std::vector<std::int64_t>& times, std::int64_t now);

class VersionStore {
public:
    // Names the database; nothing is opened yet.
    explicit VersionStore(std::string dbPath);

    const std::string& path() const noexcept { return dbPath_; }

    // A file at path is being replaced: its old bytes (when it existed) and the new ones.
    // In one transaction: the old bytes become a version unless they are the file's newest
    // already, the new bytes become the newest version unless they equal it, then the
    // file's versions are thinned at now and the size cap is applied (the versions made
    // here stay). Returns the numbers of the versions made.
    std::vector<std::int64_t> recordReplace(const std::string& path, const std::optional<std::string>& oldBytes,
                                            const VersionMeta& oldMeta, const std::string& newBytes,
                                            const VersionMeta& newMeta, std::int64_t now,
                                            std::uint64_t sizeCap = kDefaultHistoryCap);

    // The file's versions, oldest first ([] when the database does not exist yet).
    std::vector<VersionInfo> list(const std::string& path);
    // The bytes of version number of the file.
    std::string content(const std::string& path, std::int64_t number);
    // Keeps what the caller worked out of version number of the file (replacing what was
    // kept; nothing happens when the version is gone).
    void keepSummary(const std::string& path, std::int64_t number, const VersionSummary& summary);
    // Removes one version / all versions of the file (content no longer used goes too).
    void remove(const std::string& path, std::int64_t number);
    void clear(const std::string& path);
    // Bytes of stored (compressed) content over all files.
    std::uint64_t storedBytes();

    // Where the last damaged database was moved ("" when none was).
    const std::string& movedAside() const noexcept { return movedAside_; }

private:
    class Db;
    template <class F>
    auto withDb(bool create, F&& body);

    std::string dbPath_;
    std::string movedAside_;
};

}  // namespace frondel
