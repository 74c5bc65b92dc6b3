// The page's module, natively: its transcript is the program's, and every
// value of its trace (key, tables, draws, stages, rings, steps) is what the
// independent model derives for the same terminal input.
#include "files.hpp"
#include "model.hpp"
#include "module.hpp"
#include "runner.hpp"
#include "text_marks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using nibring::web::run_trace;
using nibring::web::run_transcript;
using nibring::web::terminal_input;

using testsupport::slurp;

std::vector<int> ring_of(const bytes& text) {
    const bytes ring = model::to_ring(text);
    return {ring.begin(), ring.end()};
}

std::string hex(const bytes& b) {
    return testsupport::hex({reinterpret_cast<const char*>(b.data()), b.size()});
}

// What the model says the trace of one input must hold.
void expect_trace_is_model(const std::string& input) {
    SCOPED_TRACE("input " + testsupport::escaped(input));
    const nibring::web::trace t = run_trace(input);

    const std::string text = model::text_mode(input);
    std::size_t pos = 0;
    const std::uint64_t read = model::read_key(text, pos);
    const std::uint64_t entered = model::key_entered(read);
    const std::int64_t used = model::key_used(entered);
    ASSERT_EQ(static_cast<std::uint64_t>(t.key_entered), entered);
    ASSERT_EQ(t.key_used, used);
    const auto digits = model::remainder_digits(used);
    ASSERT_EQ(t.remainder, digits);
    const model::Tables tables = model::tables_from_digits(digits);
    ASSERT_EQ(t.forward, tables.forward);
    ASSERT_EQ(t.backward, tables.backward);

    // The draws pick c1..c15 in turn, each from exactly the values not yet on
    // the cycle, at the position its digit names.
    ASSERT_EQ(t.draws.size(), 15U);
    std::set<std::uint32_t> left;
    for (std::uint32_t v = 1; v < 16; ++v) {
        left.insert(v);
    }
    std::uint32_t previous = 0;
    for (unsigned i = 0; i < 15; ++i) {
        const nibring::web::draw& d = t.draws[i];
        EXPECT_EQ(d.digit, i);
        EXPECT_EQ(d.pool_size, 15 - i);
        ASSERT_EQ(d.pool.size(), d.pool_size);
        EXPECT_EQ(std::set<std::uint32_t>(d.pool.begin(), d.pool.end()), left) << "draw " << i;
        EXPECT_EQ(d.pick, i < 14 ? digits[i] : 0U);
        EXPECT_EQ(d.pool[d.pick], d.chosen);
        EXPECT_EQ(tables.forward[previous], d.chosen) << "draw " << i << " is the successor";
        left.erase(d.chosen);
        previous = d.chosen;
    }

    const bytes line = model::read_line(text, pos);
    ASSERT_EQ(t.line, line) << hex(t.line) << " vs " << hex(line);
    if (line.size() < 4) {
        EXPECT_TRUE(t.refused);
        EXPECT_EQ(t.refusal, " this method for 4 or more characters only \n");
        EXPECT_TRUE(t.stages.empty());
        EXPECT_TRUE(t.steps.empty());
        return;
    }
    EXPECT_FALSE(t.refused);

    // Stages 0..5 are encryption's dumps, 6..10 decryption's: its first
    // keystream pass, each inverse pass (left rotation, then the undoing of
    // the substitution), its last keystream pass.
    std::vector<bytes> expected = model::encrypt_stages(line, tables);
    bytes d = model::keystream_pass(expected.back(), tables);
    expected.push_back(d);
    for (int p = 0; p < 3; ++p) {
        d = model::unsubstitute(model::rotate_left2(d), tables);
        expected.push_back(d);
    }
    expected.push_back(model::keystream_pass(d, tables));
    ASSERT_EQ(t.stages.size(), expected.size());
    const std::size_t ring_size = 2 * line.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        const nibring::web::stage_view& s = t.stages[i];
        EXPECT_EQ(s.bytes, expected[i]) << hex(s.bytes) << " vs " << hex(expected[i]);
        EXPECT_EQ(s.decrypting, i >= 6);
        EXPECT_EQ(s.ring, ring_of(expected[i]));
        std::vector<int> changed;
        if (i > 0) {
            const std::vector<int> before = ring_of(expected[i - 1]);
            const std::vector<int> now = ring_of(expected[i]);
            for (std::size_t k = 0; k < ring_size; ++k) {
                if (before[k] != now[k]) {
                    changed.push_back(static_cast<int>(k));
                }
            }
        }
        EXPECT_EQ(s.changed, changed);
    }
    EXPECT_EQ(t.stages[10].bytes, line) << "the recovered line";

    // Each pass's steps: the nibble before, the neighbours as the walk finds
    // them, and the nibble written, against the model's ring before and after.
    ASSERT_EQ(t.steps.size(), 6 * ring_size);
    for (std::size_t p = 0; p < 6; ++p) {
        const bool inverse = p >= 3;
        const bytes before = inverse ? model::rotate_left2(expected[3 + p]) : expected[1 + p];
        const bytes after = inverse ? expected[4 + p] : model::substitute(before, tables);
        const std::vector<int> in = ring_of(before);
        const std::vector<int> out = ring_of(after);
        for (std::size_t j = 0; j < ring_size; ++j) {
            const nibring::substitution_step& st = t.steps[p * ring_size + j];
            const std::size_t k = inverse ? ring_size - 1 - j : j;
            const std::size_t up = (k + 1) % ring_size;
            const std::size_t down = (k + ring_size - 1) % ring_size;
            SCOPED_TRACE("pass " + std::to_string(p) + " position " + std::to_string(k));
            EXPECT_EQ(st.inverse, inverse);
            EXPECT_EQ(st.pass, p % 3 + 1);
            ASSERT_EQ(st.position, static_cast<int>(k));
            EXPECT_EQ(st.in, in[k]);
            EXPECT_EQ(st.out, out[k]);
            if (!inverse) {
                // Walking up: the left neighbour is new (at 0 the old last
                // nibble), the right one old (at the end the new first).
                EXPECT_EQ(st.left, k == 0 ? in[down] : out[down]);
                EXPECT_EQ(st.right, k == ring_size - 1 ? out[up] : in[up]);
                EXPECT_EQ(tables.forward[st.index], static_cast<std::uint32_t>(st.out));
            } else {
                EXPECT_EQ(st.left, k == 0 ? out[down] : in[down]);
                EXPECT_EQ(st.right, k == ring_size - 1 ? in[up] : out[up]);
                EXPECT_EQ(st.index, static_cast<unsigned>(st.in));
            }
        }
    }
}

