// The picture as a file other programs read: never half-written, on a full
// disk or with two writers at once, and coloured by the documented legend.
#include "diffusion.hpp"

#include "files.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

testsupport::Outcome run_tool(std::vector<std::string> args) {
    return testsupport::run_tool_binary(NIBRING_DIFFUSION_BINARY, std::move(args));
}

// A fresh empty folder, removed again at the end of the test.
struct scratch_dir : testsupport::scratch_dir {
    scratch_dir() : testsupport::scratch_dir("nibring-picture-", ::testing::TempDir()) {}
};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Lines of 8 bytes give a picture of some 65 KB, of 24 bytes some 400 KB.
std::vector<std::string> picture_args(const fs::path& path, const char* seed,
                                      const char* length = "24") {
    return {"--length", length, "--samples", "2", "--seed", seed, "--svg", path.string()};
}

// The current test once more, in a user and mount namespace of its own where
// this user counts as root and may mount a tmpfs (what `unshare --user
// --map-root-user --mount` makes). `ran` is false, and `why` says why, where
// the kernel gives no such namespace.
struct namespace_run {
    bool ran = false;
    int status = -1;
    std::string output;
    std::string why;
};

namespace_run rerun_in_user_namespace() {
    namespace_run result;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string uid_map = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gid_map = "0 " + std::to_string(::getgid()) + " 1";
    int out[2];
    if (::pipe(out) != 0) {
        result.why = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here to exec: the parent may have threads.
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        const auto write_to = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool written =
                fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) {
                ::close(fd);
            }
            return written;
        };
        const char* failed = nullptr;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            failed = "unshare";
        } else if (!write_to("/proc/self/setgroups", "deny") ||
                   !write_to("/proc/self/uid_map", uid_map) ||
                   !write_to("/proc/self/gid_map", gid_map)) {
            failed = "mapping this user to root";
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failed = "making the mounts private";
        }
        if (failed != nullptr) {
            std::fprintf(stderr, "no-namespace: %s: %s", failed, std::strerror(errno));
            ::_exit(125);
        }
        ::setenv("NIBRING_IN_USER_NAMESPACE", "1", 1);
        ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "no-namespace: exec: %s", std::strerror(errno));
        ::_exit(125);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        result.why = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result.output.rfind("no-namespace: ", 0) == 0) {
        result.why = result.output.substr(14);
        return result;
    }
    result.ran = true;
    return result;
}

// A full disk: the picture already there stays as it was, the failure is
// said as before, and no temporary file is left behind.
TEST(DiffusionPicture, AFullDiskKeepsTheOldPicture) {
    const scratch_dir dir;
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
        const std::string mount_error = std::strerror(errno);
        if (std::getenv("NIBRING_IN_USER_NAMESPACE") != nullptr) {
            GTEST_SKIP() << "a small tmpfs cannot be mounted in a user namespace either ("
                         << mount_error << "), so the full disk is not tried";
        }
        const namespace_run again = rerun_in_user_namespace();
        if (!again.ran) {
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << mount_error
                         << "; mounting needs root) and the kernel gives no user namespace ("
                         << again.why << "), so the full disk is not tried";
        }
        if (again.output.find("[  SKIPPED ]") != std::string::npos) {
            GTEST_SKIP() << "in a user namespace:\n" << again.output;
        }
        EXPECT_EQ(again.status, 0) << "the test in a user namespace:\n" << again.output;
        std::printf("ran in a user namespace, where this user may mount a tmpfs\n");
        return;
    }
    struct unmount_at_end {
        const fs::path& at;
        ~unmount_at_end() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.path()};

    const fs::path picture = dir.path() / "picture.svg";
    ASSERT_EQ(run_tool(picture_args(picture, "1", "8")).status, 0);
    const std::string old = slurp(picture);
    ASSERT_EQ(old.substr(old.size() - 7), "</svg>\n");

    {
        std::FILE* filler = std::fopen((dir.path() / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

    const auto r = run_tool(picture_args(picture, "2", "8"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nibring-diffusion: cannot write " + picture.string() +
                         ": No space left on device\n");
    EXPECT_EQ(slurp(picture), old) << "the old picture was damaged";
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"filler", "picture.svg"}));
}

