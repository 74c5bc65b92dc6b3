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

recorder& of(run_context& run) {
    return *static_cast<recorder*>(run.user);
}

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

void record_refusal(run_context& run, const refusal& refused) {
    trace& t = *of(run).t;
    t.refused = true;
    t.refusal = refused.words;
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
