// What a tool's output path names is written as that kind of file is written,
// through both tools' command lines: a link is followed and stays a link, a
// replaced file keeps its mode and owner, shared files and FIFOs, sockets,
// devices and standard output are written in place, and a failed write is an
// error with the tool's own status.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "diffusion.hpp"
#include "worksheet.hpp"

#include "files.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::slurp;

// A tool, how its output path is given, and what it must write there; the
// expected bytes come from the tool's library in this process.
struct tool {
    const char* program;
    const char* name;
    std::vector<std::string> args; // the output option comes last, its value added
    std::string file;              // what the output file must hold
    std::string before;            // what standard output holds before the file, with "-"
    std::string after;             // and after it, the path put in for %s
    int failure_status;
};

tool diffusion_tool() {
    diffusion::plan p;
    p.fixed_key = true;
    p.key = diffusion::read_key_text("0123456789");
    p.fixed_line = true;
    p.line = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const diffusion::analysis a = diffusion::run_plan(p);
    return {NIBRING_DIFFUSION_BINARY,
            "nibring-diffusion",
            {"--key", "0123456789", "--line", "abcdefgh", "--svg"},
            diffusion::render_svg(p, a),
            diffusion::format_table(p, a),
            "picture: %s\n",
            1};
}

tool worksheet_tool() {
    return {NIBRING_WORKSHEET_BINARY,
            "nibring-worksheet",
            {"--key", "0123456789", "--line", "abcd", "--answers", "--output"},
            worksheet::render_document(worksheet::work_out("0123456789", "abcd"), true),
            "",
            "",
            2};
}

std::string after_text(const tool& t, const std::string& path) {
    std::string text = t.after;
    if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, path);
    }
    return text;
}

struct scratch_dir : testsupport::scratch_dir {
    scratch_dir() : testsupport::scratch_dir("nibring-output-", ::testing::TempDir()) {}
};

