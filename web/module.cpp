// The run for the page: the transcript through run_from_memory, the trace
// through the same phases with the stage, step and draw reports recording.
#include "module.hpp"

#include "console/console.hpp"

#include <csetjmp>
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

trace* recording = nullptr;
bool decrypting = false;

std::jmp_buf* landing = nullptr;

// A check that fails ends the trace here; its status is the transcript's to
// tell. No frame between the checks and run_trace holds anything to destroy,
// so the jump is safe.
[[noreturn]] void land(int /*status*/) {
    std::longjmp(*landing, 1); // NOLINT(cert-err52-cpp)
}

stage_view view_of(stage at, unsigned pass, const std::uint8_t* text, int n) {
    stage_view v;
    v.decrypting = decrypting;
    v.at = at;
    v.pass = pass;
    v.bytes.assign(text, text + n);
    for (int k = 0; k < 2 * n; ++k) {
        v.ring.push_back(get_ring_nibble(text, n, k));
    }
    if (!recording->stages.empty()) {
        const std::vector<int>& before = recording->stages.back().ring;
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
void record_stage(stage at, unsigned pass, const std::uint8_t* text, int n) {
    if (at == stage::keystream_in && !recording->stages.empty()) {
        return;
    }
    recording->stages.push_back(view_of(at, pass, text, n));
}

void record_step(const substitution_step& step) {
    recording->steps.push_back(step);
}

void record_draw(const candidate_draw& d) {
    recording->draws.push_back({d.digit, d.pool_size, d.pick, d.chosen,
                                std::vector<std::uint32_t>(d.pool, d.pool + d.pool_size)});
}

// The phases of the run as run() calls them, silent, each report recorded.
void trace_phases(trace& t, line_buffer& line, int& n) {
    t.key_digit = read_key();
    t.key_read = key;
    t.key_entered = key_entered_of(key);
    t.key_used = key_used_of(t.key_entered);
    set_draw_report(record_draw);
    schedule_key(t.key_used);
    t.remainder = remainder_table;
    t.forward = forward_table;
    t.backward = backward_table;
    n = read_line(text_of(line));
    t.line.assign(text_of(line), text_of(line) + n);
    set_stage_report(record_stage);
    set_step_report(record_step);
    encrypt_line(text_of(line), static_cast<std::uint32_t>(n));
    decrypting = true;
    decrypt_line(text_of(line), static_cast<std::uint32_t>(n));
}

} // namespace

std::string terminal_input(std::string_view key_line, std::string_view text_line) {
    std::string input(key_line);
    input += '\n';
    input += text_line;
    input += '\n';
    return input;
}

transcript run_transcript(std::string_view input) {
    memory_sink out;
    memory_sink note;
    std::FILE* const notes_before = note_sink();
    set_note_sink(note.file());
    transcript t;
    t.status = run_from_memory(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(),
                               out.file());
    set_note_sink(notes_before);
    t.bytes = out.text();
    t.note = note.text();
    return t;
}

trace run_trace(std::string_view input) {
    trace t;
    memory_sink out;
    reset_schedule();
    reset_cipher();
    reset_console();
    read_from_memory(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    set_console(out.file());
    set_run_end(land);
    recording = &t;
    decrypting = false;
    line_buffer line{};
    int n = 0;
    std::jmp_buf jump;
    landing = &jump;
    if (setjmp(jump) == 0) { // NOLINT(cert-err52-cpp)
        trace_phases(t, line, n);
    } else {
        t.refused = true;
        // Everything the silent phases print is " i= n" and, on an early end,
        // the failing check's message behind it.
        const std::string printed = out.text();
        const std::size_t end_of_count = printed.find('\n');
        t.refusal = end_of_count == std::string::npos ? printed : printed.substr(end_of_count + 1);
    }
    landing = nullptr;
    recording = nullptr;
    reset_console();
    reset_cipher();
    reset_schedule();
    return t;
}

} // namespace nibring::web
