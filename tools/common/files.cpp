// Writing what a tool makes the way a careful tool writes it: a plain file is
// replaced whole or not at all and keeps its mode and owner, a link is
// followed, anything else (a device, a FIFO, standard output) is written in
// place, and every failed write is said. A set of files is all old or all new.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its names by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "common.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace toolsupport {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
int open_new(const std::string& path) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
}
long write_some(int fd, const char* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(size > 1U << 30 ? 1U << 30 : size));
}
int flush_to_disk(int fd) {
    return ::_commit(fd);
}
int close_file(int fd) {
    return ::_close(fd);
}
long process_id() {
    return ::_getpid();
}
#else
int open_new(const std::string& path) {
    // 0666 as fopen would, so that the umask decides as for any new file.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long write_some(int fd, const char* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
}
int flush_to_disk(int fd) {
    return ::fsync(fd);
}
int close_file(int fd) {
    return ::close(fd);
}
long process_id() {
    return static_cast<long>(::getpid());
}
#endif

// errno in words, EIO when a call failed without saying why.
std::string last_error() {
    return std::strerror(errno != 0 ? errno : EIO);
}

// Writes all of content to fd; errno tells why not.
bool write_all(int fd, std::string_view content) {
    const char* at = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        errno = 0;
        const long wrote = write_some(fd, at, left);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        at += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// How a path is written once its links are followed.
enum class way {
    replace,    // a new path, or a plain file with one link: a new file renamed over it
    in_place,   // a file with several links, a device, a FIFO: opened and written
    socket,     // a local socket: connected to and written
    descriptor, // one of this process's own open files (/dev/stdout, /proc/self/fd/N)
};

struct destination {
    way how = way::replace;
    std::string path; // where the links led
    int fd = -1;      // for a descriptor
    bool exists = false;
#ifndef _WIN32
    struct stat old {}; // the file replaced, when it exists
#endif
};

// A hidden name of this writer's own beside path: the process id and a count
// make it unique among writers, and O_EXCL (or link) makes sure.
std::string hidden_beside(const std::string& path, const char* suffix) {
    static std::atomic<unsigned> serial{0};
    const fs::path at(path);
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%u.%s", process_id(), serial++, suffix);
    return (at.parent_path() / ("." + at.filename().string() + tail)).string();
}

#ifndef _WIN32

// N when path names this process's own descriptor N by one of the folders the
// system offers for them; /dev/stdout and /dev/stderr lead to these.
int own_descriptor(const std::string& path) {
    const std::string own = "/proc/" + std::to_string(process_id()) + "/fd/";
    for (const std::string& folder : {std::string("/proc/self/fd/"), std::string("/dev/fd/"),
                                      std::string("/proc/thread-self/fd/"), own}) {
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path.find_first_not_of("0123456789", folder.size()) == std::string::npos &&
            path.size() - folder.size() < 8) {
            return static_cast<int>(*whole_number(std::string_view(path).substr(folder.size())));
        }
    }
    return -1;
}

bool read_link(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(got));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Where the link at leads, from the link's own folder; "" for a descriptor
// of another process, a link to no real path that the system follows when
// the link itself is opened. Empty on success, else why not.
std::string next_hop(const std::string& at, std::string& next) {
    std::string target;
    if (!read_link(at, target)) {
        return last_error();
    }
    if (at.rfind("/proc/", 0) == 0 && target.find(":[") != std::string::npos) {
        next.clear();
    } else if (target.front() == '/') {
        next = target;
    } else {
        next = (fs::path(at).parent_path() / target).lexically_normal().string();
    }
    return {};
}

// How a file that is there, and no link, is written.
std::string take_file(const std::string& at, const struct stat& st, destination& d) {
    d.path = at;
    d.exists = true;
    d.old = st;
    if (S_ISDIR(st.st_mode)) {
        return std::strerror(EISDIR);
    }
    if (S_ISREG(st.st_mode)) {
        d.how = st.st_nlink == 1 ? way::replace : way::in_place;
    } else {
        d.how = S_ISSOCK(st.st_mode) ? way::socket : way::in_place;
    }
    return {};
}

