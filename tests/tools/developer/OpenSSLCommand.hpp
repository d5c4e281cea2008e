// Runs the openssl command-line program over a file, to check our digests against an
// independent implementation.
#pragma once

#include <cstdio>
#include <string>

#include "TestSupport.hpp"

namespace quorvant::testing {

// The hexadecimal value `openssl dgst <options> -r` prints for these bytes; empty on failure.
inline std::string opensslDgst(const std::string& options, const std::string& bytes) {
    ScratchDir dir;
    const auto file = dir.write("input", bytes);
    const std::string command =
        "openssl dgst " + options + " -r '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (::pclose(pipe) != 0) return {};
    return out.substr(0, out.find(' '));
}

inline std::string hexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace quorvant::testing
