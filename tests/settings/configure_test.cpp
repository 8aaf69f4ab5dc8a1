// Configure in the main window: the settings read at start-up are shown in the options
// dialog, owned by the main window, and what OK stores is what the window reads next.
#include <gtest/gtest.h>

#include "app/tree.h"
#include "settings/coption.h"
#include "settings/frmoptions.h"
#include "settings_fixture.h"

namespace frondel::testing {
namespace {

using Configure = SettingsTest;

TEST_F(Configure, MainWindowShowsTheDialogAndReadsTheNewValues) {
    writeIni("[Trascinamento]\nDRAGDROP=Trascina|-1|1\nDRAGALL=Ovunque|-1|0\nOUTBOXERROR=Finestre|-1|0\n");
    Tree t;
    t.load();
    EXPECT_EQ(globalOptions().getIntVal("DRAGDROP"), 1);
    EXPECT_EQ(globalOptions().getIntVal("DRAGALL"), 0);

    hp.modalUser = [](Form& f) {
        auto& d = dynamic_cast<frmOptions&>(f);
        EXPECT_EQ(d.control("CKDRAGDROP").value(), 1);
        d.control("CKDRAGALL").userSetValue(1);
        d.cmdOK.userClick();
    };
    t.mnuConfigure.userClick();
    ASSERT_EQ(hp.owners.size(), 1u);
    EXPECT_EQ(hp.owners[0], &t);
    EXPECT_EQ(globalOptions().getIntVal("DRAGALL"), 1);
    EXPECT_NE(readBytes(path()).find("DRAGALL=Ovunque|-1|1\r\n"), std::string::npos);
    EXPECT_TRUE(hp.boxes.empty());
}

}  // namespace
}  // namespace frondel::testing