// The numbers of one "name":[...] array of the page's JSON.
std::vector<long long> json_array(const std::string& json, const std::string& name) {
    const std::string head = "\"" + name + "\":[";
    const std::size_t at = json.find(head);
    EXPECT_NE(at, std::string::npos) << name;
    std::vector<long long> values;
    if (at == std::string::npos) {
        return values;
    }
    std::istringstream in(json.substr(at + head.size(), json.find(']', at) - at - head.size()));
    for (std::string item; std::getline(in, item, ',');) {
        values.push_back(std::stoll(item));
    }
    return values;
}

class generator {
  public:
    explicit generator(std::uint64_t seed) : random_(seed) {}

    std::string key_line() {
        static const char* const shapes[] = {"", "0x", "-", "+", " ", "\t0X", "-0x"};
        std::string s = chance(40) ? shapes[below(7)] : "";
        for (int i = below(chance(15) ? 40 : 12); i > 0; --i) {
            s += "0123456789abcdefABCDEF"[below(22)];
        }
        if (chance(15)) {
            s += chance(50) ? " trailing words" : "g";
        }
        if (chance(5)) {
            s = "xyz";
        }
        return s;
    }

    std::string text_line() {
        static const int lengths[] = {0, 1, 3, 4, 5, 16, 79, 80, 81, 90};
        const int n = chance(50) ? lengths[below(10)] : below(100);
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += chance(70) ? static_cast<char>(' ' + below(95)) : static_cast<char>(below(256));
        }
        return s;
    }

  private:
    std::mt19937_64 random_;
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

