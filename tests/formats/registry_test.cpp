// The table of file formats: the extension rule, the names --as and --to take, and the
// MIME types the desktop file claims, all from the one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/fileformats.h"

namespace frondel {
namespace {

TEST(FormatTable, TheExtensionRulePicksByExtensionInAnyCaseAndFallsBackToXml) {
    const struct {
        const char* path;
        const char* format;
    } cases[] = {
        {"a.tre", "tre"},   {"A.TRE", "tre"},        {"a.xml", "xml"},   {"a.ini", "ini"},
        {"a.Ini", "ini"},   {"a.opml", "opml"},      {"a.MD", "md"},     {"a.markdown", "md"},
        {"a.json", "json"}, {"a.txt", "xml"},        {"noextension", "xml"},
        {"a.tre.bak", "xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatForPath(c.path).name, c.format) << c.path;
}

TEST(FormatTable, EveryFormatReadsOrWritesAndTheMimeTypesComeOnce) {
    for (const FileFormat& f : fileFormats()) {
        EXPECT_TRUE(f.open || f.write) << f.name;
        if (f.write) EXPECT_NE(f.loss, nullptr) << f.name;
        EXPECT_EQ(findFormat(f.name), &f);
    }
    EXPECT_EQ(findFormat("html"), nullptr);
    const std::vector<std::string_view> types = formatMimeTypes();
    EXPECT_EQ(types, (std::vector<std::string_view>{"application/x-frondel-xml", "application/x-frondel-tree",
                                                    "text/x-opml+xml", "text/markdown",
                                                    "application/x-frondel-json"}));
}

}  // namespace
}  // namespace frondel
