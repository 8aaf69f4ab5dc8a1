// The version store: versions kept once per content, numbered for good, thinned and
// capped; the database owner-only, never through a link; a damaged one moved aside; a
// locked one given up after the wait; and the replace observer of the atomic writer.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/apperror.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "common/unprivileged.h"
#include "support/errors.h"
#include "support/textfile.h"
#include "support/versionstore.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDay = 86400;
// A fixed time in place of the clock keeps the day and month limits of the thinning the same on
// each run. It falls exactly on a UTC midnight, so subtracting a single second already lands on
// the day before.
constexpr std::int64_t kNow = 1798761600;  // 2027-01-01 00:00 UTC

VersionMeta at(std::int64_t time, std::int32_t nodes = 3) { return VersionMeta{time, "xml", nodes}; }

// The member order matters: db is built from tmp and store from db, and on destruction the store
// goes before its folder. The path in file serves only as a key in the store; no test here creates
// such a file.
struct StoreTest : ::testing::Test {
    testing_util::TempFolder tmp{"frondel_versions_"};
    std::string db = tmp.file("history.sqlite");
    VersionStore store{db};
    const std::string file = "/home/u/tree.xml";

    // Keeps the order in which the store lists the versions, which the tests expect to be by
    // rising number.
    std::vector<std::int64_t> numbers_of(const std::string& path) {
        std::vector<std::int64_t> out;
        for (const auto& v : store.list(path)) out.push_back(v.number);
        return out;
    }
    std::vector<std::int64_t> numbers() { return numbers_of(file); }
};

TEST_F(StoreTest, KeepsTheOldAndTheNewBytesAndEachContentOnce) {
    EXPECT_TRUE(store.list(file).empty());
    EXPECT_FALSE(fs::exists(db)) << "listing makes no database";
    // With nothing stored yet, both sides of the save are new, so the old bytes become version 1
    // and the new ones version 2. The returned numbers are those added by this call.
    EXPECT_EQ(store.recordReplace(file, std::string("old"), at(kNow - 60), "one", at(kNow), kNow),
              (std::vector<std::int64_t>{1, 2}));
    // The old bytes are the newest version already: only the new ones are added.
    EXPECT_EQ(store.recordReplace(file, std::string("one"), at(kNow), "two", at(kNow + 1), kNow + 1),
              (std::vector<std::int64_t>{3}));
    // Saving unchanged bytes adds nothing.
    EXPECT_TRUE(store.recordReplace(file, std::string("two"), at(kNow + 1), "two", at(kNow + 2), kNow + 2).empty());
    // Content seen before is stored once: the file going back to "one".
    store.recordReplace(file, std::string("two"), at(kNow + 2), "one", at(kNow + 3), kNow + 3);
    const auto list = store.list(file);
    // The list is indexed below, so a wrong length has to stop the test here.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(store.content(file, 1), "old");
    EXPECT_EQ(store.content(file, 4), "one");
    // Versions 2 and 4 both hold "one": two entries with their own numbers and times, sharing one
    // content.
    EXPECT_EQ(list[3].hash, list[1].hash);
    EXPECT_EQ(list[1].size, 3);
    EXPECT_EQ(list[1].format, "xml");
    EXPECT_EQ(list[1].time, kNow);

    sqlite3* h = nullptr;
    // The store's own methods do not show how contents are shared, so the table is counted over a
    // separate connection. Four versions were kept but only three contents: "old", "one" and
    // "two".
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM content", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 3);
    sqlite3_finalize(s);
    sqlite3_close(h);
}

TEST_F(StoreTest, SummariesAreKeptWithTheirVersionAndGoWithIt) {
    store.recordReplace(file, std::string("a"), at(kNow - 1), "b", at(kNow), kNow);
    const VersionSummary s{1, 4, 1, 2, 3, 4};
    store.keepSummary(file, 2, s);
    store.keepSummary(file, 9, s);  // no such version: nothing kept
    auto list = store.list(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].summary.has_value());
    EXPECT_EQ(list[1].summary, s);
    store.remove(file, 2);
    // Version 1 still holds "a" and is now the newest, so only "c" is added and the list is two
    // long again. The new entry in second place must not inherit the summary of the version
    // removed from there.
    store.recordReplace(file, std::string("a"), at(kNow - 1), "c", at(kNow + 1), kNow + 1);
    list = store.list(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[1].summary.has_value());
}

TEST_F(StoreTest, AnEmptyFileIsAVersionToo) {
    // An empty string is an old file of zero bytes and gets a version; std::nullopt, used in other
    // tests, means there was no old file and adds none.
    store.recordReplace(file, std::string(), at(kNow - 1), "now", at(kNow), kNow);
    EXPECT_EQ(store.content(file, 1), "");
    EXPECT_EQ(store.content(file, 2), "now");
}

