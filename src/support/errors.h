// The error catalogue: every failure that travels up a call chain is an AppError
// with a number and a description taken from one table.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace frondel {

// Numbers used by the program. The description of each comes from errorDescription().
namespace err {
constexpr int32_t InvalidCall = 5;          // Invalid procedure call or argument
constexpr int32_t Overflow = 6;             // Overflow
constexpr int32_t OutOfMemory = 7;          // Out of memory
constexpr int32_t SubscriptOutOfRange = 9;  // Subscript out of range
constexpr int32_t DivisionByZero = 11;      // Division by zero
constexpr int32_t TypeMismatch = 13;        // Type mismatch
constexpr int32_t BadFileNameOrNumber = 52; // Bad file name or number
constexpr int32_t FileNotFound = 53;        // File not found
constexpr int32_t BadFileMode = 54;         // Bad file mode
constexpr int32_t FileAlreadyOpen = 55;     // File already open
constexpr int32_t DeviceIOError = 57;       // Device I/O error
constexpr int32_t FileAlreadyExists = 58;   // File already exists
constexpr int32_t DiskFull = 61;            // Disk full
constexpr int32_t InputPastEnd = 62;        // Input past end of file
constexpr int32_t BadFileName = 64;         // Bad file name
constexpr int32_t PermissionDenied = 70;    // Permission denied
constexpr int32_t PathFileAccess = 75;      // Path/File access error
constexpr int32_t PathNotFound = 76;        // Path not found
constexpr int32_t ObjectNotSet = 91;        // Object variable or With block variable not set
constexpr int32_t InvalidPropertyValue = 380; // Invalid property value
constexpr int32_t ObjectRequired = 424;     // Object required
constexpr int32_t NoSuchMember = 438;       // Object doesn't support this property or method
constexpr int32_t KeyInUse = 457;           // This key is already associated with an element of this collection
constexpr int32_t PrinterError = 482;       // Printer error
constexpr int32_t ControlNameInUse = 727;   // There is already a control with the name
constexpr int32_t ElementNotFound = 35601;  // Element not found
constexpr int32_t KeyNotUnique = 35602;     // Key is not unique in collection
constexpr int32_t InvalidKey = 35603;       // Invalid key
constexpr int32_t CannotCreateLoop = 35614; // Cannot move a node below itself
}  // namespace err

// The description of an error number from the catalogue; "Application-defined or
// object-defined error" for a number that is not in it.
std::string errorDescription(int32_t number);

class AppError : public std::runtime_error {
public:
    explicit AppError(int32_t number);
    AppError(int32_t number, std::string description);

    int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

private:
    int32_t number_;
    std::string description_;
};

// The error being handled right now: inside a catch block these give the number and
// description of the caught exception (an AppError, or a standard exception mapped to a
// catalogue number); outside any handler 0 and "".
int32_t currentErrorNumber();
std::string currentErrorDescription();

// Runs inside a catch block: turns whatever was caught into an AppError (standard
// exceptions get a catalogue number: bad_alloc 7, out_of_range 9, others 5).
AppError currentError();

}  // namespace frondel
