// The trace and the transcript written out as JSON for the page's script.
#include "module.hpp"
#include "text_marks.hpp"

#include <charconv>
#include <cstdio>

namespace nibring::web {
namespace {

// to_chars, not snprintf: a long line's trace is some fifteen thousand
// numbers, and snprintf's format parsing made up most of the page's recompute.
void number(std::string& out, long long v) {
    char digits[24];
    auto* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

// The key as the console writes it: uppercase hex, zero-padded to width.
void hex_string(std::string& out, std::int64_t v, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "\"%0*llX\"", width, static_cast<unsigned long long>(v));
    out += digits;
}

template <typename Range> void array(std::string& out, const Range& values) {
    out += '[';
    bool first = true;
    for (const auto v : values) {
        if (!first) {
            out += ',';
        }
        first = false;
        number(out, static_cast<long long>(v));
    }
    out += ']';
}

void field(std::string& out, const char* name) {
    if (out.back() != '{') {
        out += ',';
    }
    out += '"';
    out += name;
    out += "\":";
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

void stage_object(std::string& out, const stage_view& s) {
    out += '{';
    field(out, "decrypting");
    out += s.decrypting ? "true" : "false";
    field(out, "kind");
    out += '"';
    out += stage_name(s.at);
    out += '"';
    field(out, "pass");
    number(out, s.pass);
    field(out, "bytes");
    array(out, s.bytes);
    field(out, "ring");
    array(out, s.ring);
    field(out, "changed");
    array(out, s.changed);
    out += '}';
}

void step_object(std::string& out, const substitution_step& s) {
    out += '[';
    for (const long long v : {static_cast<long long>(s.inverse), static_cast<long long>(s.pass),
                              static_cast<long long>(s.position), static_cast<long long>(s.left),
                              static_cast<long long>(s.right), static_cast<long long>(s.in),
                              static_cast<long long>(s.index), static_cast<long long>(s.out)}) {
        if (out.back() != '[') {
            out += ',';
        }
        number(out, v);
    }
    out += ']';
}

void draw_object(std::string& out, const draw& d) {
    out += '{';
    field(out, "digit");
    number(out, d.digit);
    field(out, "poolSize");
    number(out, d.pool_size);
    field(out, "pick");
    number(out, d.pick);
    field(out, "chosen");
    number(out, d.chosen);
    field(out, "pool");
    array(out, d.pool);
    out += '}';
}

template <typename T, typename Write>
void list(std::string& out, const std::vector<T>& items, Write write) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        write(out, items[i]);
    }
    out += ']';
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
void radices_and_weights(std::string& json, const std::vector<draw>& draws) {
    std::vector<long long> radices;
    std::vector<long long> weights;
    long long weight = 1;
    for (std::size_t i = 0; i < 16; ++i) {
        const long long radix = i < draws.size() ? draws[i].pool_size : 1;
        radices.push_back(radix);
        weights.push_back(weight);
        weight *= radix;
    }
    field(json, "radices");
    array(json, radices);
    field(json, "weights");
    array(json, weights);
}

} // namespace

std::string to_json(const trace& t, const transcript& out) {
    std::string json;
    json.reserve(std::size_t{64} * 1024);
    json += '{';
    field(json, "status");
    number(json, out.status);
    field(json, "transcript");
    array(json, std::vector<std::uint8_t>(out.bytes.begin(), out.bytes.end()));
    field(json, "note");
    array(json, std::vector<std::uint8_t>(out.note.begin(), out.note.end()));
    field(json, "keyDigit");
    json += t.key_digit ? "true" : "false";
    field(json, "keyEntered");
    hex_string(json, t.key_entered, 10);
    field(json, "keyUsed");
    hex_string(json, t.key_used, 11);
    field(json, "keyWindowFloor");
    hex_string(json, KEY_WINDOW_FLOOR, 10);
    field(json, "keyUsedDecimal");
    number(json, t.key_used);
    field(json, "remainder");
    array(json, t.remainder);
    field(json, "forward");
    array(json, t.forward);
    field(json, "backward");
    array(json, t.backward);
    field(json, "cycle");
    array(json, cycle_of(t.forward));
    radices_and_weights(json, t.draws);
    field(json, "draws");
    list(json, t.draws, draw_object);
    field(json, "line");
    array(json, t.line);
    field(json, "refused");
    json += t.refused ? "true" : "false";
    field(json, "refusal");
    array(json, std::vector<std::uint8_t>(t.refusal.begin(), t.refusal.end()));
    field(json, "stages");
    list(json, t.stages, stage_object);
    field(json, "steps");
    list(json, t.steps, step_object);
    json += '}';
    return json;
}

std::string to_json(const decrypt_run& d) {
    std::string json = to_json(d.view, d.out);
    json.pop_back();
    field(json, "direction");
    json += "\"decrypt\"";
    field(json, "ciphertext");
    array(json, d.ciphertext);
    field(json, "recovered");
    array(json, d.recovered);
    field(json, "consoleRun");
    json += d.console_run ? "true" : "false";
    field(json, "noRun");
    array(json, std::vector<std::uint8_t>(d.no_run.begin(), d.no_run.end()));
    json += '}';
    return json;
}

std::string marks_to_json() {
    std::string json = "[";
    for (const toolsupport::mark_range& r : toolsupport::marked_ranges()) {
        if (json.size() > 1) {
            json += ',';
        }
        json += '[';
        number(json, static_cast<long long>(r.first));
        json += ',';
        number(json, static_cast<long long>(r.last));
        json += ']';
    }
    json += ']';
    return json;
}

} // namespace nibring::web
