// The one way a tool's main ends on what escapes it, says its version, and
// says a bad option.
#include "common.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace toolsupport {

int run_program(const char* program, int (*body)(int, char**), int argc, char** argv,
                int failure_status) {
    try {
        return body(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return failure_status;
    }
}

bool stdout_written() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

std::string version_line(const char* program) {
    return std::string(program) + " (nibring) " + NIBRING_VERSION;
}

std::string option_error_line(const char* program, std::string_view what) {
    std::string line = program;
    line += ": ";
    line += escaped(what);
    line += "; see --help\n";
    return line;
}

} // namespace toolsupport
