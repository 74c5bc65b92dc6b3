// The run: six phases, each one call, in the order the transcript shows them.
#include "cipher/cipher.hpp"
#include "console/console.hpp"

namespace nibring {
namespace {

unsigned long long key_bits() {
    return static_cast<unsigned long long>(key);
}

// A word typed as the password is read as the line to encrypt under the key
// 0; the transcript must not change, so the note goes beside it.
void note_key_without_digit() {
    std::FILE* const sink = note_sink();
    const int next = peek_char();
    if (sink == nullptr || next == END_OF_INPUT) {
        return;
    }
    std::fputs(next == '\n'
                   ? "nibring: no hex digit in the key line, so the key is 0 and the next "
                     "line becomes the line to encrypt\n"
                   : "nibring: no hex digit in the key line, so the key is 0 and this line "
                     "becomes the line to encrypt\n",
               sink);
}

void enter_key() {
    std::fprintf(console(), "sizeof b4 %u \n", 4U);
    std::fputs(" enter a 10 digit hex password for 40 bit key \n", console());
    if (!read_key()) {
        note_key_without_digit();
    }
    key = key_entered_of(key);
    std::fprintf(console(), " key entered is %010llX \n", key_bits());
    key = key_used_of(key);
    std::fprintf(console(), " key used is   %011llX \n", key_bits());
}

void take_key_apart() {
    // The blank behind the newline leads the title line.
    std::fputs(" build tables \n ", console());
    split_key();
    std::fputs(" THE REMAINDER TABLE", console());
    print_table(remainder_table);
}

void build_cycle() {
    build_tables(remainder_table, forward_table, backward_table);
    std::fputs(" THE FORWARD TABLE", console());
    print_cycle(forward_table);
    std::fputs(" THE BACKWARD TABLE", console());
    print_cycle(backward_table);
}

int enter_line(std::uint8_t* text) {
    std::fputs("Enter a line to be encrypted with key \n", console());
    const int n = read_line(text);
    std::fprintf(console(), " string is %u \"%s\"\n", static_cast<unsigned>(n),
                 reinterpret_cast<const char*>(text));
    dump_chars(text, n);
    dump_hex(text, n);
    return n;
}

void show_result(const char* title, const std::uint8_t* text, int n) {
    std::fputs(title, console());
    dump_hex(text, n);
    std::fprintf(console(), " string is %u \"%s\" \n", static_cast<unsigned>(n),
                 reinterpret_cast<const char*>(text));
}

void encrypt_phase(std::uint8_t* text, int n) {
    encrypt_line(text, static_cast<std::uint32_t>(n));
    show_result("  encrypted ", text, n);
}

void decrypt_phase(std::uint8_t* text, int n) {
    decrypt_line(text, static_cast<std::uint32_t>(n));
    show_result("  decrypted ", text, n);
}

} // namespace

void print_stage(stage at, unsigned pass, const std::uint8_t* text, int n) {
    switch (at) {
    case stage::keystream_in:
        std::fputs(" before Morv ", console());
        dump_hex(text, n);
        std::fputs(" after  Morv ", console());
        break;
    case stage::keystream_out:
        dump_hex(text, n);
        break;
    case stage::pass_done:
        std::fprintf(console(), "after pass %u", pass);
        dump_hex(text, n);
        break;
    case stage::inverse_pass_done:
        // The transcript shows decryption's keystream passes only.
        break;
    }
}

int run() {
    set_stage_report(print_stage);
    line_buffer line{};
    std::uint8_t* const text = text_of(line);
    enter_key();
    take_key_apart();
    build_cycle();
    const int n = enter_line(text);
    encrypt_phase(text, n);
    decrypt_phase(text, n);
    return finish_console();
}

} // namespace nibring
