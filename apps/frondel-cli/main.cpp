// frondel-cli: the command logic lives in src/app/cli; this program links no Qt. A
// command that needs the desktop (print --pdf, form --show, options --show) is handed
// over, with the same arguments, to frondel-cli-desktop, which does the rest.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "support/platform.h"

namespace {

namespace fs = std::filesystem;

// frondel-cli-desktop beside this program (a build's bin/), or where the installed
// layout keeps it: <prefix>/libexec/frondel/.
std::string desktopProgram() {
    const fs::path here = frondel::executableFolder();
    for (const fs::path& p : {here / "frondel-cli-desktop", here.parent_path() / "libexec" / "frondel" / "frondel-cli-desktop"}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    frondel::CliHooks hooks;
    hooks.keepVersions = true;
    hooks.folders = [] { return frondel::locateFolders(frondel::executableFolder(), frondel::processEnvironment()); };
    hooks.onDesktop = [argc, argv]() -> int {
        const std::string program = desktopProgram();
        if (program.empty()) {
            std::cerr << "frondel-cli: this command needs frondel-cli-desktop, which is not installed\n";
            return 1;
        }
        std::cout.flush();
        std::vector<char*> to{const_cast<char*>(program.c_str())};
        to.insert(to.end(), argv + 1, argv + argc);
        to.push_back(nullptr);
        ::execv(program.c_str(), to.data());
        std::cerr << "frondel-cli: cannot run " << program << ": " << std::strerror(errno) << '\n';
        return 1;
    };
    const int status = frondel::runCli(std::move(args), std::cout, std::cerr, hooks);
    std::cout.flush();
    return status;
}
