// The line reader: one line of at most MAX_LINE characters.
#include "console/console.hpp"

namespace nibring {

int read_line(run_context& run, std::uint8_t* text) {
    flush_transcript(run);
    input_source& in = run.input;
    int c = take_char(in);
    // Passes over the newline the key read leaves behind and any empty lines.
    while (c == '\n') {
        c = take_char(in);
    }
    int count = 0;
    while (c != END_OF_INPUT) {
        text[count] = static_cast<std::uint8_t>(c);
        ++count;
        c = take_char(in);
        // The 81st character is read and dropped, as the newline would be.
        if (c == '\n' || count == MAX_LINE) {
            break;
        }
    }
    text[count] = 0;
    std::fprintf(run.transcript, LINE_COUNT_FORMAT, static_cast<unsigned>(count));
    tell_line(run, text, count);
    return count;
}

} // namespace nibring