TEST(WebModule, TranscriptIsTheKnownOneForEveryKnownInput) {
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KNOWN_DIR)) {
        if (entry.path().extension() != ".in") {
            continue;
        }
        std::filesystem::path base = entry.path();
        base.replace_extension();
        const std::string input = slurp(entry.path());
        const nibring::web::transcript out = run_transcript(input);
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(out.bytes, slurp(base.string() + ".out")) << testsupport::hex(out.bytes);
        EXPECT_EQ(out.status, std::stoi(slurp(base.string() + ".status")));
        EXPECT_EQ(out.note, testsupport::run_binary(input).err) << "the note on standard error";
        expect_trace_is_model(input);
        ++cases;
    }
    EXPECT_GE(cases, 4);
}

// Known answers from the model's documented example: key 0123456789 and abcd.
TEST(WebModule, TraceOfTheDocumentedRun) {
    const nibring::web::trace t = run_trace(terminal_input("0123456789", "abcd"));
    EXPECT_TRUE(t.key_digit);
    EXPECT_EQ(t.key_entered, 0x0123456789);
    EXPECT_EQ(t.key_used, 0x10123456789);
    EXPECT_EQ(t.line, (bytes{'a', 'b', 'c', 'd'}));
    ASSERT_EQ(t.stages.size(), 11U);
    EXPECT_EQ(t.stages[1].bytes, (bytes{0xd1, 0x77, 0x54, 0x8d}));
    EXPECT_EQ(t.stages[5].bytes, (bytes{0x9b, 0x19, 0xb4, 0xe4}));
    EXPECT_EQ(t.stages[0].ring, (std::vector<int>{1, 6, 2, 6, 3, 6, 4, 6}));
    EXPECT_TRUE(t.stages[0].changed.empty());
}

struct edge_case {
    const char* key;
    std::string line;
    bool key_digit;
    std::size_t n;
    bool refused;
    const char* why;
};

TEST(WebModule, BadInputGetsTheConsolesBehaviour) {
    const edge_case cases[] = {
        {"0123456789", "", true, 0, true, "an empty line: the input ends with no line"},
        {"0123456789", "abc", true, 3, true, "too short for the cipher"},
        {"0123456789", std::string(81, 'q'), true, 80, false, "cut to 80"},
        {"0123456789", std::string(80, 'q'), true, 80, false, "exactly 80"},
        {"xyz", "abcdef", false, 3, true, "no digit: the key line is the line"},
        {"hello world", "abcdef", false, 11, false, "no digit, and long enough to encrypt"},
        {"", "abcd", true, 0, true, "blank key line: the key comes from the text line"},
        {"0x", "abcd", true, 4, false, "0x alone is the digit 0"},
        {"0123456789", "ab\ncdef", true, 2, true, "a newline byte ends the line"},
        {"0123456789", "abcd\r", true, 4, false, "CR before the newline belongs to the line end"},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string input = terminal_input(c.key, c.line);
        const nibring::web::trace t = run_trace(input);
        EXPECT_EQ(t.key_digit, c.key_digit);
        EXPECT_EQ(t.line.size(), c.n);
        EXPECT_EQ(t.refused, c.refused);
        const nibring::web::transcript out = run_transcript(input);
        const model::Outcome expected = model::run(input);
        EXPECT_EQ(out.bytes, expected.out);
        EXPECT_EQ(out.status, expected.status);
        EXPECT_EQ(out.status, c.refused ? 1 : 0);
        // The console's note for a key line without a digit, as the binary writes it.
        EXPECT_EQ(out.note, testsupport::run_binary(input).err);
        EXPECT_EQ(out.note.empty(), c.key_digit);
        expect_trace_is_model(input);
    }
}

