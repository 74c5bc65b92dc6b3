// The printf-style append that the table and the picture share.
#include "diffusion.hpp"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace diffusion {

// NOLINTNEXTLINE(cert-dcl50-cpp): printf's own formats, checked by the compiler's format attribute
void appendf(std::string& out, const char* format, ...) {
    char chunk[512];
    va_list args;
    va_start(args, format);
    const int size = std::vsnprintf(chunk, sizeof chunk, format, args);
    va_end(args);
    if (size < 0) {
        throw std::runtime_error("cannot format output");
    }
    if (static_cast<std::size_t>(size) < sizeof chunk) {
        out.append(chunk, static_cast<std::size_t>(size));
        return;
    }
    std::string long_text(static_cast<std::size_t>(size) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    long_text.pop_back();
    out += long_text;
}

} // namespace diffusion
