// The program's version, set by the build from the project version.
#pragma once

#ifndef FRONDEL_VERSION
#error "FRONDEL_VERSION is defined by the build (cmake/Install.cmake)"
#endif

namespace frondel {

inline constexpr const char* kVersion = FRONDEL_VERSION;

}  // namespace frondel
