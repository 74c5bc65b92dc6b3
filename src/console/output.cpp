// The transcript's sink and the one way a run ends early.
#include "console/console.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nibring {
namespace {

std::FILE* sink = nullptr;

[[noreturn]] void exit_process(int status) { std::exit(status); }

run_end end_handler = exit_process;

// Names the error on standard error; the transcript itself is what failed.
void report_write_error(int error) {
    std::fprintf(stderr, "nibring: cannot write the transcript: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
}

[[noreturn]] void end_run(int status) {
    end_handler(status);
    // A handler that returns would let the run go on past a failed check.
    std::abort();
}

} // namespace

std::FILE* console() { return sink != nullptr ? sink : stdout; }

void set_console(std::FILE* s) { sink = s; }

void set_run_end(run_end handler) { end_handler = handler != nullptr ? handler : exit_process; }

void flush_console() {
    errno = 0;
    if (std::fflush(console()) != 0 || std::ferror(console()) != 0) {
        report_write_error(errno);
        end_run(2);
    }
}

[[noreturn]] void fail(const char* message, int status) {
    std::fputs(message, console());
    // The message's status stands even if the transcript cannot be written.
    std::fflush(console());
    end_run(status);
}

int finish_console() {
    errno = 0;
    if (std::fflush(console()) != 0 || std::ferror(console()) != 0) {
        report_write_error(errno);
        return 2;
    }
    return 0;
}

void reset_console() {
    read_from_stdin();
    sink = nullptr;
    end_handler = exit_process;
}

} // namespace nibring
