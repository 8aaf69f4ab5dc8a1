// Printing through the real Qt printer: a tree printed with cPrint into a PDF file, read
// back with the poppler tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/tempfolder.h"
#include "document/document.h"
#include "formats/cprint.h"
#include "qt/qtprinter.h"
#include "winsys/headless.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Runs a command and returns what it wrote on standard output; "" when it failed.
std::string capture(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) return "";
    return out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The non-blank lines of pdftotext's layout output, page breaks removed.
std::vector<std::string> pdfLines(const fs::path& pdf) {
    std::vector<std::string> r;
    std::istringstream in(capture("pdftotext -layout " + quoted(pdf) + " -"));
    for (std::string line; std::getline(in, line);) {
        std::erase(line, '\f');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) r.push_back(line);
    }
    return r;
}

size_t indentOf(const std::string& line) { return line.find_first_not_of(' '); }

struct Word {
    std::string text;
    double xMin, xMax;
};

// Every word of the document with its horizontal extent on the page (points).
std::vector<Word> pdfWords(const fs::path& pdf) {
    std::vector<Word> r;
    const std::string html = capture("pdftotext -bbox " + quoted(pdf) + " -");
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        r.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return r;
}

class PrintPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = &platform();
        setPlatform(&hp);
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>();
        tv->setDocument(doc.get());
        doc->resetToRoot();
    }
    void TearDown() override { setPlatform(saved_ == &hp ? nullptr : saved_); }
    TreeNode* node(TreeNode* parent, const std::string& text, const std::string& tag = "") {
        const std::string key = doc->newKey(TreeDocument::childLevel(parent));
        NewNode fresh;
        fresh.key = key;
        fresh.text = text;
        fresh.image = "Close";
        fresh.tag = tag;
        fresh.type = 0;
        fresh.counted = false;
        return doc->add(parent, fresh);
    }
    // Prints the tree into a PDF file and returns its path.
    fs::path printToPdf() {
        const fs::path pdf = dir / "tree.pdf";
        QtPrinter printer(pdf.string());
        cPrint(&printer).TreePrint(doc->root());
        EXPECT_TRUE(hp.boxTexts().empty()) << hp.boxTexts().front();
        EXPECT_TRUE(fs::is_regular_file(pdf));
        return pdf;
    }

    testing_util::TempFolder tmp{"frondel-pdf-"};
    Platform* saved_ = nullptr;
    HeadlessPlatform hp;
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
    fs::path dir = tmp.path();
};

TEST_F(PrintPdfTest, TreeComesOutIndentedInOrderWithTheRootInBold) {
    TreeNode* fruit = node(doc->root(), "Fruit", "f");
    TreeNode* apple = node(fruit, "Apple");
    node(apple, "Seed", "tiny");
    node(fruit, "Pear", "p");
    node(doc->root(), "Veg", "green");
    const fs::path pdf = printToPdf();

    const std::vector<std::string> lines = pdfLines(pdf);
    ASSERT_EQ(lines.size(), 6u) << capture("pdftotext -layout " + quoted(pdf) + " -");
    const char* texts[] = {"Root", "Fruit f", "Apple", "Seed tiny", "Pear p", "Veg green"};
    const size_t depth[] = {0, 1, 2, 3, 2, 1};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].substr(indentOf(lines[i])), texts[i]);
    }
    // Eight columns for the first level, four more for each level below: measured on the
    // page as the left edge of each line's first word, in character widths of the font.
    const std::vector<Word> words = pdfWords(pdf);
    std::vector<const Word*> firsts;
    for (const char* t : {"Root", "Fruit", "Apple", "Seed", "Pear", "Veg"})
        for (const Word& w : words)
            if (w.text == t) firsts.push_back(&w);
    ASSERT_EQ(firsts.size(), 6u);
    const double charWidth = (firsts[1]->xMax - firsts[1]->xMin) / 5.0;  // "Fruit"
    for (size_t i = 1; i < firsts.size(); ++i) {
        SCOPED_TRACE(firsts[i]->text);
        const double columns = (firsts[i]->xMin - firsts[0]->xMin) / charWidth;
        EXPECT_NEAR(columns, 4.0 * static_cast<double>(depth[i] + 1), 0.05);
    }

    // Only the root's line is set in the bold face.
    const std::string xml = capture("pdftohtml -xml -i -stdout " + quoted(pdf));
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<b>Root</b>"), std::string::npos) << xml;
    EXPECT_EQ(std::regex_search(xml, std::regex("<b>[^<]*(Fruit|Apple|Seed|Pear|Veg)")), false) << xml;
    const std::string fonts = capture("pdffonts " + quoted(pdf));
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

TEST_F(PrintPdfTest, LongTreeRunsOverSeveralPagesInOrder) {
    constexpr int kNodes = 150;
    for (int i = 0; i < kNodes; ++i) node(doc->root(), "node" + std::to_string(i), "t" + std::to_string(i));
    const fs::path pdf = printToPdf();
    const std::string info = capture("pdfinfo " + quoted(pdf));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) << info;
    EXPECT_GE(std::stoi(m[1]), 2);

    const std::vector<std::string> lines = pdfLines(pdf);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kNodes) + 1);
    EXPECT_EQ(lines[0], "Root");
    for (int i = 0; i < kNodes; ++i) {
        const std::string& l = lines[static_cast<size_t>(i) + 1];
        EXPECT_EQ(l.substr(indentOf(l)), "node" + std::to_string(i) + " t" + std::to_string(i));
    }
}

// Lines wider than the page go on below instead of being cut at the margin.
TEST_F(PrintPdfTest, LongLinesWrapWithNothingLost) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    const std::string unbroken(300, 'x');
    node(doc->root(), "Words", words);
    node(doc->root(), "Unbroken", unbroken);
    const fs::path pdf = printToPdf();
    const std::vector<std::string> lines = pdfLines(pdf);
    ASSERT_GT(lines.size(), 4u);  // both long lines took more than one line each
    std::string all;
    for (const auto& l : lines) all += l.substr(indentOf(l)) + " ";
    EXPECT_NE(all.find("Words " + words), std::string::npos) << all;
    std::string xs;
    for (char c : all)
        if (c == 'x') xs += c;
    EXPECT_EQ(xs, unbroken);
    // Every line stays within the page's width.
    for (const Word& w : pdfWords(pdf)) EXPECT_LT(w.xMax, 595.0) << w.text;
}

TEST_F(PrintPdfTest, UnwritablePdfIsReportedAndNothingIsLeft) {
    node(doc->root(), "A");
    QtPrinter printer((dir / "missing" / "tree.pdf").string());
    cPrint(&printer).TreePrint(doc->root());
    ASSERT_EQ(hp.boxTexts().size(), 1u);
    EXPECT_EQ(hp.boxTexts()[0].rfind("Errore.treeexpandall: Printer error", 0), 0u) << hp.boxTexts()[0];
    EXPECT_FALSE(fs::exists(dir / "missing" / "tree.pdf"));
}

}  // namespace
}  // namespace frondel
