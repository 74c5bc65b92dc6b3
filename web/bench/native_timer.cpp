// The native half of the page benchmark's ratio: the same whole run as the
// page's module does it (run_transcript), in this process, timed alike.
//
// usage: nibring_web_timer INPUT_FILE COUNT   (prints microseconds per run)
//        nibring_web_timer INPUT_FILE COUNT trace
//   (the run the page reads, recorded, and its JSON apart: microseconds each)
#include "module.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;
double micros(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The page's run in its two parts: the run recorded, then written out as JSON.
int time_trace(const std::string& input, int count) {
    clock_type::duration run{};
    clock_type::duration json{};
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = clock_type::now();
        const nibring::web::page_run r = nibring::web::run_page(input);
        const auto ran = clock_type::now();
        size = nibring::web::to_json(r.view, r.out).size();
        json += clock_type::now() - ran;
        run += ran - start;
    }
    std::printf("run and record %.1f us, JSON %.1f us (%zu bytes)\n", micros(run) / count,
                micros(json) / count, size);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool trace = argc == 4 && std::string(argv[3]) == "trace";
    if (argc != 3 && !trace) {
        std::fputs("usage: nibring_web_timer INPUT_FILE COUNT [trace]\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::string input;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        input += static_cast<char>(c);
    }
    std::fclose(file);
    const int count = std::atoi(argv[2]);
    if (trace) {
        return time_trace(input, count);
    }
    int statuses = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        statuses += nibring::web::run_transcript(input).status;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count() / count);
    return statuses == 0 ? 0 : 1;
}
