// The editor: the main window Tree shown through the Qt platform.
#include <QApplication>

#include "app/tree.h"
#include "qt/qtplatform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frondel"));

    frondel::QtPlatform qtPlatform;
    frondel::setPlatform(&qtPlatform);
    int rc = 0;
    {
        frondel::Tree tree;
        tree.load();
        qtPlatform.show(tree);
        rc = QApplication::exec();
        // The windows go before the forms they show.
        qtPlatform.releaseWindows();
    }
    frondel::setPlatform(nullptr);
    return rc;
}
