// Writes the handout from its template with every worked value computed by
// the program, or checks that the committed handout is what that gives.
//
// usage: nibring_handout TEMPLATE HANDOUT          (writes HANDOUT)
//        nibring_handout --check TEMPLATE HANDOUT  (status 1 if it differs)
// The diagrams go beside it, into handout/ next to HANDOUT.
#include "files.hpp"
#include "handout_text.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace {

using testsupport::slurp;

// The first line where two texts part, numbered from 1, for the message.
std::size_t first_difference(const std::string& a, const std::string& b) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
        line += a[i] == '\n' ? 1 : 0;
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string_view(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fputs("usage: nibring_handout [--check] TEMPLATE HANDOUT\n", stderr);
        return 2;
    }
    const char* template_path = argv[check ? 2 : 1];
    const char* handout_path = argv[check ? 3 : 2];
    std::string text;
    std::map<std::string, std::string> pictures;
    try {
        text = handout::fill(slurp(template_path), handout::placeholders());
        pictures = handout::diagrams();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nibring_handout: %s\n", e.what());
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::path(handout_path).parent_path() / "handout";
    if (check) {
        for (const auto& [name, svg] : pictures) {
            const std::string path = (folder / name).string();
            if (slurp(path) != svg) {
                std::fprintf(stderr,
                             "%s is not the diagram the program draws; rewrite it with: "
                             "cmake --build build --target handout-md\n",
                             path.c_str());
                return 1;
            }
        }
        const std::string committed = slurp(handout_path);
        if (committed != text) {
            std::fprintf(stderr,
                         "%s differs from what the program computes, from line %zu on; "
                         "rewrite it with: cmake --build build --target handout-md\n",
                         handout_path, first_difference(committed, text));
            return 1;
        }
        std::printf("%s: every worked value is what the program computes\n", handout_path);
        return 0;
    }
    for (const auto& [name, svg] : pictures) {
        std::ofstream picture(folder / name, std::ios::binary);
        picture << svg;
        if (!picture) {
            return 2;
        }
    }
    std::ofstream out(handout_path, std::ios::binary);
    out << text;
    return out ? 0 : 2;
}
