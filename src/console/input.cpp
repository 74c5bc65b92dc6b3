// The one place where the run's input bytes come from.
#include "console/console.hpp"

namespace nibring {
namespace {

constexpr int NOTHING_PENDING = -2;

const std::uint8_t* memory_data = nullptr;
std::size_t memory_size = 0;
std::size_t memory_position = 0;
bool from_memory = false;

// Once the input has ended every read answers END_OF_INPUT without touching
// the source again, so a terminal's end of input is never asked twice.
bool ended = false;

// One character read ahead: the one behind a lone carriage return, or the one
// that peek_char has looked at.
int pending = NOTHING_PENDING;

int read_source() {
    if (ended) {
        return END_OF_INPUT;
    }
    int c = END_OF_INPUT;
    if (from_memory) {
        if (memory_position < memory_size) {
            c = memory_data[memory_position++];
        }
    } else {
        // A read error counts as the end of input.
        const int got = std::getchar();
        c = got == EOF ? END_OF_INPUT : got;
    }
    ended = c == END_OF_INPUT;
    return c;
}

} // namespace

void read_from_stdin() {
    from_memory = false;
    memory_data = nullptr;
    memory_size = memory_position = 0;
    ended = false;
    pending = NOTHING_PENDING;
}

void read_from_memory(const std::uint8_t* data, std::size_t size) {
    from_memory = true;
    memory_data = data;
    memory_size = size;
    memory_position = 0;
    ended = false;
    pending = NOTHING_PENDING;
}

int take_char() {
    if (pending != NOTHING_PENDING) {
        const int c = pending;
        pending = NOTHING_PENDING;
        return c;
    }
    const int c = read_source();
    if (c == '\r') {
        const int next = read_source();
        if (next == '\n') {
            return '\n';
        }
        pending = next;
    }
    return c;
}

int peek_char() {
    if (pending == NOTHING_PENDING) {
        pending = take_char();
    }
    return pending;
}

} // namespace nibring
