// The contexts the console and its embedders run with, and the transcript's
// flushes.
#include "console/console.hpp"

#include <cerrno>

namespace nibring {

run_context console_context() {
    run_context context;
    context.input = stdin_input();
    context.transcript = stdout;
    context.notes = stderr;
    context.on_stage = print_stage;
    return context;
}

run_context memory_context(const std::uint8_t* input, std::size_t size, std::FILE* transcript,
                           std::FILE* notes) {
    run_context context = console_context();
    context.input = memory_input(input, size);
    context.transcript = transcript;
    context.notes = notes;
    return context;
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
