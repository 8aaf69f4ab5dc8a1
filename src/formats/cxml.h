// cXml: moves a tree between the tree view and a text file in the program's small,
// line-oriented XML dialect.
//
// Writing: Newfile / OpenFile, then any number of Save1 / Save / out, then closefile.
// Every line is ended by CR LF and nothing is escaped. Output goes to a temporary file
// beside the target; closefile puts it in place of the target only when every line was
// written and no writer reported a failure, so a failed save leaves the old file as it
// was.
//
// Reading: ReadFile, then read(rootNode), then closefile. The scanner takes text
// unchanged (nothing is unescaped), records the kind of every construct in the node's
// image ("Close", "Attrib", "Leaf", "Comment", "Cdata") and adds every node to the
// root's document (a counted node with a record of type 0), all in one batch. It is
// iterative: no input can exhaust the call stack, and every malformed input ends in a
// reported message or a clean stop.
//
// Failures: operations that report (Save1, SaveNode1, Save, SaveNode, read, readAllFile,
// XmlDecode, tag_*, insertNode) show an OK message box with their fixed prefix and
// return normally; Newfile, OpenFile, ReadFile, out and closefile throw AppError to the
// caller. failed() tells a caller afterwards whether anything went wrong. Once the output
// itself has failed (disk full, no file open) a writer stops after that one message,
// since nothing more can be written; the reader stops at the first failure, the first
// node it cannot insert included, keeping what it read before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


namespace frondel {

class TreeDocument;
class TreeNode;
class TextReader;
class TextWriter;

class cXml {
public:
    // The reader adds its nodes to the document of the node it reads under.
    cXml();
    // An output file that was not closed is thrown away (the target stays as it was).
    ~cXml();
    cXml(const cXml&) = delete;
    cXml& operator=(const cXml&) = delete;

    // ---- state ----
    // Where the messages of every reporting operation go (not owned); nullptr: each is
    // shown as an OK box.
    std::vector<std::string>* messages = nullptr;
    int16_t fileNo = 0;         // number of the open file (the lowest free one), 0 when none
    std::string filePath;       // path given to the last Newfile, OpenFile or ReadFile
    int32_t xmlKeyCounter = 0;  // the reader's key counter, from 0 for every object

    // True once any failure happened in this object: a message box was shown by one of
    // the reporting operations, or one of the file operations threw. A save or load for
    // which this is true did not succeed.
    bool failed() const noexcept { return failed_; }

    // ---- files (failures throw AppError) ----
    // Opens path for output (its content will be replaced) and writes the declaration
    // line. A file of this object that is still open is closed first.
    void Newfile(const std::string& path);
    // Opens path for appending (its content is kept) and writes the declaration line.
    void OpenFile(const std::string& path);
    // Opens path for input (err::FileNotFound when it does not exist); writes nothing.
    void ReadFile(const std::string& path);
    // Writes text as one line (CR LF appended). Returns "". Throws when no file is open
    // for output (err::BadFileNameOrNumber) or the write fails.
    std::string out(std::string_view text);
    // Closes the open file. For output: replaces the target with what was written; when
    // a write failed or a writer reported a failure, the temporary file is thrown away,
    // the target stays unchanged and the failure is thrown again (AppError with the first
    // failure's number and description). Does nothing when no file is open.
    void closefile();

    // ---- writers (report their failures) ----
    // "<ROOT>", the lines of every top-level node's children by the node rule, "</ROOT>".
    void Save1(const TreeNode* root);
    // The lines of node's children by the node rule.
    void SaveNode1(const TreeNode* node);
    // The NODE form: "<ROOT>", numbered NODE elements, "</ROOT>".
    void Save(const TreeNode* root);
    // The NODE form of node's children at depth level.
    void SaveNode(const TreeNode* node, int16_t level);
    // Two spaces per unit of level ("" for 0 or less).
    static std::string getSpaces(int16_t level);