TEST_F(StoreTest, NumbersAreNeverReusedAndOtherFilesAreApart) {
    store.recordReplace(file, std::nullopt, {}, "a", at(kNow), kNow);
    store.recordReplace(file, std::string("a"), at(kNow), "b", at(kNow + 1), kNow + 1);
    store.recordReplace("/other.xml", std::nullopt, {}, "a", at(kNow), kNow);
    // Number 2 was the highest when it was removed, so taking the highest left plus one would hand
    // it out again. The next save must get 3.
    store.remove(file, 2);
    store.recordReplace(file, std::string("a"), at(kNow), "c", at(kNow + 2), kNow + 2);
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 3}));
    // Both files hold the content "a", which is stored once. Clearing one file must leave that
    // content in place for as long as the other still refers to it.
    store.clear(file);
    EXPECT_TRUE(store.list(file).empty());
    EXPECT_EQ(store.list("/other.xml").size(), 1u);
    EXPECT_EQ(store.content("/other.xml", 1), "a");
    EXPECT_EQ(testing_util::errorOf([&] { store.content(file, 1); }), err::InvalidCall);
}

// thinVersions takes times and returns the positions to drop, so it can be checked without a
// database. In the second case both early times fall on 21 December in UTC, at 22:00 and 23:00,
// and position 0 is the older. In the fourth, 120 and 119 days back are 3 and 4 September, so the
// earlier goes, while 200 days back is in June and stays. With two equal times, the later position
// counts as the newest. The times need not come in order.
TEST(Thinning, AllOfAWeekThenOneADayThenOneAMonth) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> times;
        std::vector<std::size_t> dropped;
    };
    const std::vector<Case> cases = {
        {"all of the last seven days", {kNow - 6 * kDay, kNow - 6 * kDay + 1, kNow - 1, kNow}, {}},
        {"the newest of a day after a week", {kNow - 10 * kDay - 7200, kNow - 10 * kDay - 3600, kNow}, {0}},
        {"two days stay two", {kNow - 10 * kDay, kNow - 11 * kDay, kNow}, {}},
        {"one a month after 90 days",
         {kNow - 120 * kDay, kNow - 119 * kDay, kNow - 200 * kDay, kNow}, {0}},
        {"the newest always stays", {kNow - 400 * kDay, kNow - 400 * kDay}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thinVersions(c.times, kNow), c.dropped);
    }
}

TEST_F(StoreTest, ThinningRunsWithTheSave) {
    // Three saves on one day a month ago, then one now: the day keeps its newest.
    const std::int64_t then = kNow - 30 * kDay;
    // Each save passes its own moment as the current time. For the first three the versions are
    // seconds old, inside the week in which everything is kept, so none is dropped yet.
    store.recordReplace(file, std::nullopt, {}, "1", at(then), then);
    store.recordReplace(file, std::string("1"), at(then), "2", at(then + 60), then + 60);
    store.recordReplace(file, std::string("2"), at(then + 60), "3", at(then + 120), then + 120);
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 2, 3}));
    // Now the current time is 30 days on, and the three versions share one day past the week.
    // Number 3 is the newest of them and stays beside the new number 4.
    store.recordReplace(file, std::string("3"), at(then + 120), "4", at(kNow), kNow);
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{3, 4}));
}

