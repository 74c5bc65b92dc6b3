// Nibble cipher: the line read four bits at a time as a ring of 2n nibbles,
// encrypted and decrypted in place with the key's forward and backward tables.
//
// Every text pointer points at text byte 0 of a line buffer that also owns
// index -1 (the scratch byte) and index n (the terminator); see console.hpp.
#pragma once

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

// ---- Stage reports -------------------------------------------------------

// The stages at which the cipher shows the text: on entry to a keystream
// pass, on leaving it, after each of the three passes of encryption, and
// after each of the three inverse passes of decryption (which the run does not
// print).
enum class stage : std::uint8_t { keystream_in, keystream_out, pass_done, inverse_pass_done };

// Receives every stage; pass is 1..3 for pass_done and inverse_pass_done (in
// the order they run: inverse pass 1 undoes pass 3) and 0 otherwise. The text
// is shown, never changed, through it.
using stage_report = void (*)(stage at, unsigned pass, const std::uint8_t* text, int n);

// Installs the receiver of stage reports; nullptr (the program-start value)
// makes the cipher silent.
void set_stage_report(stage_report report);

// Hands a stage to the installed receiver, if there is one.
void report_stage(stage at, unsigned pass, const std::uint8_t* text, int n);

// One nibble of a substitution pass, as it was computed. Encryption walks up
// the ring: index = (right + (left ^ in)) mod 16 and out = F[index]. Decryption
// walks down: index = in and out = left ^ (B[in] - right), low 4 bits. left and
// right are the ring neighbours as the walk sees them at that moment.
struct substitution_step {
    bool inverse;   // a step of decryption's inverse pass
    unsigned pass;  // 1..3, counted as the passes run
    int position;   // ring position k, 0..2n-1
    int left;       // ring nibble k - 1
    int right;      // ring nibble k + 1
    int in;         // ring nibble k before the step
    unsigned index; // the table entry looked up
    int out;        // ring nibble k after the step
};

// Receives every substitution step; nullptr (the program-start value) reports
// none. Only tools that explain a pass install one.
using step_report = void (*)(const substitution_step& step);
void set_step_report(step_report report);

// Hands a step to the installed receiver, if there is one.
void report_step(const substitution_step& step);

// Whether a step receiver is installed: a pass asks once and builds no step
// when nobody listens.
bool step_report_installed();

// Puts the pair scratch, the stage report and the step report back to their
// program-start values.
void reset_cipher();

// ---- Passes ---------------------------------------------------------------

// The shortest text the cipher takes.
inline constexpr std::uint32_t MIN_CIPHER_LENGTH = 4;

// Returns when n >= MIN_CIPHER_LENGTH (compared unsigned, so 0 is refused too);
// otherwise reports " this method for 4 or more characters only " and ends the
// run with status 1.
void require_cipher_length(std::uint32_t n);

// XORs every nibble but low(0) with the stream s0 = F[low(0)] ^ F[F[low(0)]],
// s(j+1) = F[s(j)], from high(n-1) down to high(0); its own inverse. Reports
// keystream_in before and keystream_out after. Needs n >= 1; reads only text
// bytes 0..n-1 and the forward table.
void keystream_pass(std::uint8_t* text, int n);

// Encrypts the n text bytes in place: keystream pass, three passes of chained
// substitution through the forward table each followed by rotate_right and a
// pass_done report, keystream pass; the terminator is zero on return. A length
// below 4 reports " this method for 4 or more characters only " and ends the
// run with status 1, the text untouched.
void encrypt_line(std::uint8_t* text, std::uint32_t n);

// Undoes encrypt_line with the same tables: keystream pass, three times
// rotate_left and the inverse substitution through the backward table, each
// followed by an inverse_pass_done report, keystream pass; the terminator is zero on return.
// Refuses a length below 4 exactly as encrypt_line does, so that a direct caller can never walk
// below the text.
void decrypt_line(std::uint8_t* text, std::uint32_t n);

} // namespace nibring
