// The runs the worksheet's tests make sheets for, shared by its test files.
#pragma once

#include <ostream>

namespace worksheet_cases {

struct run_case {
    const char* key;
    const char* line;
};

// Keys below and above the floor, the floor itself and one below it, a line
// of the shortest and of the longest length, bytes that need escaping, and a
// key line that holds no hex digit first, so that it is itself the line.
inline const run_case SAMPLE_RUNS[] = {
    {"0123456789", "abcd"},
    {"183BBBABFF", "nibble ring"},
    {"183BBBABFE", "<a & b>\"q\""},
    {"FFFFFFFFFF",
     "The quick brown fox jumps over the lazy dog, then runs back home again, twice."},
    {"8000000000", "wxyz"},
    {"secret", "ignored"},
};

inline void PrintTo(const run_case& c, std::ostream* os) {
    *os << "key line '" << c.key << "'";
}

} // namespace worksheet_cases
