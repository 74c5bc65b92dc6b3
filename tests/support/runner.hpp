// Runs the whole program on given standard-input bytes: as the real binary
// through a pipe, or in this process from memory through the run's seams.
#pragma once

#include "console/console.hpp"

#include <csignal>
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

// The binary with standard input opened on path instead (a directory, say).
Outcome run_binary_on(const std::string& path);

// How a companion tool is started: standard input from /dev/null, standard
// output and error to files unless a device is named; with interrupt_when,
// the signals follow (SIGINT unless others are named), the first a little
// after standard error first shows that text, each next a little later.
struct tool_start {
    const char* out_device = nullptr;
    const char* err_device = nullptr;
    const char* interrupt_when = nullptr;
    std::vector<int> signals = {SIGINT};
};

// Runs program with args and collects what it wrote and its status; throws
// when it cannot be started.
Outcome run_tool_binary(const std::string& program, std::vector<std::string> args,
                        const tool_start& how = {});

// The same run in this process from memory, through the run's own entry with
// a context of its own: the transcript and the notes collected in err.
Outcome run_in_process(std::string_view input);

// A stream in memory that collects what is written to it.
class memory_file {
  public:
    memory_file();
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    ~memory_file();
    std::FILE* file() const { return file_; }
    // What was written so far.
    std::string text();

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_ = nullptr;
};

// A run context on memory for a piece of the run: its input is a copy of the
// given bytes, its transcript and notes are collected, and print_stage
// listens as in the console.
class memory_run {
  public:
    explicit memory_run(std::string_view input = {});
    memory_run(const memory_run&) = delete;
    memory_run& operator=(const memory_run&) = delete;

    nibring::run_context context;

    std::string out() { return transcript_.text(); }
    std::string notes() { return notes_.text(); }

    // What the input layer has left unread, taken to its end.
    std::string rest_of_input();

  private:
    std::string input_;
    memory_file transcript_;
    memory_file notes_;
};

// What a run told its read listeners (on_key, on_line, on_refusal), and how
// often each was told.
struct heard_reads {
    int keys = 0;
    nibring::key_read key{};
    std::string key_line; // the key read's bytes, copied while the listener ran
    std::string note;     // "" when there was none
    int lines = 0;
    std::string line;
    int refusals = 0;
    nibring::refusal refused{};
};

// Installs listeners on run that record into heard, through run.user.
void listen_to_reads(nibring::run_context& run, heard_reads& heard);

// A transcript cut at its newlines; a last line without one counts too.
std::vector<std::string> lines_of(const std::string& out);

// The bytes as |xx|xx| hex, for failure messages.
std::string hex(std::string_view bytes);

// A readable rendering of a transcript with control bytes escaped.
std::string escaped(std::string_view bytes);

} // namespace testsupport
