// Checked 16-bit and 32-bit integer arithmetic and rounding conversions.
//
// Counts, lengths, positions and flags of the program are 16-bit; key counters and
// levels are 32-bit. Every operation here works in 64 bits and checks the result:
// a value outside the target range throws AppError(err::Overflow), an integer division
// by zero throws AppError(err::DivisionByZero).
//
// Rounding to an integer is to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). NaN and infinities throw AppError(err::Overflow).
#pragma once

#include <cstdint>

namespace frondel {

// The two values of a 16-bit flag.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr int16_t flag16(bool b) { return b ? kTrue : kFalse; }

// ---- 16-bit ----
int16_t to16(int64_t v);
int16_t add16(int64_t a, int64_t b);
int16_t sub16(int64_t a, int64_t b);
int16_t mul16(int64_t a, int64_t b);
// Integer division truncating towards zero; b == 0 throws DivisionByZero.
int16_t div16(int64_t a, int64_t b);
// Remainder with the sign of a; b == 0 throws DivisionByZero.
int16_t mod16(int64_t a, int64_t b);
int16_t neg16(int64_t a);

// ---- 32-bit ----
int32_t to32(int64_t v);
int32_t add32(int64_t a, int64_t b);
int32_t sub32(int64_t a, int64_t b);
int32_t mul32(int64_t a, int64_t b);
int32_t div32(int64_t a, int64_t b);
int32_t mod32(int64_t a, int64_t b);
int32_t neg32(int64_t a);

// ---- rounding conversions ----
// Nearest integer, halves to even, as a double (no range check; NaN stays NaN).
double roundHalfEven(double v);
// To a 16-bit integer (Overflow outside -32768..32767 after rounding, or NaN/inf).
int16_t cint16(double v);
// To a 32-bit integer.
int32_t clng(double v);
// To single precision; Overflow when the magnitude exceeds the float range (or NaN).
float csng(double v);
// Checked single-precision arithmetic (Overflow when the result is not finite).
float addf(float a, float b);
float subf(float a, float b);
float mulf(float a, float b);
// b == 0 throws DivisionByZero.
float divf(float a, float b);

}  // namespace frondel
