// What the fuzz targets share: how a failed check stops the fuzzer, and the
// input as the input layer must deliver it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace fuzzsupport {

// A failed check is a finding: libFuzzer keeps the input that caused it.
inline void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: check failed: %s\n", what);
        __builtin_trap();
    }
}

// Every byte as a character 0..255, except that a carriage return directly
// before a newline is dropped.
inline std::vector<int> text_mode(const std::uint8_t* data, std::size_t size) {
    std::vector<int> chars;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') {
            continue;
        }
        chars.push_back(data[i]);
    }
    return chars;
}

} // namespace fuzzsupport
