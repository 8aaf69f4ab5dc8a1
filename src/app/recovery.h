// Recovery of unsaved work. While the tree has unsaved changes, a copy of it is kept in
// the folder "recovery" of the per-user state folder (stateFolder(): installed,
// $XDG_STATE_HOME/frondel/recovery or ~/.local/state/frondel/recovery), written at most
// kDelayMs after a change and never more often; a side file beside it names the file the
// changes belong to, the time the copy was first written and the editor process that
// writes it. A copy is named by that process and that file, so editors running at once
// never touch each other's copies; a copy whose process is no longer running is found
// later and offered to the user.
//
// The folder and its files are private files (support/privatefile.h): the folder must be
// the user's own, writable by no one else, and nothing in it is read or written through
// a symbolic link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace frondel {

class TreeDocument;

// A running process as the recovery files name it: its number and its start time (so
// that a later process given the same number is not taken for it).
struct ProcessIdentity {
    int64_t pid = 0;
    std::string start;
};
ProcessIdentity currentProcess();
bool processRunning(const ProcessIdentity& p);

// A copy left by an editor that is no longer running.
struct FoundCopy {
    std::string copyPath, infoPath;
    // The file the changes belong to; "" when the side file does not say.
    std::string file;
    // When the copy was last written: local time "yyyy-mm-dd hh:mm:ss" for the user, and
    // in nanoseconds since 1970 for the order of the copies.
    std::string time;
    int64_t writtenNs = 0;
    // The side file cannot be read whole: file and the editor that wrote the copy are
    // what could be read of it (the editor, failing that, from the copy's name).
    bool infoDamaged = false;
    // False for a side file without its copy.
    bool hasCopy = true;

    // Whether the changes belong to path (the same absolute path, or the same file).
    bool belongsTo(const std::string& path) const;
};

class Recovery {
public:
    static constexpr int32_t kDelayMs = 2000;

    explicit Recovery(TreeDocument& doc);
    ~Recovery();
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    // The recovery folder ("" when there is no state folder).
    static std::string folder();

    // The tree changed: the copy is brought up to date kDelayMs from now (a change while a
    // write is pending is covered by that write).
    void changed();
    // Brings the copy up to date now: written while the tree has unsaved changes, deleted
    // when it has none. A write that fails for a reason not told yet goes to the log and
    // to onWriteProblem; the first write that works after a failure is told too.
    void update();
    // Told with a description of the problem when the copy cannot be written for a new
    // reason (once per reason), and with "" when it is written again after that.
    std::function<void(const std::string& problem)> onWriteProblem;
    // Why the copy is not being written ("" while it is, or nothing failed yet).
    const std::string& writeProblem() const { return problem_; }
    // At the start of the editor: whether the recovery folder can be used (a folder not
    // there yet can). One that cannot is told as a failed write is.
    bool checkFolder();
    // Deletes this editor's copy and forgets a pending write (Save, New, Open, Quit).
    void discard();
    // The copy this editor wrote last ("" when it has none).
    const std::string& copyPath() const { return copyPath_; }
    bool writePending() const { return timer_ != 0; }

    // Copies of editors no longer running, the newest first; none when the recovery
    // folder cannot be used.
    static std::vector<FoundCopy> leftBehind();
    // Deletes a found copy with its side file.
    static void remove(const FoundCopy& c);
    // Renames a found copy and its side file out of the way (".damaged", then a number if
    // that is taken); returns the copy's new path.
    static std::string setAside(const FoundCopy& c);

private:
    void cancelTimer();
    // Inside a catch block: the failure of stage ("folder" or "copy") of a write, logged
    // when its reason is a new one; true then (it is to be told).
    bool failed(const std::string& stage, const std::string& dir);
    // A write worked: after a failure that is logged and told.
    void written();
    // Hands the problem (or "") to onWriteProblem.
    void tell() const;
    TreeDocument& doc_;
    ProcessIdentity self_;
    std::string copyPath_, infoPath_;
    int64_t timer_ = 0;
    // The reason told last ("" when the last write worked) and its description.
    std::string cause_, problem_;
};

}  // namespace frondel
