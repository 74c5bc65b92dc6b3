// nibring-diffusion: how far one flipped bit travels through the cipher.
#include "diffusion.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* PROGRAM = "nibring-diffusion";
constexpr std::size_t MAX_SAMPLES = 100000;

constexpr const char* HELP = R"(Usage: nibring-diffusion [options]

Shows how nibring's cipher spreads a change: every bit of a line is flipped in
turn, both lines are encrypted with the same key, and the bits that differ are
counted after each stage (first keystream pass, passes 1 to 3, last keystream
pass); every one of the 40 key bits is flipped as well, against the result.
Prints a summary table; --svg also draws one heat map per stage.

Options:
  --key HEX      the key, read as the program reads its key line (the last ten
                 hex digits count; 0x and a sign are allowed); moved into the
                 key window as the run does. Default: a random key per sample.
  --line TEXT    the line to encrypt, 4 to 80 characters. Default: random lines.
  --length N     the length of the random lines, 4 to 80 bytes (default 16);
                 their bytes take every value from 0 to 255.
  --seed S       seed of the random keys and lines (default 1).
  --samples K    how many random keys and lines to average over, 1 to 100000
                 (default 100); one when both --key and --line are given.
  --svg FILE     also write the heat maps to FILE as an SVG picture.
  --help         show this text.

Exit status: 0 on success, 1 when the output cannot be written, 2 for a bad
option.
)";

struct usage_error {
    std::string message;
};

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::uint64_t number_option(std::string_view name, std::string_view text, std::uint64_t low,
                            std::uint64_t high) {
    const auto value = whole_number(text);
    if (!value || *value < low || *value > high) {
        throw usage_error{std::string(name) + " wants a whole number from " + std::to_string(low) +
                          " to " + std::to_string(high) + ", not '" + std::string(text) + "'"};
    }
    return *value;
}

struct options {
    diffusion::plan plan;
    bool help = false;
    bool length_given = false;
    std::optional<std::string> svg;
};

options parse(int argc, char** argv) {
    options o;
    std::optional<std::string> key_text;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool known = name == "--key" || name == "--line" || name == "--length" ||
                           name == "--seed" || name == "--samples" || name == "--svg";
        if (!known) {
            throw usage_error{arg.starts_with("-")
                                  ? "unknown option '" + std::string(arg) + "'"
                                  : "unexpected argument '" + std::string(arg) + "'"};
        }
        if (!value) {
            if (i + 1 >= argc) {
                throw usage_error{"option " + std::string(name) + " needs a value"};
            }
            value = argv[++i];
        }
        if (name == "--key") {
            key_text = std::string(*value);
        } else if (name == "--line") {
            const std::string refusal = diffusion::length_refusal(value->size());
            if (!refusal.empty()) {
                throw usage_error{"--line: " + refusal};
            }
            o.plan.fixed_line = true;
            o.plan.line.assign(value->begin(), value->end());
        } else if (name == "--length") {
            const auto n = whole_number(*value);
            if (!n) {
                throw usage_error{"--length wants a whole number from 4 to 80, not '" +
                                  std::string(*value) + "'"};
            }
            const std::string refusal = diffusion::length_refusal(static_cast<std::size_t>(*n));
            if (!refusal.empty()) {
                throw usage_error{"--length: " + refusal};
            }
            o.plan.length = static_cast<std::size_t>(*n);
            o.length_given = true;
        } else if (name == "--seed") {
            o.plan.seed = number_option(name, *value, 0, UINT64_MAX);
        } else if (name == "--samples") {
            o.plan.samples = static_cast<std::size_t>(number_option(name, *value, 1, MAX_SAMPLES));
        } else {
            if (value->empty()) {
                throw usage_error{"--svg needs a file name"};
            }
            o.svg = std::string(*value);
        }
    }
    if (o.plan.fixed_line && o.length_given) {
        throw usage_error{"--line and --length exclude each other: the line sets the length"};
    }
    if (key_text && !o.help) {
        o.plan.fixed_key = true;
        o.plan.key = diffusion::read_key_text(*key_text);
    }
    return o;
}

bool write_file(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

int run(int argc, char** argv) {
    options o;
    try {
        o = parse(argc, argv);
    } catch (const usage_error& e) {
        std::fprintf(stderr, "%s: %s (see --help)\n", PROGRAM, e.message.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(HELP, stdout);
    } else {
        const diffusion::analysis a = diffusion::run_plan(o.plan);
        std::fputs(diffusion::format_table(o.plan, a).c_str(), stdout);
        if (o.svg) {
            errno = 0;
            if (!write_file(*o.svg, diffusion::render_svg(o.plan, a))) {
                std::fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM, o.svg->c_str(),
                             errno != 0 ? std::strerror(errno) : "write error");
                return 1;
            }
            std::printf("picture: %s\n", o.svg->c_str());
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the output\n", PROGRAM);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
        return 1;
    }
}
