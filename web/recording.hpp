// What the module's runs share to record one: a memory stream for the
// transcript and the stage view of a text as a report shows it.
#pragma once

#include "module.hpp"

#include <cstdio>
#include <cstdlib>

namespace nibring::web {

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

// The text at one report, with the ring positions that differ from the last
// stage recorded in t.
inline stage_view view_of(const trace& t, bool decrypting, stage at, unsigned pass,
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

// What the listeners of one run share, through the context's user pointer.
struct recorder {
    trace* t;
    // Encryption's stages end with its second keystream_out.
    int keystream_outs = 0;
};

inline recorder& of(run_context& run) {
    return *static_cast<recorder*>(run.user);
}

inline void record_step(run_context& run, const substitution_step& step) {
    of(run).t->steps.push_back(step);
}

inline void record_draw(run_context& run, const candidate_draw& d) {
    of(run).t->draws.push_back({d.digit, d.pool_size, d.pick, d.chosen,
                                std::vector<std::uint32_t>(d.pool, d.pool + d.pool_size)});
}

inline void record_refusal(run_context& run, const refusal& refused) {
    trace& t = *of(run).t;
    t.refused = true;
    t.refusal = refused.words;
}

} // namespace nibring::web
