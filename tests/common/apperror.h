// The error number a call fails with, for tests that check which error a failure gives.
#pragma once

#include <cstdint>

#include "support/errors.h"

namespace frondel::testing_util {

// The number of the AppError that f throws; 0 when f returns normally. Other exceptions
// pass through, so that a wrong kind of failure still fails the test.
template <class F>
int32_t errorOf(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace frondel::testing_util
