// Test vectors of one run, for a student who writes the cipher: every value
// recorded from the program's own run, as JSON and as CSV.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"

#include <cstdio>

namespace worksheet {
namespace {

std::string hex_bytes(const bytes& text) {
    std::string out;
    for (std::uint8_t byte : text) {
        char piece[4];
        std::snprintf(piece, sizeof piece, "%02x", static_cast<unsigned>(byte));
        out += piece;
    }
    return out;
}

// A JSON string: the bytes as they are but for " \ and control bytes.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char piece[8];
            std::snprintf(piece, sizeof piece, "\\u%04x", static_cast<unsigned>(byte));
            out += piece;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A CSV field: quoted, a quote in it doubled.
std::string csv_field(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

// The fields in their order: name, value (hex digits but for the key line and
// the line, which are as typed and as read).
std::vector<std::pair<std::string, std::string>> fields_of(const run_values& v) {
    std::string cycle;
    std::uint32_t at = 0;
    for (int i = 0; i < 16; ++i) {
        cycle += hex1(at);
        at = v.forward[at & 15U];
    }
    std::string digits;
    for (std::uint32_t r : v.remainder) {
        digits += hex1(r);
    }
    std::string stream;
    for (int s : first_stream(v, 2 * static_cast<int>(v.line.size()) - 1)) {
        stream += hex1(static_cast<std::uint32_t>(s));
    }
    const std::vector<bytes> texts = encryption_texts(v);
    return {{"key_line", v.key_line},
            {"key_entered", toolsupport::hex_of(v.entered, 10)},
            {"key_used", toolsupport::hex_of(v.used, 11)},
            {"remainder", digits},
            {"cycle", cycle},
            {"line", std::string(v.line.begin(), v.line.end())},
            {"line_hex", hex_bytes(v.line)},
            {"stream", stream},
            {"after_keystream", hex_bytes(texts[0])},
            {"after_pass_1", hex_bytes(texts[1])},
            {"after_pass_2", hex_bytes(texts[2])},
            {"after_pass_3", hex_bytes(texts[3])},
            {"ciphertext", hex_bytes(texts[4])}};
}

} // namespace

std::string vectors_json(const run_values& v) {
    std::string out = "{\n";
    const auto fields = fields_of(v);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += "  " + json_string(fields[i].first) + ": " + json_string(fields[i].second) +
               (i + 1 < fields.size() ? ",\n" : "\n");
    }
    return out + "}\n";
}

std::string vectors_csv(const run_values& v) {
    const auto fields = fields_of(v);
    std::string names;
    std::string values;
    for (const auto& [name, value] : fields) {
        names += (names.empty() ? "" : ",") + name;
        values += (values.empty() ? "" : ",") + csv_field(value);
    }
    return names + "\r\n" + values + "\r\n";
}

} // namespace worksheet
