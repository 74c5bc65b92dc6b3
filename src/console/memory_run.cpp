// The whole run with standard input and output replaced, for tests and for
// embedding the program in a page; the program itself never calls it.
#include "console/console.hpp"

#include <csetjmp>

namespace nibring {
namespace {

std::jmp_buf* landing = nullptr;
int landed_status = 0;

// The run's frames hold nothing to destroy, so a jump out of them is safe.
[[noreturn]] void land(int status) {
    landed_status = status;
    // The run's code is built without exceptions; a jump is its one way out.
    std::longjmp(*landing, 1); // NOLINT(cert-err52-cpp)
}

} // namespace

int run_from_memory(const std::uint8_t* input, std::size_t size, std::FILE* out) {
    reset_schedule();
    reset_cipher();
    reset_console();
    read_from_memory(input, size);
    set_console(out);
    set_run_end(land);
    std::jmp_buf jump;
    landing = &jump;
    // volatile: it is written between setjmp and longjmp.
    volatile int status = 0;
    if (setjmp(jump) == 0) { // NOLINT(cert-err52-cpp)
        status = run();
    } else {
        status = landed_status;
    }
    landing = nullptr;
    reset_console();
    reset_cipher();
    return status;
}

} // namespace nibring