// Names in dir that start with '.', left behind by a writer.
std::vector<std::string> hidden_in(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

struct stat status_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

// The file's inode before the tool runs, kept in dir, so that a file replaced
// whole (a new inode) is told from one written in place.
void remember_inode(const fs::path& dir, const fs::path& file) {
    std::ofstream(dir / "inode") << status_of(file).st_ino;
}

void expect_replaced(const fs::path& dir, const fs::path& file) {
    const struct stat st = status_of(file);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
    EXPECT_NE(std::to_string(st.st_ino), slurp(dir / "inode"))
        << file << " was written in place, not replaced whole";
}

bool root() {
    return ::geteuid() == 0;
}

// One kind of path: made ready in dir (its path argument returned), then what
// landed where the bytes should go, with the kind checked to be unchanged.
struct kind_case {
    const char* what;
    std::function<std::string(const fs::path& dir)> prepare;
    std::function<std::string(const fs::path& dir, const tool& t, const testsupport::Outcome& o)>
        landed;
    testsupport::tool_start how = {};
};

// A child that copies what it reads from a FIFO into a file beside it.
pid_t fifo_reader = 0;

std::vector<kind_case> kind_cases() {
    return {
        {"a new path", [](const fs::path& dir) { return (dir / "new.out").string(); },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "new.out")));
             return slurp(dir / "new.out");
         }},
        {"a symbolic link",
         [](const fs::path& dir) {
             std::ofstream(dir / "target.out") << "old";
             fs::create_symlink("target.out", dir / "link.out");
             remember_inode(dir, dir / "target.out");
             return (dir / "link.out").string();
         },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             EXPECT_TRUE(fs::is_symlink(dir / "link.out")) << "the link became a file";
             EXPECT_EQ(fs::read_symlink(dir / "link.out"), "target.out");
             expect_replaced(dir, dir / "target.out");
             return slurp(dir / "target.out");
         }},
        // Each link relative to its own folder, the last one up and into a
        // folder that is another file system where one can be mounted, so that
        // a new file made beside a link could not be renamed over the target.
        {"a chain of links into another folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "sub");
             fs::create_directories(dir / "far");
             static_cast<void>(::mount("tmpfs", (dir / "far").c_str(), "tmpfs", 0, "size=1m"));
             std::ofstream(dir / "far" / "real") << "old";
             remember_inode(dir, dir / "far" / "real");
             fs::create_symlink("../far/real", dir / "sub" / "c");
             fs::create_symlink("sub/c", dir / "b");
             fs::create_symlink("b", dir / "a");
             return (dir / "a").string();
         },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
             EXPECT_EQ(fs::read_symlink(dir / "b"), "sub/c");
             EXPECT_EQ(fs::read_symlink(dir / "sub" / "c"), "../far/real");
             expect_replaced(dir, dir / "far" / "real");
             EXPECT_EQ(hidden_in(dir / "far"), std::vector<std::string>{});
             std::string landed = slurp(dir / "far" / "real");
             ::umount2((dir / "far").c_str(), MNT_DETACH);
             return landed;
         }},
        // Root gives the file away, so that the owner is one the tool must keep.
        {"a 0640 file of another owner",
         [](const fs::path& dir) {
             const fs::path file = dir / "kept.out";
             std::ofstream(file) << "old";
             EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
             if (root()) {
                 EXPECT_EQ(::chown(file.c_str(), 65534, 65534), 0);
             }
             remember_inode(dir, file);
             return file.string();
         },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             const struct stat st = status_of(dir / "kept.out");
             EXPECT_EQ(st.st_mode & 07777, 0640U);
             if (root()) {
                 EXPECT_EQ(st.st_uid, 65534U);
                 EXPECT_EQ(st.st_gid, 65534U);
             }
             expect_replaced(dir, dir / "kept.out");
             return slurp(dir / "kept.out");
         }},
        {"a file with two links",
         [](const fs::path& dir) {
             // Longer than the new file, so that what is left of it must be cut.
             std::ofstream(dir / "one.out") << std::string(200000, 'x');
             fs::create_hard_link(dir / "one.out", dir / "two.out");
             return (dir / "one.out").string();
         },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             EXPECT_TRUE(fs::equivalent(dir / "one.out", dir / "two.out")) << "the links parted";
             EXPECT_EQ(fs::hard_link_count(dir / "one.out"), 2U);
             return slurp(dir / "two.out");
         }},
        {"a FIFO a child reads",
         [](const fs::path& dir) {
             const fs::path fifo = dir / "pipe";
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             const std::string copy = (dir / "read").string();
             fifo_reader = ::fork();
             if (fifo_reader == 0) {
                 ::execl("/bin/sh", "sh", "-c", "cat \"$0\" > \"$1\"", fifo.c_str(), copy.c_str(),
                         static_cast<char*>(nullptr));
                 ::_exit(127);
             }
             return fifo.string();
         },
         [](const fs::path& dir, const tool&, const testsupport::Outcome&) {
             // A reader left waiting on a FIFO that is no longer there is stopped.
             int status = 0;
             for (int wait = 0; wait < 500 && ::waitpid(fifo_reader, &status, WNOHANG) == 0;
                  ++wait) {
                 ::usleep(10000);
             }
             if (::waitpid(fifo_reader, &status, WNOHANG) == 0) {
                 ::kill(fifo_reader, SIGKILL);
                 ::waitpid(fifo_reader, &status, 0);
                 ADD_FAILURE() << "the reader never saw the end of the FIFO";
             }
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
             return slurp(dir / "read");
         }},
        {"standard output as -", [](const fs::path&) { return std::string("-"); },
         [](const fs::path&, const tool& t, const testsupport::Outcome& o) {
             const std::string tail = after_text(t, "-");
             EXPECT_EQ(o.out.substr(0, t.before.size()), t.before);
             EXPECT_GE(o.out.size(), t.before.size() + tail.size());
             EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
             return o.out.substr(t.before.size(), o.out.size() - t.before.size() - tail.size());
         }},
        {"/dev/stdout", [](const fs::path&) { return std::string("/dev/stdout"); },
         [](const fs::path&, const tool& t, const testsupport::Outcome& o) {
             EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
             const std::string tail = after_text(t, "/dev/stdout");
             EXPECT_GE(o.out.size(), t.before.size() + tail.size());
             return o.out.substr(t.before.size(), o.out.size() - t.before.size() - tail.size());
         }},
    };
}

