// Line-oriented text files: reading with encoding detection, writing through a
// temporary file that replaces the target only when complete.
//
// Encoding. Files are written in UTF-8. On reading, a file that opens with a UTF-16 or
// UTF-32 byte order mark (either byte order) is decoded from that encoding; a file whose
// bytes are valid UTF-8 is taken as it is (a leading UTF-8 byte order mark is dropped);
// any other file is decoded as Windows-1252, so files made by the 8-bit Windows version
// of the program open correctly. The five bytes Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// become the control characters of the same number.
//
// Paths. Every function here takes a path as UTF-8 text; a backslash counts as a folder
// separator (stored paths such as "icons\misc\book.ico" keep theirs), see nativePath().
//
// Errors. Every failure is an AppError whose description starts with the catalogue's
// wording, then the file and the system's reason, for example
//   "Permission denied: /data/tree.xml (Read-only file system)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frondel {

// The path with every backslash turned into the native separator (on POSIX '/').
std::string nativePath(std::string_view path);

// ---- Decoding -------------------------------------------------------------------------

// Bytes that open with a UTF-16 or UTF-32 byte order mark, decoded to UTF-8 without the
// mark; std::nullopt for any other bytes. A code unit that is no character (a lone
// surrogate, a value above U+10FFFF, a last unit cut short) becomes U+FFFD.
std::optional<std::string> textFromUnicodeWithBom(std::string_view bytes);
// The decoding rule above (with isValidUtf8 and decodeCp1252 of support/utf8.h): UTF-16
// or UTF-32 after their mark, valid UTF-8 as it is without a leading BOM, else
// Windows-1252.
std::string decodeTextBytes(std::string_view bytes);

// Removes every CR and LF from text in place.
void removeLineEnds(std::string& text);

// Whose file is read or written.
enum class FileKind {
    // A file of the user's: symbolic links are followed, a replaced file keeps its
    // permissions.
    User,
    // A file the program keeps for itself (support/privatefile.h): a symbolic link in its
    // place is refused, never followed (err::PathFileAccess, "a symbolic link"), and a
    // written file is readable and writable by its owner alone.
    Private,
};

// ---- Reading --------------------------------------------------------------------------

// The largest file any reader takes (1 GiB), far above the largest tree the node limit
// allows. A larger file is refused before any of it is read.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// The whole file as raw bytes.
// Throws AppError: err::OutOfMemory (the file is larger than kMaxReadBytes; the message
// names the file, its size and the limit), err::FileNotFound (no such file, or a folder on the way is missing),
// err::PathFileAccess (the path is a folder or not an ordinary file),
// err::PermissionDenied (not readable), err::DeviceIOError (read failure),
// err::BadFileName (empty path).
std::string readFileBytes(const std::string& path, FileKind kind = FileKind::User);

// The whole file decoded to UTF-8 (decodeTextBytes), line ends unchanged. Same errors.
std::string readAllText(const std::string& path);

// Sequential line input. The whole file is read and decoded when the reader is made, so
// the file itself is open only inside the constructor.
// A line ends at CR LF, at a lone CR or at a lone LF; the line end is not part of the
// line. After the last line (whether or not it had a line end) eof() is true; an empty
// file is at eof() at once. "a\r\n\r\n" holds the two lines "a" and "".
class TextReader {
public:
    // Reads the file (errors as readFileBytes).
    explicit TextReader(const std::string& path);

    // A reader over text already in memory (UTF-8, not decoded again).
    static TextReader fromText(std::string text);

    // True when no line is left.
    bool eof() const {
        settle();
        return pos_ >= text_.size();
    }

    // The next line. Throws AppError(err::InputPastEnd) when eof() is true.
    std::string readLine();

    // What remains after the current position, as it stands (line ends included), and
    // moves to the end.
    std::string readRest();

    // Moves the whole decoded text out of the reader without copying it; the reader is
    // left empty, at its end.
    std::string takeText();
    // takeText with every CR and LF removed (the lines joined with nothing between them).
    // For a file read by the constructor this is one pass over its bytes.
    std::string takeTextWithoutLineEnds();

    // Lines taken by readLine so far.
    std::size_t linesRead() const noexcept { return linesRead_; }
    // Lines of the whole text (a last line without a line end counts; "" has none).
    std::size_t lineCount() const;

    // The path given to the constructor ("" for fromText).
    const std::string& path() const noexcept { return path_; }
    // The whole decoded text.
    const std::string& text() const {
        settle();
        return text_;
    }

private:
    TextReader() = default;
    // Decodes the file's bytes when that has not been done yet.
    void settle() const;
    std::string path_;
    // The file's bytes until first used (raw_), then the decoded text. Decoding waits so
    // that takeTextWithoutLineEnds can do it in the same pass as the line ends.
    mutable std::string text_;
    mutable bool raw_ = false;
    std::size_t pos_ = 0;
    std::size_t linesRead_ = 0;
};

// ---- Writing --------------------------------------------------------------------------

enum class WriteMode {
    Replace,  // the target gets exactly what is written
    Append,   // the target keeps its current content and what is written follows it
};

