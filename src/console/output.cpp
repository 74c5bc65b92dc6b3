// The transcript's sink and the one way a run ends early.
#include "console/console.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nibring {
namespace {

std::FILE* sink = nullptr;

// stderr is no constant, so a flag marks the program-start choice of it.
bool notes_set = false;
std::FILE* notes = nullptr;

[[noreturn]] void exit_process(int status) { std::exit(status); }

run_end end_handler = exit_process;

// The first write error, kept until the run ends so that it is reported once.
bool write_failed = false;
int write_error = 0;

bool flush_sink() {
    errno = 0;
    if (std::fflush(console()) != 0 || std::ferror(console()) != 0) {
        if (!write_failed) {
            write_failed = true;
            write_error = errno;
        }
    }
    return !write_failed;
}

// Names the error on standard error; the transcript itself is what failed.
void report_write_error() {
    std::fprintf(stderr, "nibring: cannot write the transcript: %s\n",
                 write_error != 0 ? std::strerror(write_error) : "write error");
}

[[noreturn]] void end_run(int status) {
    end_handler(status);
    // A handler that returns would let the run go on past a failed check.
    std::abort();
}

} // namespace

std::FILE* console() { return sink != nullptr ? sink : stdout; }

void set_console(std::FILE* s) { sink = s; }

std::FILE* note_sink() {
    return notes_set ? notes : stderr;
}

void set_note_sink(std::FILE* s) {
    notes_set = true;
    notes = s;
}

void set_run_end(run_end handler) { end_handler = handler != nullptr ? handler : exit_process; }

void flush_console() { flush_sink(); }

[[noreturn]] void fail(const char* message, int status) {
    std::fputs(message, console());
    // The check's own status stands even when the transcript is lost.
    if (!flush_sink()) {
        report_write_error();
    }
    end_run(status);
}

int finish_console() {
    if (!flush_sink()) {
        report_write_error();
        return 2;
    }
    return 0;
}

void reset_console() {
    read_from_stdin();
    sink = nullptr;
    end_handler = exit_process;
    write_failed = false;
    write_error = 0;
}

} // namespace nibring