// Transcript and trace agree with the model over generated key and text
// lines; the module's runs leave nothing behind for the next one.
TEST(WebModule, GeneratedInputsMatchTheModel) {
    constexpr std::uint64_t SEED = 0x7765622D6E6962; // "web-nib"
    generator g(SEED);
    for (int i = 0; i < 400; ++i) {
        const std::string input = terminal_input(g.key_line(), g.text_line());
        SCOPED_TRACE("seed " + std::to_string(SEED) + " case " + std::to_string(i));
        const nibring::web::transcript out = run_transcript(input);
        const model::Outcome expected = model::run(input);
        ASSERT_EQ(out.bytes, expected.out) << testsupport::hex(out.bytes) << "\nvs\n"
                                           << testsupport::hex(expected.out);
        ASSERT_EQ(out.status, expected.status);
        ASSERT_EQ(out.note, testsupport::run_binary(input).err);
        expect_trace_is_model(input);
        if (HasFailure()) {
            return;
        }
    }
}

// The JSON the page reads carries the transcript's bytes and every stage.
TEST(WebModule, JsonCarriesTranscriptAndTrace) {
    const std::string input = terminal_input("0123456789", std::string("\x01\xff\x00z", 4));
    const nibring::web::transcript out = run_transcript(input);
    const std::string json = nibring::web::to_json(run_trace(input), out);
    const model::Outcome expected = model::run(input);
    const std::vector<long long> transcript = json_array(json, "transcript");
    ASSERT_EQ(transcript.size(), expected.out.size());
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        EXPECT_EQ(transcript[i], static_cast<unsigned char>(expected.out[i])) << "byte " << i;
    }
    EXPECT_EQ(json_array(json, "line"), (std::vector<long long>{1, 255, 0, 'z'}));
    EXPECT_EQ(json_array(json, "cycle"),
              (std::vector<long long>{2, 8, 12, 6, 10, 14, 9, 3, 7, 1, 5, 11, 15, 13, 4, 0}));
    EXPECT_EQ(json_array(json, "radices"),
              (std::vector<long long>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
    const std::vector<long long> weights = json_array(json, "weights");
    ASSERT_EQ(weights.size(), 16U);
    EXPECT_EQ(weights[1], 15);
    EXPECT_EQ(weights[2], 210);
    EXPECT_EQ(weights[13], 1307674368000 / 2);
    EXPECT_NE(json.find("\"status\":0"), std::string::npos);
    EXPECT_NE(json.find("\"keyUsed\":\"10123456789\""), std::string::npos);
    // The key window starts at 0x183BBBABFF, below which a key entered moves up by 2^40.
    EXPECT_NE(json.find("\"keyWindowFloor\":\"183BBBABFF\""), std::string::npos);
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
}

// ---- Decryption of a typed ciphertext ----------------------------------------

// The model's key and tables for a key line, read as the console reads it.
model::Tables model_tables(const std::string& key_line, std::int64_t& used) {
    const std::string text = model::text_mode(terminal_input(key_line, ""));
    std::size_t pos = 0;
    used = model::key_used(model::key_entered(model::read_key(text, pos)));
    return model::tables_from_digits(model::remainder_digits(used));
}

// Every stage and step of a decryption against the model's own undoing of
// the cipher, one inverse pass at a time; the stages before it are the
// model's encryption of the recovered text, which ends in the ciphertext.
void expect_decryption_is_model(const std::string& key_line, const bytes& cipher) {
    SCOPED_TRACE("key line " + testsupport::escaped(key_line) + ", ciphertext " + hex(cipher));
    const nibring::web::decrypt_run d = nibring::web::decrypt_page(
        key_line, {reinterpret_cast<const char*>(cipher.data()), cipher.size()});
    const nibring::web::trace& t = d.view;
    std::int64_t used = 0;
    const model::Tables tables = model_tables(key_line, used);
    ASSERT_EQ(t.key_used, used);
    ASSERT_EQ(t.forward, tables.forward);
    ASSERT_EQ(t.backward, tables.backward);
    ASSERT_EQ(t.draws.size(), 15U);
    EXPECT_EQ(d.ciphertext, cipher);
    ASSERT_FALSE(t.refused);

    const bytes recovered = model::decrypt(cipher, tables);
    EXPECT_EQ(d.recovered, recovered);
    EXPECT_EQ(t.line, recovered);
    std::vector<bytes> expected = model::encrypt_stages(recovered, tables);
    ASSERT_EQ(expected.back(), cipher) << "the recovered text encrypts to the ciphertext";
    std::vector<bytes> turned;
    expected.push_back(model::keystream_pass(cipher, tables));
    for (int p = 0; p < 3; ++p) {
        turned.push_back(model::rotate_left2(expected.back()));
        expected.push_back(model::unsubstitute(turned.back(), tables));
    }
    expected.push_back(model::keystream_pass(expected.back(), tables));
    ASSERT_EQ(t.stages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        EXPECT_EQ(t.stages[i].decrypting, i >= 6);
        EXPECT_EQ(t.stages[i].bytes, expected[i]) << hex(t.stages[i].bytes);
        EXPECT_EQ(t.stages[i].ring, ring_of(expected[i]));
        EXPECT_EQ(t.stages[i].changed.empty(), i == 0 || expected[i] == expected[i - 1]);
    }

    const std::size_t ring_size = 2 * cipher.size();
    ASSERT_EQ(t.steps.size(), 6 * ring_size);
    for (std::size_t p = 0; p < 3; ++p) {
        const std::vector<int> in = ring_of(turned[p]);
        const std::vector<int> out = ring_of(expected[7 + p]);
        for (std::size_t j = 0; j < ring_size; ++j) {
            const nibring::substitution_step& st = t.steps[(3 + p) * ring_size + j];
            const std::size_t k = ring_size - 1 - j;
            SCOPED_TRACE("inverse pass " + std::to_string(p + 1) + " position " +
                         std::to_string(k));
            EXPECT_TRUE(st.inverse);
            EXPECT_EQ(st.pass, p + 1);
            ASSERT_EQ(st.position, static_cast<int>(k));
            EXPECT_EQ(st.in, in[k]);
            EXPECT_EQ(st.out, out[k]);
            EXPECT_EQ(st.left, k == 0 ? out[ring_size - 1] : in[k - 1]);
            EXPECT_EQ(st.right, k == ring_size - 1 ? in[0] : out[k + 1]);
        }
    }
    for (std::size_t j = 0; j < 3 * ring_size; ++j) {
        EXPECT_FALSE(t.steps[j].inverse) << "encryption's steps come first";
    }

    // The console's run of the recovered text, when the console reads it back
    // as its line behind the same key line, with the same key.
    const bytes& r = d.recovered;
    const std::string input =
        terminal_input(key_line, {reinterpret_cast<const char*>(r.data()), r.size()});
    const std::string typed = model::text_mode(input);
    std::size_t pos = 0;
    const std::int64_t console_key =
        model::key_used(model::key_entered(model::read_key(typed, pos)));
    const bool takes = console_key == used && model::read_line(typed, pos) == r;
    EXPECT_EQ(d.console_run, takes) << d.no_run;
    if (d.console_run) {
        EXPECT_TRUE(takes);
        const model::Outcome run = model::run(input);
        EXPECT_EQ(d.out.bytes, run.out);
        EXPECT_EQ(d.out.status, run.status);
        EXPECT_TRUE(d.no_run.empty());
    } else {
        EXPECT_TRUE(d.out.bytes.empty());
        EXPECT_FALSE(d.no_run.empty());
    }
}

// What the console encrypted comes back whole, and the console's run of the
// recovered line is the one that made the ciphertext.
TEST(WebModule, DecryptionUndoesTheConsolesEncryption) {
    const std::pair<const char*, std::string> runs[] = {
        {"0123456789", "Nibbles!"},
        {"0123456789", "abcd"},
        {"-42", std::string("\x00\xff\x10\xef\x7f\x80\xaa\x55", 8)},
        {"0x183BBBABFF", std::string(80, 'q')},
        {"ffffffffff", "Gr\xc3\xbc\xc3\x9f"
                       "e, Welt"},
    };
    for (const auto& [key_line, line] : runs) {
        std::int64_t used = 0;
        const model::Tables tables = model_tables(key_line, used);
        const bytes plain(line.begin(), line.end());
        const bytes cipher = model::encrypt(plain, tables);
        expect_decryption_is_model(key_line, cipher);
        const nibring::web::decrypt_run d = nibring::web::decrypt_page(
            key_line, {reinterpret_cast<const char*>(cipher.data()), cipher.size()});
        EXPECT_EQ(d.recovered, plain);
        ASSERT_TRUE(d.console_run) << d.no_run;
        EXPECT_EQ(d.out.bytes, model::run(terminal_input(key_line, line)).out);
        // The console's own encryption of that line is the ciphertext typed.
        EXPECT_EQ(run_trace(terminal_input(key_line, line)).stages[5].bytes, cipher);
    }
}

struct decrypt_case {
    const char* key;
    std::string plain;  // encrypted by the model to give the ciphertext
    std::string cipher; // or the ciphertext itself, when plain is empty
    const char* words;  // what the refusal or the missing console run says
};

TEST(WebModule, DecryptionSaysWhyThereIsNoConsoleRun) {
    const decrypt_case cases[] = {
        {"0123456789", "ab\ncdef", "", "holds a 0a byte (byte 2)"},
        {"0123456789", "abcd\r", "", "ends in a 0d byte"},
        {"xyz", "abcdef", "", "another line than the recovered text"},
        {"", "abcdef", "", "another line than the recovered text"},
        {"0123456789", "", "abc", " this method for 4 or more characters only \n"},
        {"0123456789", "", std::string(81, 'q'), "the console encrypts at most 80 bytes"},
    };
    for (const decrypt_case& c : cases) {
        SCOPED_TRACE(std::string("key line ") + c.key + ", " +
                     testsupport::escaped(c.plain + c.cipher));
        std::int64_t used = 0;
        const model::Tables tables = model_tables(c.key, used);
        const bytes plain(c.plain.begin(), c.plain.end());
        const bytes cipher = c.plain.empty() ? bytes(c.cipher.begin(), c.cipher.end())
                                             : model::encrypt(plain, tables);
        const nibring::web::decrypt_run d = nibring::web::decrypt_page(
            c.key, {reinterpret_cast<const char*>(cipher.data()), cipher.size()});
        EXPECT_FALSE(d.console_run);
        EXPECT_TRUE(d.out.bytes.empty());
        if (c.plain.empty()) {
            EXPECT_TRUE(d.view.refused);
            EXPECT_NE(d.view.refusal.find(c.words), std::string::npos) << d.view.refusal;
            EXPECT_TRUE(d.recovered.empty());
            EXPECT_TRUE(d.view.stages.empty());
            EXPECT_EQ(d.view.key_used, used) << "the key is read all the same";
        } else {
            EXPECT_EQ(d.recovered, plain);
            EXPECT_NE(d.no_run.find(c.words), std::string::npos) << d.no_run;
            expect_decryption_is_model(c.key, cipher);
        }
    }
}

// Any bytes decrypt: generated key lines and ciphertexts of every length the
// page takes, against the model, with the console run whenever it exists.
TEST(WebModule, GeneratedCiphertextsMatchTheModel) {
    constexpr std::uint64_t SEED = 0x6465637279707421; // "decrypt!"
    generator g(SEED);
    std::mt19937_64 random(SEED);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("seed " + std::to_string(SEED) + " case " + std::to_string(i));
        bytes cipher(4 + random() % 77);
        for (std::uint8_t& b : cipher) {
            b = static_cast<std::uint8_t>(random());
        }
        expect_decryption_is_model(g.key_line(), cipher);
        if (HasFailure()) {
            return;
        }
    }
}

