/*
 * Connects the program to its surroundings: the current platform object, the folders its files
 * live in, and message boxes. Calls go through platform(), which hands out the pointer set by
 * setPlatform() or, when that is null, a built-in object that shows nothing. locateFolders() works
 * out a folder set from the executable's place and a FolderEnvironment of callbacks, while
 * folders(), prepareSettingsFile() and dialogStartFolder() read the set held by the current
 * platform. A platform must therefore be installed before these are called if its folders are to
 * count.
 */
#include "support/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "support/errors.h"
#include "support/textfile.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// sees the same variables as this process.
extern char** environ;

namespace frondel {

namespace fs = std::filesystem;

namespace {

// The path as text, without "." and ".." parts and without a trailing separator.
std::string cleanPath(const fs::path& p) {
    // Purely textual, so the path need not exist and links are not resolved: "/a/b/../c/" becomes
    // "/a/c/", and the loop below then makes it "/a/c". The size test keeps the root "/" from
    // becoming empty.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool isFolder(const fs::path& p) {
    // With an error code the query does not throw on a file system error; a missing or unreachable
    // path simply counts as no folder.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// An environment value that is set, not empty and an absolute path.
std::optional<std::string> absoluteVariable(const FolderEnvironment& env, const std::string& name) {
    // Calling an empty std::function would throw, so a callback left unset is treated like an
    // unset variable.
    if (!env.variable) return std::nullopt;
    std::optional<std::string> v = env.variable(name);
    if (!v || v->empty() || v->front() != '/') return std::nullopt;
    return v;
}

// Tries HOME, then the account's home, then "/", so callers always get an absolute path to build
// on.
std::string homeFolder(const FolderEnvironment& env) {
    if (std::optional<std::string> home = absoluteVariable(env, "HOME")) return cleanPath(*home);
    if (env.accountHome) {
        const std::string h = env.accountHome();
        if (!h.empty() && h.front() == '/') return cleanPath(h);
    }
    return "/";
}

// $name when it is a usable absolute path, else home/fallback; then "frondel" below it.
std::string xdgFolder(const FolderEnvironment& env, const std::string& name, const std::string& home,
                      const char* fallback) {
    const std::optional<std::string> v = absoluteVariable(env, name);
    // With the variable "/cfg" the result is "/cfg/frondel"; without it, home "/home/u" and
    // fallback ".config" give "/home/u/.config/frondel".
    const fs::path base = v ? fs::path(*v) : fs::path(home) / fallback;
    return cleanPath(base / "frondel");
}

// The first line `xdg-user-dir DOCUMENTS` prints, run directly (no shell); "" when the
// tool is missing or fails.
std::string runXdgUserDirDocuments() {
    int out[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; the copy that dup2 puts on its
    // standard output does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char arg0[] = "xdg-user-dir";
    char arg1[] = "DOCUMENTS";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, arg0, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading, or read() would never report end of
    // file.
    close(out[1]);
    std::string text;
    if (rc == 0) {
        // The size is tested before each read, so text can end at most 511 bytes above 8191 plus
        // one, that is 8703. An interrupted read appends nothing and is tried again.
        char buf[512];
        ssize_t n;
        // A path is short; more than a few kilobytes is not an answer worth reading.
        while (text.size() < 8192 && ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    // Closed before the wait: a child still writing after the size limit then gets a broken pipe
    // instead of blocking on a full one, which would leave waitpid hanging.
    close(out[0]);
    if (rc != 0) return "";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure just like a nonzero exit code, and any text already read
    // is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    const std::size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text;
}

std::string passwordHome() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::string buf(16384, '\0');
    // A user without an entry gives return value 0 with found null, hence both tests. pw_dir
    // points into buf, so it has to be copied into the returned string before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir) return "";
    return pw.pw_dir;
}

Platform* installed = nullptr;

// A printer whose jobs go nowhere.
class DiscardingPrinter : public Printer {
public:
    void setFontBold(bool bold) override { bold_ = bold; }
    bool fontBold() const override { return bold_; }
    void print(const std::string&, bool) override {}
    void endDoc() override {}
    void killDoc() override {}

private:
    // Kept although nothing is printed, so that code which saves and restores the bold state reads
    // back what it set.
    bool bold_ = false;
};

// The platform of a process that installed none: every box gets its default answer,
// dialogs are cancelled, nothing is shown or printed and timers never run.
class NoWindowsPlatform : public Platform {
public:
    NoWindowsPlatform() : programFolder_(executableFolder()), folders_(portableFolders(programFolder_)) {}
    MsgResult messageBox(const MessageBoxRequest& request) override { return defaultAnswer(request); }
    std::optional<std::string> fileDialog(const FileDialogRequest&) override { return std::nullopt; }
    void beep() override {}
    Printer& printer() override { return printer_; }
    void doEvents() override {}
    std::string programFolder() override { return programFolder_; }
    const AppFolders& folders() override { return folders_; }
    std::tm localTime() override {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return t;
    }
    LocaleSeparators separators() override { return {}; }
    void showModal(Form&, Form*) override {}
    void show(Form&) override {}
    void popupMenu(Form&, MenuItem&) override {}
    bool openWithDefaultApp(const std::string&, std::string& reason) override {
        reason = "no desktop is available";
        return false;
    }
    int64_t startTimer(int32_t, std::function<void()>) override { return 0; }
    void cancelTimer(int64_t) override {}

private:
    DiscardingPrinter printer_;
    // Must stay declared before folders_: members are initialised in declaration order, and
    // folders_ is computed from this one.
    std::string programFolder_;
    AppFolders folders_;
};

Platform& builtIn() {
    // Built on first use, so the executable's folder is looked up only if the fallback is really
    // needed; it then lasts until the process ends.
    static NoWindowsPlatform p;
    return p;
}

}  // namespace

MsgResult defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return MsgResult::OK;
}

MsgResult defaultAnswer(const MessageBoxRequest& request) {
    return request.defaultButton ? *request.defaultButton : defaultAnswer(request.buttons);
}

Platform& platform() { return installed ? *installed : builtIn(); }

// Only the pointer is stored, so the object must outlive its use here or be replaced by nullptr
// first.
void setPlatform(Platform* p) { installed = p; }

// ---- folders ----

FolderEnvironment processEnvironment() {
    FolderEnvironment env;
    env.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        // Copied at once, because a later change to the environment may invalidate the pointer
        // from getenv.
        return std::string(v);
    };
    env.documentsFolder = runXdgUserDirDocuments;
    env.accountHome = passwordHome;
    return env;
}

AppFolders portableFolders(const std::string& folder) {
    AppFolders f;
    f.portable = true;
    f.programFolder = folder;
    f.dataFolder = folder;
    std::string base = folder;
    // Avoids a doubled separator: "/" gives "/FRONDEL.ini" and "/opt/f" gives
    // "/opt/f/FRONDEL.ini". defaultSettings stays empty, which means there is nothing to copy.
    if (!base.empty() && base.back() != '/') base += '/';
    f.settingsFile = base + kSettingsFileName;
    f.iconsBase = folder;
    f.stateFolder = folder;
    f.dialogFolder = folder;
    return f;
}

std::string executableFolder() {
    std::error_code ec;
    // On Linux this link names the running binary, however it was started. The current folder,
    // then ".", stand in when it cannot be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) return exe.parent_path().string();
    fs::path cwd = fs::current_path(ec);
    if (!ec) return cwd.string();
    return ".";
}

AppFolders locateFolders(const std::string& exeFolder, const FolderEnvironment& env) {
    // Cleaned first because parent_path() of "/usr/bin/" is "/usr/bin", whereas the data folder
    // needs "/usr", giving "/usr/share/frondel".
    const fs::path exe = fs::path(cleanPath(exeFolder));
    std::error_code ec;
    if (fs::is_regular_file(exe / kSettingsFileName, ec)) return portableFolders(cleanPath(exe));

    AppFolders f;
    f.portable = false;
    f.programFolder = cleanPath(exe);
    // <prefix>/bin/frondel -> <prefix>/share/frondel, whatever the prefix is.
    f.dataFolder = cleanPath(exe.parent_path() / "share" / "frondel");
    f.defaultSettings = cleanPath(fs::path(f.dataFolder) / kSettingsFileName);
    const std::string home = homeFolder(env);
    f.settingsFile = cleanPath(fs::path(xdgFolder(env, "XDG_CONFIG_HOME", home, ".config")) / kSettingsFileName);
    f.stateFolder = xdgFolder(env, "XDG_STATE_HOME", home, ".local/state");
    const std::string userData = xdgFolder(env, "XDG_DATA_HOME", home, ".local/share");
    // The choice is made once, here: an icons folder the user creates later counts only when the
    // folders are located again.
    f.iconsBase = isFolder(fs::path(userData) / "icons") ? userData : f.dataFolder;
    const std::string documents = env.documentsFolder ? env.documentsFolder() : std::string();
    // Relative answers and folders that do not exist fall back to home, which itself is not
    // checked for existence.
    f.dialogFolder = !documents.empty() && documents.front() == '/' && isFolder(documents) ? cleanPath(documents) : home;
    return f;
}

const AppFolders& folders() { return platform().folders(); }

std::string stateFolder() { return folders().stateFolder; }

bool ensureFolder(const std::string& folder, std::string& message) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // Checks the result rather than the return value of create_directories, which is also false
    // when the folder already exists, for instance because another process just made it.
    if (!ec && fs::is_directory(folder, ec)) return true;
    std::string reason = ec ? ec.message() : std::string("a file of that name is in the way");
    message = "Cannot create the folder " + folder + ": " + reason;
    return false;
}

bool prepareSettingsFile(std::string& message) {
    const AppFolders& f = folders();
    if (f.portable || f.defaultSettings.empty()) return true;
    // The test below looks at the link itself, so even a link with no target counts as present and
    // is not replaced.
    std::error_code ec;
    // Whatever stands there is the user's: a file is read as it is, anything else is
    // reported by the reader.
    if (fs::symlink_status(f.settingsFile, ec).type() != fs::file_type::not_found && !ec) return true;
    std::string bytes;
    try {
        // Read before any folder is made, so unreadable defaults leave no empty settings folder
        // behind.
        bytes = readFileBytes(f.defaultSettings);
    } catch (const AppError& e) {
        message = "The default settings cannot be read: " + e.description();
        return false;
    }
    if (!ensureFolder(fs::path(f.settingsFile).parent_path().string(), message)) {
        message = "Cannot create the settings file " + f.settingsFile + ".\n" + message;
        return false;
    }
    try {
        atomicWriteFile(f.settingsFile, bytes);
    } catch (const AppError& e) {
        message = "Cannot create the settings file " + f.settingsFile + ": " + e.description();
        return false;
    }
    return true;
}

std::string dialogStartFolder(const std::string& currentFile) {
    const AppFolders& f = folders();
    if (f.portable) return f.programFolder;
    if (!currentFile.empty()) {
        std::error_code ec;
        fs::path folder = fs::path(nativePath(currentFile)).parent_path();
        // A bare name like "a.txt" has no parent and falls through to dialogFolder, while
        // "notes/a.txt" is resolved against the current folder.
        if (!folder.empty()) {
            folder = fs::absolute(folder, ec);
            if (!ec && isFolder(folder)) return cleanPath(folder);
        }
    }
    return f.dialogFolder;
}

MsgResult msgBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
    // defaultButton stays unset, so the first button of the set is the default.
    MessageBoxRequest r;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    r.title = title;
    return platform().messageBox(r);
}

MsgResult msgBox(const MessageBoxRequest& request) { return platform().messageBox(request); }

}  // namespace frondel
