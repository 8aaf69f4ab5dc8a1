// frondel-cli: the command logic lives in src/app/cli (no Qt); this file adds the parts
// that need Qt: the printer that writes PDF files (--pdf) and real windows (--show).
#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "qt/qtprinter.h"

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
        if (!needsWindows && !haveDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    return *app;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    frondel::CliHooks hooks;
    hooks.pdfPrinter = [](const std::string& path, std::string& reason) -> std::unique_ptr<frondel::Printer> {
        (void)reason;
        qtApp(false);
        return std::make_unique<frondel::QtPrinter>(path);
    };
    const int status = frondel::runCli(std::move(args), std::cout, std::cerr, hooks);
    std::cout.flush();
    return status;
}
