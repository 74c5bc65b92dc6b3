// The run for the page: one run through the run's own entry, its stage
// listener printing as the console does and recording, its step and draw
// listeners recording beside it.
#include "module.hpp"
#include "recording.hpp"

#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>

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

void record_key(run_context& run, const key_read& read) {
    trace& t = *of(run).t;
    t.key_digit = read.took_digit;
    t.key_read = read.read;
    t.key_entered = read.entered;
    t.key_used = read.used;
}

void record_line(run_context& run, const std::uint8_t* text, int n) {
    of(run).t->line.assign(text, text + n);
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
    run_context context = memory_context(reinterpret_cast<const std::uint8_t*>(input.data()),
                                         input.size(), out.file(), note.file());
    context.on_stage = record_stage;
    context.on_step = record_step;
    context.on_draw = record_draw;
    context.on_key = record_key;
    context.on_line = record_line;
    context.on_refusal = record_refusal;
    context.user = &r;
    result.out.status = nibring::run(context);
    result.out.bytes = out.text();
    result.out.note = note.text();
    t.remainder = remainder_table;
    t.forward = forward_table;
    t.backward = backward_table;
    return result;
}

transcript run_transcript(std::string_view input) {
    return run_page(input).out;
}

trace run_trace(std::string_view input) {
    return run_page(input).view;
}

} // namespace nibring::web
