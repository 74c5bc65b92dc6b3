// How many 512-bit instructions of one kind this processor runs a cycle, and
// its clock under load: the bound that docs/keysearch.md holds the kernel to.
// x86 with AVX-512 only; not part of the build:
//
//   g++ -O2 -mavx512f -mavx512bw bench/vector_rates.cpp -o /tmp/vector_rates && /tmp/vector_rates
#include <immintrin.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr long ROUNDS = 100000000;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A chain of dependent additions: one a cycle, so the count a second is the clock.
double clock_hz() {
    unsigned long x = 1;
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < 10 * ROUNDS; ++n) {
        asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
    }
    return 40.0 * ROUNDS / seconds_since(start);
}

// Twelve independent chains of one instruction: the rate is its throughput.
#define TWELVE(OP)                                                                                 \
    OP " %12,%0,%0\n" OP " %12,%1,%1\n" OP " %12,%2,%2\n" OP " %12,%3,%3\n" OP " %12,%4,%4\n" OP   \
       " %12,%5,%5\n" OP " %12,%6,%6\n" OP " %12,%7,%7\n" OP " %12,%8,%8\n" OP " %12,%9,%9\n" OP   \
       " %12,%10,%10\n" OP " %12,%11,%11\n"
#define CHAINS                                                                                     \
    "+v"(a0), "+v"(a1), "+v"(a2), "+v"(a3), "+v"(a4), "+v"(a5), "+v"(a6), "+v"(a7), "+v"(a8),      \
        "+v"(a9), "+v"(a10), "+v"(a11)

template <int KIND> double per_second() {
    // Twelve named values, not an array: an array would live in memory.
    __m512i a0 = _mm512_set1_epi8(1), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0,
            a8 = a0, a9 = a0, a10 = a0, a11 = a0;
    const __m512i c = _mm512_set1_epi8(3);
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < ROUNDS; ++n) {
        if constexpr (KIND == 0) {
            asm volatile(TWELVE("vpxord") : CHAINS : "v"(c));
        } else if constexpr (KIND == 1) {
            asm volatile(TWELVE("vpshufb") : CHAINS : "v"(c));
        } else if constexpr (KIND == 2) {
            asm volatile(TWELVE("vpminub") : CHAINS : "v"(c));
        } else if constexpr (KIND == 3) {
            asm volatile(TWELVE("vpblendmb") : CHAINS : "v"(c));
        } else {
            // Compares into mask registers, as every swap of the kernel makes one.
            asm volatile("vpcmpeqb %12,%0,%%k1\n vpcmpeqb %12,%1,%%k2\n vpcmpeqb %12,%2,%%k3\n"
                         "vpcmpeqb %12,%3,%%k4\n vpcmpeqb %12,%4,%%k5\n vpcmpeqb %12,%5,%%k6\n"
                         "vpcmpeqb %12,%6,%%k7\n vpcmpeqb %12,%7,%%k1\n vpcmpeqb %12,%8,%%k2\n"
                         "vpcmpeqb %12,%9,%%k3\n vpcmpeqb %12,%10,%%k4\n vpcmpeqb %12,%11,%%k5\n"
                         : CHAINS
                         : "v"(c)
                         : "k1", "k2", "k3", "k4", "k5", "k6", "k7");
        }
    }
    // asm volatile keeps the chains; their results are not needed afterwards.
    return 12.0 * ROUNDS / seconds_since(start);
}

} // namespace

int main() {
    const double hz = clock_hz();
    std::printf("clock %.2f GHz\n", hz / 1e9);
    std::printf(
        "a cycle: xor %.2f  byte shuffle %.2f  min %.2f  blend %.2f  compare into a mask %.2f\n",
        per_second<0>() / hz, per_second<1>() / hz, per_second<2>() / hz, per_second<3>() / hz,
        per_second<4>() / hz);
    return 0;
}
