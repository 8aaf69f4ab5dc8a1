// Shared fixture of the dynamic form tests: a headless platform with a temporary program
// folder (for the log), a form shaped like the options dialog (fraRight holding
// TabStrip1, 8895 x 4695 twips) and helpers that build a tab page with its content frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "winsys/form.h"

namespace frondel::testing {

namespace fs = std::filesystem;

class DynformTest : public ::testing::Test {
protected:
    void SetUp() override {
        hp.setProgramFolder(dir.string());
        setPlatform(&hp);
        form = std::make_unique<Form>("frmOptions");
        form->setWidth(9200);
        form->setHeight(6300);
        fraRight = &form->add(ControlKind::Frame, "fraRight");
        fraRight->move(0, 0, 8895, 4695);
        fraRight->setBorderStyle(0);
        strip = &form->addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", fraRight);
        strip->move(0, 0, 8895, 4695);
    }
    void TearDown() override {
        coll.Clear();
        form.reset();
        setPlatform(nullptr);
    }

    // A frame made as the options dialog makes them.
    std::shared_ptr<cFrame> makeFrame(const std::string& name, Control* container = nullptr) {
        auto f = std::make_shared<cFrame>();
        f->Initialize(&coll, container ? container : fraRight, name);
        coll.Add(f, name);
        return f;
    }
    // Tab page "TAB" n with its content frame "FRA" n inside; returns the content frame.
    std::shared_ptr<cFrame> makePage(int n = 1) {
        auto page = makeFrame("TAB" + std::to_string(n));
        auto content = makeFrame("FRA" + std::to_string(n));
        content->obj->setContainer(page->obj);
        page->visible(true);
        content->visible(true);
        return content;
    }

    std::vector<std::string> boxes() const { return hp.boxTexts(); }
    // The text of a box shown by writeLog.
    static std::string logBox(const std::string& text) { return "[0] " + text + "\r\n"; }
    std::string logText() const { return testing_util::logText(dir); }
    void italianSeparators() { hp.setSeparators(LocaleSeparators{U',', U'.', U'/'}); }

    testing_util::TempFolder tmp{"frondel_dynform_"};
    fs::path dir = tmp.path();
    HeadlessPlatform hp;
    std::unique_ptr<Form> form;
    Control* fraRight = nullptr;
    TabStrip* strip = nullptr;
    cObjColl coll;
};

}  // namespace frondel::testing
