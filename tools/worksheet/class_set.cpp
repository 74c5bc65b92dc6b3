// A class set: one key and one line for each student, drawn from one seed so
// that the teacher can make the same set again.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"
#include "text_marks.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

namespace worksheet {
namespace {

// splitmix64: a small generator whose sequence is fixed by its seed on every
// platform, unlike the standard library's distributions.
class generator {
  public:
    explicit generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }

  private:
    std::uint64_t state_;
};

// Short words, so that the line can be worked by hand in a lab.
constexpr std::array<const char*, 40> WORDS = {
    "ring",  "nibble", "cycle",  "pool",   "seam",  "key",    "byte",  "bits",  "table", "stream",
    "pass",  "rotor",  "cipher", "lab",    "hex",   "xor",    "code",  "word",  "line",  "mask",
    "clock", "orbit",  "prism",  "quartz", "relay", "signal", "token", "vault", "wheel", "zebra",
    "amber", "basil",  "cedar",  "delta",  "ember", "fjord",  "glyph", "heron", "ivory", "jolly"};

// FNV-1a over the name's bytes: each student's draws start from the seed and
// the name alone.
std::uint64_t name_hash(std::string_view name) {
    return std::accumulate(name.begin(), name.end(), std::uint64_t{0xCBF29CE484222325ULL},
                           [](std::uint64_t h, char c) {
                               return (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
                           });
}

} // namespace

std::vector<student_run> draw_class(const std::vector<std::string>& names, std::uint64_t seed) {
    std::map<std::string, int> seen;
    std::map<std::string, int> total;
    for (const std::string& name : names) {
        ++total[name];
    }
    std::vector<student_run> set;
    for (const std::string& name : names) {
        const int number = ++seen[name];
        const std::string label =
            total[name] > 1 ? name + " (" + std::to_string(number) + ")" : name;
        // The number joins the draw only from the second on, so that a first
        // "Ann" keeps her key when a second one joins the class.
        const std::string drawn = number > 1 ? name + "\n" + std::to_string(number) : name;
        generator g(seed ^ name_hash(drawn));
        const std::uint64_t key = g.next() & ((std::uint64_t{1} << 40U) - 1);
        std::string line = WORDS[static_cast<std::size_t>(g.next() % WORDS.size())];
        // One or two words, 4 to 10 characters, so that the core fits a lesson.
        if (line.size() < 4 || g.next() % 2 == 0) {
            for (int tries = 0; tries < 8; ++tries) {
                const std::string second = WORDS[static_cast<std::size_t>(g.next() % WORDS.size())];
                if (line.size() + 1 + second.size() <= 10) {
                    line.append(" ").append(second);
                    break;
                }
            }
            if (line.size() < 4) {
                line.append(" lab");
            }
        }
        set.push_back({label, toolsupport::hex_of(static_cast<std::int64_t>(key), 10), line});
    }
    return set;
}

std::vector<std::string> names_of(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string_view name = list.substr(start, end - start);
        if (start == 0 && name.substr(0, 3) == "\xEF\xBB\xBF") {
            name.remove_prefix(3); // a byte-order mark is no part of the first name
        }
        const auto first = name.find_first_not_of(" \t\r\f\v");
        if (first != std::string_view::npos) {
            const auto last = name.find_last_not_of(" \t\r\f\v");
            names.emplace_back(name.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return names;
}

std::string names_refusal(const std::vector<std::string>& names) {
    if (names.size() > MAX_CLASS_SIZE) {
        return "holds " + std::to_string(names.size()) + " names; a class set takes at most " +
               std::to_string(MAX_CLASS_SIZE);
    }
    const auto long_name = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.size() > MAX_NAME_BYTES;
    });
    if (long_name == names.end()) {
        return {};
    }
    return "holds a name of " + std::to_string(long_name->size()) + " bytes (\"" +
           toolsupport::escaped(long_name->substr(0, 20)) + "...\"); a name takes at most " +
           std::to_string(MAX_NAME_BYTES);
}

std::string file_name_of(std::string_view name) {
    std::string out;
    for (const toolsupport::utf8_char& c : toolsupport::decode_utf8(name)) {
        const char32_t cp = c.code_point;
        // A bidi control or an invisible character would make the file's
        // name read otherwise than the student's; a byte that is no UTF-8
        // makes a name some systems refuse.
        const bool plain = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') ||
                           (cp >= 'A' && cp <= 'Z') || cp == '-' ||
                           (cp >= 0x80 && c.valid && !toolsupport::is_marked(cp));
        out += plain ? name.substr(c.offset, c.size) : std::string_view("_");
    }
    return out.empty() ? std::string("_") : out;
}

} // namespace worksheet