// Two writers of one file at once, and a reader beside them: whatever moment
// the reader looks, and whoever finishes last, the file is one whole picture.
TEST(DiffusionPicture, TwoWritersLeaveOneWholePicture) {
    const scratch_dir dir;
    const fs::path picture = dir.path() / "picture.svg";
    ASSERT_EQ(run_tool(picture_args(dir.path() / "a.svg", "1")).status, 0);
    ASSERT_EQ(run_tool(picture_args(dir.path() / "b.svg", "2")).status, 0);
    const std::string a = slurp(dir.path() / "a.svg");
    const std::string b = slurp(dir.path() / "b.svg");
    ASSERT_NE(a, b);
    fs::copy_file(dir.path() / "a.svg", picture);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::map<std::string, int> seen;
    for (int round = 0; round < 20; ++round) {
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            std::vector<std::string> args = picture_args(picture, w == 0 ? "1" : "2");
            args.insert(args.begin(), NIBRING_DIFFUSION_BINARY);
            std::vector<char*> argv;
            for (auto& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ASSERT_EQ(::posix_spawn(&writers[w], argv[0], &quiet, nullptr, argv.data(), environ),
                      0);
        }
        int running = 2;
        while (running > 0) {
            const std::string now = slurp(picture);
            ++seen[now == a ? "a" : now == b ? "b" : "neither"];
            ASSERT_TRUE(now == a || now == b)
                << "round " << round << ": " << now.size() << " bytes, not a whole picture";
            for (pid_t& pid : writers) {
                int status = 0;
                if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                    pid = 0;
                    --running;
                }
            }
        }
        const std::string last = slurp(picture);
        EXPECT_TRUE(last == a || last == b) << "round " << round;
    }
    posix_spawn_file_actions_destroy(&quiet);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "b.svg", "picture.svg"}));
    RecordProperty("reads_of_a", seen["a"]);
    RecordProperty("reads_of_b", seen["b"]);
}

// The legend of docs/diffusion.md and the manual page: a cell is white where
// the nibble never changes, else coloured by the share v of its bits that do,
// at position 0.5 -+ sqrt(2|v - 0.5|)/2 of the RdYlBu ramp in 64 shades.
// With one key and one line every share is 0, 1/4, 1/2, 3/4 or 1, whose
// colours the legend gives; each cell is checked against its own share.
TEST(DiffusionPicture, CellsTakeTheLegendsColours) {
    const std::map<double, std::string> legend{
        {0.25, "#588cc0"}, {0.5, "#ffffbf"}, {0.75, "#e34932"}, {1.0, "#a50026"}};
    diffusion::plan p;
    p.fixed_key = true;
    p.key = diffusion::read_key_text("0123456789");
    p.fixed_line = true;
    p.line = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const diffusion::analysis a = diffusion::run_plan(p);
    const std::string svg = diffusion::render_svg(p, a);

    const std::size_t bits = 8 * p.line.size();
    const std::size_t nibbles = 2 * p.line.size();
    const std::string map_start = "shape-rendering=\"crispEdges\">\n";
    std::size_t at = 0;
    std::set<std::string> colours_used;
    for (int s = 0; s < diffusion::STAGES; ++s) {
        at = svg.find(map_start, at);
        ASSERT_NE(at, std::string::npos) << "panel " << s;
        const std::size_t ground = svg.rfind("<rect ", at);
        EXPECT_NE(svg.substr(ground, svg.find("/>", ground) - ground).find("fill=\"#ffffff\""),
                  std::string::npos)
            << "panel " << s << ": the map's ground is not white";
        at += map_start.size();
        const std::size_t end = svg.find("</g>", at);
        // Which colour each cell got; the white ground shows where none.
        std::map<std::pair<std::size_t, std::size_t>, std::string> cell;
        for (std::size_t path = svg.find("<path fill=\"", at); path < end;
             path = svg.find("<path fill=\"", path + 1)) {
            const std::string colour = svg.substr(path + 12, 7);
            const char* d = svg.c_str() + svg.find(" d=\"", path) + 4;
            unsigned long b = 0, k = 0, run = 0, back = 0;
            int used = 0;
            while (std::sscanf(d, "M%lu %luh%luv1h-%luz%n", &b, &k, &run, &back, &used) == 4) {
                for (unsigned long i = b; i < b + run; ++i) {
                    EXPECT_TRUE(cell.emplace(std::pair{i, k}, colour).second)
                        << "panel " << s << " cell " << i << "," << k << " drawn twice";
                }
                d += used;
            }
        }
        for (std::size_t k = 0; k < nibbles; ++k) {
            for (std::size_t b = 0; b < bits; ++b) {
                const double v = a.heat(s, k, b);
                const auto drawn = cell.find({b, k});
                if (v == 0) {
                    EXPECT_EQ(drawn, cell.end()) << "panel " << s << " cell " << b << "," << k;
                    continue;
                }
                ASSERT_EQ(legend.count(v), 1U) << v;
                ASSERT_NE(drawn, cell.end()) << "panel " << s << " cell " << b << "," << k;
                EXPECT_EQ(drawn->second, legend.at(v))
                    << "panel " << s << " cell " << b << "," << k << " share " << v;
                colours_used.insert(drawn->second);
            }
        }
        at = end;
    }
    // The fixture reaches every shade of the legend, so none goes unchecked.
    EXPECT_EQ(colours_used.size(), legend.size());
}

} // namespace
