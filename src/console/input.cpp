// The one place where the run's input bytes come from.
#include "console/console.hpp"

#include <cerrno>

namespace nibring {
namespace {

constexpr int NOTHING_PENDING = -2;

// Once the input has ended every read answers END_OF_INPUT without touching
// the source again, so a terminal's end of input is never asked twice.
int read_source(input_source& in) {
    if (in.ended) {
        return END_OF_INPUT;
    }
    int c = END_OF_INPUT;
    if (in.from_memory) {
        if (in.position < in.size) {
            c = in.data[in.position++];
        }
    } else {
        errno = 0;
        const int got = std::getchar();
        c = got == EOF ? END_OF_INPUT : got;
        // A read error ends the input like its end, but its cause is kept.
        if (got == EOF && std::ferror(stdin) != 0) {
            in.read_error = errno != 0 ? errno : EIO;
        }
    }
    in.ended = c == END_OF_INPUT;
    return c;
}

int next_raw(input_source& in) {
    if (in.raw_pending != NOTHING_PENDING) {
        const int c = in.raw_pending;
        in.raw_pending = NOTHING_PENDING;
        return c;
    }
    return read_source(in);
}

} // namespace

input_source stdin_input() {
    return {};
}

input_source memory_input(const std::uint8_t* data, std::size_t size) {
    input_source in;
    in.from_memory = true;
    in.data = data;
    in.size = size;
    return in;
}

int take_char(input_source& in) {
    if (in.peeked != NOTHING_PENDING) {
        const int c = in.peeked;
        in.peeked = NOTHING_PENDING;
        in.taken += static_cast<std::size_t>(in.peeked_bytes);
        return c;
    }
    const int c = next_raw(in);
    if (c == END_OF_INPUT) {
        return c;
    }
    if (c == '\r') {
        const int next = next_raw(in);
        if (next == '\n') {
            in.taken += 2;
            return '\n';
        }
        in.raw_pending = next;
    }
    ++in.taken;
    return c;
}

int peek_char(input_source& in) {
    if (in.peeked == NOTHING_PENDING) {
        // A peeked character is not taken yet: its bytes count once it is.
        const std::size_t before = in.taken;
        in.peeked = take_char(in);
        in.peeked_bytes = static_cast<int>(in.taken - before);
        in.taken = before;
    }
    return in.peeked;
}

} // namespace nibring
