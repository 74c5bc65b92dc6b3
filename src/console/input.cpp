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

// A raw byte read ahead to see whether a carriage return ends a line.
int raw_pending = NOTHING_PENDING;

// The character peek_char has looked at, already in text form.
int peeked = NOTHING_PENDING;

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

int next_raw() {
    if (raw_pending != NOTHING_PENDING) {
        const int c = raw_pending;
        raw_pending = NOTHING_PENDING;
        return c;
    }
    return read_source();
}

} // namespace

void read_from_stdin() {
    from_memory = false;
    memory_data = nullptr;
    memory_size = memory_position = 0;
    ended = false;
    raw_pending = peeked = NOTHING_PENDING;
}

void read_from_memory(const std::uint8_t* data, std::size_t size) {
    from_memory = true;
    memory_data = data;
    memory_size = size;
    memory_position = 0;
    ended = false;
    raw_pending = peeked = NOTHING_PENDING;
}

int take_char() {
    if (peeked != NOTHING_PENDING) {
        const int c = peeked;
        peeked = NOTHING_PENDING;
        return c;
    }
    const int c = next_raw();
    if (c == '\r') {
        const int next = next_raw();
        if (next == '\n') {
            return '\n';
        }
        raw_pending = next;
    }
    return c;
}

int peek_char() {
    if (peeked == NOTHING_PENDING) {
        peeked = take_char();
    }
    return peeked;
}

} // namespace nibring
