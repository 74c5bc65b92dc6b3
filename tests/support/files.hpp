// Files for a test: a whole file read back, a temporary file holding given
// bytes, and a fresh folder of its own. Needs neither GoogleTest nor the
// program, so the model's tests and the handout's writer can use it too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The whole file as bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// A file holding the given bytes, made from the name template
// "/tmp/<prefix>XXXXXX" and removed when it goes out of scope; throws when it
// cannot be made or written.
class temp_file {
  public:
    explicit temp_file(std::string_view bytes, std::string_view prefix = "nibring-test-");
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    ~temp_file();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A fresh empty folder, parent / (prefix + six random characters), removed
// with all it holds when it goes out of scope; throws when it cannot be made.
class scratch_dir {
  public:
    explicit scratch_dir(std::string_view prefix, const std::filesystem::path& parent =
                                                      std::filesystem::temp_directory_path());
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    ~scratch_dir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace testsupport