// The page's JSON of a decryption: the ciphertext, the recovered bytes and
// whether the console runs them.
TEST(WebModule, DecryptionJsonCarriesTheRecoveredText) {
    std::int64_t used = 0;
    const model::Tables tables = model_tables("0123456789", used);
    const bytes cipher = model::encrypt({'a', 'b', 'c', 'd'}, tables);
    const std::string json = nibring::web::to_json(nibring::web::decrypt_page(
        "0123456789", {reinterpret_cast<const char*>(cipher.data()), cipher.size()}));
    EXPECT_EQ(json_array(json, "recovered"), (std::vector<long long>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(json_array(json, "line"), (std::vector<long long>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(json_array(json, "ciphertext"), std::vector<long long>(cipher.begin(), cipher.end()));
    EXPECT_NE(json.find("\"direction\":\"decrypt\""), std::string::npos);
    EXPECT_NE(json.find("\"consoleRun\":true"), std::string::npos);
    EXPECT_NE(json.find("\"keyUsed\":\"10123456789\""), std::string::npos);
    const std::string run = model::run(terminal_input("0123456789", "abcd")).out;
    EXPECT_EQ(json_array(json, "transcript").size(), run.size());
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
}

// The page's list of characters shown by name is the worksheet's: the
// Unicode categories Cc, Cf, Zl, Zp and Zs but the space, the bidi controls
// among them, and nothing a line shows as itself.
TEST(WebModule, MarkedCharactersAreTheSharedList) {
    // The array of [first, last] pairs, read as one list of numbers.
    std::string numbers = nibring::web::marks_to_json();
    std::replace(numbers.begin(), numbers.end(), '[', ',');
    std::replace(numbers.begin(), numbers.end(), ']', ',');
    std::vector<long long> flat;
    std::istringstream in(numbers);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) {
            flat.push_back(std::stoll(item));
        }
    }
    ASSERT_EQ(flat.size() % 2, 0U);
    const auto marked = [&flat](long long cp) {
        for (std::size_t i = 0; i < flat.size(); i += 2) {
            if (flat[i] <= cp && cp <= flat[i + 1]) {
                return true;
            }
        }
        return false;
    };
    const std::pair<long long, bool> cases[] = {
        {0x00, true},   {0x0e, true},    {0x1b, true},     {0x1f, true},    {0x20, false},
        {0x41, false},  {0x7f, true},    {0x85, true},     {0xa0, true},    {0xad, true},
        {0xe9, false},  {0x061c, true},  {0x0627, false},  {0x1680, true},  {0x200b, true},
        {0x200e, true}, {0x200f, true},  {0x2010, false},  {0x2028, true},  {0x2029, true},
        {0x202a, true}, {0x202e, true},  {0x2066, true},   {0x2069, true},  {0x3000, true},
        {0xfeff, true}, {0xfffd, false}, {0x1f600, false}, {0xe0041, true},
    };
    for (const auto& [cp, is_marked] : cases) {
        EXPECT_EQ(marked(cp), is_marked) << std::hex << "U+" << cp;
        EXPECT_EQ(toolsupport::is_marked(static_cast<char32_t>(cp)), is_marked) << std::hex << cp;
    }
    // In order and apart, so the page may search it.
    for (std::size_t i = 0; i + 1 < flat.size(); ++i) {
        EXPECT_LT(flat[i] - (i % 2 == 0 ? 1 : 0), flat[i + 1]) << i;
    }
}

} // namespace
