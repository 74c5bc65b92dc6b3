// The native half of the page benchmark's ratio: the same whole run as the
// page's module does it (run_transcript), in this process, timed alike.
//
// usage: nibring_web_timer INPUT_FILE COUNT   (prints microseconds per run)
#include "module.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: nibring_web_timer INPUT_FILE COUNT\n", stderr);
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
    int statuses = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        statuses += nibring::web::run_transcript(input).status;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count() / count);
    return statuses == 0 ? 0 : 1;
}
