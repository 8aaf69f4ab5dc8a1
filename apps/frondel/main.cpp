// The editor: the main window Tree shown through the Qt platform.
//
//   frondel [FILE]
//   frondel --help | --version
//
// FILE, when given, is read right after the window first shows, as Open reads a file
// chosen in its dialog (a ".tre" file is read as a text tree); before that, unsaved
// changes kept by an editor that stopped without saving are offered for recovery. Qt's
// own options (such as -platform) are taken by QApplication; arguments after FILE are
// ignored with a usage line on standard error. --help and --version print and end the
// program before any window system is contacted.
//
// The window runs on a thread of its own with a large stack. Qt's tree view lays out,
// scrolls to and hit-tests its rows by recursing once per level of the tree, so a chain
// as deep as a document may be (32,767 levels below the root) needs some 16 MB of stack
// where the process's main thread usually has 8 MB. The thread's stack is reserved
// address space: only the part a deep tree really touches takes memory.
#include <QApplication>
#include <QIcon>

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/tree.h"
#include "qt/qtplatform.h"
#include "support/version.h"

namespace {

constexpr const char* kHelp =
    "Usage: frondel [OPTIONS] [FILE]\n"
    "\n"
    "Frondel edits trees of named nodes and saves them as text trees (.tre) or XML.\n"
    "FILE, when given, is opened at start: a name ending in .tre is read as a text tree,\n"
    "any other as XML.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the version and exit\n"
    "  Qt's own options (for example -platform offscreen) are accepted as well.\n"
    "\n"
    "Files: when FRONDEL.ini stands beside the program, the program's folder holds\n"
    "everything. Otherwise the settings are $XDG_CONFIG_HOME/frondel/FRONDEL.ini\n"
    "(default ~/.config; copied from <prefix>/share/frondel on the first start), the log\n"
    "and the list of recent files are in $XDG_STATE_HOME/frondel (default ~/.local/state),\n"
    "and icons come from $XDG_DATA_HOME/frondel/icons when that folder exists, else from\n"
    "<prefix>/share/frondel/icons.\n";

// Room for the deepest tree many times over, also when frames are larger (sanitizer
// builds, other styles).
constexpr size_t kWindowStackBytes = size_t{512} << 20;

// What an argument asks for before the window system is started.
enum class Early { None, Help, Version };

Early earlyRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) break;  // what follows is a file name
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return Early::Help;
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) return Early::Version;
    }
    return Early::None;
}

int runEditor(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frondel"));
    QApplication::setApplicationVersion(QString::fromLatin1(frondel::kVersion));
    // A "--" that kept a file name from being taken as an option is not itself the file.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!args.isEmpty() && args.first() == QLatin1String("--")) args.removeFirst();
    if (args.size() > 1) std::fprintf(stderr, "usage: frondel [FILE]  (further arguments ignored)\n");

    frondel::QtPlatform qtPlatform;
    frondel::setPlatform(&qtPlatform);
    // The installed icon theme's picture, else the one shipped with the program. 128 x 128:
    // a larger window icon can exceed one X request and is then dropped.
    const QString shipped = QString::fromStdString(qtPlatform.folders().dataFolder) + QStringLiteral("/frondel.png");
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("frondel"), QIcon(shipped)));
    int rc = 0;
    {
        frondel::Tree tree;
        tree.load();
        // Every file the editor replaces keeps its versions; a save whose versions could
        // not be kept says so once in the window's log line.
        tree.keepVersionsOfSaves();
        qtPlatform.show(tree);
        // The window is shown first, holding the root node; then unsaved work left by an
        // editor that stopped is offered and FILE is read, so that every message about them
        // has the window as its owner (a box paints the window behind it while it waits).
        tree.startUp(args.isEmpty() ? std::string() : args.first().toStdString());
        rc = QApplication::exec();
        frondel::Tree::stopKeepingVersions();
        // The windows go before the forms they show.
        qtPlatform.releaseWindows();
    }
    frondel::setPlatform(nullptr);
    return rc;
}

struct EditorArgs {
    int argc;
    char** argv;
    int rc = 1;
};

void* editorThread(void* p) {
    auto* a = static_cast<EditorArgs*>(p);
    a->rc = runEditor(a->argc, a->argv);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    switch (earlyRequest(argc, argv)) {
    case Early::Help: return std::fputs(kHelp, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case Early::Version: return std::printf("frondel %s\n", frondel::kVersion) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case Early::None: break;
    }
    EditorArgs editor{argc, argv};
    pthread_attr_t attr;
    pthread_t thread;
    int err = pthread_attr_init(&attr);
    if (err == 0) {
        err = pthread_attr_setstacksize(&attr, kWindowStackBytes);
        if (err == 0) err = pthread_create(&thread, &attr, editorThread, &editor);
        pthread_attr_destroy(&attr);
    }
    if (err != 0) {
        // Without the large stack the editor still runs; only very deep trees are at risk.
        std::fprintf(stderr, "frondel: no thread with a %zu MB stack (%s); deep trees may not show\n",
                     kWindowStackBytes >> 20, std::strerror(err));
        return runEditor(argc, argv);
    }
    pthread_join(thread, nullptr);
    return editor.rc;
}