// Follows path's links, each relative one from its own folder, and says how
// the file they lead to is written; empty on success, else why not.
std::string find_destination(const std::string& path, destination& d) {
    std::string at = path;
    for (int hop = 0; hop <= 40; ++hop) {
        d.path = at;
        if (const int fd = own_descriptor(at); fd >= 0) {
            d.how = way::descriptor;
            d.fd = fd;
            return {};
        }
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            d.how = way::replace;
            return errno == ENOENT ? std::string() : last_error();
        }
        if (!S_ISLNK(st.st_mode)) {
            return take_file(at, st, d);
        }
        std::string next;
        if (std::string why = next_hop(at, next); !why.empty()) {
            return why;
        }
        if (next.empty()) {
            d.how = way::in_place;
            return {};
        }
        at = next;
    }
    return std::strerror(ELOOP);
}

// The new file takes the old one's owner where this process may give it, then
// its mode (after the owner, which may clear the set-id bits); set-id bits are
// kept only with the owner.
void keep_owner_and_mode(int fd, const destination& d) {
    if (!d.exists) {
        return;
    }
    mode_t mode = d.old.st_mode & 07777;
    if (::fchown(fd, d.old.st_uid, d.old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if (::fchown(fd, static_cast<uid_t>(-1), d.old.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_ISGID);
        }
    }
    // A mode the file system cannot hold leaves the umask's; nothing is lost.
    static_cast<void>(::fchmod(fd, mode));
}

int connect_socket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

// Writes content into what d names as it stands.
std::string write_in_place(const destination& d, std::string_view content) {
    if (d.how == way::descriptor) {
        // What the tool printed on standard output before comes first.
        if (d.fd == STDOUT_FILENO && !stdout_written()) {
            return last_error();
        }
        return write_all(d.fd, content) ? std::string() : last_error();
    }
    const bool plain = d.exists && S_ISREG(d.old.st_mode);
    errno = 0;
    const int fd = d.how == way::socket ? connect_socket(d.path)
                                        : ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return last_error();
    }
    // A file with several links is rewritten over its old bytes and then cut
    // to the new length, so that the links stay one file.
    bool ok = write_all(fd, content);
    if (ok && plain) {
        ok = ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    }
    std::string why = ok ? std::string() : last_error();
    errno = 0;
    if (::close(fd) != 0 && why.empty()) {
        why = last_error();
    }
    return why;
}

#else

std::string find_destination(const std::string& path, destination& d) {
    d.how = way::replace;
    d.path = path;
    std::error_code failed;
    d.exists = fs::exists(path, failed);
    return {};
}

void keep_owner_and_mode(int, const destination&) {}

std::string write_in_place(const destination&, std::string_view) {
    return std::strerror(ENOTSUP);
}

#endif

// Writes content to a new hidden file beside d.path, flushed to the disk and
// closed, with the old file's owner and mode; its name in temporary. Empty on
// success, else why not (and no file is left).
std::string write_temporary(const destination& d, std::string_view content,
                            std::string& temporary) {
    if (fs::path(d.path).filename().empty()) {
        return std::strerror(EISDIR);
    }
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = hidden_beside(d.path, "tmp");
        errno = 0;
        fd = open_new(temporary);
        if (fd < 0 && errno != EEXIST) {
            return last_error();
        }
    }
    if (fd < 0) {
        return std::strerror(EEXIST);
    }
    keep_owner_and_mode(fd, d);
    // Data on the disk before the name points at it, so that a crash leaves
    // the old file rather than an empty new one.
    bool ok = write_all(fd, content);
    if (ok) {
        errno = 0;
        ok = flush_to_disk(fd) == 0;
    }
    std::string why = ok ? std::string() : last_error();
    errno = 0;
    if (close_file(fd) != 0 && why.empty()) {
        why = last_error();
    }
    if (!why.empty()) {
        std::remove(temporary.c_str());
    }
    return why;
}

#ifndef _WIN32
// The stop signals held back while a set is renamed into place, so that a
// Ctrl-C lands before the renames or after them, never between two.
class signals_held {
  public:
    signals_held() {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&stop, s);
        }
        sigprocmask(SIG_BLOCK, &stop, &before_);
    }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    ~signals_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_{};
};
#else
struct signals_held {
    // A constructor of its own, so that the compiler counts the guard as used.
    signals_held() {} // NOLINT(modernize-use-equals-default)
};
#endif

