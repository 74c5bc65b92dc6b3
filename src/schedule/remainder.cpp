// The key and its mixed-radix digits.
#include "schedule/schedule.hpp"

namespace nibring {

std::int64_t key = 0;
table remainder_table{};
table forward_table{};
table backward_table{};

void split_key() {
    std::int32_t d = 15;
    for (std::uint32_t& digit : remainder_table) {
        digit = static_cast<std::uint32_t>(key % d);
        key /= d;
        // The last two digits have radix 1: once d is 1 it stays 1.
        if (d != 1) {
            --d;
        }
    }
}

} // namespace nibring
