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
// The window runs on a thread of its own with a large stack. Qt's tree view lays out its
// rows by recursing once per level of the tree, so a chain as deep as a document may be
// (32,767 levels below the root) needs some 11 MB of stack where the process's main
// thread usually has 8 MB. The thread's stack is reserved address space: only the part a
// deep tree really touches takes memory, but all of it counts against a limit of the
// address space (ulimit -v). Under such a limit the largest stack that leaves the rest of
// the program its room is taken, down to one that still holds the deepest tree with room
// to spare; when not even that fits, the window runs on the main thread, its tree view
// shows branches only as deep as that stack holds, and the window says so.
#include <QApplication>
#include <QIcon>

#include <alloca.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "app/tree.h"
#include "document/document.h"
#include "qt/qtplatform.h"
#include "qt/renderer.h"
#include "qt/treewidget.h"
#include "support/platform.h"
#include "support/vbstring.h"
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

// The stacks tried for the window's thread, largest first: room for the deepest tree many
// times over, also when frames are larger (sanitizer builds, other styles), then less
// address space that still holds it several times.
constexpr size_t kWindowStackBytes[] = {size_t{512} << 20, size_t{256} << 20, size_t{64} << 20};

// The address space the editor needs besides the window's stack, under a limit (with one
// malloc arena, below): it opened, expanded and searched the deepest tree on X in at most
// 105 MB more than the 77 MB it has mapped at start; this leaves half as much again.
constexpr size_t kProgramAddressSpace = size_t{160} << 20;

// The address space still free under the process's limit; SIZE_MAX when there is no
// limit or the space in use cannot be read.
size_t freeAddressSpace() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    // The first field of statm: the pages the process has mapped.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return SIZE_MAX;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (!read || pageBytes <= 0) return SIZE_MAX;
    const unsigned long long used = pages * static_cast<unsigned long long>(pageBytes);
    return limit.rlim_cur > used ? static_cast<size_t>(limit.rlim_cur - used) : 0;
}

// Tells the user, in the window, that its tree view shows branches only down to
// deepest levels below the root.
void tellDepthLimit(frondel::Tree& tree, int32_t deepest) {
    const std::string levels =
        frondel::str::formatPattern(static_cast<double>(deepest), "#,##0", frondel::platform().separators());
    const std::string text = "Deep trees are limited: this window shows " + levels +
                             " levels below the root (the editor did not get the memory for a larger stack).";
    // The log line says it at once; the Expand all button's tip keeps saying it.
    tree.txtLog.setText(text);
    tree.cmdExpand.setToolTip(text);
}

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
        const frondel::FormWindow* window = qtPlatform.windowFor(tree);
        const frondel::NodeTreeView* view = window ? window->treeView("TreeView1") : nullptr;
        if (view && view->depthLimit() < frondel::kMaxNodeCount) tellDepthLimit(tree, view->depthLimit());
        rc = QApplication::exec();
        frondel::Tree::stopKeepingVersions();
        // The windows go before the forms they show.
        qtPlatform.releaseWindows();
    }
    frondel::setPlatform(nullptr);
    return rc;
}

// The main thread's stack grows only as it is used, and under an address-space limit the
// heap may take that room first. A window on the main thread counts on the whole stack
// (its tree view shows as many levels as the stack holds), so the stack is grown to its
// limit at once: the usual 8 MB, or less when the limit is lower.
constexpr rlim_t kMainStackBytes = rlim_t{8} << 20;

__attribute__((noinline)) void growMainStack() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMainStackBytes) {
        limit.rlim_cur = kMainStackBytes;
        if (setrlimit(RLIMIT_STACK, &limit) != 0) return;
    }
    const size_t room = frondel::stackBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    // A few pages above the limit are left as they are.
    constexpr size_t kKeep = size_t{64} << 10;
    if (room <= kKeep) return;
    const size_t bytes = room - kKeep;
    auto* stack = static_cast<volatile char*>(alloca(bytes));
    // From the top down, a page at a time, as the stack grows.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t at = bytes; at > page; at -= page) stack[at - 1] = 0;
    stack[0] = 0;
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
    const size_t room = freeAddressSpace();
    // Under a limit, one malloc arena for all threads: glibc otherwise gives each thread
    // that allocates an arena of its own and reserves 64 MB of address space for each, and
    // it is these reservations, not the memory in use, that use the limit up (the window
    // with the deepest tree: 155 MB of them with three threads, 27 MB with one arena).
    if (room != SIZE_MAX) mallopt(M_ARENA_MAX, 1);
    int err = 0;
    for (const size_t bytes : kWindowStackBytes) {
        if (room != SIZE_MAX && (room < kProgramAddressSpace || room - kProgramAddressSpace < bytes)) continue;
        pthread_attr_t attr;
        pthread_t thread;
        err = pthread_attr_init(&attr);
        if (err != 0) break;
        err = pthread_attr_setstacksize(&attr, bytes);
        if (err == 0) err = pthread_create(&thread, &attr, editorThread, &editor);
        pthread_attr_destroy(&attr);
        if (err == 0) {
            if (bytes != kWindowStackBytes[0])
                std::fprintf(stderr, "frondel: the window runs with a %zu MB stack (the address space is limited)\n",
                             bytes >> 20);
            pthread_join(thread, nullptr);
            return editor.rc;
        }
    }
    // Without a thread of its own the editor still runs; its tree view then shows branches
    // only as deep as the main thread's stack holds, and the window says so.
    std::fprintf(stderr, "frondel: no thread with a %zu MB stack (%s); the window runs on the main thread and "
                 "shows deep trees only in part\n",
                 kWindowStackBytes[std::size(kWindowStackBytes) - 1] >> 20,
                 err != 0 ? std::strerror(err) : "the address space is limited");
    growMainStack();
    return runEditor(argc, argv);
}
