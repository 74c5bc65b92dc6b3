// Nibble access, the pairing and the two rotations.
#include "cipher/cipher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct get_case {
    std::uint8_t byte;
    int half;
    int nibble;
};

const get_case get_cases[] = {
    {0xA5, 0, 5}, {0xA5, 1, 10}, {0xF0, 1, 15}, {0xF0, 0, 0}, {0xFF, 1, 15}, {0x00, 1, 0},
    {0x3C, 7, 3},  // any half but 0 is the high one
};

TEST(Nibble, GetReadsTheByteUnsigned) {
    for (const get_case& row : get_cases) {
        std::uint8_t byte = row.byte;
        EXPECT_EQ(nibring::get_nibble(&byte, 0, row.half), row.nibble)
            << std::hex << int{row.byte} << " half " << row.half;
    }
}

struct put_case {
    std::uint8_t before;
    int half;
    int value;
    std::uint8_t after;
};

const put_case put_cases[] = {
    {0x37, 1, 0x1C, 0xC7}, {0x30, 0, -1, 0x3F}, {0xAB, 0, 16, 0xA0}, {0xAB, 1, 16, 0x0B},
    {0x00, 0, -16, 0x00},  {0x12, 1, -15, 0x12}, {0xFF, 0, 0, 0xF0},  {0x5A, 3, 9, 0x9A},
};

TEST(Nibble, PutStoresTheLowFourBitsIntoOneHalf) {
    for (const put_case& row : put_cases) {
        std::array<std::uint8_t, 3> bytes = {0x66, row.before, 0x66};
        nibring::put_nibble(bytes.data() + 1, 0, row.half, row.value);
        EXPECT_EQ(bytes[1], row.after) << std::hex << int{row.before} << " value " << row.value;
        EXPECT_EQ(bytes[0], 0x66);
        EXPECT_EQ(bytes[2], 0x66);
    }
}

// The scratch byte ahead of the text and the terminator behind it are
// reached with -1 and n, one half at a time.
TEST(Nibble, ReachesBothBytesBesideTheText) {
    std::array<std::uint8_t, 6> buffer = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::uint8_t* text = buffer.data() + 1;
    EXPECT_EQ(nibring::get_nibble(text, -1, 1), 1);
    EXPECT_EQ(nibring::get_nibble(text, 4, 0), 0xC);
    nibring::put_nibble(text, 4, 0, 3);
    EXPECT_EQ(buffer[5], 0xB3) << "the terminator's high half stays";
    nibring::put_nibble(text, 4, 1, 7);
    EXPECT_EQ(buffer[5], 0x73) << "the terminator's low half stays";
    nibring::put_nibble(text, -1, 1, 0xE);
    EXPECT_EQ(buffer[0], 0xE2);
    EXPECT_EQ((std::array<std::uint8_t, 4>{buffer[1], buffer[2], buffer[3], buffer[4]}),
              (std::array<std::uint8_t, 4>{0x34, 0x56, 0x78, 0x9A}));
}

TEST(Nibble, RingOrderAndWrapAround) {
    std::array<std::uint8_t, 3> text = {0x21, 0x43, 0x65};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(nibring::get_ring_nibble(text.data(), 3, k), k + 1);
    }
    EXPECT_EQ(nibring::get_ring_nibble(text.data(), 3, -1), 6) << "-1 is high(n-1)";
    EXPECT_EQ(nibring::get_ring_nibble(text.data(), 3, 6), 1) << "2n is low(0)";
    std::uint8_t one = 0xB7;
    EXPECT_EQ(nibring::get_ring_nibble(&one, 1, -1), 0xB);
    EXPECT_EQ(nibring::get_ring_nibble(&one, 1, 1), 0xB);
}

TEST(Nibble, PairingIgnoresTheScratchContent) {
    for (const std::uint8_t before : std::array<std::uint8_t, 3>{0x00, 0xFF, 0x5A}) {
        nibring::pair_scratch = before;
        EXPECT_EQ(nibring::pair_nibbles(13, 6), 11);
    }
    for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
            EXPECT_EQ(nibring::pair_nibbles(a, b), (a >> 2) | ((b & 3) << 2));
        }
    }
}

// The integer view: bit j of the text is bit j % 8 of byte j / 8.
std::vector<std::uint8_t> rotated(const std::vector<std::uint8_t>& text, int right) {
    const std::size_t bits = text.size() * 8;
    std::vector<std::uint8_t> out(text.size(), 0);
    for (std::size_t j = 0; j < bits; ++j) {
        const std::size_t from = (j + bits + static_cast<std::size_t>(right)) % bits;
        if ((text[from / 8] >> (from % 8)) & 1U) {
            out[j / 8] = static_cast<std::uint8_t>(out[j / 8] | (1U << (j % 8)));
        }
    }
    return out;
}

std::vector<std::uint8_t> random_text(std::mt19937& random, std::size_t n) {
    std::vector<std::uint8_t> text(n);
    for (std::uint8_t& b : text) {
        b = static_cast<std::uint8_t>(random() & 0xFF);
    }
    return text;
}

TEST(Rotation, OneByteRotatesWithinItself) {
    for (int b = 0; b < 256; ++b) {
        std::array<std::uint8_t, 3> buffer = {0x00, static_cast<std::uint8_t>(b), 0x00};
        nibring::rotate_right(buffer.data() + 1, 1);
        EXPECT_EQ(buffer[1], ((b >> 2) | ((b & 3) << 6)) & 0xFF) << b;
        for (int again = 0; again < 3; ++again) {
            nibring::rotate_right(buffer.data() + 1, 1);
        }
        EXPECT_EQ(buffer[1], b) << "four rotations give the byte back";
    }
}

TEST(Rotation, MatchesTheIntegerViewAndUndoes) {
    const unsigned seed = 31337;
    std::mt19937 random(seed);
    for (std::size_t n = 1; n <= 80; ++n) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", seed " << seed);
            const std::vector<std::uint8_t> text = random_text(random, n);
            std::vector<std::uint8_t> buffer(n + 2);
            const std::uint8_t scratch = static_cast<std::uint8_t>(random() & 0xFF);
            buffer.front() = scratch;
            std::copy(text.begin(), text.end(), buffer.begin() + 1);
            std::uint8_t* t = buffer.data() + 1;

            nibring::rotate_right(t, static_cast<int>(n));
            EXPECT_EQ(std::vector<std::uint8_t>(t, t + n), rotated(text, 2));
            EXPECT_EQ(buffer.back() & 0x0F, text[0] & 0x0F) << "terminator holds the old low(0)";
            EXPECT_EQ(buffer.back() & 0xF0, 0) << "terminator's high half stays";

            const std::vector<std::uint8_t> right(t, t + n);
            nibring::rotate_left(t, static_cast<int>(n));
            EXPECT_EQ(std::vector<std::uint8_t>(t, t + n), text);
            EXPECT_EQ(buffer.front() & 0x0F, scratch & 0x0F) << "scratch byte's low half stays";
            EXPECT_EQ(buffer.front() >> 4, right[n - 1] >> 4) << "scratch holds the old high(n-1)";

            nibring::rotate_left(t, static_cast<int>(n));
            EXPECT_EQ(std::vector<std::uint8_t>(t, t + n), rotated(text, -2));
        }
    }
}

} // namespace
