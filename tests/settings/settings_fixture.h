// Shared test fixture of the settings tests: a fresh temporary program folder, a headless
// platform that fails on any message box it was not told to expect, and small helpers to
// write and read files byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "settings/coption.h"
#include "support/headless.h"
#include "support/platform.h"
#include "support/textfile.h"

namespace frondel::testing {

namespace fs = std::filesystem;

// The headless platform that also records the owner of every modal form.
class OwnerRecordingPlatform : public HeadlessPlatform {
public:
    void showModal(Form& form, Form* owner) override {
        owners.push_back(owner);
        HeadlessPlatform::showModal(form, owner);
    }
    std::vector<Form*> owners;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("frondel_settings_" + std::to_string(rd()) + "_" +
                                           std::to_string(rd()));
        fs::create_directories(dir);
        hp.setProgramFolder(dir.string());
        hp.onUnexpectedBox = [this](const MessageBoxRequest& r) {
            if (!allowBoxes) ADD_FAILURE() << "unexpected message box: " << r.text;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
        globalOptions() = cOption{};
    }
    void TearDown() override {
        TextFileFaults::reset();
        globalOptions() = cOption{};
        setPlatform(nullptr);
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    std::string path(const std::string& name = "FRONDEL.ini") const { return (dir / name).string(); }

    void writeBytes(const std::string& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary);
        f << bytes;
    }
    std::string readBytes(const std::string& p) const {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Writes an INI file with CR LF line ends from lines given with "\n".
    std::string writeIni(const std::string& textWithLf, const std::string& name = "FRONDEL.ini") {
        std::string crlf;
        for (char c : textWithLf) {
            if (c == '\n') crlf += "\r\n";
            else crlf += c;
        }
        writeBytes(path(name), crlf);
        return path(name);
    }
    // Everything written to this month's log so far ("" when there is none).
    std::string logText() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".log") all += readBytes(e.path().string());
        return all;
    }

    fs::path dir;
    OwnerRecordingPlatform hp;
    bool allowBoxes = false;
};

}  // namespace frondel::testing
