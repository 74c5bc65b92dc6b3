// The run context: everything a caller hands to one run besides the state
// the run's design names (the key, the three tables and the pair scratch).
// Where the input comes from, where the transcript and the notes go, who
// listens to the stages, the substitution steps and the schedule's draws, and
// how a failed check travels back. The caller owns it and passes it down;
// two contexts never see each other's events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nibring {

// ---- How a step of the run ended ---------------------------------------------

// code 0 lets the run go on; any other code is the exit status the run ends
// with, and no later phase runs. A failed check has printed its message on
// the transcript before it hands this back.
struct [[nodiscard]] run_status {
    int code = 0;
    constexpr bool ended() const { return code != 0; }
};

inline constexpr run_status GO_ON{0};

// The exit statuses: a check of the schedule or the cipher refused, or the
// transcript could not be written.
inline constexpr int CHECK_FAILED = 1;
inline constexpr int WRITE_FAILED = 2;

// ---- What the run tells its listeners -----------------------------------------

// The stages at which the cipher shows the text: on entry to a keystream
// pass, on leaving it, after each of the three passes of encryption, and
// after each of the three inverse passes of decryption (which the console
// does not print).
enum class stage : std::uint8_t { keystream_in, keystream_out, pass_done, inverse_pass_done };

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

// One draw of the key's cycle, as it is made: pool holds the pool_size
// candidates not yet on the cycle, in pool order, and pool[pick] is chosen as
// the successor of the value before it (0 at the first draw). Draws 0..13 take
// pick = r[digit] % pool_size; draw 14 is the last candidate, taken with no
// digit (pool_size 1, pick 0), which closes the cycle back at 0.
struct candidate_draw {
    unsigned digit;            // 0..14, the draw's number and its digit's index
    unsigned pool_size;        // 15 - digit
    std::uint32_t pick;        // position of the chosen candidate in the pool
    std::uint32_t chosen;      // pool[pick]
    const std::uint32_t* pool; // valid only while the listener runs
};

// What the key read took, told once the key used is printed. line points
// into the caller's memory input and is nullptr when the input is standard
// input, whose bytes are not kept; size counts the bytes either way.
struct key_read {
    const std::uint8_t*
        line;          // white space before the key, the key, the rest of its line; not its newline
    std::size_t size;  // how many bytes of the input that is, a dropped carriage return included
    bool took_digit;   // the read took a hex digit
    std::int64_t read; // all 64 bits of the number read (0 without a digit)
    std::int64_t entered; // the key entered, as " key entered is" prints it
    std::int64_t used;    // the key used, as " key used is" prints it
    const char* note;     // the note written on the notes beside the transcript, or nullptr
};

// The checks that can refuse a run.
enum class check : std::uint8_t { cycle_too_short, cycle_not_closed, line_too_short };

// A refused check and the words the run printed on the transcript for it.
struct refusal {
    check which;
    const char* words;
};

struct run_context;

// Listeners get the context first, so that they reach its user pointer and
// its transcript. pass is 1..3 for pass_done and inverse_pass_done (in the
// order they run: inverse pass 1 undoes pass 3) and 0 otherwise. The text is
// shown, never changed, through them. A null listener hears nothing, and a
// pass builds no step record when nobody listens to steps.
using stage_listener = void (*)(run_context& run, stage at, unsigned pass, const std::uint8_t* text,
                                int n);
using step_listener = void (*)(run_context& run, const substitution_step& step);
using draw_listener = void (*)(run_context& run, const candidate_draw& draw);
using key_listener = void (*)(run_context& run, const key_read& read);
// The line as the line reader took it, told after its length is printed.
using line_listener = void (*)(run_context& run, const std::uint8_t* text, int n);
using refusal_listener = void (*)(run_context& run, const refusal& refused);

// ---- Where the input comes from ------------------------------------------------

// The input layer's source and its reading position. Built by stdin_input()
// or memory_input() (console.hpp) and read only through take_char/peek_char.
struct input_source {
    bool from_memory = false;
    const std::uint8_t* data = nullptr; // memory input: size bytes that outlive the run
    std::size_t size = 0;
    std::size_t position = 0;
    bool ended = false;    // every later read answers the end of input
    int read_error = 0;    // errno of a failed read of standard input, else 0
    int raw_pending = -2;  // a raw byte read ahead after a carriage return
    int peeked = -2;       // the character peek_char has looked at
    int peeked_bytes = 0;  // how many source bytes the peeked character stands for
    std::size_t taken = 0; // source bytes behind the characters taken so far
};

// ---- The context ---------------------------------------------------------------

struct run_context {
    input_source input;

    // Where the transcript goes. A whole run needs one; the schedule and the
    // cipher alone also take a silent context (nullptr), where a failed
    // check prints nothing and still ends with its status.
    std::FILE* transcript = nullptr;

    // Where notes to the user go, never into the transcript (standard error
    // in the console); nullptr drops them.
    std::FILE* notes = nullptr;

    stage_listener on_stage = nullptr;
    step_listener on_step = nullptr;
    draw_listener on_draw = nullptr;
    key_listener on_key = nullptr;
    line_listener on_line = nullptr;
    refusal_listener on_refusal = nullptr;

    // The caller's own, for its listeners; the run never reads it.
    void* user = nullptr;

    // The first write error of the transcript, kept until the run ends so
    // that it is reported once.
    bool write_failed = false;
    int write_error = 0;
};

// Prints message on the transcript, if there is one, tells the refusal and
// hands back the status of a failed check. The end of the run flushes and
// reports the write.
inline run_status fail(run_context& run, check which, const char* message) {
    if (run.transcript != nullptr) {
        std::fputs(message, run.transcript);
    }
    if (run.on_refusal != nullptr) {
        run.on_refusal(run, {which, message});
    }
    return {CHECK_FAILED};
}

// Hands an event to its listener, if anyone listens.
inline void tell_stage(run_context& run, stage at, unsigned pass, const std::uint8_t* text, int n) {
    if (run.on_stage != nullptr) {
        run.on_stage(run, at, pass, text, n);
    }
}

inline void tell_draw(run_context& run, const candidate_draw& draw) {
    if (run.on_draw != nullptr) {
        run.on_draw(run, draw);
    }
}

inline void tell_key(run_context& run, const key_read& read) {
    if (run.on_key != nullptr) {
        run.on_key(run, read);
    }
}

inline void tell_line(run_context& run, const std::uint8_t* text, int n) {
    if (run.on_line != nullptr) {
        run.on_line(run, text, n);
    }
}

// A context with no input, no transcript, no notes and no listeners: for
// the schedule or the cipher on their own, on any thread, as long as the
// tables it is given are the caller's own.
constexpr run_context silent_context() {
    return {};
}

} // namespace nibring
