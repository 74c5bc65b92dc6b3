// Nibble cipher: the line read four bits at a time as a ring of 2n nibbles,
// encrypted and decrypted in place with the key's forward and backward tables.
//
// Every text pointer points at text byte 0 of a line buffer that also owns
// index -1 (the scratch byte) and index n (the terminator); see console.hpp.
#pragma once

#include "run_context.hpp"

#include <cstdint>

namespace nibring {

// ---- Nibble access -------------------------------------------------------

// Half 0 of byte text[index] is its low nibble, any other half its high one.
// The byte is read unsigned, so the result lies in 0..15. The index is not
// checked: callers keep it within -1..n.
int get_nibble(const std::uint8_t* text, int index, int half);

// Replaces the chosen half of text[index] with the low 4 bits of value (so -1
// stores 15 and 16 stores 0); the other half and every other byte keep theirs.
void put_nibble(std::uint8_t* text, int index, int half, int value);

// Ring position k (counted modulo 2n, so -1 is high(n-1) and 2n is low(0))
// is nibble k % 2 of byte k / 2, in the order low(0), high(0), low(1), ...
int get_ring_nibble(const std::uint8_t* text, int n, int k);
void put_ring_nibble(std::uint8_t* text, int n, int k, int value);

// Combines a lower nibble a with an upper nibble b through the program-wide
// pair scratch: (a >> 2) | ((b & 3) << 2). Both halves of the scratch are
// written before it is read, so its earlier content never matters.
int pair_nibbles(int lower, int upper);

// The pair scratch: the one program-wide byte through which the rotations
// combine two nibbles. Zero at program start; nothing but pair_nibbles reads it.
extern std::uint8_t pair_scratch;

// Rotates the 8n-bit little-endian integer view of the text right by 2 bits.
// Needs n >= 1; uses the terminator's low nibble for the copy of low(0) and
// leaves that copy there.
void rotate_right(std::uint8_t* text, int n);

// Rotates the integer view left by 2 bits, undoing rotate_right. Needs n >= 1;
// uses the scratch byte's high nibble for the copy of high(n-1) and leaves it
// there; the scratch byte's low nibble is never touched.
void rotate_left(std::uint8_t* text, int n);

// ---- Passes ---------------------------------------------------------------

// Every pass tells run.on_stage of the text at its stages and run.on_step of
// each substitution step (see run_context.hpp), and reads the program-wide
// forward and backward tables; the rotations go through the pair scratch.

// The shortest text the cipher takes, and what it prints for a shorter one.
inline constexpr std::uint32_t MIN_CIPHER_LENGTH = 4;
inline constexpr const char* TOO_SHORT = " this method for 4 or more characters only \n";

// Goes on when n >= MIN_CIPHER_LENGTH (compared unsigned, so 0 is refused
// too); otherwise prints TOO_SHORT and refuses.
run_status require_cipher_length(run_context& run, std::uint32_t n);

// XORs every nibble but low(0) with the stream s0 = F[low(0)] ^ F[F[low(0)]],
// s(j+1) = F[s(j)], from high(n-1) down to high(0); its own inverse. Tells
// keystream_in before and keystream_out after. Needs n >= 1; reads only text
// bytes 0..n-1 and the forward table.
void keystream_pass(run_context& run, std::uint8_t* text, int n);

// Encrypts the n text bytes in place: keystream pass, three passes of chained
// substitution through the forward table each followed by rotate_right and a
// pass_done stage, keystream pass; the terminator is zero on return. A length
// below 4 is refused as require_cipher_length does, the text untouched.
run_status encrypt_line(run_context& run, std::uint8_t* text, std::uint32_t n);

// Undoes encrypt_line with the same tables: keystream pass, three times
// rotate_left and the inverse substitution through the backward table, each
// followed by an inverse_pass_done stage, keystream pass; the terminator is
// zero on return. Refuses a length below 4 exactly as encrypt_line does, so
// that a direct caller can never walk below the text.
run_status decrypt_line(run_context& run, std::uint8_t* text, std::uint32_t n);

} // namespace nibring
