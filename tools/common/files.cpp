// Writing a file so that readers see the old one or the whole new one, never
// half of it, whatever a full disk or a second writer does: a new file of its
// own in the same folder, flushed, renamed into place.
#include "common.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace toolsupport {
namespace {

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

// Writes all of content to a new file and closes it; errno tells why not.
bool write_new_file(std::string_view content, int& fd) {
    const char* at = content.data();
    std::size_t left = content.size();
    while (left > 0) {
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
    // Data on the disk before the name points at it, so that a crash leaves
    // the old file rather than an empty new one.
    if (flush_to_disk(fd) != 0) {
        return false;
    }
    const int closing = fd;
    fd = -1;
    return close_file(closing) == 0;
}

} // namespace

std::string write_file_atomically(const std::string& path, std::string_view content) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path target(path);
    const std::string base = target.filename().string();
    if (base.empty()) {
        return std::strerror(EISDIR);
    }
    // Same folder, so that the rename never crosses a file system; the process
    // id and a count make the name this writer's own, and O_EXCL makes sure.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".%ld.%u.tmp", process_id(), serial++);
        temporary = (target.parent_path() / ("." + base + tail)).string();
        fd = open_new(temporary);
        if (fd < 0 && errno != EEXIST) {
            return std::strerror(errno);
        }
    }
    if (fd < 0) {
        return std::strerror(EEXIST);
    }
    errno = 0;
    if (!write_new_file(content, fd)) {
        const int why = errno != 0 ? errno : EIO;
        if (fd >= 0) {
            close_file(fd);
        }
        std::remove(temporary.c_str());
        return std::strerror(why);
    }
    // std::filesystem::rename replaces an existing file on Windows too.
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::remove(temporary.c_str());
        return renamed.message();
    }
    return {};
}

} // namespace toolsupport
