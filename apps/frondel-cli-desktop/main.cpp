// frondel-cli-desktop: frondel-cli with the parts that need Qt, the printer that writes
// PDF files (--pdf) and real windows (--show). frondel-cli, which links no Qt, hands the
// commands that need them over to this program; the command logic is the same
// (src/app/cli).
#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "qt/qtplatform.h"
#include "qt/qtprinter.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace {

int qtArgc = 1;
char qtArg0[] = "frondel-cli";
char* qtArgv[] = {qtArg0, nullptr};
std::unique_ptr<QApplication> app;

bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The application object Qt needs for fonts and windows, made on first use. Without a
// window to show, a screenless platform does when there is no display.
QApplication& qtApp(bool needsWindows) {
    if (!app) {
        // Qt's own notes (paths, fonts, a painter that could not start) would mix with the
        // box lines on standard error; the failures that matter reach the tool as errors.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << msg.toStdString() << '\n';
        });
        if (!needsWindows && !haveDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    return *app;
}

// Installs the desktop platform for the life of the object; the windows it still holds
// go before the forms they show.
class DesktopScope {
public:
    DesktopScope() : before_(&frondel::platform()) { frondel::setPlatform(&desktop_); }
    ~DesktopScope() {
        desktop_.releaseWindows();
        frondel::setPlatform(before_);
    }
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

private:
    frondel::QtPlatform desktop_;
    frondel::Platform* before_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    frondel::CliHooks hooks;
    hooks.folders = [] { return frondel::locateFolders(frondel::executableFolder(), frondel::processEnvironment()); };
    hooks.pdfPrinter = [](const std::string& path, std::string& reason) -> std::unique_ptr<frondel::Printer> {
        (void)reason;
        qtApp(false);
        return std::make_unique<frondel::QtPrinter>(path);
    };
    hooks.withDesktop = [](const std::function<int()>& body, std::ostream& err) -> int {
        if (!haveDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            err << "frondel-cli: --show needs a display (DISPLAY is not set)\n";
            return 1;
        }
        qtApp(true);
        DesktopScope desktop;
        return body();
    };
    const int status = frondel::runCli(std::move(args), std::cout, std::cerr, hooks);
    std::cout.flush();
    // Qt is taken down while the program's own objects still exist.
    app.reset();
    return status;
}
