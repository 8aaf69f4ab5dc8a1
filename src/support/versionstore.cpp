/*
 * Keeps the past contents of files in one SQLite database, compressed with zlib and stored once
 * per SHA-256 hash however many versions share them. Each operation passes a function to withDb,
 * which opens a connection for that one call, repeats the function when the database is locked,
 * and starts a new database when the old one is damaged. recordReplace adds versions and then
 * prunes, first by age through thinVersions and then by total compressed size; the other
 * operations read, summarise or delete what it stored. Version numbers count up per file and are
 * remembered apart from the versions, so a deleted number is not given out again. Content and
 * summaries have no foreign keys to versions, so code that deletes versions has to clear up what
 * they leave behind.
 */
#include "support/versionstore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <set>
#include <utility>

#include "support/errors.h"
#include "support/textfile.h"

namespace frondel {

// ---------------------------------------------------------------- content

std::string contentHash(std::string_view bytes) {
    // The result is lower-case hex, 64 characters for the 32 bytes of SHA-256. It is the primary
    // key of the content table, so another algorithm or letter case would no longer match the rows
    // already stored.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw AppError(err::DeviceIOError, "Device I/O error: the content hash could not be computed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 gives "a7".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string deflateBytes(std::string_view bytes) {
    // The most room zlib can need for this input, so compress2 cannot run out of output space.
    // compress2 then sets size to the length really used, and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw AppError(err::OutOfMemory, "Out of memory: the content could not be compressed");
    out.resize(size);
    return out;
}

// Undoes deflateBytes. The uncompressed size must be known from the content row, and the result
// has exactly that many bytes or the call throws. A blob of 10 bytes, for example, is refused at
// once when its claimed size is above 10 * 1032 + 64 = 10384.
std::string inflateStored(std::string_view blob, std::uint64_t size) {
    const auto bad = [] {
        return AppError(err::DeviceIOError, "Device I/O error: a stored version is damaged");
    };
    // zlib packs at most about 1032 bytes into one: a larger size is a damaged record, and
    // is refused before any memory is taken for it.
    if (size > kMaxReadBytes || size > static_cast<std::uint64_t>(blob.size()) * 1032 + 64) throw bad();
    std::string out(static_cast<std::size_t>(size), '\0');
    // inflate by hand rather than uncompress(), so that a blob with bytes after its end,
    // or one that would give more than size bytes, is refused.
    z_stream z{};
    // The output string is allocated before this, so a failed allocation cannot leak the state
    // that inflateInit sets up.
    if (inflateInit(&z) != Z_OK) throw bad();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blob.data()));
    z.avail_in = static_cast<uInt>(blob.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH asks for the whole stream in one call, which works because the output buffer
    // already has its final size.
    const int rc = inflate(&z, Z_FINISH);
    // The stream must have ended, filled the output exactly and used up the input. The last test
    // covers the cast of avail_in to 32 bits: a blob too long for it would have been read only in
    // part.
    const bool ok = rc == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0 && blob.size() <= UINT32_MAX;
    // Comes after the z fields have been read and before the throw, so zlib's state is released on
    // both outcomes.
    inflateEnd(&z);
    if (!ok) throw bad();
    return out;
}

// ---------------------------------------------------------------- thinning

