#include "model.hpp"

#include <stdexcept>
#include <utility>

namespace model {

namespace {

constexpr std::uint64_t MASK_40 = (std::uint64_t{1} << 40) - 1;

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal without leading zeros, left-padded with zeros to width.
std::string hex(std::uint64_t v, std::size_t width, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v % 16]);
        v /= 16;
    } while (v != 0);
    while (s.size() < width) s.insert(s.begin(), '0');
    return s;
}

std::string decimal(std::size_t v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + v % 10));
        v /= 10;
    } while (v != 0);
    return s;
}

// The text as a C string: bytes up to the first zero byte.
std::string c_string(const std::vector<std::uint8_t>& text) {
    std::string s;
    for (std::uint8_t b : text) {
        if (b == 0) break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

std::vector<std::uint8_t> to_bits(const std::vector<std::uint8_t>& text) {
    std::vector<std::uint8_t> bits(text.size() * 8);
    for (std::size_t j = 0; j < bits.size(); ++j)
        bits[j] = static_cast<std::uint8_t>((text[j / 8] >> (j % 8)) & 1U);
    return bits;
}

std::vector<std::uint8_t> from_bits(const std::vector<std::uint8_t>& bits) {
    std::vector<std::uint8_t> text(bits.size() / 8, 0);
    for (std::size_t j = 0; j < bits.size(); ++j)
        text[j / 8] = static_cast<std::uint8_t>(text[j / 8] | (bits[j] << (j % 8)));
    return text;
}

}  // namespace

std::string text_mode(std::string_view raw) {
    std::string s;
    s.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        s.push_back(raw[i]);
    }
    return s;
}

std::uint64_t read_key(std::string_view in, std::size_t& pos) {
    while (pos < in.size() && is_white(in[pos])) ++pos;
    bool negative = false;
    if (pos < in.size() && (in[pos] == '+' || in[pos] == '-')) {
        negative = in[pos] == '-';
        ++pos;
    }
    bool took_digit = false;
    std::uint64_t value = 0;
    if (pos + 1 < in.size() && in[pos] == '0' && (in[pos + 1] == 'x' || in[pos + 1] == 'X')) {
        took_digit = true;  // the prefix's 0 is a digit of value 0
        pos += 2;
    }
    while (pos < in.size() && hex_value(in[pos]) >= 0) {
        value = value * 16 + static_cast<std::uint64_t>(hex_value(in[pos]));
        took_digit = true;
        ++pos;
    }
    if (!took_digit) return 0;
    if (negative) value = 0 - value;
    while (pos < in.size() && in[pos] != '\n') ++pos;
    return value;
}

std::vector<std::uint8_t> read_line(std::string_view in, std::size_t& pos) {
    std::vector<std::uint8_t> text;
    while (pos < in.size() && in[pos] == '\n') ++pos;
    while (pos < in.size()) {
        const char c = in[pos++];
        if (c == '\n') break;
        if (text.size() == MAX_LINE) break;  // the 81st character is consumed and dropped
        text.push_back(static_cast<std::uint8_t>(c));
    }
    return text;
}

std::uint64_t key_entered(std::uint64_t key_read) { return key_read & MASK_40; }

std::int64_t key_used(std::uint64_t entered) {
    const auto k = static_cast<std::int64_t>(entered & MASK_40);
    return k < KEY_WINDOW_FLOOR ? k + (std::int64_t{1} << 40) : k;
}

std::array<std::uint32_t, 16> remainder_digits(std::int64_t key) {
    std::array<std::uint32_t, 16> r{};
    for (std::size_t i = 0; i < 16; ++i) {
        const std::int64_t radix = i < 14 ? static_cast<std::int64_t>(15 - i) : 1;
        r[i] = static_cast<std::uint32_t>(key % radix);
        key /= radix;
    }
    return r;
}

Tables tables_from_digits(const std::array<std::uint32_t, 16>& digits) {
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t v = 1; v <= 15; ++v) candidates.push_back(v);
    std::vector<std::uint32_t> cycle{0};
    for (std::size_t i = 0; i < 14; ++i) {
        const std::size_t r = digits[i] % candidates.size();
        cycle.push_back(candidates[r]);
        candidates[r] = candidates[0];
        candidates.erase(candidates.begin());
    }
    cycle.push_back(candidates[0]);
    Tables t{};
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t from = cycle[i];
        const std::uint32_t to = cycle[(i + 1) % 16];
        t.forward[from] = to;
        t.backward[to] = from;
    }
    return t;
}

