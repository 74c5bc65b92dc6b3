// Writing a file so that readers see the old one or the whole new one, never
// half of it: a temporary file in the same folder, renamed into place.
#include "common.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace toolsupport {

std::string write_file_atomically(const std::string& path, std::string_view content) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // Same folder, so that the rename never crosses a file system.
    const std::string stamp =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(1, '.').append(stamp).append(".tmp");
    const fs::path temporary = target.parent_path() / name;

    errno = 0;
    std::FILE* f = std::fopen(temporary.string().c_str(), "wb");
    if (f == nullptr) {
        return errno != 0 ? std::strerror(errno) : "cannot create a file there";
    }
    const bool written =
        std::fwrite(content.data(), 1, content.size(), f) == content.size() && std::fflush(f) == 0;
    const int write_error = errno;
    const bool closed = std::fclose(f) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        fs::remove(temporary, ignored);
        return write_error != 0 ? std::strerror(write_error) : "write error";
    }
    std::error_code renamed;
    fs::rename(temporary, target, renamed);
    if (renamed) {
        fs::remove(temporary, ignored);
        return renamed.message();
    }
    return {};
}

} // namespace toolsupport