// Sequential output ("Print #"): UTF-8, lines ended by CR LF.
//
// The writer writes into a new temporary file in the target's folder (a unique name
// beginning with "." so folder listings treat it as hidden). commit() flushes, syncs to
// disk, closes and renames the temporary file over the target in one step. A writer that
// is destroyed or discard()ed without a successful commit removes its temporary file and
// leaves the target exactly as it was. Replacing an existing file keeps its permission
// bits without set-user-ID and set-group-ID, and its owner and group where the system
// allows it. A target that is a symbolic link is written through: the file at the end of
// its chain of links is replaced, or created when it does not exist, and the links stay;
// a loop of links is refused (err::PathFileAccess). A file with several hard links is
// replaced under the name written to only: its other names keep the old content.
// Making a writer also removes the temporary files of writers whose process no longer
// runs (saves that were killed) from the target's folder.
// A FileKind::Private writer refuses a target that is a symbolic link (err::PathFileAccess)
// instead of writing through it, and its file gets the permissions 0600 whatever the old
// file had.
//
// Failures throw AppError:
//   constructor: err::BadFileName (empty path), err::PathNotFound (the folder does not
//     exist or a part of it is not a folder), err::PathFileAccess (the target is a
//     folder), err::PermissionDenied (the folder is not writable, or the target is a
//     read-only file: one without any write permission bit), the readFileBytes error
//     when an Append target cannot be read, err::DiskFull / err::DeviceIOError when the
//     temporary file cannot be created for another reason;
//   write/writeLine/commit: err::DiskFull (no space or quota left),
//     err::PermissionDenied (the rename over the target is refused), err::DeviceIOError
//     (any other write, sync, close or rename failure), err::BadFileNameOrNumber (the
//     writer was already committed or discarded; a second commit is allowed).
// Once a write has failed the writer is spent: its temporary file is removed at once and
// every later write or commit throws the same error again, so a failed save can never be
// reported as a success. Output is buffered; the buffer is written out when it fills and
// at commit, and every one of those writes is checked.
class TextWriter {
public:
    explicit TextWriter(const std::string& path, WriteMode mode = WriteMode::Replace,
                        FileKind kind = FileKind::User);
    ~TextWriter();

    TextWriter(TextWriter&& other) noexcept;
    TextWriter& operator=(TextWriter&& other) noexcept;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Writes the text as it is (no line end).
    void write(std::string_view text);
    // Writes the text followed by CR LF.
    void writeLine(std::string_view text);

    // Completes the file and puts it in place of the target. After a successful commit
    // the writer is closed; a second commit does nothing.
    void commit();
    // Throws the output away (no effect on the target). Never throws.
    void discard() noexcept;

    // True between a successful construction and commit/discard/failure.
    bool isOpen() const noexcept { return fd_ >= 0; }
    // The target path as given.
    const std::string& path() const noexcept { return path_; }
    // Bytes accepted so far (including an Append writer's copied content).
    std::uint64_t bytesWritten() const noexcept { return written_; }

private:
    void flushBuffer();
    [[noreturn]] void fail(int32_t number, const std::string& description);

    std::string path_;        // as given
    std::string targetPath_;  // native path of the file that is replaced
    std::string tempPath_;    // native path of the temporary file
    int fd_ = -1;
    std::string buffer_;
    std::uint64_t written_ = 0;  // bytes accepted by write()
    std::uint64_t faultLimit_ = 0;
    bool faultArmed_ = false;
    bool committed_ = false;
    int32_t failNumber_ = 0;     // set once a write has failed
    std::string failDescription_;
    // Made inside a KeepVersions scope: what is written is kept for the replace observer.
    bool keep_ = false;
    std::string kept_;
    std::string keepFormat_;
    std::int32_t keepNodes_ = -1;
};

// Writes the bytes as the whole new content of the file, atomically (a TextWriter in
// Replace mode and commit). Same errors as TextWriter.
void atomicWriteFile(const std::string& path, std::string_view bytes);

// True when both paths name the same existing file (symbolic links followed).
bool sameFile(const std::string& a, const std::string& b);

// ---- Keeping the versions of a user's documents ------------------------------------

// What a writer of a user's document hands on once it has replaced its target.
struct ReplacedFile {
    std::string path;                     // absolute native path of the file replaced
    std::optional<std::string> oldBytes;  // what it held before; none when it did not exist
                                          // or could not be read
    std::int64_t oldTime = 0;             // the old file's modification time (seconds since 1970)
    std::string newBytes;                 // what it holds now
    std::string format;                   // as the KeepVersions scope named them
    std::int32_t nodes = -1;
};

// The function that writers made inside a KeepVersions scope call after each successful
// commit (empty: none, the default). The save has happened when it is called: it must not
// throw, and anything it throws is dropped.
void setReplaceObserver(std::function<void(const ReplacedFile&)> observer);

// While one lives, every TextWriter made on this thread writes a user's document of that
// format and node count: it keeps what it writes and, when it has replaced its target,
// calls the replace observer. Scopes nest; the innermost counts.
class KeepVersions {
public:
    KeepVersions(std::string format, std::int32_t nodes);
    ~KeepVersions();
    KeepVersions(const KeepVersions&) = delete;
    KeepVersions& operator=(const KeepVersions&) = delete;

private:
    const KeepVersions* outer_;
    std::string format_;
    std::int32_t nodes_;
    friend class TextWriter;
};

// ---- Fault seam for tests -------------------------------------------------------------

// Process-wide switches that make writers fail as real hardware would. They affect
// TextWriter objects made while the switch is set (and so atomicWriteFile and everything
// built on them).
struct TextFileFaults {
    // Every writer made from now on fails like a full disk (err::DiskFull, "No space left
    // on device") in the write that would take its output past n bytes; the first n bytes
    // reach the temporary file. failAfterBytes(0) fails at the first byte written.
    static void failAfterBytes(std::uint64_t n);
    // Every commit from now on fails in its sync step (err::DeviceIOError,
    // "Input/output error") after all data was written.
    static void failOnCommit();
    // Back to normal operation.
    static void reset();
};

}  // namespace frondel
