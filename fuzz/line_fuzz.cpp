// Fuzz target: the line read alone, on arbitrary input bytes.
//
// Seen as the input layer must deliver the input (a carriage return directly
// before a newline dropped), the line is what follows the leading newlines up
// to the next newline or the end of input, cut to MAX_LINE characters.
// read_line must store exactly that, put the terminator behind it, print
// " i= n", and touch neither the scratch byte nor anything past the terminator.
#include "console/console.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fuzzsupport::check;

// What the buffer holds before the read wherever the read must not write.
constexpr std::uint8_t UNTOUCHED = 0xa5;

std::vector<int> expected_line(const std::vector<int>& in) {
    std::size_t i = 0;
    while (i < in.size() && in[i] == '\n') {
        ++i;
    }
    std::vector<int> line;
    while (i < in.size() && in[i] != '\n' &&
           line.size() < static_cast<std::size_t>(nibring::MAX_LINE)) {
        line.push_back(in[i]);
        ++i;
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char* printed = nullptr;
    std::size_t printed_size = 0;
    std::FILE* memory = ::open_memstream(&printed, &printed_size);
    check(memory != nullptr, "open_memstream");
    nibring::run_context run = nibring::memory_context(data, size, memory, nullptr);

    nibring::line_buffer buffer{};
    buffer.fill(UNTOUCHED);
    std::uint8_t* const text = nibring::text_of(buffer);
    const int n = nibring::read_line(run, text);

    std::fclose(memory);
    const std::string shown(printed, printed_size);
    std::free(printed);

    const std::vector<int> line = expected_line(fuzzsupport::text_mode(data, size));
    check(n >= 0 && static_cast<std::size_t>(n) == line.size(), "the length is the line's");
    check(shown == " i= " + std::to_string(n) + "\n", "the length line is printed");
    for (std::size_t i = 0; i < line.size(); ++i) {
        check(text[i] == line[i], "the text is the line");
    }
    const auto end = static_cast<std::size_t>(n);
    check(text[end] == 0, "the terminator follows the text");
    check(buffer[0] == UNTOUCHED, "the scratch byte is untouched");
    for (std::size_t i = end + 1; i + 1 < buffer.size(); ++i) {
        check(text[i] == UNTOUCHED, "nothing past the terminator is written");
    }
    return 0;
}
