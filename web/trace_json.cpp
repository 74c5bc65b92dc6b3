// The module's JSON natively, for the page's script modules under node's own
// test runner: the same trace the page reads, without a browser.
//
// usage: nibring_web_json encrypt|decrypt KEY_LINE_HEX TEXT_HEX
//   (the key line and the text line, or the ciphertext, as hex bytes)
#include "module.hpp"

#include "console/console.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool from_hex(const char* hex, std::string& bytes) {
    const std::size_t size = std::strlen(hex);
    if (size % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < size; i += 2) {
        const int high = nibring::hex_digit(static_cast<unsigned char>(hex[i]));
        const int low = nibring::hex_digit(static_cast<unsigned char>(hex[i + 1]));
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string key_line;
    std::string text;
    const bool decrypt = argc == 4 && std::strcmp(argv[1], "decrypt") == 0;
    if (argc != 4 || (!decrypt && std::strcmp(argv[1], "encrypt") != 0) ||
        !from_hex(argv[2], key_line) || !from_hex(argv[3], text)) {
        std::fputs("usage: nibring_web_json encrypt|decrypt KEY_LINE_HEX TEXT_HEX\n", stderr);
        return 2;
    }
    std::string json;
    if (decrypt) {
        json = nibring::web::to_json(nibring::web::decrypt_page(key_line, text));
    } else {
        const nibring::web::page_run run =
            nibring::web::run_page(nibring::web::terminal_input(key_line, text));
        json = nibring::web::to_json(run.view, run.out);
    }
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
