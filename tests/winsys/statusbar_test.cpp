// cStatBar: a status bar made at run time with the standard six-panel layout.
#include "winsys/statusbar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/errors.h"
#include "winsys/headless.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Gives each test its own headless platform, form and scratch folder. The platform is installed by
// address, so it has to be detached in TearDown, before the fixture and its hp member are
// destroyed.
class StatBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random draws in the name keep test processes running side by side from sharing, and
        // then deleting, one folder.
        folder = fs::temp_directory_path() / ("frondel-sb-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(folder);
        hp.setProgramFolder(folder.string());  // writeLog's file goes here
        setPlatform(&hp);
    }
    void TearDown() override {
        setPlatform(nullptr);
        std::error_code ec;
        // The error_code overload reports a failed delete through ec instead of throwing, so a
        // file still held open does not fail the test.
        fs::remove_all(folder, ec);
    }

    // Text, width and mode of every panel.
    struct P {
        std::string text;
        float width;
        int16_t mode;
        bool operator==(const P&) const = default;
    };
    // Copies the panels into comparable values so that one EXPECT_EQ checks count, order and
    // content; panel numbers start at 1.
    static std::vector<P> panels(const StatusBar& b) {
        std::vector<P> r;
        for (int32_t i = 1; i <= b.panelCount(); ++i) r.push_back({b.panel(i).text, b.panel(i).width, b.panel(i).autoSize});
        return r;
    }

    HeadlessPlatform hp;
    Form form{"frmRun"};
    fs::path folder;
};

TEST_F(StatBarTest, StandardLayoutHasSixPanelsTheLastOneStretching) {
    cStatBar s;
    s.Initialize(form, "sbRun");
    ASSERT_NE(s.obj, nullptr);
    EXPECT_EQ(form.find("sbRun"), s.obj);
    EXPECT_EQ(s.obj->container(), nullptr);
    EXPECT_TRUE(s.obj->visible());
    EXPECT_EQ(s.Height(), 255);
    // This extra panel is missing from the six expected below, which proves that cnf replaces
    // existing panels rather than appending to them.
    s.obj->addPanel("left over");
    s.cnf();
    EXPECT_EQ(panels(*s.obj), (std::vector<P>{{"Date", 1000, 2},
                                              {"User", 1000, 2},
                                              {"Operation", 1000, 2},
                                              {"Model", 1000, 2},
                                              {"Obj", 1000, 2},
                                              {"messages", 1000, 1}}));
    EXPECT_TRUE(hp.boxes.empty());
}

TEST_F(StatBarTest, PanelOperations) {
    cStatBar s;
    s.Initialize(form, "sb");
    s.cnf();
    // The text lands in the last panel: "messages" in panel 6 becomes "saved".
    s.msg("saved");
    s.setText(1, "22/12/2024");
    // Despite the name, the count stays at six: panel 2 only changes its text from "User" to
    // "anna".
    s.addPanel(2, "anna");
    s.SBsetWidth(nullptr, 6, 2400);  // the stretching panel becomes fixed
    s.setWidthType(3, 1);
    s.setImage(4, ":/nodes/leaf.png");
    EXPECT_EQ(panels(*s.obj), (std::vector<P>{{"22/12/2024", 1000, 2},
                                              {"anna", 1000, 2},
                                              {"Operation", 1000, 1},
                                              {"Model", 1000, 2},
                                              {"Obj", 1000, 2},
                                              {"saved", 2400, 0}}));
    EXPECT_EQ(s.obj->panel(4).picture, ":/nodes/leaf.png");
    // Asking for mode 0 here ends with autoSize 2, although SBsetWidth above did bring panel 6 to
    // 0.
    s.setWidthType(4, 0);
    s.setImage(4, "");
    EXPECT_EQ(s.obj->panel(4).autoSize, 2);

    s.setName("status");
    EXPECT_EQ(s.name(), "status");
    s.setVisible(false);
    EXPECT_FALSE(s.obj->visible());
    s.setWidth(6000);
    s.setHeight(300);
    EXPECT_EQ(s.obj->width(), 6000.0f);
    EXPECT_EQ(s.Height(), 300);
    s.obj->setHeight(300.5f);
    EXPECT_EQ(s.Height(), 300);  // halves round to even
}

// Arrays use elements 0 to the last index minus one, one per panel.
TEST_F(StatBarTest, ArraysFollowTheUpperBoundRule) {
    cStatBar s;
    s.Initialize(form, "sb");
    // The last index is 2, so only elements 0 and 1 are used: "a" and "b" become panels 1 and 2,
    // "c" is dropped, and the last panel made stretches.
    s.addPanels({"a", "b", "c"});
    EXPECT_EQ(panels(*s.obj), (std::vector<P>{{"a", 1440, 2}, {"b", 1440, 1}}));
    // By the same rule 900 is ignored. Unlike SBsetWidth, this leaves the modes alone, so panel 2
    // still stretches.
    s.setWidths({500, 700, 900});
    EXPECT_EQ(panels(*s.obj), (std::vector<P>{{"a", 500, 2}, {"b", 700, 1}}));
    EXPECT_THROW(s.setWidths({1, 2, 3, 4}), AppError);  // panel 3 does not exist
}

TEST_F(StatBarTest, FailuresOfTheOtherOperationsReachTheCaller) {
    cStatBar s;
    s.Initialize(form, "sb");
    s.cnf();
    // The numbers just outside the valid range 1 to 6.
    for (int16_t bad : {0, 7}) {
        try {
            s.setText(bad, "x");
            ADD_FAILURE() << "panel " << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::SubscriptOutOfRange);
        }
    }
    EXPECT_THROW(s.setWidthType(1, 3), AppError);
}

TEST_F(StatBarTest, NameInUseIsLoggedAndLeavesNoBar) {
    // The label takes the name first, so Initialize cannot add its control. It reports that in a
    // message box instead of throwing and leaves obj null; later calls then throw.
    form.add(ControlKind::Label, "sb");
    cStatBar s;
    s.Initialize(form, "sb");
    EXPECT_EQ(s.obj, nullptr);
    ASSERT_EQ(hp.boxes.size(), 1u);
    // rfind with position 0 matches only at the start, making this a prefix test.
    EXPECT_EQ(hp.boxes[0].request.text.rfind("[0] ERRORE cStatBar:", 0), 0u) << hp.boxes[0].request.text;
    try {
        s.msg("x");
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::ObjectNotSet);
    }
    EXPECT_THROW(s.Height(), AppError);
}

}  // namespace
}  // namespace frondel
