// The run for the page: one run through the run's own entry, its stage
// listener printing as the console does and recording, its step and draw
// listeners recording beside it.
#include "module.hpp"
#include "recording.hpp"

#include "console/console.hpp"

#include <cstdio>

namespace nibring::web {
namespace {

// The first report of the run is the text as read; after it only reports that
// leave a new text count, since a keystream pass's in report repeats the last.
void record_stage(run_context& run, stage at, unsigned pass, const std::uint8_t* text, int n) {
    print_stage(run, at, pass, text, n);
    recorder& r = of(run);
    const bool decrypting = r.keystream_outs >= 2;
    if (at == stage::keystream_out) {
        ++r.keystream_outs;
    }
    if (at == stage::keystream_in && !r.t->stages.empty()) {
        return;
    }
    r.t->stages.push_back(view_of(*r.t, decrypting, at, pass, text, n));
}

int hex_value(char c) { return hex_digit(static_cast<unsigned char>(c)); }

// The line as the run read it, from its hex dump: the third line after the
// count " i= n", behind the string and the character dump. The text holds no
// newline, so those lines are whole.
std::vector<std::uint8_t> line_of(const std::string& printed) {
    std::vector<std::uint8_t> line;
    std::size_t at = printed.find(LINE_PROMPT);
    for (int skip = 0; skip < 4 && at != std::string::npos; ++skip) {
        at = printed.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    for (; at != std::string::npos && at + 3 < printed.size() && printed[at] == '|' &&
           printed[at + 1] != '\n';
         at += 3) {
        line.push_back(static_cast<std::uint8_t>(hex_value(printed[at + 1]) * 16 +
                                                 hex_value(printed[at + 2])));
    }
    return line;
}

// A refused run ends with the check's message, behind the line's hex dump.
std::string refusal_of(const std::string& printed) {
    const std::size_t last = printed.rfind('\n', printed.size() - 1 - (printed.empty() ? 0 : 1));
    return last == std::string::npos ? printed : printed.substr(last + 1);
}

} // namespace

std::string terminal_input(std::string_view key_line, std::string_view text_line) {
    std::string input(key_line);
    input += '\n';
    input += text_line;
    input += '\n';
    return input;
}

page_run run_page(std::string_view input) {
    page_run result;
    trace& t = result.view;
    memory_sink out;
    memory_sink note;
    recorder r{&t};
    run_context run = memory_context(reinterpret_cast<const std::uint8_t*>(input.data()),
                                     input.size(), out.file(), note.file());
    run.on_stage = record_stage;
    run.on_step = record_step;
    run.on_draw = record_draw;
    run.user = &r;
    result.out.status = nibring::run(run);
    result.out.bytes = out.text();
    result.out.note = note.text();

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    t.key_read = read_key_text(bytes, input.size(), &t.key_digit);
    t.key_entered = key_entered_of(t.key_read);
    t.key_used = key_used_of(t.key_entered);
    t.remainder = remainder_table;
    t.forward = forward_table;
    t.backward = backward_table;
    t.line = line_of(result.out.bytes);
    t.refused = result.out.status == CHECK_FAILED;
    if (t.refused) {
        t.refusal = refusal_of(result.out.bytes);
    }
    return result;
}

transcript run_transcript(std::string_view input) { return run_page(input).out; }

trace run_trace(std::string_view input) { return run_page(input).view; }

} // namespace nibring::web
