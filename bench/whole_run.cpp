// One complete run of the program against the baseline, many times and
// interleaved: each program is spawned with standard input from the input
// file and standard output to /dev/null, and the driver takes the wall time
// from spawn to reaping, the CPU time and the peak resident set from wait4.
// Medians are reported, and the ratio of the program's to the baseline's.
//
// usage: nibring_whole_run NIBRING BASELINE INPUT [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct sample {
    double wall_us = 0;
    double cpu_us = 0;
    double max_rss_kib = 0;
};

double seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "nibring_whole_run: %s\n", what.c_str());
    std::exit(2);
}

sample run_once(const std::vector<std::string>& command, const std::string& input,
                const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    timespec start{};
    timespec stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        die("cannot spawn " + command[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        die("wait4 failed");
    }
    clock_gettime(CLOCK_MONOTONIC, &stop);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die(command[0] + " did not exit with status 0");
    }
    sample s;
    s.wall_us = (seconds(stop) - seconds(start)) * 1e6;
    s.cpu_us = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1e6;
    s.max_rss_kib = static_cast<double>(usage.ru_maxrss);
    return s;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

struct column {
    std::vector<double> wall, cpu, rss;
    void add(const sample& s) {
        wall.push_back(s.wall_us);
        cpu.push_back(s.cpu_us);
        rss.push_back(s.max_rss_kib);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fputs("usage: nibring_whole_run NIBRING BASELINE INPUT [RUNS]\n", stderr);
        return 2;
    }
    const std::string nibring = argv[1];
    const std::string baseline = argv[2];
    const std::string input = argv[3];
    const int runs = argc == 5 ? std::atoi(argv[4]) : 500;
    if (runs < 1) {
        die("RUNS must be at least 1");
    }

    // The baseline writes what the program wrote for this input; both are
    // then checked to write the same bytes.
    char dir_template[] = "/tmp/nibring_whole_run.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) {
        die("cannot make a temporary directory");
    }
    const std::string transcript = std::string(dir) + "/transcript";
    const std::string again = std::string(dir) + "/baseline_out";
    const std::vector<std::string> program{nibring};
    const std::vector<std::string> floor{baseline, transcript};
    run_once(program, input, transcript);
    run_once(floor, input, again);
    const std::string expected = slurp(transcript);
    if (expected.empty() || slurp(again) != expected) {
        die("the baseline does not write the program's transcript");
    }

    // Warm-up, then the measured runs, alternating which goes first.
    for (int i = 0; i < 20; ++i) {
        run_once(program, input, "/dev/null");
        run_once(floor, input, "/dev/null");
    }
    column a;
    column b;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            a.add(run_once(program, input, "/dev/null"));
            b.add(run_once(floor, input, "/dev/null"));
        } else {
            b.add(run_once(floor, input, "/dev/null"));
            a.add(run_once(program, input, "/dev/null"));
        }
    }
    std::remove(transcript.c_str());
    std::remove(again.c_str());
    rmdir(dir);

    std::printf("input %s (%zu transcript bytes), %d runs each, interleaved\n", input.c_str(),
                expected.size(), runs);
    std::printf("%-10s %14s %14s %14s %14s\n", "", "wall med us", "wall p10-p90", "cpu med us",
                "max RSS KiB");
    const auto row = [](const char* name, const column& c) {
        std::printf("%-10s %14.1f %6.1f-%-7.1f %14.1f %14.0f\n", name, median(c.wall),
                    quantile(c.wall, 0.1), quantile(c.wall, 0.9), median(c.cpu),
                    *std::max_element(c.rss.begin(), c.rss.end()));
    };
    row("nibring", a);
    row("baseline", b);
    std::printf("ratio      wall %.3f  cpu %.3f  peak memory %.3f\n",
                median(a.wall) / median(b.wall), median(a.cpu) / median(b.cpu),
                *std::max_element(a.rss.begin(), a.rss.end()) /
                    *std::max_element(b.rss.begin(), b.rss.end()));
    return 0;
}
