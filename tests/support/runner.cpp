#include "runner.hpp"

#include "files.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

std::string read_all(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

Outcome spawn_binary(const char* stdin_path, sink to) {
    const temp_file err("");
    int out_pipe[2];
    if (::pipe(out_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path, O_RDONLY, 0);
    switch (to) {
    case sink::pipe:
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        break;
    case sink::dev_full:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case sink::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
    char program[] = NIBRING_BINARY;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    if (spawned != 0) {
        ::close(out_pipe[0]);
        throw std::runtime_error("cannot start " NIBRING_BINARY);
    }
    Outcome outcome;
    outcome.out = read_all(out_pipe[0]);
    ::close(out_pipe[0]);
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    const int err_fd = ::open(err.path().c_str(), O_RDONLY);
    if (err_fd >= 0) {
        outcome.err = read_all(err_fd);
        ::close(err_fd);
    }
    return outcome;
}

} // namespace

Outcome run_binary(std::string_view input, sink to) {
    const temp_file in(input);
    return spawn_binary(in.path().c_str(), to);
}

Outcome run_binary_on(const std::string& path) {
    return spawn_binary(path.c_str(), sink::pipe);
}

Outcome run_tool_binary(const std::string& program, std::vector<std::string> args,
                        const tool_start& how) {
    const temp_file out("");
    const temp_file err("");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, how.out_device != nullptr ? how.out_device : out.path().c_str(),
        O_WRONLY | (how.out_device != nullptr ? 0 : O_TRUNC), 0);
    posix_spawn_file_actions_addopen(
        &actions, 2, how.err_device != nullptr ? how.err_device : err.path().c_str(),
        O_WRONLY | (how.err_device != nullptr ? 0 : O_TRUNC), 0);
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The signals a test sends start at their defaults, as from a terminal: a
    // suite run in the background (cmd &) has SIGINT ignored, and a tool keeps
    // an ignored signal ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    if (how.interrupt_when != nullptr) {
        for (int wait = 0; wait < 3000; ++wait) {
            if (slurp(err.path()).find(how.interrupt_when) != std::string::npos) {
                break;
            }
            ::usleep(10000);
        }
        for (const int signal : how.signals) {
            ::usleep(200000);
            ::kill(pid, signal);
        }
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    outcome.out = slurp(out.path());
    outcome.err = slurp(err.path());
    return outcome;
}

memory_file::memory_file() : file_(::open_memstream(&data_, &size_)) {
    if (file_ == nullptr) {
        throw std::runtime_error("open_memstream failed");
    }
}

memory_file::~memory_file() {
    std::fclose(file_);
    std::free(data_);
}

std::string memory_file::text() {
    std::fflush(file_);
    return {data_, size_};
}

memory_run::memory_run(std::string_view input) : input_(input) {
    context = nibring::memory_context(reinterpret_cast<const std::uint8_t*>(input_.data()),
                                      input_.size(), transcript_.file(), notes_.file());
}

std::string memory_run::rest_of_input() {
    std::string rest;
    for (int c = nibring::take_char(context.input); c != nibring::END_OF_INPUT;
         c = nibring::take_char(context.input)) {
        rest += static_cast<char>(c);
    }
    return rest;
}

Outcome run_in_process(std::string_view input) {
    memory_run m(input);
    Outcome outcome;
    outcome.status = nibring::run(m.context);
    outcome.out = m.out();
    outcome.err = m.notes();
    return outcome;
}

std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', start)) {
        lines.push_back(out.substr(start, at - start));
        start = at + 1;
    }
    if (start < out.size()) {
        lines.push_back(out.substr(start));
    }
    return lines;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "|";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
        text += '|';
    }
    return text;
}

std::string escaped(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            text += "\\n\n";
        } else if (b >= 0x20 && b < 0x7f && b != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += digits[b >> 4];
            text += digits[b & 15];
        }
    }
    return text;
}

namespace {

heard_reads& reads_of(nibring::run_context& run) {
    return *static_cast<heard_reads*>(run.user);
}

void hear_key(nibring::run_context& run, const nibring::key_read& read) {
    heard_reads& h = reads_of(run);
    ++h.keys;
    h.key = read;
    h.key_line.assign(reinterpret_cast<const char*>(read.line), read.size);
    h.note = read.note != nullptr ? read.note : "";
}

void hear_line(nibring::run_context& run, const std::uint8_t* text, int n) {
    heard_reads& h = reads_of(run);
    ++h.lines;
    h.line.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
}

void hear_refusal(nibring::run_context& run, const nibring::refusal& refused) {
    heard_reads& h = reads_of(run);
    ++h.refusals;
    h.refused = refused;
}

} // namespace

void listen_to_reads(nibring::run_context& run, heard_reads& heard) {
    run.on_key = hear_key;
    run.on_line = hear_line;
    run.on_refusal = hear_refusal;
    run.user = &heard;
}

} // namespace testsupport
