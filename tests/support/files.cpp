#include "files.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace testsupport {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

temp_file::temp_file(std::string_view bytes, std::string_view prefix) {
    std::string name = "/tmp/" + std::string(prefix) + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp " + name + ": " + std::strerror(errno));
    }
    path_ = name;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            ::close(fd);
            throw std::runtime_error("write to temp file failed");
        }
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

temp_file::~temp_file() {
    ::unlink(path_.c_str());
}

scratch_dir::scratch_dir(std::string_view prefix, const std::filesystem::path& parent) {
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + name + ": " + std::strerror(errno));
    }
    path_ = name;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport
