/*
 * Hooks into the atomic writer so that a replaced file leaves its old and new bytes in a database,
 * and turns stored bytes back into trees for listing, comparing and converting. keepVersions
 * installs an observer that opens the store afresh for each replacement and files the bytes under
 * the name historyKey gives. The format readers take a path, so readVersion passes the bytes
 * through a scratch file; versionAs and historyRows build on it. historyRows keeps its comparison
 * results in the store, so that a later listing can skip the reading.
 */
#include "app/versions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "formats/cini.h"
#include "formats/cxml.h"
#include "formats/fileformats.h"
#include "formats/texttree.h"
#include "settings/coption.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/platform.h"
#include "support/textfile.h"

namespace frondel {

namespace fs = std::filesystem;

std::string historyDatabasePath(const std::string& stateFolder) { return stateFolder + "/history.sqlite"; }
std::string historyDatabasePath() { return historyDatabasePath(platform().folders().stateFolder); }

bool historyEnabled() { return historyEnabled(globalOptions()); }
std::uint64_t historySizeCap() { return historySizeCap(globalOptions()); }

// The key is looked for first because a missing one must mean on. Only a value read as 0 turns the
// history off; 2 or -1 counts as on.
bool historyEnabled(const cOption& o) { return !o.hasKey("HISTORY") || o.getIntVal("HISTORY") != 0; }

std::uint64_t historySizeCap(const cOption& o) {
    if (!o.hasKey("HISTORYMB")) return kDefaultHistoryCap;
    const int mb = o.getIntVal("HISTORYMB");
    // Zero and negative values fall back to the default. The widening comes before the shift: 4096
    // MiB is 4096 << 20 = 4294967296 bytes, more than a 32-bit int holds.
    return mb > 0 ? static_cast<std::uint64_t>(mb) << 20 : kDefaultHistoryCap;
}

std::string historyKey(const std::string& path) {
    std::error_code ec;
    const fs::path native(nativePath(path));
    // Links are resolved in the part of the path that exists and the rest is only normalized, so a
    // file that is not there yet still gets a key, and two routes to one file share one history.
    fs::path full = fs::weakly_canonical(native, ec);
    // Where links cannot be resolved, a loop of links for example, the absolute path with "." and
    // ".." folded serves as the key, and failing that the native path as given.
    if (ec) {
        ec.clear();
        full = fs::absolute(native, ec).lexically_normal();
        if (ec) return native.string();
    }
    return full.string();
}

std::string formatOfPath(const std::string& path) {
    return std::string(formatForPath(nativePath(path)).name);
}

std::string formatOfBytes(const std::string& bytes) {
    std::string_view head(bytes);
    // A UTF-8 byte order mark would hide the word looked for. substr stops at the end of the data,
    // so short or empty content is no special case and comes out as "xml".
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    return head.substr(0, 8) == "VERSION " ? "tre" : "xml";
}

void keepVersions(std::function<void(const std::string& message)> report, std::function<std::string()> stateFolder,
                  std::function<const cOption&()> settings) {
    if (!report) {
        setReplaceObserver({});
        return;
    }
    // The observer owns the three callables and outlives this call, so whatever they capture must
    // stay valid for as long as it is installed.
    setReplaceObserver([report = std::move(report), stateFolder = std::move(stateFolder),
                        settings = std::move(settings)](const ReplacedFile& r) {
        // Settings and folder are asked for at each replacement, not once at installation, so a
        // changed option counts from the next save on.
        const cOption& options = settings ? settings() : globalOptions();
        if (!historyEnabled(options)) return;
        // Worked out before the try so that the catch can name the file.
        const std::string key = historyKey(r.path);
        try {
            std::string why;
            const std::string folder = stateFolder ? stateFolder() : platform().folders().stateFolder;
            if (!ensureFolder(folder, why)) throw AppError(err::PathNotFound, why);
            VersionStore store(historyDatabasePath(folder));
            const auto now = static_cast<std::int64_t>(std::time(nullptr));
            // The old content comes without a format or a node count: the format is judged from
            // its bytes, and -1 marks the count as unknown, which makes historyRows count the
            // nodes itself.
            VersionMeta before{r.oldTime, r.oldBytes ? formatOfBytes(*r.oldBytes) : std::string(), -1};
            VersionMeta after{now, r.format, r.nodes};
            store.recordReplace(key, r.oldBytes, before, r.newBytes, after, now, historySizeCap(options));
            // Reached only when the recording succeeded; if it throws, the message in the catch is
            // the one that goes out.
            if (!store.movedAside().empty())
                report("The version history was damaged; it was moved aside as " + store.movedAside() +
                       " and a new one started.");
        } catch (...) {
            // Everything is caught here, so a history failure does not travel back into the save
            // that called the observer.
            const std::string what = r.oldBytes ? "the version it replaced and the one saved now" : "the version saved now";
            report("Not kept in the history: " + what + " of " + key + " (the file itself was saved). " +
                   currentErrorDescription());
        }
    });
}

// ---------------------------------------------------------------- reading versions

VersionTree::VersionTree() { doc.resetToRoot(); }

namespace {

// A private scratch file holding bytes, removed with its folder when the object goes.
class ScratchFile {
public:
    // mkdtemp gives a folder with a unique name that only the owner can enter. A constructor that
    // throws runs no destructor, so the failure path below has to remove the folder itself.
    ScratchFile(const std::string& bytes, const std::string& extension) {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "frondel-version-XXXXXX").string();
        // After an error the temporary path is empty, and the pattern built from it would be
        // relative to the current folder.
        if (ec) pattern = "/tmp/frondel-version-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw AppError(err::PathNotFound, errorDescription(err::PathNotFound) + ": no scratch folder (" +
                                                  std::strerror(errno) + ")");
        folder_ = pattern;
        path_ = folder_ + "/version" + extension;
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        bool ok = fd >= 0;
        // write may take fewer bytes than asked, so each round goes on from done, and an
        // interrupted call is repeated. A result of 0 counts as failure, since the loop would
        // otherwise make no progress. Empty bytes skip the loop and leave an empty file.
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        // close can be the first call to report a late write error, so its result counts too.
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) {
            // Saved first, because removing the folder may change errno.
            const int e = errno;
            fs::remove_all(folder_, ec);
            throw AppError(err::DiskFull, errorDescription(err::DiskFull) + ": the version cannot be read (" +
                                              std::strerror(e) + ")");
        }
    }
    ~ScratchFile() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_, path_;
};

}  // namespace

std::unique_ptr<VersionTree> readVersion(const std::string& bytes, const std::string& format) {
    auto v = std::make_unique<VersionTree>();
    const FileFormat* read = findFormat(format);
    // The extension follows the reader chosen below: a name that is neither registered with a
    // parse function nor "tre" or "ini" is read as XML, from version.xml.
    const std::string f = read && read->parse ? format : format == "tre" || format == "ini" ? format : "xml";
    const ScratchFile file(bytes, "." + f);
    if (read && read->parse) {
        v->complete = readContent(v->doc, file.path(), read->parse, read->readPrefix);
    } else if (f == "tre") {
        v->complete = readTextTree(v->doc, file.path());
    } else if (f == "ini") {
        cIni(v->doc).read(file.path());
    } else {
        cXml x;
        // An XML reader that throws half-way still yields a tree: what it had read stays in the
        // document, and complete tells the caller that part may be absent.
        try {
            x.ReadFile(file.path());
            x.read(v->doc.root());
            x.closefile();
            v->complete = !x.failed();
        } catch (...) {
            v->complete = false;
        }
    }
    // Filling the tree must not count as an unsaved change.
    v->doc.markSaved();
    return v;
}

std::string versionAs(const std::string& bytes, const std::string& fromFormat, const std::string& toFormat) {
    const std::unique_ptr<VersionTree> v = readVersion(bytes, fromFormat);
    // Created empty to give the writer a path of its own. The bytes are read back before this
    // object goes and takes the file with it.
    const ScratchFile out("", "." + toFormat);
    bool written = false;
    if (const FileFormat* to = findFormat(toFormat); to && to->parse) {
        written = to->write(v->doc, out.path());
    } else if (toFormat == "tre") {
    } else if (toFormat == "ini") {
        written = cIni(v->doc).Save(v->doc.root(), out.path());
    } else {
        written = saveXmlTree(v->doc, out.path(), toFormat == "nodexml");
    }
    // Without this stop, the read below would return an empty or partial file as if it were the
    // version.
    if (!written)
        throw AppError(err::DeviceIOError, errorDescription(err::DeviceIOError) + ": the version cannot be written as " +
                                               toFormat);
    return readFileBytes(out.path());
}

