// Shared test fixture of the settings tests: a fresh temporary program folder, a headless
// platform that fails on any message box it was not told to expect, and small helpers to
// write and read files byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "settings/coption.h"
#include "winsys/headless.h"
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
    }

    std::string path(const std::string& name = "FRONDEL.ini") const { return tmp.file(name); }

    void writeBytes(const std::string& p, const std::string& bytes) const { testing_util::writeBytes(p, bytes); }
    std::string readBytes(const std::string& p) const { return testing_util::readBytes(p); }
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
    std::string logText() const { return testing_util::logText(dir); }

    testing_util::TempFolder tmp{"frondel_settings_"};
    fs::path dir = tmp.path();
    OwnerRecordingPlatform hp;
    bool allowBoxes = false;
};

}  // namespace frondel::testing
