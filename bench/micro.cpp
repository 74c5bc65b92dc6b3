// The parts of a run one at a time: the key schedule for a spread of keys,
// encryption and decryption of one line at several lengths with the stage
// reports printed as the run prints them or silent, and the whole run in
// this process. Bytes per second and time per byte make the lengths
// comparable.
#include "cipher/cipher.hpp"
#include "console/console.hpp"
#include "schedule/schedule.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace nibring;

constexpr std::int64_t KEY_SPAN = std::int64_t{1} << 40;

// One sink for the whole process: what the transcript costs to format, not to
// store.
std::FILE* dev_null() {
    static std::FILE* sink = [] {
        std::FILE* f = std::fopen("/dev/null", "w");
        if (f == nullptr) {
            std::perror("/dev/null");
            std::exit(2);
        }
        return f;
    }();
    return sink;
}

void use_key(run_context& run, std::int64_t used) {
    if (schedule_key(run, used).ended()) {
        std::fputs("micro: the key's cycle failed its check\n", stderr);
        std::exit(2);
    }
}

// 64 keys used spread over the whole window, each a different distance into
// its 1/64th so that the low digits differ too.
void BM_build_tables(benchmark::State& state) {
    constexpr int KEYS = 64;
    std::int64_t keys[KEYS];
    for (int i = 0; i < KEYS; ++i) {
        keys[i] = KEY_WINDOW_FLOOR + (KEY_SPAN / KEYS) * i + 7919 * i * i;
    }
    run_context silent = silent_context();
    int i = 0;
    for (auto _ : state) {
        key = keys[i];
        split_key();
        benchmark::DoNotOptimize(build_tables(silent, remainder_table, forward_table, backward_table));
        benchmark::DoNotOptimize(forward_table);
        benchmark::DoNotOptimize(backward_table);
        i = (i + 1) % KEYS;
    }
    benchmark::ClobberMemory();
}
BENCHMARK(BM_build_tables);

enum class direction { encrypt, decrypt };
enum class reports { printed, silent };

template <direction way, reports shown> void BM_cipher(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    run_context run = silent_context();
    run.transcript = dev_null();
    run.on_stage = shown == reports::printed ? print_stage : nullptr;
    use_key(run, 0x0123456789 + KEY_SPAN);
    line_buffer line{};
    std::uint8_t* const text = text_of(line);
    for (int i = 0; i < n; ++i) {
        text[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    // Either direction is a permutation of the text, so repeating it in place
    // keeps a valid line of the same length.
    for (auto _ : state) {
        if constexpr (way == direction::encrypt) {
            benchmark::DoNotOptimize(encrypt_line(run, text, static_cast<std::uint32_t>(n)));
        } else {
            benchmark::DoNotOptimize(decrypt_line(run, text, static_cast<std::uint32_t>(n)));
        }
        benchmark::DoNotOptimize(line);
    }
    std::fflush(dev_null());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
    state.counters["per_byte"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void lengths(benchmark::internal::Benchmark* b) {
    for (const int n : {4, 8, 16, 32, 64, 80}) {
        b->Arg(n);
    }
}

BENCHMARK(BM_cipher<direction::encrypt, reports::silent>)->Name("encrypt/silent")->Apply(lengths);
BENCHMARK(BM_cipher<direction::decrypt, reports::silent>)->Name("decrypt/silent")->Apply(lengths);
BENCHMARK(BM_cipher<direction::encrypt, reports::printed>)->Name("encrypt/printed")->Apply(lengths);
BENCHMARK(BM_cipher<direction::decrypt, reports::printed>)->Name("decrypt/printed")->Apply(lengths);

// The whole run from memory into /dev/null: key entry, schedule, line entry,
// both directions and every dump. Its fixed part (prompts and tables) does
// not grow with n, so only the cipher rows above are flat per byte.
void BM_run(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string input = "0123456789\n";
    for (int i = 0; i < n; ++i) {
        input += static_cast<char>('a' + i % 26);
    }
    input += '\n';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    for (auto _ : state) {
        run_context context = memory_context(bytes, input.size(), dev_null(), nullptr);
        const int status = run(context);
        if (status != 0) {
            state.SkipWithError("run did not complete");
            break;
        }
    }
    std::fflush(dev_null());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_run)->Name("run_in_process")->Apply(lengths);

} // namespace

BENCHMARK_MAIN();
