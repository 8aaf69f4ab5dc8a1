/*
 * Turns error numbers into fixed texts, and whatever exception is being handled into an AppError
 * with a number and a text. A handler that catches everything can call currentError, or one of the
 * two shortcuts built on it, to report a failure without knowing its type. These calls belong
 * inside the catch block, as the exception is no longer current once that ends.
 */
#include "support/errors.h"

#include <exception>
#include <new>

namespace frondel {

std::string errorDescription(int32_t number) {
    switch (number) {
    case err::InvalidCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::OutOfMemory: return "Out of memory";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::DivisionByZero: return "Division by zero";
    case err::TypeMismatch: return "Type mismatch";
    case err::BadFileNameOrNumber: return "Bad file name or number";
    case err::FileNotFound: return "File not found";
    case err::BadFileMode: return "Bad file mode";
    case err::FileAlreadyOpen: return "File already open";
    case err::DeviceIOError: return "Device I/O error";
    case err::FileAlreadyExists: return "File already exists";
    case err::DiskFull: return "Disk full";
    case err::InputPastEnd: return "Input past end of file";
    case err::BadFileName: return "Bad file name";
    case err::PermissionDenied: return "Permission denied";
    case err::PathFileAccess: return "Path/File access error";
    case err::PathNotFound: return "Path not found";
    case err::ObjectNotSet: return "Object variable or With block variable not set";
    case err::InvalidPropertyValue: return "Invalid property value";
    case err::ObjectRequired: return "Object required";
    case err::NoSuchMember: return "Object doesn't support this property or method";
    case err::KeyInUse: return "This key is already associated with an element of this collection";
    case err::PrinterError: return "Printer error";
    case err::ControlNameInUse: return "There is already a control with the name";
    case err::ElementNotFound: return "Element not found";
    case err::KeyNotUnique: return "Key is not unique in collection";
    case err::InvalidKey: return "Invalid key";
    case err::CannotCreateLoop: return "Cannot move a node below itself";
    default: return "Application-defined or object-defined error";
    }
}

AppError::AppError(int32_t number) : AppError(number, errorDescription(number)) {}

// The base class copies the text before the member initialiser moves it away; bases are
// initialised first, so what() and description_ hold the same text.
AppError::AppError(int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

AppError currentError() {
    std::exception_ptr e = std::current_exception();
    // Outside a handler the result is number 0 with an empty text; the one-argument constructor
    // would look up a description for 0.
    if (!e) return AppError(0, "");
    try {
        // The exception is thrown again only to sort it by type; the last branch takes whatever
        // the others do not.
        std::rethrow_exception(e);
    } catch (const AppError& a) {
        return a;
    } catch (const std::bad_alloc&) {
        return AppError(err::OutOfMemory);
    } catch (const std::out_of_range&) {
        return AppError(err::SubscriptOutOfRange);
    } catch (...) {
        // The original message is dropped here: a plain std::runtime_error comes back as "Invalid
        // procedure call or argument".
        return AppError(err::InvalidCall);
    }
}

int32_t currentErrorNumber() { return currentError().number(); }

std::string currentErrorDescription() { return currentError().description(); }

}  // namespace frondel
