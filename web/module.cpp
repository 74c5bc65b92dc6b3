// The run for the page: one run through the run's own entry, its stage
// listener printing as the console does and recording, its step and draw
// listeners recording beside it.
#include "module.hpp"

#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>

namespace nibring::web {
namespace {

// A memory stream that collects what is written to it.
class memory_sink {
  public:
    memory_sink() : file_(open_memstream(&data_, &size_)) {}
    memory_sink(const memory_sink&) = delete;
    memory_sink& operator=(const memory_sink&) = delete;
    ~memory_sink() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::free(data_);
    }
    std::FILE* file() const { return file_; }
    std::string text() {
        std::fflush(file_);
        return {data_, size_};
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// What the listeners of one run share, through the context's user pointer.
struct recorder {
    trace* t;
    // Encryption's stages end with its second keystream_out.
    int keystream_outs = 0;
};

recorder& of(run_context& run) { return *static_cast<recorder*>(run.user); }

stage_view view_of(const trace& t, bool decrypting, stage at, unsigned pass,
                   const std::uint8_t* text, int n) {
    stage_view v;
    v.decrypting = decrypting;
    v.at = at;
    v.pass = pass;
    v.bytes.assign(text, text + n);
    for (int k = 0; k < 2 * n; ++k) {
        v.ring.push_back(get_ring_nibble(text, n, k));
    }
    if (!t.stages.empty()) {
        const std::vector<int>& before = t.stages.back().ring;
        for (int k = 0; k < 2 * n; ++k) {
            const auto at_k = static_cast<std::size_t>(k);
            if (before[at_k] != v.ring[at_k]) {
                v.changed.push_back(k);
            }
        }
    }
    return v;
}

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

void record_step(run_context& run, const substitution_step& step) {
    of(run).t->steps.push_back(step);
}

void record_draw(run_context& run, const candidate_draw& d) {
    of(run).t->draws.push_back({d.digit, d.pool_size, d.pick, d.chosen,
                                std::vector<std::uint32_t>(d.pool, d.pool + d.pool_size)});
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
