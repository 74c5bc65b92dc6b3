// The contexts the console and its embedders run with, and the transcript's
// flushes.
#include "console/console.hpp"

#include <cerrno>

namespace nibring {

run_context console_context() {
    run_context run;
    run.input = stdin_input();
    run.transcript = stdout;
    run.notes = stderr;
    run.on_stage = print_stage;
    return run;
}

run_context memory_context(const std::uint8_t* input, std::size_t size, std::FILE* transcript,
                           std::FILE* notes) {
    run_context run;
    run.input = memory_input(input, size);
    run.transcript = transcript;
    run.notes = notes;
    run.on_stage = print_stage;
    return run;
}

void flush_transcript(run_context& run) {
    errno = 0;
    if ((std::fflush(run.transcript) != 0 || std::ferror(run.transcript) != 0) &&
        !run.write_failed) {
        run.write_failed = true;
        run.write_error = errno;
    }
}

} // namespace nibring
