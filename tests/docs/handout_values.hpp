// The worked values of the handout docs/reading-a-run.md, each taken from the
// program's own code: the run itself, the schedule, the cipher's stage and
// step reports. Nothing here computes a value of the cipher on its own.
#pragma once

#include "cipher/cipher.hpp"
#include "schedule/schedule.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace handout {

using bytes = std::vector<std::uint8_t>;

// One step of the pool: the digit, the pool as it stood (in its order), the
// value chosen, and the place that the pool's first entry filled.
struct pool_step {
    unsigned size;              // pool size n, 15 down to 2
    std::uint32_t digit;        // the remainder digit R[15 - n]
    std::vector<unsigned> pool; // the pool before the step, in order
    unsigned chosen;            // pool[digit mod n]
};

// One stage of a cipher call as the stage report showed it.
struct shown_stage {
    nibring::stage at;
    unsigned pass;
    bytes text;
};

struct worked_run {
    std::string input; // standard input of the run
    std::string out;   // its transcript, byte for byte
    std::string err;   // its notes
    int status = -1;

    std::int64_t entered = 0;
    std::int64_t used = 0;
    nibring::table remainder{};
    nibring::table forward{};
    nibring::table backward{};
    std::vector<pool_step> pool; // the fourteen draws
    unsigned last = 0;           // c15, the value left in the pool

    bytes line;                                    // the line as read
    std::vector<shown_stage> encryption;           // every stage report of encrypt_line
    std::vector<shown_stage> decryption;           // every stage report of decrypt_line
    std::vector<nibring::substitution_step> steps; // every step, both directions
    bytes substituted_1; // pass 1 after its substitution, before the rotation
    bytes rotated_1;     // the same text after rotate_right
    bytes encrypted;
    bytes decrypted;
};

// Runs the program on the key line and the line, in process, and takes the
// run apart with the schedule and the cipher.
worked_run work_out(std::string_view key_line, std::string_view line);

// The nibble at ring position k, as the cipher reads it.
int ring_nibble(const bytes& text, int k);

// The keystream values s0, s1, ..., s(count - 1) that keystream_pass draws
// from the nibble a with the current forward table, read off the pass itself
// (run on a text of zero nibbles with low(0) = a).
std::vector<int> keystream_of(int a, int count);

// The key used for a key line, through the program's key read and window.
std::int64_t key_used_for(std::string_view key_line);

} // namespace handout