TEST(ToolOutput, EveryKindOfPathIsWrittenAsItsKindWants) {
    for (const tool& t : {diffusion_tool(), worksheet_tool()}) {
        for (const kind_case& c : kind_cases()) {
            const scratch_dir dir;
            std::vector<std::string> args = t.args;
            args.push_back(c.prepare(dir.path()));
            const testsupport::Outcome o = testsupport::run_tool_binary(t.program, args, c.how);
            EXPECT_EQ(o.status, 0) << t.name << ", " << c.what << ": " << o.err;
            EXPECT_EQ(o.err, "") << t.name << ", " << c.what;
            const std::string landed = c.landed(dir.path(), t, o);
            EXPECT_EQ(landed.size(), t.file.size()) << t.name << ", " << c.what;
            EXPECT_TRUE(landed == t.file) << t.name << ", " << c.what << ": not the output";
            if (c.what != std::string("standard output as -") &&
                c.what != std::string("/dev/stdout")) {
                EXPECT_EQ(o.out, t.before + after_text(t, args.back())) << t.name << ", " << c.what;
            }
            EXPECT_EQ(hidden_in(dir.path()), std::vector<std::string>{})
                << t.name << ", " << c.what;
        }
    }
}

// A socket in the folder: the tool connects and writes, a thread here reads.
TEST(ToolOutput, ASocketIsConnectedToAndWritten) {
    for (const tool& t : {diffusion_tool(), worksheet_tool()}) {
        const scratch_dir dir;
        const fs::path path = dir.path() / "sock";
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::string received;
        std::thread reader([&] {
            const int peer = ::accept(listener, nullptr, nullptr);
            char chunk[4096];
            ssize_t got = 0;
            while (peer >= 0 && (got = ::read(peer, chunk, sizeof chunk)) > 0) {
                received.append(chunk, static_cast<std::size_t>(got));
            }
            ::close(peer);
        });
        std::vector<std::string> args = t.args;
        args.push_back(path.string());
        const testsupport::Outcome o = testsupport::run_tool_binary(t.program, args);
        reader.join();
        ::close(listener);
        EXPECT_EQ(o.status, 0) << t.name << ": " << o.err;
        EXPECT_TRUE(fs::is_socket(fs::symlink_status(path))) << t.name;
        EXPECT_TRUE(received == t.file) << t.name << ": " << received.size() << " bytes";
    }
}

// A write that fails is said on one line naming the program and the path,
// with the tool's documented status, and the device stays a device.
TEST(ToolOutput, AFailedWriteIsAnErrorWithTheToolsStatus) {
    struct failure_case {
        std::string path;
        const char* why;
    };
    const failure_case cases[] = {
        {"/dev/full", "No space left on device"},
        {"/nonexistent-folder-of-output-test/out", "No such file or directory"},
        {"/tmp", "Is a directory"},
    };
    for (const tool& t : {diffusion_tool(), worksheet_tool()}) {
        for (const failure_case& c : cases) {
            std::vector<std::string> args = t.args;
            args.push_back(c.path);
            const testsupport::Outcome o = testsupport::run_tool_binary(t.program, args);
            EXPECT_EQ(o.status, t.failure_status) << t.name << " " << c.path;
            EXPECT_EQ(o.err, std::string(t.name) + ": cannot write " + c.path + ": " + c.why + "\n")
                << t.name;
        }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "/dev/full was replaced";
}

// Standard output of a user who may not write in /dev: the path is this
// process's own descriptor, never a file to be made beside it.
TEST(ToolOutput, AnotherUserWritesToDevStdout) {
    if (!root() || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv (util-linux) to run the tool as nobody";
    }
    for (const tool& t : {diffusion_tool(), worksheet_tool()}) {
        std::vector<std::string> args{"--reuid=65534", "--regid=65534", "--clear-groups",
                                      t.program};
        args.insert(args.end(), t.args.begin(), t.args.end());
        args.emplace_back("/dev/stdout");
        const testsupport::Outcome o = testsupport::run_tool_binary("/usr/bin/setpriv", args);
        EXPECT_EQ(o.status, 0) << t.name << ": " << o.err;
        EXPECT_TRUE(o.out == t.before + t.file + after_text(t, "/dev/stdout")) << t.name;
    }
}

} // namespace
