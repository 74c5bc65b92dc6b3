// A class set: one key and one line for each student, drawn from one seed so
// that the teacher can make the same set again.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "worksheet.hpp"

#include "common.hpp"

#include <algorithm>
#include <array>
#include <set>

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

} // namespace

std::vector<student_run> draw_class(const std::vector<std::string>& names, std::uint64_t seed) {
    generator g(seed);
    std::set<std::uint64_t> keys;
    std::vector<student_run> set;
    for (const std::string& name : names) {
        std::uint64_t key = g.next() & ((std::uint64_t{1} << 40U) - 1);
        while (!keys.insert(key).second) {
            key = g.next() & ((std::uint64_t{1} << 40U) - 1);
        }
        std::string line = WORDS[static_cast<std::size_t>(g.next() % WORDS.size())];
        // Two words at most, so that the line stays 4 to 13 characters.
        if (line.size() < 4 || g.next() % 2 == 0) {
            line.append(" ").append(WORDS[static_cast<std::size_t>(g.next() % WORDS.size())]);
        }
        set.push_back({name, toolsupport::hex_of(static_cast<std::int64_t>(key), 10), line});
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

} // namespace worksheet
