// The run shown in the README is what the program prints for the input it
// names, judged by the independent model and by the program itself.
#include "model.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The first fenced block of the README, each line with its newline.
std::string readme_run() {
    std::ifstream readme(README_PATH);
    std::string line;
    std::string block;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) {
                return block;
            }
            inside = true;
            continue;
        }
        if (inside) {
            block += line + "\n";
        }
    }
    return {};
}

TEST(Readme, ExampleRunIsTheTranscriptOfItsInput) {
    // The README says the key line aaaaaaaaaa and the line abcd were typed.
    const std::string input = "aaaaaaaaaa\nabcd\n";
    const std::string shown = readme_run();
    ASSERT_FALSE(shown.empty()) << "no fenced block in " << README_PATH;
    const model::Outcome expected = model::run(input);
    EXPECT_EQ(expected.status, 0);
    EXPECT_EQ(shown, expected.out) << testsupport::escaped(shown) << "\n---\n"
                                   << testsupport::escaped(expected.out);
    EXPECT_EQ(testsupport::run_binary(input).out, expected.out);
}

} // namespace
