// Runs the whole program on given standard-input bytes: as the real binary
// through a pipe, or in this process from memory through the run's seams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Outcome {
    std::string out; // standard output, byte for byte
    std::string err; // standard error (the binary), the run's notes (in process)
    int status = -1; // exit status; -1 if the process did not exit normally
};

// Where the binary's standard output goes.
enum class sink { pipe, dev_full, closed };

Outcome run_binary(std::string_view input, sink to = sink::pipe);

// How a companion tool is started: standard input from /dev/null, standard
// output and error to files unless a device is named; with interrupt_when,
// SIGINT follows a little after standard error first shows that text.
struct tool_start {
    const char* out_device = nullptr;
    const char* err_device = nullptr;
    const char* interrupt_when = nullptr;
};

// Runs program with args and collects what it wrote and its status; throws
// when it cannot be started.
Outcome run_tool_binary(const std::string& program, std::vector<std::string> args,
                        const tool_start& how = {});

// The same run from memory: the schedule, the cipher and the console start
// from zero, and a failing check ends the run instead of the process.
Outcome run_in_process(std::string_view input);

// What a piece of the run printed, and the status it ended the run with
// (-1 when it returned normally).
struct Ended {
    std::string out;
    int status = -1;
};

// Calls body with the console going to memory and a failing check ending
// body instead of the process.
Ended catch_run_end(void (*body)(void* context), void* context);

template <typename Body> Ended catch_run_end(Body body) {
    return catch_run_end([](void* c) { (*static_cast<Body*>(c))(); }, &body);
}

// What the input layer has left unread, taken to its end.
std::string rest_of_input();

// A transcript cut at its newlines; a last line without one counts too.
std::vector<std::string> lines_of(const std::string& out);

// The bytes as |xx|xx| hex, for failure messages.
std::string hex(std::string_view bytes);

// A readable rendering of a transcript with control bytes escaped.
std::string escaped(std::string_view bytes);

} // namespace testsupport
