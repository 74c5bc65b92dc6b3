// The input as the input layer must deliver it, for the fuzz targets' own
// expectations: every byte as a character 0..255, except that a carriage
// return directly before a newline is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport {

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
