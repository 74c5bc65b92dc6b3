// nibring-diffusion: how far one flipped bit travels through the cipher.
#include "common.hpp"
#include "diffusion.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* PROGRAM = "nibring-diffusion";
constexpr std::uint64_t MAX_SAMPLES = 100000;

constexpr const char* DESCRIPTION =
    R"(Shows how nibring's cipher spreads a change: every bit of a line is flipped in
turn, both lines are encrypted with the same key, and the bits that differ are
counted after each stage (keystream pass (Morv), after pass 1 to 3, keystream
pass (Morv) again); every one of the 40 key bits is flipped as well, against the
result. Prints a summary table; --svg also draws one heat map per stage.
)";

constexpr const char* FOOTER =
    R"(Each option takes the next argument as its value, even one that starts with
'-', or the text after '=' (--seed=7). While a long run works, a progress line
is shown on standard error when that is a terminal.

Exit status: 0 on success, 1 when the output cannot be written, 2 for a bad
option.)";

// Decimal digits only, as before the options went through CLI11, whose own
// conversion would also read 0x10 as 16 and 010 as 8.
CLI::Validator whole_number_in(std::uint64_t low, std::uint64_t high) {
    return {[low, high](const std::string& text) {
                return toolsupport::whole_number_refusal(text, low, high);
            },
            ""};
}

// The lengths encryption takes, refused in the analysis' own words.
CLI::Validator line_length_check() {
    return {[](const std::string& text) {
                const auto n = toolsupport::whole_number(text);
                if (!n) {
                    return toolsupport::whole_number_refusal(text, diffusion::MIN_LENGTH,
                                                             diffusion::MAX_LENGTH);
                }
                return diffusion::length_refusal(static_cast<std::size_t>(*n));
            },
            ""};
}

CLI::Validator line_text_check() {
    return {[](const std::string& text) { return diffusion::length_refusal(text.size()); }, ""};
}

CLI::Validator file_name_check() {
    return {[](const std::string& text) {
                return text.empty() ? std::string("needs a file name") : std::string();
            },
            ""};
}

// The progress line on a terminal: shown once a run has taken half a second,
// renewed a few times a second, and wiped at the end so that the table stands
// alone on the screen.
class progress_line {
  public:
    void operator()(std::size_t done, std::size_t total) {
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (elapsed < 0.5 || (now < next_ && done < total)) {
            return;
        }
        next_ = now + std::chrono::milliseconds(200);
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
        const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(total);
        // One column short of the width: a line that fills the last column
        // makes some terminals wrap, and the carriage return then misses it.
        const auto room = static_cast<std::size_t>(std::max(toolsupport::terminal_width() - 1, 1));
        std::string line;
        diffusion::appendf(line, "\r%s: sample %zu of %zu (%3.0f %%), about %.0f s left ", PROGRAM,
                           done, total, percent, left);
        if (line.size() - 1 > room) {
            line.clear();
            diffusion::appendf(line, "\r%zu/%zu %.0f%% %.0fs ", done, total, percent, left);
        }
        line.resize(std::min(line.size(), room + 1));
        width_ = std::max(width_, line.size());
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    void wipe() const {
        if (width_ > 0) {
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_ - 1), "");
            std::fflush(stderr);
        }
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point next_ = start_;
    std::size_t width_ = 0;
};

int finish_output() {
    if (!toolsupport::stdout_written()) {
        std::fprintf(stderr, "%s: cannot write the output\n", PROGRAM);
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    CLI::App app{DESCRIPTION, PROGRAM};
    app.footer(FOOTER);
    app.set_version_flag("--version", toolsupport::version_line(PROGRAM),
                         "Print the version and exit");
    // As before CLI11: an option given twice keeps its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    diffusion::plan plan;
    std::string key_text;
    std::string line_text;
    std::string length_text;
    std::string seed_text = "1";
    std::string samples_text = "100";
    std::string svg;

    auto* key = app.add_option("--key", key_text,
                               "The key, read as nibring reads its key line\n"
                               "(default: a random key per sample)")
                    ->type_name("HEX");
    auto* line = app.add_option("--line", line_text,
                                "The line to encrypt, 4 to 80 characters\n(default: random lines)")
                     ->type_name("TEXT");
    auto* length = app.add_option("--length", length_text,
                                  "Length of the random lines, 4 to 80 bytes\n(default 16)")
                       ->type_name("N");
    line->excludes(length);
    auto* seed =
        app.add_option("--seed", seed_text, "Seed of the random keys and lines (default 1)")
            ->type_name("S");
    auto* samples =
        app.add_option("--samples", samples_text,
                       "Random keys and lines to average over,\n1 to 100000 (default 100)")
            ->type_name("K");
    auto* picture =
        app.add_option("--svg", svg, "Also draw the heat maps into FILE (SVG)")->type_name("FILE");
    // CLI11 would check every value given; only the last one counts, so only
    // the last one is checked, after the parse, in the same words.
    const std::vector<std::pair<CLI::Option*, CLI::Validator>> last_value_checks{
        {line, line_text_check()},
        {length, line_length_check()},
        {seed, whole_number_in(0, UINT64_MAX)},
        {samples, whole_number_in(1, MAX_SAMPLES)},
        {picture, file_name_check()}};

    try {
        app.parse(argc, argv);
        for (const auto& [option, check] : last_value_checks) {
            if (option->count() > 0) {
                std::string value = option->results().back();
                const std::string why = check(value);
                if (!why.empty()) {
                    throw CLI::ValidationError(option->get_name(), why);
                }
            }
        }
    } catch (const CLI::ParseError& e) {
        // Help and the version are a success; every other parse error is a bad option.
        if (e.get_exit_code() != 0) {
            std::fputs(toolsupport::option_error_line(PROGRAM, e.what()).c_str(), stderr);
            return 2;
        }
        app.exit(e);
        return finish_output();
    }

    if (key->count() > 0) {
        plan.fixed_key = true;
        plan.key = diffusion::read_key_text(key_text);
    }
    if (line->count() > 0) {
        plan.fixed_line = true;
        plan.line.assign(line_text.begin(), line_text.end());
    }
    if (length->count() > 0) {
        plan.length = static_cast<std::size_t>(*toolsupport::whole_number(length_text));
    }
    plan.seed = *toolsupport::whole_number(seed_text);
    plan.samples = static_cast<std::size_t>(*toolsupport::whole_number(samples_text));

    progress_line progress;
    diffusion::progress_report report;
    if (toolsupport::stderr_is_terminal()) {
        report = [&progress](std::size_t done, std::size_t total) { progress(done, total); };
    }
    const diffusion::analysis a = diffusion::run_plan(plan, report);
    progress.wipe();

    std::fputs(diffusion::format_table(plan, a).c_str(), stdout);
    if (picture->count() > 0) {
        const std::string why = toolsupport::write_output(svg, diffusion::render_svg(plan, a));
        if (!why.empty()) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM, svg.c_str(), why.c_str());
            return 1;
        }
        std::printf("picture: %s\n", svg.c_str());
    }
    return finish_output();
}

} // namespace

int main(int argc, char** argv) {
    return toolsupport::run_program(PROGRAM, run, argc, argv, 1);
}
