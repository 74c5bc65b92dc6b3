// Independent reference model of one nibring run, for tests only.
// Written from the behaviour description, not from the program's sources,
// so that a differential test can judge the program against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Standard output bytes and exit status of a whole run.
struct Outcome {
    std::string out;
    int status;
};

// The whole run on these standard input bytes.
Outcome run(std::string_view input);

inline constexpr std::int64_t KEY_WINDOW_FLOOR = 0x183BBBABFF;
inline constexpr std::size_t MAX_LINE = 80;

// Text-mode input: every carriage return directly in front of a newline is
// dropped, in one pass over the raw bytes.
std::string text_mode(std::string_view raw);

// Key read on text-mode input starting at pos; pos moves past what the read
// consumes (what stays in the input is left behind pos). Returns all 64 bits
// of the number, zero when no digit was taken.
std::uint64_t read_key(std::string_view input, std::size_t& pos);

// Line read on text-mode input starting at pos: skips empty lines, takes up to
// MAX_LINE characters; end of input ends the line (possibly empty).
std::vector<std::uint8_t> read_line(std::string_view input, std::size_t& pos);

std::uint64_t key_entered(std::uint64_t key_read);   // 40-bit mask
std::int64_t key_used(std::uint64_t key_entered);    // key window

// Mixed-radix digits of the key used: radices 15, 14, ..., 2, then 1, 1.
std::array<std::uint32_t, 16> remainder_digits(std::int64_t key_used);

struct Tables {
    std::array<std::uint32_t, 16> forward, backward;
};
// The cycle 0, c1, ..., c15 chosen from the candidate list 1..15 by the first
// fourteen digits (each reduced modulo the list length).
Tables tables_from_digits(const std::array<std::uint32_t, 16>& digits);

// Console renderings, each exactly as the program prints it.
std::string print_table(const std::array<std::uint32_t, 16>& table);
std::string print_cycle(const std::array<std::uint32_t, 16>& table);
std::string dump_hex(const std::vector<std::uint8_t>& text);
std::string dump_chars(const std::vector<std::uint8_t>& text);

// Nibble ring <-> bytes: position 2i is the low half of byte i, 2i+1 the high.
std::vector<std::uint8_t> to_ring(const std::vector<std::uint8_t>& text);
std::vector<std::uint8_t> from_ring(const std::vector<std::uint8_t>& ring);

// 2-bit rotations of the text read as one little-endian 8n-bit integer.
std::vector<std::uint8_t> rotate_right2(const std::vector<std::uint8_t>& text);
std::vector<std::uint8_t> rotate_left2(const std::vector<std::uint8_t>& text);

// Pairing of a lower nibble a with an upper nibble b.
std::uint8_t pairing(std::uint8_t lower, std::uint8_t upper);

// The keystream values s0, s1, ... drawn from the nibble a.
std::vector<std::uint8_t> keystream(std::uint8_t a, const Tables& t, std::size_t count);
std::vector<std::uint8_t> keystream_pass(std::vector<std::uint8_t> text, const Tables& t);

// One chained substitution over the ring and its undoing.
std::vector<std::uint8_t> substitute(std::vector<std::uint8_t> text, const Tables& t);
std::vector<std::uint8_t> unsubstitute(std::vector<std::uint8_t> text, const Tables& t);

// States shown by the cipher's dumps.
// encrypt: [in, after first keystream, after pass 1, 2, 3, after last keystream]
// decrypt: [in, after first keystream, after the three inverse passes, after last keystream]
std::vector<std::vector<std::uint8_t>> encrypt_stages(std::vector<std::uint8_t> text, const Tables& t);
std::vector<std::vector<std::uint8_t>> decrypt_stages(std::vector<std::uint8_t> text, const Tables& t);

// The text transformations alone (no length guard); any length of 1 or more.
std::vector<std::uint8_t> encrypt(std::vector<std::uint8_t> text, const Tables& t);
std::vector<std::uint8_t> decrypt(std::vector<std::uint8_t> text, const Tables& t);

}  // namespace model
