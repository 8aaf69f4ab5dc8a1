// The table of file formats: the extension rule of the editor and of frondel-cli, the
// names --as and --to take, and the file dialog's filter made from the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/tempfolder.h"
#include "formats/registry.h"

namespace frondel {
namespace {

TEST(FormatRegistry, TheExtensionRulePicksByExtensionInAnyCaseAndFallsBackToXml) {
    testing_util::TempFolder tmp{"frondel_registry_"};
    const std::string folder = tmp.path().string();
    const struct {
        std::string path;
        const char* read;    // formatToRead
        const char* write;   // formatToWrite
        const char* editor;  // editorFormatFor
    } cases[] = {
        {"a.tre", "tre", "tre", "tre"},
        {"A.TRE", "tre", "tre", "tre"},
        {"a.xml", "xml", "xml", "xml"},
        {"a.ini", "ini", "ini", "xml"},  // the editor opens and saves only its own two
        {"a.Ini", "ini", "ini", "xml"},
        {"a.txt", "xml", "xml", "xml"},
        {"noextension", "xml", "xml", "xml"},
        {"a.tre.bak", "xml", "xml", "xml"},
        {folder, "dir", "xml", "xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(formatToRead(c.path).name, c.read);
        EXPECT_STREQ(formatToWrite(c.path).name, c.write);
        EXPECT_STREQ(editorFormatFor(c.path).name, c.editor);
    }
}

TEST(FormatRegistry, NamesDialogFilterAndMimeTypesComeFromTheTable) {
    EXPECT_EQ(readableNames(), "xml, tre, ini, dir or sep");
    EXPECT_EQ(writableNames(), "xml, nodexml, tre or ini");
    ASSERT_NE(formatNamed("nodexml"), nullptr);
    EXPECT_EQ(formatNamed("nodexml")->read, nullptr);
    EXPECT_EQ(formatNamed("dir")->write, nullptr);
    EXPECT_EQ(formatNamed("html"), nullptr);
    EXPECT_EQ(fileDialogFilter(),
              "XML Files (*.xml)|*.xml|Text tree (*.tre)|*.tre|All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    EXPECT_EQ(fileDialogFilterIndex(*formatNamed("xml")), 1);
    EXPECT_EQ(fileDialogFilterIndex(*formatNamed("tre")), 2);
    EXPECT_EQ(mimeTypes(), (std::vector<std::string>{"application/x-frondel-xml", "application/x-frondel-tree"}));
    // Every format that the editor offers can be read, written and checked for loss.
    for (const FileFormat& f : fileFormats()) {
        if (!f.inEditor) continue;
        EXPECT_TRUE(f.read && f.write && f.loss) << f.name;
        EXPECT_FALSE(f.extensions.empty()) << f.name;
    }
}

}  // namespace
}  // namespace frondel
