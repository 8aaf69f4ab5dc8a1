/*
 * Checks the error catalogue and the checked number helpers that report through it. Arithmetic and
 * conversions that leave their range throw a numbered error instead of wrapping, and errorOf turns
 * that throw into a number the tests can compare. Limits are mostly tested in pairs, with the last
 * value that fits and the first that does not. Rounding comes before the range check, so a
 * fraction just outside a limit may still be accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

#include "common/apperror.h"
#include "support/errors.h"
#include "support/int16.h"

namespace frondel {
namespace {

using testing_util::errorOf;

TEST(ErrorCatalogue, DescriptionsAndUnknownNumbers) {
    EXPECT_EQ(errorDescription(err::Overflow), "Overflow");
    EXPECT_EQ(errorDescription(err::TypeMismatch), "Type mismatch");
    EXPECT_EQ(errorDescription(err::ObjectNotSet), "Object variable or With block variable not set");
    EXPECT_EQ(errorDescription(err::KeyInUse), "This key is already associated with an element of this collection");
    EXPECT_EQ(errorDescription(err::NoSuchMember), "Object doesn't support this property or method");
    EXPECT_EQ(errorDescription(err::CannotCreateLoop), "Cannot move a node below itself");
    // Numbers without an entry, zero included, get a general text instead of failing.
    EXPECT_EQ(errorDescription(0), "Application-defined or object-defined error");
    EXPECT_EQ(errorDescription(1234), "Application-defined or object-defined error");

    AppError a(err::FileNotFound);
    EXPECT_EQ(a.number(), 53);
    EXPECT_EQ(a.description(), "File not found");
    EXPECT_STREQ(a.what(), "File not found");
    // A text given by the thrower replaces the catalogue's text, while the number stays.
    AppError b(err::PrinterError, "No printer installed");
    EXPECT_EQ(b.description(), "No printer installed");
}

TEST(ErrorCatalogue, CurrentErrorInsideAndOutsideHandlers) {
    EXPECT_EQ(currentErrorNumber(), 0);
    EXPECT_EQ(currentErrorDescription(), "");

    struct Case {
        std::function<void()> raise;
        int32_t number;
        std::string description;
    };
    // Foreign exceptions are mapped to catalogue numbers. A thrown int is not read as an error
    // number: 42 becomes 5, like other unknown failures.
    const Case cases[] = {
        {[] { throw AppError(err::KeyInUse); }, 457, errorDescription(457)},
        {[] { throw AppError(err::PrinterError, "offline"); }, 482, "offline"},
        {[] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {[] { throw std::out_of_range("x"); }, 9, "Subscript out of range"},
        {[] { throw std::runtime_error("x"); }, 5, "Invalid procedure call or argument"},
        {[] { throw 42; }, 5, "Invalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
        } catch (...) {
            // These calls take no argument and depend on the exception being handled, so they have
            // to run inside the catch block.
            EXPECT_EQ(currentErrorNumber(), c.number);
            EXPECT_EQ(currentErrorDescription(), c.description);
            EXPECT_EQ(currentError().number(), c.number);
        }
    }
    // Nothing is remembered once the handler has ended, so an old error cannot be taken for a
    // current one.
    EXPECT_EQ(currentErrorNumber(), 0);
}

TEST(CheckedArithmetic, SixteenBitLimits) {
    EXPECT_EQ(to16(32767), 32767);
    EXPECT_EQ(to16(-32768), -32768);
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_EQ(sub16(-32767, 1), -32768);
    // The range has one more negative value than positive: -128 * 256 = -32768 fits, while 256 *
    // 128 = 32768 below does not.
    EXPECT_EQ(mul16(-128, 256), -32768);
    // Division cuts toward zero, giving -3 and not -4, and the remainder takes the sign of the
    // dividend: -3 * 2 + -1 = -7.
    EXPECT_EQ(div16(-7, 2), -3);
    EXPECT_EQ(mod16(-7, 2), -1);
    EXPECT_EQ(neg16(-32767), 32767);

    EXPECT_EQ(errorOf([] { to16(32768); }), err::Overflow);
    EXPECT_EQ(errorOf([] { add16(32767, 1); }), err::Overflow);
    EXPECT_EQ(errorOf([] { sub16(-32768, 1); }), err::Overflow);
    EXPECT_EQ(errorOf([] { mul16(256, 128); }), err::Overflow);
    EXPECT_EQ(errorOf([] { neg16(-32768); }), err::Overflow);
    // The only quotient of two 16-bit values that does not fit, as it would be 32768.
    EXPECT_EQ(errorOf([] { div16(-32768, -1); }), err::Overflow);
    EXPECT_EQ(errorOf([] { div16(1, 0); }), err::DivisionByZero);
    EXPECT_EQ(errorOf([] { mod16(1, 0); }), err::DivisionByZero);
}

TEST(CheckedArithmetic, ThirtyTwoBitLimitsAndSixtyFourBitInputs) {
    EXPECT_EQ(add32(2147483646, 1), 2147483647);
    EXPECT_EQ(errorOf([] { add32(2147483647, 1); }), err::Overflow);
    // The product is 2147483648, one above the 32-bit maximum.
    EXPECT_EQ(errorOf([] { mul32(65536, 32768); }), err::Overflow);
    EXPECT_EQ(errorOf([] { to32(-2147483649LL); }), err::Overflow);
    EXPECT_EQ(errorOf([] { div32(5, 0); }), err::DivisionByZero);
    // The intermediate step must not wrap around either.
    const int64_t big = std::numeric_limits<int64_t>::max();
    // Wrapped 64-bit addition would give -2, which fits in 16 bits and would pass a check made
    // only on the result.
    EXPECT_EQ(errorOf([&] { add16(big, big); }), err::Overflow);
    EXPECT_EQ(errorOf([&] { mul32(big, 2); }), err::Overflow);
    // The matching quotient does not fit in 64 bits, which makes the plain % operator undefined
    // here, although the remainder is simply 0.
    EXPECT_EQ(mod32(std::numeric_limits<int64_t>::min(), -1), 0);
}

TEST(Rounding, HalvesGoToEven) {
    struct Case {
        double in;
        int32_t out;
    };
    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. By the same rule -32768.5
    // becomes -32768 and stays in range.
    const Case cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},    {-0.5, 0},   {-1.5, -2},
                          {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const auto& c : cases) {
        EXPECT_EQ(cint16(c.in), c.out) << c.in;
        EXPECT_EQ(clng(c.in), c.out) << c.in;
    }
    EXPECT_EQ(clng(2147483647.4), 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit in a 32-bit int
    // before the minus sign is applied.
    EXPECT_EQ(clng(-2147483648.5), -2147483647 - 1);
}

TEST(Rounding, OutOfRangeAndNotANumberOverflow) {
    EXPECT_EQ(errorOf([] { cint16(32767.5); }), err::Overflow);  // rounds to 32768
    EXPECT_EQ(errorOf([] { cint16(-32769); }), err::Overflow);
    // The tie goes to the even 2147483648, one too many, whereas 2147483647.4 is accepted above.
    EXPECT_EQ(errorOf([] { clng(2147483647.5); }), err::Overflow);
    // NaN compares false with both limits, so a test for "below or above" alone would miss it.
    EXPECT_EQ(errorOf([] { cint16(std::nan("")); }), err::Overflow);
    EXPECT_EQ(errorOf([] { clng(INFINITY); }), err::Overflow);
    EXPECT_EQ(errorOf([] { csng(1e39); }), err::Overflow);
    EXPECT_FLOAT_EQ(csng(1.5), 1.5f);
    EXPECT_EQ(errorOf([] { mulf(3e38f, 10.0f); }), err::Overflow);
    // Plain IEEE division would return infinity here, so the zero divisor has to be caught
    // separately and gets its own error, not Overflow.
    EXPECT_EQ(errorOf([] { divf(1.0f, 0.0f); }), err::DivisionByZero);
    EXPECT_FLOAT_EQ(addf(1440.0f, 0.5f), 1440.5f);
}

}  // namespace
}  // namespace frondel
