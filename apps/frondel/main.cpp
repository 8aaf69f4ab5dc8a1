// The editor: the main window Tree shown through the Qt platform.
//
//   frondel [FILE]
//   frondel --help | --version
//
// FILE, when given, is open when the window first shows, as Open leaves it after FILE was
// chosen in its dialog (a ".tre" file is read as a text tree); before that, unsaved
// changes kept by an editor that stopped without saving are offered for recovery. Qt's
// own options (such as -platform) are taken by QApplication; arguments after FILE are
// ignored with a usage line on standard error. --help and --version print and end the program before any
// window system is contacted.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "app/tree.h"
#include "qt/qtplatform.h"
#include "support/version.h"

namespace {

constexpr const char* kHelp =
    "Usage: frondel [OPTIONS] [FILE]\n"
    "\n"
    "Frondel edits trees of named nodes and saves them as XML.\n"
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

}  // namespace

int main(int argc, char** argv) {
    switch (earlyRequest(argc, argv)) {
    case Early::Help: return std::fputs(kHelp, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case Early::Version: return std::printf("frondel %s\n", frondel::kVersion) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case Early::None: break;
    }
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
        // Before the window is first shown, so that it appears with the tree: unsaved work
        // left by an editor that stopped is offered first, then FILE is read.
        tree.startUp(args.isEmpty() ? std::string() : args.first().toStdString());
        qtPlatform.show(tree);
        rc = QApplication::exec();
        // The windows go before the forms they show.
        qtPlatform.releaseWindows();
    }
    frondel::setPlatform(nullptr);
    return rc;
}
