// Files as exact bytes: whole-file reads and writes, and text with CR LF line ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace frondel::testing_util {

// The whole file, byte for byte ("" when it cannot be opened).
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates or replaces the file with exactly these bytes.
inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything in the log files (*.log) directly inside folder, in directory order.
inline std::string logText(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".log") all += readBytes(e.path());
    return all;
}

// The lines, each ended by CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string r;
    for (std::string_view l : lines) {
        r.append(l);
        r.append("\r\n");
    }
    return r;
}

}  // namespace frondel::testing_util