std::vector<std::size_t> thinVersions(const std::vector<std::int64_t>& times, std::int64_t now) {
    // Gives the indices into times, ascending, of the versions to delete. Those younger than 7
    // days all stay, including ones dated after now; from 7 to under 90 days the newest of each
    // UTC day stays, and from 90 days on the newest of each UTC month. With now = 20 * 86400 and
    // times {10 * 86400 + 100, 10 * 86400 + 200}, both fall on day 10 and the result is {0}.
    constexpr std::int64_t kDay = 86400;
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Newest first; of equal times the later one counts as newer.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return times[a] != times[b] ? times[a] > times[b] : a > b;
    });
    // Days and months already represented. The letter keeps the two scales apart, as day 23640 and
    // month 23640 would otherwise count as the same bucket.
    std::set<std::pair<char, std::int64_t>> taken;
    std::vector<std::size_t> drop;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const std::int64_t age = now - times[i];
        // Skipped without claiming a bucket, so a recent version never causes an older one of the
        // same day to be dropped.
        if (age < 7 * kDay) continue;
        std::pair<char, std::int64_t> bucket;
        if (age < 90 * kDay) {
            const std::int64_t t = times[i];
            // Rounds down for times before 1970 too, where plain division would round towards
            // zero: t = -1 gives -86400 / 86400 = -1, not 0, so the last day of 1969 is not merged
            // with the first of 1970.
            bucket = {'d', t >= 0 ? t / kDay : (t - kDay + 1) / kDay};
        } else {
            const std::time_t t = static_cast<std::time_t>(times[i]);
            std::tm tm{};
            gmtime_r(&t, &tm);
            // Months counted through the years, so the same month of two years differs: January
            // 1970 is 1970 * 12 + 0 = 23640 and January 1971 is 23652.
            bucket = {'m', (static_cast<std::int64_t>(tm.tm_year) + 1900) * 12 + tm.tm_mon};
        }
        // The newest version stays, and counts as its day's or month's one.
        if (!taken.insert(bucket).second && k != 0) drop.push_back(i);
    }
    // The loop found them newest first; callers get them in index order.
    std::sort(drop.begin(), drop.end());
    return drop;
}

// ---------------------------------------------------------------- the database

namespace {

// A damaged database file, and one locked by another connection (thrown inside the
// store only: the operation is tried again, or given up with an AppError).
struct Damaged {};
// Neither type leaves withDb, which catches both; an AppError passes through it untouched and ends
// the operation.
struct Busy {};

std::string describeStore(const std::string& db, const std::string& what) {
    return "the version history " + db + ": " + what;
}

// Turns an SQLite result code into the exception that decides what withDb does next. It must run
// before the connection is closed or used again, because the message and the system error are read
// from it; db may be null, and then only the code's general text is available.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const std::string& path) {
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xff is 10, SQLITE_IOERR.
    int primary = rc & 0xff;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A write that failed for want of room is a full disk, whatever step of the journal
    // it hit.
    if (const int e = db ? sqlite3_system_errno(db) : 0; primary == SQLITE_IOERR && (e == ENOSPC || e == EDQUOT)) {
        primary = SQLITE_FULL;
        msg = std::strerror(e);
    }
    switch (primary) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw Damaged{};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw Busy{};
    case SQLITE_FULL:
        throw AppError(err::DiskFull, errorDescription(err::DiskFull) + ": " + describeStore(path, msg));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        throw AppError(err::PermissionDenied, errorDescription(err::PermissionDenied) + ": " + describeStore(path, msg));
    default:
        throw AppError(err::DeviceIOError, errorDescription(err::DeviceIOError) + ": " + describeStore(path, msg));
    }
}

