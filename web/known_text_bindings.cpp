// The entries that take known text as the key search tool does: its
// messages come as exceptions, so this file alone is built to catch them.
#include "common.hpp"
#include "keysearch.hpp"

#include <emscripten/emscripten.h>

#include <string>

namespace {

// The last answer stays here until the next call; the script copies it out.
std::string answer;

std::string hex_bytes(const keysearch::bytes& b) {
    std::string out;
    for (const std::uint8_t v : b) {
        out += toolsupport::hex_of(v, 2);
    }
    return out;
}

std::string pair_text(const keysearch::known_pair& pair) {
    return hex_bytes(pair.plain) + ":" + hex_bytes(pair.cipher);
}

} // namespace

extern "C" {

// A pair typed as the tool takes it: "PLAINHEX:CIPHERHEX" back in plain hex,
// or "!" and the tool's message naming origin.
EMSCRIPTEN_KEEPALIVE const char* nibring_search_pair(const char* text, int size,
                                                     const char* origin) {
    try {
        answer = pair_text(keysearch::parse_pair({text, static_cast<std::size_t>(size)}, origin));
    } catch (const keysearch::input_error& e) {
        answer = std::string("!") + e.what();
    }
    return answer.c_str();
}

// A saved transcript, checked as the tool checks it (re-made byte for byte by
// the program's own run): "ENTERED PLAINHEX:CIPHERHEX", or "!" and the
// message naming the first line that differs.
EMSCRIPTEN_KEEPALIVE const char* nibring_search_transcript(const char* content, int size,
                                                           const char* name) {
    try {
        const keysearch::transcript t =
            keysearch::parse_transcript({content, static_cast<std::size_t>(size)}, name);
        answer = toolsupport::hex_of(t.entered, 10) + " " + pair_text(t.pair);
    } catch (const keysearch::input_error& e) {
        answer = std::string("!") + e.what();
    }
    return answer.c_str();
}

} // extern "C"
