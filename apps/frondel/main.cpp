// The editor: the main window Tree shown through the Qt platform.
//
//   frondel [FILE]
//
// FILE, when given, is open when the window first shows, as Open leaves it after FILE was
// chosen in its dialog (a ".tre" file is read as a text tree). Qt's own options (such as
// -platform) are taken by QApplication; arguments after FILE are ignored with a usage
// line on standard error.
#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "app/tree.h"
#include "qt/qtplatform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frondel"));
    // 128 x 128: a larger window icon can exceed one X request and is then dropped.
    QApplication::setWindowIcon(QIcon(QApplication::applicationDirPath() + QStringLiteral("/frondel.png")));
    if (argc > 2) std::fprintf(stderr, "usage: frondel [FILE]  (further arguments ignored)\n");

    frondel::QtPlatform qtPlatform;
    frondel::setPlatform(&qtPlatform);
    int rc = 0;
    {
        frondel::Tree tree;
        tree.load();
        // Read before the window is first shown, so that it appears with the tree.
        if (argc > 1) tree.openAtStart(QString::fromLocal8Bit(argv[1]).toStdString());
        qtPlatform.show(tree);
        rc = QApplication::exec();
        // The windows go before the forms they show.
        qtPlatform.releaseWindows();
    }
    frondel::setPlatform(nullptr);
    return rc;
}
