// Renderings and option values that the tools share.
#include "common.hpp"

#include <charconv>
#include <cstdio>

namespace toolsupport {

std::string hex_of(std::int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string cycle_text(const nibring::table& t) {
    std::string out;
    std::uint32_t v = t[0];
    for (int step = 0; step < 16; ++step) {
        char digit[4];
        std::snprintf(digit, sizeof digit, " %x", static_cast<unsigned>(v & 15U));
        out += digit;
        v = t[v & 15U];
    }
    return out;
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string whole_number_refusal(std::string_view text, std::uint64_t low, std::uint64_t high) {
    const auto value = whole_number(text);
    if (value && *value >= low && *value <= high) {
        return {};
    }
    return "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", not '" + std::string(text) + "'";
}

std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    std::string out = std::to_string(n);
    out += ' ';
    out += n == 1 ? one : many;
    return out;
}

} // namespace toolsupport