    // ---- reader ----
    // Loads the file opened by ReadFile under root, in one batch of changes of root's
    // document.
    void read(TreeNode* root);
    // The whole open file with every line end (CR LF, CR, LF) removed.
    std::string readAllFile();
    // The text after the XML declaration, or "" when the text does not open with one.
    // Throws AppError (err::InvalidCall when the text holds no "<" or the declaration is
    // not closed, err::Overflow past the 16-bit position limit). The result views text.
    std::string_view readProlog(std::string_view text);
    // Reads content into parent until the text is used up or the end tag of awaited is
    // met; returns the text after that end tag ("" when the text ran out or the read
    // stopped on a failure). The result views text.
    std::string_view XmlDecode(TreeNode* parent, std::string_view text, std::string_view awaited);
    // Each reads one construct at the start of text and returns the text after it (an
    // element together with its content); "" after a failure.
    std::string_view tag_element(TreeNode* parent, std::string_view text);
    std::string_view tag_comment(TreeNode* parent, std::string_view text);
    std::string_view tag_cdata(TreeNode* parent, std::string_view text);
    std::string_view tag_pi(std::string_view text);
    // The reader's node-adding routine: "" text becomes "newNode", "" image "Close", ""
    // key a nextKey key; a counted node with its record and tag. Reports "AddNode:..."
    // and returns nullptr on failure (and the read in progress stops); nothing of a node
    // that failed stays behind.
    TreeNode* insertNode(TreeNode* parent, const std::string& key, const std::string& text,
                         const std::string& tag, const std::string& image);
    // ++xmlKeyCounter; level + "_" + counter with at least six digits.
    std::string nextKey(int32_t level);

    // True when the last read stopped early on a failure.
    bool stopped() const noexcept { return stopped_; }

private:
    struct Frame;
    enum class Construct { Element, Comment, Cdata, Pi };

    void openOutput(const std::string& path, bool append);
    // Writes the pieces and CR LF as one line; a failure marks the output dead.
    template <class... Pieces>
    void writeLine(const Pieces&... pieces);
    void flushOutput();
    [[noreturn]] void noOutput();  // a write without an open output file: marks it and throws
    void flushLevel();
    void outputFailed();
    // Inside a catch block. at: where in the text being read the failure happened.
    void report(const std::string& prefix, const char* at = nullptr);
    // Shows a reading failure; the first one of a read() gets the sentence saying how far
    // the read got (at as for report).
    void readBox(std::string text, const char* at);
    void noteFailure(int32_t number, const std::string& description);
    void releaseFileNo();

    void saveChildren(const TreeNode* node);
    // The document element around the root's children that have children of their own,
    // each written by writeTop; reports and stops as both save forms do.
    template <class WriteTop>
    void saveUnderRoot(const TreeNode* root, WriteTop writeTop);
    void saveNodeForm(const TreeNode* node, int16_t level);

    // The characters a generated key can take: a level and a counter of up to 11
    // characters each, and the "_".
    static constexpr size_t kKeyChars = 24;
    char* formatNextKey(int32_t level, char* out);

    std::string_view decode(std::vector<Frame>& stack, std::string_view text);
    std::string_view construct(TreeNode* parent, std::vector<Frame>& stack, Construct kind, std::string_view text);
    // The node-adding routine of insertNode and the scanner.
    TreeNode* addNode(TreeNode* parent, std::string_view text, std::string_view image, std::string_view key = {},
                      std::string_view tag = {});

    std::unique_ptr<TextWriter> writer_;  // the open output file, if any (owned)
    std::unique_ptr<TextReader> reader_;  // the open input file, if any (owned)
    bool inputConsumed_ = false;          // readAllFile has taken the input
    std::string pending_;                 // lines written but not yet handed to writer_
    bool failed_ = false;
    bool stopped_ = false;
    // While read() runs: the file text, the document and its number of nodes before the
    // read, and whether the first message still has to say how far the read got.
    std::string_view readText_;
    const TreeDocument* readDoc_ = nullptr;
    int64_t nodesBefore_ = 0;
    bool noteDue_ = false;
    bool writeFailed_ = false;  // a failure happened while the output file was open
    bool outputDead_ = false;   // a write itself failed: nothing more can be written
    bool saveStopped_ = false;  // that write failure was reported; the save is over
    int32_t failNumber_ = 0;    // the first failure while the output was open
    std::string failDescription_;
};

// Writes the tree under doc's root to path as an XML tree file (nodeForm: the numbered
// NODE form), replacing the file only when the whole tree was written. The writer tells
// its own failures; any other is told as "Errore.xmlsave: " and its description (into
// messages, or as boxes without them). True when the file was written.
bool saveXmlTree(TreeDocument& doc, const std::string& path, bool nodeForm = false,
                 std::vector<std::string>* messages = nullptr);

// How a read of an XML tree file ended.
enum class XmlRead { Whole, Partial, Unreadable };

// Reads the XML tree file at path under doc's root, as Open does after it made the new
// tree. The reader tells its own failures (a read that stopped early is Partial); a file
// that cannot be read at all is told as "Errore.xmlsave: " and its description (into
// messages, or as a box without them) and is Unreadable.
XmlRead readXmlTree(TreeDocument& doc, const std::string& path, std::vector<std::string>* messages = nullptr);

}  // namespace frondel