// One file of a set on its way in.
struct set_member {
    destination d;
    std::string temporary; // the new file, until it is renamed in
    std::string kept;      // the old file under a hidden name, once it is set aside
    bool linked = false;   // kept is a second link: the old file is still in place too
    bool renamed = false;  // the new file is in place
};

// Puts back what the renames of a set changed, last first; empty when all of
// it is back, else what could not be put back and where its old copy lies.
std::string put_back(std::vector<set_member>& members) {
    std::string left;
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
        std::error_code failed;
        // The old file back under its name: over the new one, or from where
        // it was set aside; a spare link to it, or a new file that had no old
        // one, is removed.
        if (!m->kept.empty() && (m->renamed || !m->linked)) {
            fs::rename(m->kept, m->d.path, failed);
        } else if (m->renamed) {
            fs::remove(m->d.path, failed);
        } else if (!m->kept.empty()) {
            fs::remove(m->kept, failed);
        }
        if (failed) {
            left += "; " + m->d.path + " is not put back (" + failed.message() + ")";
            if (!m->kept.empty()) {
                left += ", its old copy is " + m->kept;
            }
        }
        m->renamed = false;
        m->kept.clear();
    }
    return left;
}

void remove_temporaries(const std::vector<set_member>& members) {
    for (const set_member& m : members) {
        if (!m.temporary.empty()) {
            std::remove(m.temporary.c_str());
        }
    }
}

} // namespace

std::string write_output(const std::string& path, std::string_view content) {
    destination d;
    if (path == "-") {
#ifdef _WIN32
        std::fwrite(content.data(), 1, content.size(), stdout);
        return stdout_written() ? std::string() : last_error();
#else
        d.how = way::descriptor;
        d.fd = STDOUT_FILENO;
        return write_in_place(d, content);
#endif
    }
    if (std::string why = find_destination(path, d); !why.empty()) {
        return why;
    }
    if (d.how != way::replace) {
        return write_in_place(d, content);
    }
    std::string temporary;
    if (std::string why = write_temporary(d, content, temporary); !why.empty()) {
        return why;
    }
    // std::filesystem::rename replaces an existing file on Windows too.
    std::error_code renamed;
    fs::rename(temporary, d.path, renamed);
    if (renamed) {
        std::remove(temporary.c_str());
        return renamed.message();
    }
    return {};
}

std::string write_set(const std::string& folder, const std::vector<named_content>& files) {
    std::vector<set_member> members(files.size());
    // Every member is found and written beside its place before any of them
    // moves: a failure here leaves every old file untouched.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = (fs::path(folder) / files[i].name).string();
        std::string why = find_destination(path, members[i].d);
        if (why.empty() && members[i].d.how != way::replace) {
            why = "a set replaces whole files only, and this is a device, a FIFO or a file "
                  "with several links";
        }
        if (why.empty()) {
            why = write_temporary(members[i].d, files[i].content, members[i].temporary);
        }
        if (!why.empty()) {
            members[i].temporary.clear();
            remove_temporaries(members);
            return path + ": " + std::move(why);
        }
    }
    // Each old file gets a second, hidden name (a link, or a rename where the
    // file system has no links) and the new one is renamed over it; when any
    // step fails, the files already renamed get their old ones back.
    // cppcheck-suppress unusedVariable ; it holds the signals back until the scope ends
    const signals_held held;
    for (set_member& m : members) {
        std::error_code failed;
        if (m.d.exists) {
            m.kept = hidden_beside(m.d.path, "old");
            fs::create_hard_link(m.d.path, m.kept, failed);
            m.linked = !failed;
            if (failed) {
                failed.clear();
                fs::rename(m.d.path, m.kept, failed);
                if (failed) {
                    m.kept.clear();
                }
            }
        }
        if (!failed) {
            fs::rename(m.temporary, m.d.path, failed);
            m.renamed = !failed;
        }
        if (failed) {
            std::string why = m.d.path + ": " + failed.message() + put_back(members);
            remove_temporaries(members);
            return why;
        }
        m.temporary.clear();
    }
    for (const set_member& m : members) {
        if (!m.kept.empty()) {
            std::remove(m.kept.c_str());
        }
    }
    return {};
}

} // namespace toolsupport
