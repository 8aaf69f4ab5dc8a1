// Recovery of unsaved work. While the tree has unsaved changes, a copy of it is kept in
// the folder "recovery" of the per-user state folder (stateFolder(): installed,
// $XDG_STATE_HOME/frondel/recovery or ~/.local/state/frondel/recovery), written at most kDelayMs after a change and never
// more often; a side file beside it names the file the changes belong to, the time the
// copy was first written and the editor process that writes it. A copy is named by that process and that
// file, so editors running at once never touch each other's copies; a copy whose process
// is no longer running is found at the next start-up and offered to the user.
#pragma once

#include <cstdint>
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
    std::string file;   // the file the changes belong to
    std::string time;   // when the copy was last written, local time "yyyy-mm-dd hh:mm:ss"
    // The side file cannot be read: file and time are then unknown.
    bool unreadable = false;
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
    // when it has none. A failure goes to the log; nothing is shown.
    void update();
    // Deletes this editor's copy and forgets a pending write (Save, New, Open, Quit).
    void discard();
    // The copy this editor wrote last ("" when it has none).
    const std::string& copyPath() const { return copyPath_; }
    bool writePending() const { return timer_ != 0; }

    // Copies of editors no longer running, the newest first.
    static std::vector<FoundCopy> leftBehind();
    // Deletes a found copy with its side file.
    static void remove(const FoundCopy& c);
    // Renames a found copy and its side file out of the way (".damaged", then a number if
    // that is taken); returns the copy's new path.
    static std::string setAside(const FoundCopy& c);

private:
    void cancelTimer();
    TreeDocument& doc_;
    ProcessIdentity self_;
    std::string copyPath_, infoPath_;
    int64_t timer_ = 0;
};

}  // namespace frondel
