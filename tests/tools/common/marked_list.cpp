// Prints the marked ranges, one "FIRST LAST" in hex a line, for the check
// against the Python interpreter's Unicode character database.
#include "text_marks.hpp"

#include <cstdio>

int main() {
    for (const toolsupport::mark_range& r : toolsupport::marked_ranges()) {
        std::printf("%X %X\n", static_cast<unsigned>(r.first), static_cast<unsigned>(r.last));
    }
    return 0;
}
