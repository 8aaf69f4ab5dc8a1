/*
 * Integer and float arithmetic that throws AppError where plain C++ would wrap, be undefined or
 * give infinity. The integer operations work in 64 bits first and then narrow through checked(),
 * so both steps are guarded. Conversions from double to integer round before the range test, and
 * float operations compute in double and narrow through checkedFloat().
 */
#include "support/int16.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "support/errors.h"

namespace frondel {

namespace {

template <class T>
T checked(int64_t v) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw AppError(err::Overflow);
    return static_cast<T>(v);
}

// a and b come from 16/32-bit callers in practice, but any int64 may arrive: use the
// overflow builtins so that the 64-bit step itself cannot wrap.
int64_t add64(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw AppError(err::Overflow);
    return r;
}
int64_t sub64(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw AppError(err::Overflow);
    return r;
}
int64_t mul64(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw AppError(err::Overflow);
    return r;
}
int64_t div64(int64_t a, int64_t b) {
    if (b == 0) throw AppError(err::DivisionByZero);
    // The one quotient that does not fit: the result would be one above the largest int64, and the
    // division itself is undefined behaviour.
    if (a == std::numeric_limits<int64_t>::min() && b == -1) throw AppError(err::Overflow);
    return a / b;
}
int64_t mod64(int64_t a, int64_t b) {
    if (b == 0) throw AppError(err::DivisionByZero);
    // The remainder by -1 is 0 for any a; answering early avoids the smallest int64 % -1, which is
    // undefined.
    if (b == -1) return 0;
    return a % b;
}

float checkedFloat(double r) {
    // A NaN or an infinity, whether it came in as an operand or arose in the step, also ends as
    // Overflow.
    if (!std::isfinite(r) || std::fabs(r) > static_cast<double>(FLT_MAX)) throw AppError(err::Overflow);
    return static_cast<float>(r);
}

}  // namespace

int16_t to16(int64_t v) { return checked<int16_t>(v); }
// add16(32767, 1) gets 32768 from add64 without trouble and throws in checked().
int16_t add16(int64_t a, int64_t b) { return checked<int16_t>(add64(a, b)); }
int16_t sub16(int64_t a, int64_t b) { return checked<int16_t>(sub64(a, b)); }
int16_t mul16(int64_t a, int64_t b) { return checked<int16_t>(mul64(a, b)); }
int16_t div16(int64_t a, int64_t b) { return checked<int16_t>(div64(a, b)); }
int16_t mod16(int64_t a, int64_t b) { return checked<int16_t>(mod64(a, b)); }
int16_t neg16(int64_t a) { return checked<int16_t>(sub64(0, a)); }

int32_t to32(int64_t v) { return checked<int32_t>(v); }
int32_t add32(int64_t a, int64_t b) { return checked<int32_t>(add64(a, b)); }
int32_t sub32(int64_t a, int64_t b) { return checked<int32_t>(sub64(a, b)); }
int32_t mul32(int64_t a, int64_t b) { return checked<int32_t>(mul64(a, b)); }
int32_t div32(int64_t a, int64_t b) { return checked<int32_t>(div64(a, b)); }
int32_t mod32(int64_t a, int64_t b) { return checked<int32_t>(mod64(a, b)); }
int32_t neg32(int64_t a) { return checked<int32_t>(sub64(0, a)); }

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    double f = std::floor(v);
    double diff = v - f;  // exact for doubles: f and v share the exponent range
    if (diff > 0.5) return f + 1.0;
    if (diff < 0.5) return f;
    // A tie goes to the even neighbour: 2.5 has floor 2 and stays 2, 3.5 has floor 3 and becomes
    // 4, -2.5 has floor -3 and becomes -2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

int16_t cint16(double v) {
    double r = roundHalfEven(v);
    // Tested after rounding, so 32767.4 passes as 32767 while 32767.5 becomes 32768 and throws.
    // The condition is negated so that NaN, which fails both comparisons, throws too.
    if (!(r >= -32768.0 && r <= 32767.0)) throw AppError(err::Overflow);
    return static_cast<int16_t>(r);
}

int32_t clng(double v) {
    double r = roundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw AppError(err::Overflow);
    return static_cast<int32_t>(r);
}

float csng(double v) { return checkedFloat(v); }

float addf(float a, float b) { return checkedFloat(static_cast<double>(a) + b); }
float subf(float a, float b) { return checkedFloat(static_cast<double>(a) - b); }
float mulf(float a, float b) { return checkedFloat(static_cast<double>(a) * b); }
float divf(float a, float b) {
    // Tested ahead of the division so that 0 / 0 reports DivisionByZero and not the Overflow that
    // checkedFloat() gives for NaN.
    if (b == 0.0f) throw AppError(err::DivisionByZero);
    return checkedFloat(static_cast<double>(a) / b);
}

}  // namespace frondel