// Owns one prepared statement and turns every failing call into an exception through raiseSqlite.
// Parameters count from 1 and result columns from 0, as in SQLite itself. It keeps a reference to
// the path, and it must be destroyed before its connection is closed.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::string& path) : db_(db), path_(path) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
        // A failed prepare leaves s_ null, so nothing is lost although the destructor does not run
        // for an object whose constructor threw.
        if (rc != SQLITE_OK) raiseSqlite(db, rc, path);
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Statement& bind(int i, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the argument may go away before the
        // statement runs.
        check(sqlite3_bind_text64(s_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Statement& bindBlob(int i, std::string_view bytes) {
        check(sqlite3_bind_blob64(s_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is there.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        raiseSqlite(db_, rc, path_);
    }
    void run() {
        while (step()) {
        }
        // SQLite refuses new parameters on a statement that has been stepped and not reset. With
        // the reset, one statement can be bound and run again in a loop, as the thinning in
        // recordReplace does.
        sqlite3_reset(s_);
    }
    std::int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
    std::string text(int c) const {
        const auto* p = sqlite3_column_text(s_, c);
        // Copied because SQLite's pointer is only good until the next step, reset or finalize. The
        // length is asked for after the pointer, since fetching the text may convert the value and
        // change its length. NULL becomes "".
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }
    std::string blob(int c) const {
        const void* p = sqlite3_column_blob(s_, c);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) raiseSqlite(db_, rc, path_);
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    const std::string& path_;
};

// A version row points to its bytes by hash, so equal contents share one content row; there size
// is the original length and stored the compressed one. file.last is the highest number given out
// for a path and outlives the versions themselves. A summary belongs to the version with the same
// path and number. The script runs at every opening, hence IF NOT EXISTS throughout; a changed
// column here would not reach a table that already exists.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS content(
  hash TEXT PRIMARY KEY, size INTEGER NOT NULL, stored INTEGER NOT NULL, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS file(path TEXT PRIMARY KEY, last INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS version(
  path TEXT NOT NULL, number INTEGER NOT NULL, time INTEGER NOT NULL, size INTEGER NOT NULL,
  format TEXT NOT NULL, nodes INTEGER NOT NULL, hash TEXT NOT NULL, PRIMARY KEY(path, number));
CREATE TABLE IF NOT EXISTS summary(
  path TEXT NOT NULL, number INTEGER NOT NULL, against INTEGER NOT NULL, nodes INTEGER NOT NULL,
  added INTEGER NOT NULL, removed INTEGER NOT NULL, changed INTEGER NOT NULL, moved INTEGER NOT NULL,
  PRIMARY KEY(path, number));
CREATE INDEX IF NOT EXISTS version_time ON version(time);
CREATE INDEX IF NOT EXISTS version_hash ON version(hash);
)";


}  // namespace

// One connection, living for one attempt of withDb. Destroying it rolls back a transaction that
// was not committed, so a body that throws leaves no half-made change behind.
class VersionStore::Db {
public:
    // Opens the database; with create, makes the file (owner-only) when it is missing.
    // Without create a missing file leaves db() null.
    Db(const std::string& path, bool create, int waitMs) : path_(path) {
        // The file is opened by hand first, since this is where its mode is set, a symbolic link
        // in its place is refused (ELOOP) and the errno is known for a precise message. A new file
        // is empty, which SQLite accepts as an empty database.
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            const int e = errno;
            // No database yet and none wanted: db_ stays null, and a body run without create must
            // test db() before it prepares anything.
            if (e == ENOENT && !create) return;
            if (e == ELOOP)
                throw AppError(err::PathFileAccess, errorDescription(err::PathFileAccess) + ": " +
                                                        describeStore(path, "is a symbolic link"));
            // ENOENT gets here only with create set, when it means that the folder is missing
            // rather than the file.
            const int32_t n = e == ENOSPC || e == EDQUOT ? err::DiskFull
                              : e == EACCES || e == EROFS || e == EPERM ? err::PermissionDenied
                              : e == ENOENT || e == ENOTDIR ? err::PathNotFound
                                                            : err::DeviceIOError;
            throw AppError(n, errorDescription(n) + ": " + describeStore(path, std::strerror(e)));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw AppError(err::PathFileAccess, errorDescription(err::PathFileAccess) + ": " +
                                                    describeStore(path, "not an ordinary file"));
        }
        // Takes group and other permissions away from a file that already existed with wider ones.
        // Failure is ignored, and the store is used all the same.
        if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
        ::close(fd);
        // The descriptor above is closed before this point because closing one on the same file
        // later would drop the POSIX locks this connection holds. SQLITE_OPEN_CREATE is left out:
        // the file has to exist by now.
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it must still be
            // closed. raiseSqlite reads its message first and the catch block closes it
            // afterwards.
            sqlite3* d = std::exchange(db_, nullptr);
            try {
                raiseSqlite(d, rc, path);
            } catch (...) {
                sqlite3_close(d);
                throw;
            }
        }
        try {
            sqlite3_busy_timeout(db_, waitMs);
            sqlite3_extended_result_codes(db_, 1);
            // With a write-ahead log, readers and a writer do not block each other. The mode
            // brings the "-wal" and "-shm" files that withDb moves together with a damaged
            // database.
            exec("PRAGMA journal_mode=WAL");
            // In WAL mode this syncs at checkpoints rather than at each commit: a power cut may
            // lose the latest commits but does not corrupt the database.
            exec("PRAGMA synchronous=NORMAL");
            exec(kSchema);
        } catch (...) {
            // The destructor does not run when the constructor throws, so the connection is closed
            // here.
            sqlite3_close(std::exchange(db_, nullptr));
            throw;
        }
    }
    ~Db() {
        if (db_) {
            if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* db() const { return db_; }
    const std::string& path() const { return path_; }

    void exec(const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
        sqlite3_free(error);
        if (rc != SQLITE_OK) raiseSqlite(db_, rc, path_);
    }
    void begin() {
        // IMMEDIATE takes the write lock at the start. What a body then reads, such as the last
        // number given out, cannot be changed by another connection before the body writes, and
        // there is no later step from reading to writing that could fail.
        exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
    }
    void commit() {
        exec("COMMIT");
        // Cleared only once COMMIT has succeeded; after a failed one the destructor still rolls
        // back.
        inTransaction_ = false;
    }
    Statement prepare(const char* sql) { return Statement(db_, sql, path_); }
    // Content no version refers to any more goes.
    // Content and summaries no version refers to any more go.
    void dropUnusedContent() {
        // Meant to run after versions were deleted and in the same transaction. NOT IN relies on
        // version.hash being NOT NULL: a single NULL in the subquery would keep every row from
        // matching.
        prepare("DELETE FROM content WHERE hash NOT IN (SELECT hash FROM version)").run();
        prepare("DELETE FROM summary WHERE NOT EXISTS "
                "(SELECT 1 FROM version v WHERE v.path = summary.path AND v.number = summary.number)")
            .run();
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
};

VersionStore::VersionStore(std::string dbPath) : dbPath_(std::move(dbPath)) {}

template <class F>
auto VersionStore::withDb(bool create, F&& body) {
    using Clock = std::chrono::steady_clock;
    // One deadline for all attempts together. Each new connection gets only the time that is left
    // as its busy timeout, and at least 1 ms, because SQLite takes 0 as no waiting at all.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLockWaitMs);
    bool startedAnew = false;
    for (;;) {
        try {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            Db db(dbPath_, create, static_cast<int>(std::max<long long>(1, left)));
            // The body may run more than once, so it must build its result from scratch and change
            // nothing outside the database. Db is destroyed on the way out, which closes the
            // connection before a retry or before the file is moved.
            return body(db);
        } catch (const Busy&) {
            // The busy handler waits for most locks; a few (another connection setting the
            // journal up, a read that must become a write) are given back at once. Both
            // are tried again until the wait is over.
            if (Clock::now() >= deadline)
                throw AppError(err::PathFileAccess,
                               errorDescription(err::PathFileAccess) + ": " +
                                   describeStore(dbPath_, "locked by another program for more than " +
                                                              std::to_string(kLockWaitMs / 1000) + " seconds"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        } catch (const Damaged&) {
            // Only one fresh start per call: damage reported again right after it ends the
            // operation instead of moving files aside for ever.
            if (startedAnew)
                throw AppError(err::DeviceIOError, errorDescription(err::DeviceIOError) + ": " +
                                                       describeStore(dbPath_, "damaged, and a new one cannot be made"));
        }
        // Move the damaged file (and its journal) aside under a dated name, start anew.
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        std::string aside = dbPath_ + ".damaged-" + stamp;
        // A second damaged file within the same second gets "-2", the next "-3", so an earlier one
        // is not overwritten by the rename.
        for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n)
            aside = dbPath_ + ".damaged-" + stamp + "-" + std::to_string(n);
        if (::rename(dbPath_.c_str(), aside.c_str()) != 0) {
            const int e = errno;
            throw AppError(err::DeviceIOError, errorDescription(err::DeviceIOError) + ": " +
                                                   describeStore(dbPath_, std::string("damaged and cannot be moved aside (") +
                                                                              std::strerror(e) + ")"));
        }
        // The journal files go with their database. One left under the old name would lie beside
        // the new database as if it were its own, so a file that cannot be moved is deleted.
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string from = dbPath_ + suffix;
            if (::rename(from.c_str(), (aside + suffix).c_str()) != 0) (void)::unlink(from.c_str());
        }
        movedAside_ = aside;
        // The retry has to make the file even for a reading operation, which then sees an empty
        // history.
        create = true;
        startedAnew = true;
    }
}

// Adds the replaced content and the new one as versions of path, prunes, and returns the numbers
// it gave out. Everything happens in one transaction, so a failure leaves the store as it was.
// Content equal to the newest version adds nothing: if version 4 holds A and the file goes from A
// to B, only B is added, as 5; if the file was changed to C in between, C becomes 5 and B becomes
// 6. Saving unchanged content returns an empty list, yet the pruning still runs.
std::vector<std::int64_t> VersionStore::recordReplace(const std::string& path, const std::optional<std::string>& oldBytes,
                                                      const VersionMeta& oldMeta, const std::string& newBytes,
                                                      const VersionMeta& newMeta, std::int64_t now,
                                                      std::uint64_t sizeCap) {
    // Hashing and compressing happen before the database is locked.
    struct Pending {
        std::string hash;
        // Points into the caller's strings, which outlive the call, so large contents are not
        // copied.
        const std::string* bytes;
        const VersionMeta* meta;
    };
    // The old content comes first, so it gets the lower number and the new one ends up as the
    // newest version.
    std::vector<Pending> pending;
    if (oldBytes) pending.push_back({contentHash(*oldBytes), &*oldBytes, &oldMeta});
    pending.push_back({contentHash(newBytes), &newBytes, &newMeta});

    return withDb(true, [&](Db& db) {
        db.begin();
        std::vector<std::int64_t> made;
        std::string newest;
        {
            Statement q = db.prepare("SELECT hash FROM version WHERE path = ?1 ORDER BY number DESC LIMIT 1");
            q.bind(1, path);
            if (q.step()) newest = q.text(0);
        }
        // Taken from the file table and not from the highest version present, so numbers go on
        // after deletions. A path seen for the first time starts from 0, and its first version is
        // 1.
        std::int64_t last = 0;
        {
            Statement q = db.prepare("SELECT last FROM file WHERE path = ?1");
            q.bind(1, path);
            if (q.step()) last = q.integer(0);
        }
        for (const Pending& p : pending) {
            if (p.hash == newest) continue;
            bool have = false;
            {
                // The same bytes may be stored already for an older version or for another file;
                // then only a version row is added and nothing is compressed.
                Statement q = db.prepare("SELECT 1 FROM content WHERE hash = ?1");
                q.bind(1, p.hash);
                have = q.step();
            }
            if (!have) {
                const std::string blob = deflateBytes(*p.bytes);
                Statement ins = db.prepare("INSERT INTO content(hash, size, stored, data) VALUES(?1, ?2, ?3, ?4)");
                ins.bind(1, p.hash)
                    .bind(2, static_cast<std::int64_t>(p.bytes->size()))
                    .bind(3, static_cast<std::int64_t>(blob.size()))
                    .bindBlob(4, blob);
                ins.run();
            }
            ++last;
            Statement ins = db.prepare(
                "INSERT INTO version(path, number, time, size, format, nodes, hash) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            ins.bind(1, path)
                .bind(2, last)
                .bind(3, p.meta->time)
                .bind(4, static_cast<std::int64_t>(p.bytes->size()))
                .bind(5, p.meta->format)
                .bind(6, static_cast<std::int64_t>(p.meta->nodes))
                .bind(7, p.hash);
            ins.run();
            made.push_back(last);
            // Lets the second entry be compared with the first, so equal old and new contents give
            // one version.
            newest = p.hash;
        }
        if (!made.empty()) {
            Statement up = db.prepare(
                "INSERT INTO file(path, last) VALUES(?1, ?2) ON CONFLICT(path) DO UPDATE SET last = excluded.last");
            up.bind(1, path).bind(2, last);
            up.run();
        }

        // Thinning of this file's versions.
        std::vector<std::int64_t> numbers, times;
        {
            // numbers and times are filled in step, so an index from thinVersions picks the
            // matching number. Ordering by number makes the later version count as the newer one
            // when two times are equal.
            Statement q = db.prepare("SELECT number, time FROM version WHERE path = ?1 ORDER BY number");
            q.bind(1, path);
            while (q.step()) {
                numbers.push_back(q.integer(0));
                times.push_back(q.integer(1));
            }
        }
        const std::vector<std::size_t> drop = thinVersions(times, now);
        if (!drop.empty()) {
            Statement del = db.prepare("DELETE FROM version WHERE path = ?1 AND number = ?2");
            for (std::size_t i : drop) {
                del.bind(1, path).bind(2, numbers[i]);
                del.run();
            }
        }

        // The size cap: the oldest versions of any file go first, the ones made here stay.
        std::int64_t stored = 0;
        {
            Statement q = db.prepare("SELECT COALESCE(SUM(stored), 0) FROM content");
            if (q.step()) stored = q.integer(0);
        }
        // Clears content before the cap is judged, so versions are not deleted to make up for
        // bytes that nothing refers to any more. The total is read again below for the same
        // reason.
        if (!drop.empty() || static_cast<std::uint64_t>(stored) > sizeCap) db.dropUnusedContent();
        if (static_cast<std::uint64_t>(stored) > sizeCap) {
            {
                Statement q = db.prepare("SELECT COALESCE(SUM(stored), 0) FROM content");
                stored = q.step() ? q.integer(0) : 0;
            }
            struct Row {
                std::string path;
                std::int64_t number;
            };
            std::vector<Row> rows;
            {
                // Oldest first over all files. The rows are gathered before the loop, which
                // deletes from the table they come from.
                Statement q = db.prepare("SELECT path, number FROM version ORDER BY time, number");
                while (q.step()) rows.push_back({q.text(0), q.integer(1)});
            }
            const std::set<std::int64_t> mine(made.begin(), made.end());
            for (const Row& r : rows) {
                if (static_cast<std::uint64_t>(stored) <= sizeCap) break;
                // Numbers are counted per file, so mine means something only together with this
                // path. Because these versions are passed over, the total can stay above the cap
                // when they alone exceed it.
                if (r.path == path && mine.count(r.number)) continue;
                std::string hash;
                {
                    Statement q = db.prepare("SELECT hash FROM version WHERE path = ?1 AND number = ?2");
                    q.bind(1, r.path).bind(2, r.number);
                    // Read before the row is deleted, as it is needed afterwards to find the
                    // content.
                    if (q.step()) hash = q.text(0);
                }
                Statement del = db.prepare("DELETE FROM version WHERE path = ?1 AND number = ?2");
                del.bind(1, r.path).bind(2, r.number);
                del.run();
                Statement used = db.prepare("SELECT 1 FROM version WHERE hash = ?1");
                used.bind(1, hash);
                // Room is gained only when the last version with this content goes. If versions 1
                // and 2 share a blob of 40 bytes, deleting 1 leaves the total as it is, and
                // deleting 2 lowers it by 40.
                if (!used.step()) {
                    Statement size = db.prepare("SELECT stored FROM content WHERE hash = ?1");
                    size.bind(1, hash);
                    if (size.step()) stored -= size.integer(0);
                    Statement gone = db.prepare("DELETE FROM content WHERE hash = ?1");
                    gone.bind(1, hash);
                    gone.run();
                }
            }
        }
        db.commit();
        return made;
    });
}

std::vector<VersionInfo> VersionStore::list(const std::string& path) {
    return withDb(false, [&](Db& db) {
        std::vector<VersionInfo> out;
        // No database file means no history, not an error, and reading does not create one.
        if (!db.db()) return out;
        Statement q = db.prepare(
            "SELECT v.number, v.time, v.size, v.format, v.nodes, v.hash, s.against, s.nodes, s.added, s.removed, "
            "s.changed, s.moved, s.number IS NOT NULL FROM version v LEFT JOIN summary s "
            "ON s.path = v.path AND s.number = v.number WHERE v.path = ?1 ORDER BY v.number");
        q.bind(1, path);
        while (q.step()) {
            VersionInfo v;
            v.number = q.integer(0);
            v.time = q.integer(1);
            v.size = q.integer(2);
            v.format = q.text(3);
            v.nodes = static_cast<std::int32_t>(q.integer(4));
            v.hash = q.text(5);
            // Column 12 tells a version without a summary from one whose counts are all 0, since
            // integer() reads NULL as 0.
            if (q.integer(12) != 0) {
                v.summary = VersionSummary{q.integer(6), static_cast<std::int32_t>(q.integer(7)), q.integer(8),
                                           q.integer(9), q.integer(10), q.integer(11)};
            }
            out.push_back(std::move(v));
        }
        return out;
    });
}

// Gives back the exact bytes of one version, checked against their hash. An unknown number, an
// unknown path and a missing database all throw InvalidCall.
std::string VersionStore::content(const std::string& path, std::int64_t number) {
    return withDb(false, [&](Db& db) {
        const auto missing = [&] {
            return AppError(err::InvalidCall, errorDescription(err::InvalidCall) + ": " + path + " has no version " +
                                                  std::to_string(number));
        };
        if (!db.db()) throw missing();
        Statement q = db.prepare(
            "SELECT c.size, c.data, c.hash FROM version v JOIN content c ON c.hash = v.hash "
            "WHERE v.path = ?1 AND v.number = ?2");
        q.bind(1, path).bind(2, number);
        if (!q.step()) throw missing();
        const std::int64_t size = q.integer(0);
        // A negative size would turn into a huge unsigned one; it is replaced by a value just over
        // the limit, which inflateStored refuses as damaged.
        std::string bytes = inflateStored(q.blob(1), size < 0 ? kMaxReadBytes + 1 : static_cast<std::uint64_t>(size));
        // Catches a blob that unpacks to the right length but to other bytes. It is raised as an
        // AppError and not as Damaged, so one bad record does not cause the whole database to be
        // moved aside.
        if (contentHash(bytes) != q.text(2))
            throw AppError(err::DeviceIOError, errorDescription(err::DeviceIOError) + ": version " +
                                                   std::to_string(number) + " of " + path + " is damaged");
        return bytes;
    });
}

void VersionStore::keepSummary(const std::string& path, std::int64_t number, const VersionSummary& summary) {
    withDb(false, [&](Db& db) {
        if (!db.db()) return;
        // The check and the insert are one statement, so no summary is stored for a version that
        // has been deleted in the meantime; the call then does nothing. A summary already there is
        // replaced.
        Statement q = db.prepare(
            "INSERT OR REPLACE INTO summary(path, number, against, nodes, added, removed, changed, moved) "
            "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 WHERE EXISTS "
            "(SELECT 1 FROM version WHERE path = ?1 AND number = ?2)");
        q.bind(1, path)
            .bind(2, number)
            .bind(3, summary.against)
            .bind(4, static_cast<std::int64_t>(summary.nodes))
            .bind(5, summary.added)
            .bind(6, summary.removed)
            .bind(7, summary.changed)
            .bind(8, summary.moved);
        q.run();
    });
}

// Deletes one version, together with its summary and with its content if no other version of any
// file shares it. An unknown number is no error.
void VersionStore::remove(const std::string& path, std::int64_t number) {
    withDb(false, [&](Db& db) {
        if (!db.db()) return;
        db.begin();
        Statement del = db.prepare("DELETE FROM version WHERE path = ?1 AND number = ?2");
        del.bind(1, path).bind(2, number);
        del.run();
        db.dropUnusedContent();
        db.commit();
    });
}

// Deletes all versions of one file but leaves its row in the file table: after versions 1 to 3 are
// cleared, the next one is number 4.
void VersionStore::clear(const std::string& path) {
    withDb(false, [&](Db& db) {
        if (!db.db()) return;
        db.begin();
        Statement del = db.prepare("DELETE FROM version WHERE path = ?1");
        del.bind(1, path);
        del.run();
        db.dropUnusedContent();
        db.commit();
    });
}

// Sums the compressed sizes, with shared content counted once. This is the figure recordReplace
// holds against its cap, not the size of the database file on disk.
std::uint64_t VersionStore::storedBytes() {
    return withDb(false, [&](Db& db) -> std::uint64_t {
        if (!db.db()) return 0;
        Statement q = db.prepare("SELECT COALESCE(SUM(stored), 0) FROM content");
        return q.step() ? static_cast<std::uint64_t>(q.integer(0)) : 0;
    });
}

}  // namespace frondel