std::string print_table(const std::array<std::uint32_t, 16>& table) {
    std::string s = "\n";
    for (std::uint32_t e : table) {
        s += ' ';
        s += hex(e, 0, false);
    }
    return s + "\n";
}

std::string print_cycle(const std::array<std::uint32_t, 16>& table) {
    std::string s = "\n";
    std::uint32_t v = table[0];
    for (int i = 0; i < 16; ++i) {
        s += ' ';
        s += hex(v, 0, false);
        v = table.at(v);
    }
    return s + "\n";
}

std::string dump_hex(const std::vector<std::uint8_t>& text) {
    std::string s = "|";
    for (std::uint8_t b : text) s += hex(b, 2, false) + "|";
    return s + "\n";
}

std::string dump_chars(const std::vector<std::uint8_t>& text) {
    std::string s;
    for (std::uint8_t b : text) {
        s.push_back(static_cast<char>(b));
        s.push_back('|');
    }
    return s + "\n";
}

std::vector<std::uint8_t> to_ring(const std::vector<std::uint8_t>& text) {
    std::vector<std::uint8_t> ring;
    for (std::uint8_t b : text) {
        ring.push_back(static_cast<std::uint8_t>(b & 15U));
        ring.push_back(static_cast<std::uint8_t>(b >> 4));
    }
    return ring;
}

std::vector<std::uint8_t> from_ring(const std::vector<std::uint8_t>& ring) {
    std::vector<std::uint8_t> text;
    for (std::size_t k = 0; k + 1 < ring.size(); k += 2)
        text.push_back(static_cast<std::uint8_t>((ring[k] & 15U) | ((ring[k + 1] & 15U) << 4)));
    return text;
}

std::vector<std::uint8_t> rotate_right2(const std::vector<std::uint8_t>& text) {
    const auto bits = to_bits(text);
    std::vector<std::uint8_t> out(bits.size());
    for (std::size_t j = 0; j < bits.size(); ++j) out[j] = bits[(j + 2) % bits.size()];
    return from_bits(out);
}

std::vector<std::uint8_t> rotate_left2(const std::vector<std::uint8_t>& text) {
    const auto bits = to_bits(text);
    std::vector<std::uint8_t> out(bits.size());
    for (std::size_t j = 0; j < bits.size(); ++j)
        out[j] = bits[(j + bits.size() - 2) % bits.size()];
    return from_bits(out);
}

std::uint8_t pairing(std::uint8_t lower, std::uint8_t upper) {
    const unsigned byte = (lower & 15U) | ((upper & 15U) << 4);
    return static_cast<std::uint8_t>((byte >> 2) & 15U);
}

std::vector<std::uint8_t> keystream(std::uint8_t a, const Tables& t, std::size_t count) {
    std::vector<std::uint8_t> s;
    std::uint32_t v = t.forward.at(a & 15U) ^ t.forward.at(t.forward.at(a & 15U));
    for (std::size_t j = 0; j < count; ++j) {
        s.push_back(static_cast<std::uint8_t>(v));
        v = t.forward.at(v);
    }
    return s;
}

std::vector<std::uint8_t> keystream_pass(std::vector<std::uint8_t> text, const Tables& t) {
    if (text.empty()) throw std::invalid_argument("keystream pass needs a text");
    auto ring = to_ring(text);
    const std::size_t m = ring.size();
    const auto s = keystream(ring[0], t, m - 1);
    // Position k takes s(m-1-k); position 0 keeps its value.
    for (std::size_t k = m - 1; k >= 1; --k) ring[k] = static_cast<std::uint8_t>(ring[k] ^ s[m - 1 - k]);
    return from_ring(ring);
}

std::vector<std::uint8_t> substitute(std::vector<std::uint8_t> text, const Tables& t) {
    auto ring = to_ring(text);
    const std::size_t m = ring.size();
    for (std::size_t k = 0; k < m; ++k) {
        const unsigned left = ring[(k + m - 1) % m];
        const unsigned right = ring[(k + 1) % m];
        ring[k] = static_cast<std::uint8_t>(t.forward.at((right + (left ^ ring[k])) % 16));
    }
    return from_ring(ring);
}