TEST_F(StoreTest, TheSizeCapDropsTheOldestOfAllFilesFirst) {
    // The seed is fixed, so the texts, and with them the compressed sizes the cap is worked out
    // from, are the same on each run.
    std::mt19937 rng(7);
    const auto noise = [&](std::size_t n) {  // barely compressible
        std::string s(n, ' ');
        for (char& c : s) c = static_cast<char>('a' + rng() % 26);
        return s;
    };
    const std::string a1 = noise(100000), b1 = noise(100000), c1 = noise(100000);
    store.recordReplace("/a.xml", std::nullopt, {}, a1, at(kNow - 30), kNow - 30);
    store.recordReplace("/b.xml", std::nullopt, {}, b1, at(kNow - 20), kNow - 20);
    // One byte too many for all three: the oldest (a's) goes, b's stays.
    const std::uint64_t cap = store.storedBytes() + deflateBytes(c1).size() - 1;
    store.recordReplace("/c.xml", std::nullopt, {}, c1, at(kNow), kNow, cap);
    EXPECT_LE(store.storedBytes(), cap);
    EXPECT_TRUE(store.list("/a.xml").empty());
    EXPECT_EQ(store.list("/b.xml").size(), 1u);
    // A cap below what the save itself brings keeps that save's versions.
    store.recordReplace("/a.xml", std::string(a1), at(kNow - 30), a1 + "x", at(kNow + 1), kNow + 1, 1);
    EXPECT_TRUE(store.list("/b.xml").empty());
    EXPECT_TRUE(store.list("/c.xml").empty());
    // The earlier version of this file was dropped by the cap, so its bytes are recorded again as
    // the old side. Numbering goes on from the dropped 1, giving 2 and 3.
    EXPECT_EQ(numbers_of("/a.xml"), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(store.content("/a.xml", 2), a1);
}

TEST_F(StoreTest, TheDatabaseIsTheOwnersOnlyAndNeverALink) {
    store.recordReplace(file, std::nullopt, {}, "a", at(kNow), kNow);
    struct stat st {};
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // SQLite keeps a write-ahead log beside the database only in some states, so its absence is
    // accepted. When present it holds the same contents and must be just as closed to group and
    // others.
    if (::stat((db + "-wal").c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }

    const std::string elsewhere = tmp.file("elsewhere");
    testing_util::writeBytes(elsewhere, "not mine");
    const std::string linked = tmp.file("linked.sqlite");
    fs::create_symlink(elsewhere, linked);
    // Constructing the store on a link raises nothing; the refusal comes with the first save.
    VersionStore viaLink(linked);
    EXPECT_EQ(testing_util::errorOf([&] { viaLink.recordReplace(file, std::nullopt, {}, "a", at(kNow), kNow); }),
              err::PathFileAccess);
    EXPECT_EQ(testing_util::readBytes(elsewhere), "not mine");
}

TEST_F(StoreTest, ADamagedDatabaseIsMovedAsideAndANewOneStarted) {
    // These bytes lack the header of an SQLite file. They can be put in place now because the
    // fixture's store has not made a database yet.
    testing_util::writeBytes(db, std::string(4096, 'Z'));
    store.recordReplace(file, std::string("old"), at(kNow - 1), "new", at(kNow), kNow);
    ASSERT_FALSE(store.movedAside().empty());
    EXPECT_NE(store.movedAside().find("history.sqlite.damaged-"), std::string::npos);
    // The damaged file is kept byte for byte under its new name, not deleted. The save that found
    // it still goes through, and the new database numbers from 1.
    EXPECT_EQ(testing_util::readBytes(store.movedAside()), std::string(4096, 'Z'));
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(StoreTest, DamagedContentIsRefusedNotReturned) {
    store.recordReplace(file, std::nullopt, {}, "hello hello hello", at(kNow), kNow);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    // The database itself stays sound here and only the stored data is spoilt, so nothing is moved
    // aside. The three bytes cannot give back the 17 characters recorded, and reading must end in
    // an error and not in shortened text.
    ASSERT_EQ(sqlite3_exec(h, "UPDATE content SET data = x'789c0b'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    EXPECT_EQ(testing_util::errorOf([&] { store.content(file, 1); }), err::DeviceIOError);
}

TEST_F(StoreTest, ALockHeldLongerThanTheWaitFailsAndOneShorterIsWaitedFor) {
    // This first save creates the database, so that the second connection has a store to lock.
    store.recordReplace(file, std::nullopt, {}, "a", at(kNow), kNow);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take none before its first
    // statement, and the save would not be held up.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(testing_util::errorOf(
                  [&] { store.recordReplace(file, std::string("a"), at(kNow), "b", at(kNow + 1), kNow + 1); }),
              err::PathFileAccess);
    // The margin of 100 ms lets the wait end slightly early without failing the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLockWaitMs - 100));
    // Released within the wait: the save's versions are kept.
    std::thread release([&] {
        // This pause has to stay well below kLockWaitMs, or the save gives up before the lock is
        // released.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    store.recordReplace(file, std::string("a"), at(kNow), "b", at(kNow + 1), kNow + 1);
    // The thread uses the other connection, so it must have finished before that is closed. The
    // numbers 1 and 2 show that the save given up earlier left nothing behind.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(StoreTest, TwoWritersAtOnceBothKeepTheirVersions) {
    // Two editors saving one file and another each, at the same moments, on a database
    // neither has made yet.
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        // The writer's number is copied because the loop changes it and ends while the threads
        // run. All else is shared by reference, which holds because they are joined before the
        // locals go.
        writers.emplace_back([&, w] {
            VersionStore mine(db);
            for (int i = 0; i < 20; ++i) {
                // The bytes differ between writers and between rounds, as in "0-5" and "1-5", so
                // no save is skipped as unchanged. Without old bytes each adds one version: 2
                // times 20 makes 40 for the shared file.
                const std::string bytes = std::to_string(w) + "-" + std::to_string(i);
                mine.recordReplace(file, std::nullopt, {}, bytes, at(kNow + i), kNow + i);
                mine.recordReplace("/w" + std::to_string(w) + ".xml", std::nullopt, {}, bytes, at(kNow + i), kNow + i);
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(store.list(file).size(), 40u);
    EXPECT_EQ(store.list("/w0.xml").size(), 20u);
    EXPECT_EQ(store.list("/w1.xml").size(), 20u);
}

TEST_F(StoreTest, AReadOnlyFolderFailsWithoutChangingAnything) {
    const fs::path ro = tmp.path() / "ro";
    fs::create_directories(ro);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root is not held back by the folder's mode, so the save runs without those rights; the error
    // number comes back as the result.
    const int code = testing_util::asUnprivileged([&] {
        VersionStore s((ro / "history.sqlite").string());
        s.recordReplace("/x.xml", std::nullopt, {}, "a", at(kNow), kNow);
    });
    EXPECT_EQ(code, err::PermissionDenied);
    // An empty folder shows that neither a database nor any file beside it was left by the failed
    // attempt.
    EXPECT_TRUE(fs::is_empty(ro));
}

TEST(VersionContent, CompressedFormRoundTripsAndRefusesWrongSizes) {
    const std::string text(10000, 'q');
    const std::string z = deflateBytes(text);
    EXPECT_LT(z.size(), text.size());
    EXPECT_EQ(inflateStored(z, text.size()), text);
    // The expected size is part of the check: one byte too few or too many is an error, not a
    // shortened or padded text. A byte after the end of the compressed data is refused too, even
    // where the size is right.
    EXPECT_EQ(testing_util::errorOf([&] { inflateStored(z, text.size() - 1); }), err::DeviceIOError);
    EXPECT_EQ(testing_util::errorOf([&] { inflateStored(z, text.size() + 1); }), err::DeviceIOError);
    EXPECT_EQ(testing_util::errorOf([&] { inflateStored(z + "x", text.size()); }), err::DeviceIOError);
    // The fixed value pins both the hash and its form, 64 lower-case hex digits, so a change to
    // either shows up here.
    EXPECT_EQ(contentHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// ---- the atomic writer's replace observer

struct ObserverTest : ::testing::Test {
    // The observer is set for the whole program and refers to this fixture through its captured
    // pointer, so it must not outlive the test.
    void SetUp() override {
        setReplaceObserver([this](const ReplacedFile& r) { seen.push_back(r); });
    }
    void TearDown() override {
        // An empty function takes the observer out; otherwise a later write could call into a
        // destroyed fixture. The faults are reset as well, for a test that stops while one is set.
        setReplaceObserver({});
        TextFileFaults::reset();
    }
    testing_util::TempFolder tmp{"frondel_observer_"};
    std::vector<ReplacedFile> seen;
};

TEST_F(ObserverTest, OnlyDocumentWritersTellAndOnlyWhenTheyReplacedTheFile) {
    const std::string path = tmp.file("t.xml");
    atomicWriteFile(path, "first");  // not a document write
    EXPECT_TRUE(seen.empty());
    {
        // Writes are reported only while such an object exists, and it supplies the format and
        // node count passed on. The braces end its life before the checks.
        KeepVersions keep("xml", 7);
        atomicWriteFile(path, "second");
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, fs::path(path).lexically_normal().string());
    EXPECT_EQ(seen[0].oldBytes, std::optional<std::string>("first"));
    EXPECT_EQ(seen[0].newBytes, "second");
    EXPECT_EQ(seen[0].format, "xml");
    EXPECT_EQ(seen[0].nodes, 7);
    {
        KeepVersions keep("tre", 1);
        // The forced failure comes at the commit, after the new text was handed over, and must
        // still tell the observer nothing. It is reset before the next write, which has to succeed
        // and finds no earlier file, hence no old bytes.
        TextFileFaults::failOnCommit();
        EXPECT_THROW(atomicWriteFile(path, "third"), AppError);
        TextFileFaults::reset();
        atomicWriteFile(tmp.file("new.tre"), "fresh");
    }
    ASSERT_EQ(seen.size(), 2u) << "a failed save tells nothing";
    EXPECT_FALSE(seen[1].oldBytes.has_value());
    EXPECT_EQ(seen[1].newBytes, "fresh");
}

TEST_F(ObserverTest, AnObserverThatThrowsDoesNotFailTheSave) {
    // Takes the place of the recording observer from SetUp.
    setReplaceObserver([](const ReplacedFile&) { throw AppError(err::DiskFull); });
    const std::string path = tmp.file("t.xml");
    KeepVersions keep("xml", 1);
    // The observer hears of a replacement already made, so an error from it must not make a
    // finished save look failed.
    EXPECT_NO_THROW(atomicWriteFile(path, "saved"));
    EXPECT_EQ(testing_util::readBytes(path), "saved");
}

}  // namespace
}  // namespace frondel
