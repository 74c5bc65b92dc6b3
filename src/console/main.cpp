#include "console/console.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// Arguments are ignored: the key and the line come from standard input.
int main() {
#ifdef _WIN32
    // Text mode would write every newline as CR LF, fold CR LF before the
    // line reader sees it and end the input at 0x1A: the transcript is bytes.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    nibring::run_context console = nibring::console_context();
    return nibring::run(console);
}
