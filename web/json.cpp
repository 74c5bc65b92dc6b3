// The trace and the transcript written out as JSON for the page's script.
#include "module.hpp"
#include "text_marks.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <span>
#include <string_view>

namespace nibring::web {
namespace {

// Text written a chunk at a time: a character is one store, and the string grows once a chunk is
// full. A long line's trace is some fifteen thousand numbers, and the string's own append, a call
// each, made up most of the module's time for it (snprintf's format parsing, before that, most of
// the page's recompute).
class writer {
  public:
    explicit writer(std::string& out) : out_(out) {}
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() { flush(); }

    void put(char c) {
        if (at_ == buffer_ + size) {
            flush();
        }
        *at_++ = c;
        last_ = c;
    }
    void put(std::string_view text) {
        for (const char c : text) {
            put(c);
        }
    }
    void number(long long v) {
        // The longest long long is 20 characters.
        if (buffer_ + size - at_ < 24) {
            flush();
        }
        at_ = std::to_chars(at_, buffer_ + size, v).ptr;
        last_ = at_[-1];
    }
    // The last character written: a list's first item needs no comma before it.
    char last() const { return last_; }

  private:
    void flush() {
        out_.append(buffer_, static_cast<std::size_t>(at_ - buffer_));
        at_ = buffer_;
    }

    static constexpr std::size_t size = 4096;
    std::string& out_;
    char buffer_[size] = {};
    char* at_ = buffer_;
    char last_ = 0;
};

// The key as the console writes it: uppercase hex, zero-padded to width.
void hex_string(writer& out, std::int64_t v, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "\"%0*llX\"", width, static_cast<unsigned long long>(v));
    out.put(digits);
}

template <typename Range> void array(writer& out, const Range& values) {
    out.put('[');
    bool first = true;
    for (const auto v : values) {
        if (!first) {
            out.put(',');
        }
        first = false;
        out.number(static_cast<long long>(v));
    }
    out.put(']');
}

void field(writer& out, const char* name) {
    if (out.last() != '{') {
        out.put(',');
    }
    out.put('"');
    out.put(name);
    out.put("\":");
}

template <typename Range> void array_field(writer& out, const char* name, const Range& values) {
    field(out, name);
    array(out, values);
}

// A string's bytes as numbers 0 to 255 (char may be signed).
void bytes_field(writer& out, const char* name, std::string_view bytes) {
    array_field(out, name,
                std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

void boolean(writer& out, bool v) {
    out.put(v ? "true" : "false");
}

const char* stage_name(stage at) {
    switch (at) {
    case stage::keystream_in:
        return "input";
    case stage::keystream_out:
        return "keystream";
    case stage::pass_done:
        return "pass";
    case stage::inverse_pass_done:
        return "inverse";
    }
    return "";
}

void stage_object(writer& out, const stage_view& s) {
    out.put('{');
    field(out, "decrypting");
    boolean(out, s.decrypting);
    field(out, "kind");
    out.put('"');
    out.put(stage_name(s.at));
    out.put('"');
    field(out, "pass");
    out.number(s.pass);
    array_field(out, "bytes", s.bytes);
    array_field(out, "ring", s.ring);
    array_field(out, "changed", s.changed);
    out.put('}');
}

void step_object(writer& out, const substitution_step& s) {
    array(out, std::array<long long, 8>{s.inverse ? 1 : 0, s.pass, s.position, s.left, s.right,
                                        s.in, s.index, s.out});
}

void draw_object(writer& out, const draw& d) {
    out.put('{');
    field(out, "digit");
    out.number(d.digit);
    field(out, "poolSize");
    out.number(d.pool_size);
    field(out, "pick");
    out.number(d.pick);
    field(out, "chosen");
    out.number(d.chosen);
    array_field(out, "pool", d.pool);
    out.put('}');
}

template <typename Range, typename Write> void list(writer& out, const Range& items, Write write) {
    out.put('[');
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out.put(',');
        }
        first = false;
        write(out, item);
    }
    out.put(']');
}

// The cycle as print_cycle walks it: the successors of 0 along the table.
std::vector<std::uint32_t> cycle_of(const table& t) {
    std::vector<std::uint32_t> cycle;
    std::uint32_t v = t[0];
    for (int step = 0; step < 16 && v < 16; ++step) {
        cycle.push_back(v);
        v = t[v];
    }
    return cycle;
}

// Digit i's radix is the size of the pool it draws from; the two digits that
// draw nothing have radix 1. Weight i is the product of the radices below i.
void radices_and_weights(writer& json, const std::vector<draw>& draws) {
    std::vector<long long> radices;
    std::vector<long long> weights;
    long long weight = 1;
    for (std::size_t i = 0; i < 16; ++i) {
        const long long radix = i < draws.size() ? draws[i].pool_size : 1;
        radices.push_back(radix);
        weights.push_back(weight);
        weight *= radix;
    }
    array_field(json, "radices", radices);
    array_field(json, "weights", weights);
}

// The run's fields, the object left open for a caller's own.
void run_fields(writer& json, const trace& t, const transcript& out) {
    json.put('{');
    field(json, "status");
    json.number(out.status);
    bytes_field(json, "transcript", out.bytes);
    bytes_field(json, "note", out.note);
    field(json, "keyDigit");
    boolean(json, t.key_digit);
    field(json, "keyEntered");
    hex_string(json, t.key_entered, 10);
    field(json, "keyUsed");
    hex_string(json, t.key_used, 11);
    field(json, "keyWindowFloor");
    hex_string(json, KEY_WINDOW_FLOOR, 10);
    field(json, "keyUsedDecimal");
    json.number(t.key_used);
    array_field(json, "remainder", t.remainder);
    array_field(json, "forward", t.forward);
    array_field(json, "backward", t.backward);
    array_field(json, "cycle", cycle_of(t.forward));
    radices_and_weights(json, t.draws);
    field(json, "draws");
    list(json, t.draws, draw_object);
    array_field(json, "line", t.line);
    field(json, "refused");
    boolean(json, t.refused);
    bytes_field(json, "refusal", t.refusal);
    field(json, "stages");
    list(json, t.stages, stage_object);
    field(json, "steps");
    list(json, t.steps, step_object);
}

// A run's object: its fields, then what more(writer) adds.
template <typename More> std::string run_object(const trace& t, const transcript& out, More more) {
    std::string json;
    json.reserve(std::size_t{64} * 1024);
    {
        writer w(json);
        run_fields(w, t, out);
        more(w);
        w.put('}');
    }
    return json;
}

} // namespace

std::string to_json(const trace& t, const transcript& out) {
    return run_object(t, out, [](writer&) {});
}

std::string to_json(const decrypt_run& d) {
    return run_object(d.view, d.out, [&d](writer& w) {
        field(w, "direction");
        w.put("\"decrypt\"");
        array_field(w, "ciphertext", d.ciphertext);
        array_field(w, "recovered", d.recovered);
        field(w, "consoleRun");
        boolean(w, d.console_run);
        bytes_field(w, "noRun", d.no_run);
    });
}

std::string marks_to_json() {
    std::string json;
    {
        writer w(json);
        list(w, toolsupport::marked_ranges(), [](writer& out, const toolsupport::mark_range& r) {
            array(out, std::array<long long, 2>{r.first, r.last});
        });
    }
    return json;
}

} // namespace nibring::web