std::vector<VersionRow> historyRows(VersionStore& store, const std::string& key) {
    const std::vector<VersionInfo> infos = store.list(key);
    std::vector<VersionRow> rows;
    rows.reserve(infos.size());
    // The tree of the version before, when it was read for the row before.
    DiffTree previous;
    std::int64_t previousNumber = -1;
    // Reads one version from the store and hands its node count back through nodes. A version
    // without a recorded format is read as XML.
    const auto treeOf = [&](const VersionInfo& v, std::int32_t& nodes) {
        const std::unique_ptr<VersionTree> t =
            readVersion(store.content(key, v.number), v.format.empty() ? "xml" : v.format);
        nodes = t->doc.nodeCount();
        return diffTreeOf(t->doc);
    };
    for (std::size_t i = 0; i < infos.size(); ++i) {
        VersionRow row;
        row.info = infos[i];
        // 0 stands for no version before. A summary names the version it was worked out against:
        // if 3 was compared with 2 and 2 has since gone from the list, against is now 1, the two
        // differ, and the row is worked out again.
        const std::int64_t against = i > 0 ? infos[i - 1].number : 0;
        if (row.info.summary && row.info.summary->against == against) {
            // Worked out before, against the same version: taken as kept.
            const VersionSummary& s = *row.info.summary;
            row.nodes = s.nodes;
            row.added = static_cast<std::size_t>(s.added);
            row.removed = static_cast<std::size_t>(s.removed);
            row.changed = static_cast<std::size_t>(s.changed);
            row.moved = static_cast<std::size_t>(s.moved);
            rows.push_back(std::move(row));
            continue;
        }
        std::int32_t nodes = -1;
        DiffTree now = treeOf(row.info, nodes);
        // The count recorded with the version wins; the one from the tree just read fills in for a
        // negative one.
        row.nodes = row.info.nodes >= 0 ? row.info.nodes : nodes;
        if (i > 0) {
            // A row taken from its summary reads no tree, so previous may be older than the row
            // before. With rows 1 and 2 from summaries, previousNumber is still -1 at row 3, and
            // version 2 is read here.
            if (previousNumber != against) {
                std::int32_t ignored = -1;
                previous = treeOf(infos[i - 1], ignored);
            }
            const TreeDiff d = diffTrees(previous, now);
            row.added = d.added;
            row.removed = d.removed;
            row.changed = d.changed;
            row.moved = d.moved;
        }
        try {
            store.keepSummary(key, row.info.number,
                              VersionSummary{against, row.nodes, static_cast<std::int64_t>(row.added),
                                             static_cast<std::int64_t>(row.removed),
                                             static_cast<std::int64_t>(row.changed),
                                             static_cast<std::int64_t>(row.moved)});
        } catch (...) {
            // Not kept: it is worked out again next time.
        }
        // Passed on to the next row once diffTrees is done with it. For three versions without
        // summaries this means three trees read instead of five.
        previous = std::move(now);
        previousNumber = row.info.number;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string versionTimeText(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm tm{};
    // localtime_r fills the local tm, not a buffer shared between threads. With a four-digit year
    // the text takes 19 characters and the ending null, well within the array.
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace frondel