std::vector<std::uint8_t> unsubstitute(std::vector<std::uint8_t> text, const Tables& t) {
    auto ring = to_ring(text);
    const std::size_t m = ring.size();
    for (std::size_t j = m; j-- > 0;) {
        const unsigned left = ring[(j + m - 1) % m];
        const unsigned right = ring[(j + 1) % m];
        const unsigned diff = (t.backward.at(ring[j]) + 16U - right) % 16U;
        ring[j] = static_cast<std::uint8_t>(left ^ diff);
    }
    return from_ring(ring);
}

std::vector<std::vector<std::uint8_t>> encrypt_stages(std::vector<std::uint8_t> text, const Tables& t) {
    std::vector<std::vector<std::uint8_t>> st{text};
    text = keystream_pass(text, t);
    st.push_back(text);
    for (int p = 0; p < 3; ++p) {
        text = rotate_right2(substitute(text, t));
        st.push_back(text);
    }
    text = keystream_pass(text, t);
    st.push_back(text);
    return st;
}

std::vector<std::vector<std::uint8_t>> decrypt_stages(std::vector<std::uint8_t> text, const Tables& t) {
    std::vector<std::vector<std::uint8_t>> st{text};
    text = keystream_pass(text, t);
    st.push_back(text);
    for (int p = 0; p < 3; ++p) text = unsubstitute(rotate_left2(text), t);
    st.push_back(text);
    text = keystream_pass(text, t);
    st.push_back(text);
    return st;
}

std::vector<std::uint8_t> encrypt(std::vector<std::uint8_t> text, const Tables& t) {
    return encrypt_stages(std::move(text), t).back();
}

std::vector<std::uint8_t> decrypt(std::vector<std::uint8_t> text, const Tables& t) {
    return decrypt_stages(std::move(text), t).back();
}

Outcome run(std::string_view raw) {
    const std::string in = text_mode(raw);
    std::size_t pos = 0;
    std::string out;

    // Phase 1: key entry and key window.
    out += "sizeof b4 4 \n";
    out += " enter a 10 digit hex password for 40 bit key \n";
    const std::uint64_t entered = key_entered(read_key(in, pos));
    out += " key entered is " + hex(entered, 10, true) + " \n";
    const std::int64_t used = key_used(entered);
    out += " key used is   " + hex(static_cast<std::uint64_t>(used), 11, true) + " \n";

    // Phase 2: remainder table.
    const auto digits = remainder_digits(used);
    out += " build tables \n ";
    out += " THE REMAINDER TABLE" + print_table(digits);

    // Phase 3: the cycle and its inverse, verified by walking it.
    const Tables t = tables_from_digits(digits);
    std::uint32_t x = t.forward[0];
    for (int i = 0; i < 15; ++i) {
        if (x == 0) return {out + " table build FAILURE \n", 1};
        x = t.forward.at(x);
    }
    if (x != 0) return {out + " table BUILD FAILURE\n", 1};
    out += " THE FORWARD TABLE" + print_cycle(t.forward);
    out += " THE BACKWARD TABLE" + print_cycle(t.backward);

    // Phase 4: line entry.
    out += "Enter a line to be encrypted with key \n";
    const auto line = read_line(in, pos);
    const std::string n = decimal(line.size());
    out += " i= " + n + "\n";
    out += " string is " + n + " \"" + c_string(line) + "\"\n";
    out += dump_chars(line);
    out += dump_hex(line);

    // Phase 5: encryption.
    if (line.size() < 4) return {out + " this method for 4 or more characters only \n", 1};
    const auto e = encrypt_stages(line, t);
    out += " before Morv " + dump_hex(e[0]);
    out += " after  Morv " + dump_hex(e[1]);
    for (std::size_t p = 1; p <= 3; ++p) out += "after pass " + decimal(p) + dump_hex(e[1 + p]);
    out += " before Morv " + dump_hex(e[4]);
    out += " after  Morv " + dump_hex(e[5]);
    out += "  encrypted " + dump_hex(e[5]);
    out += " string is " + n + " \"" + c_string(e[5]) + "\" \n";

    // Phase 6: decryption.
    const auto d = decrypt_stages(e[5], t);
    out += " before Morv " + dump_hex(d[0]);
    out += " after  Morv " + dump_hex(d[1]);
    out += " before Morv " + dump_hex(d[2]);
    out += " after  Morv " + dump_hex(d[3]);
    out += "  decrypted " + dump_hex(d[3]);
    out += " string is " + n + " \"" + c_string(d[3]) + "\" \n";
    return {out, 0};
}

}  // namespace model
