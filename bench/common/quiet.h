// The headless platform of a benchmark that runs the main window's commands: its program
// folder (and with it the state folder, where recovery copies, views and versions go) is a
// temporary folder of its own, removed afterwards, and every message box is counted and
// answered with its default button, so a run that raised one can say so.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {

struct QuietPlatform {
    // name tells the temporary folders of the benchmarks apart.
    explicit QuietPlatform(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("frondel-" + name + "-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        hp.setProgramFolder(dir.string());
        hp.onUnexpectedBox = [this](const MessageBoxRequest& r) {
            ++boxes;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
    }
    ~QuietPlatform() {
        setPlatform(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    QuietPlatform(const QuietPlatform&) = delete;
    QuietPlatform& operator=(const QuietPlatform&) = delete;

    HeadlessPlatform hp;
    std::filesystem::path dir;
    int boxes = 0;
};

}  // namespace frondel
