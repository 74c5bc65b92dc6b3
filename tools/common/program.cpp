// The one way a tool's main ends on what escapes it.
#include "common.hpp"

#include <cstdio>
#include <exception>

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

} // namespace toolsupport
