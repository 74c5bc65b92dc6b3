// nibring-worksheet: the command line of the worksheet tool.
// g++ 12 reports -Wrestrict inside std::string's operator+ on short strings
// (GCC bug 105329); this file builds its text by concatenation.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "common.hpp"
#include "console/console.hpp"
#include "worksheet.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace {

constexpr const char* PROGRAM = "nibring-worksheet";

constexpr const char* DESCRIPTION =
    R"(Writes a printable HTML worksheet for one run of nibring: the key line and the
line to encrypt, and blank tables to fill in by hand, a core of nine sections
for one lesson (the key window, the key in two parts, the remainder digits, the
pool draws, the forward and backward tables, the line as bytes and as a ring,
the keystream, two substitution steps, the rotation of one pair) and three
extensions (one inverse step, the three passes and the encrypted bytes, an
attack by hand on a window of 16 keys). Each section gives its minutes and a
check value. --answers writes the answer sheet for the same run, every value
recorded from the program's own code, and the run's output quoted whole.
--vectors and --vectors-csv write the run's test vectors. --class writes a
whole class set, a key and a line for each student.
)";

constexpr const char* FOOTER =
    R"(With --class, DIR receives worksheets.html (one worksheet per student, each
on an even number of pages for two-sided printing), answers.html (the answer
sheets, in the same order), roster.html (one page: each student's key, line,
encrypted bytes and the answers quickest to mark), and NAME.json and NAME.csv,
each student's test vectors, all written as one set: all new, or all as they
were. Each key and line are drawn from the seed and the student's name, so
that adding a student changes nobody else's; the seed is printed on every sheet.
The handout, reading-a-run.html beside this tool's documentation
(share/doc/nibring/), explains every value a sheet asks for.

Exit status: 0 on success, 2 for a bad option, a line the cipher refuses, or a
file that cannot be read or written.)";

// Each value goes to the run as one typed line.
CLI::Validator one_line() {
    return {[](const std::string& text) {
                return text.find_first_of("\r\n") == std::string::npos
                           ? std::string()
                           : std::string("must be one line");
            },
            ""};
}

// A blank key line would make the run read the key from the line after it.
CLI::Validator key_text() {
    return {[](const std::string& text) {
                return text.find_first_not_of(" \t\v\f") == std::string::npos
                           ? std::string("must hold something besides white space")
                           : std::string();
            },
            ""};
}

CLI::Validator line_text() {
    return {[](const std::string& text) {
                if (text.size() < nibring::MIN_CIPHER_LENGTH ||
                    text.size() > static_cast<std::size_t>(nibring::MAX_LINE)) {
                    return "takes 4 to 80 characters, not " + std::to_string(text.size());
                }
                return std::string();
            },
            ""};
}

CLI::Validator seed_number() {
    return {[](const std::string& text) {
                return toolsupport::whole_number_refusal(text, 0, UINT64_MAX);
            },
            ""};
}

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return 2;
}

// Standard output when no file is named, else the file, written as
// write_output writes it.
int write_out(const std::string& path, const std::string& content) {
    const std::string why = toolsupport::write_output(path.empty() ? "-" : path, content);
    if (why.empty()) {
        return 0;
    }
    return fail(path.empty() || path == "-" ? "cannot write the standard output: " + why
                                            : "cannot write " + path + ": " + why);
}

// Reads at most limit + 1 bytes, so that a file over the limit is told
// without reading it all.
bool read_file(const std::string& path, std::size_t limit, std::string& content, std::string& why) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        why = errno != 0 ? std::strerror(errno) : "cannot open it";
        return false;
    }
    char buffer[4096];
    std::size_t got = 0;
    while (content.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        content.append(buffer, got);
    }
    const bool failed = std::ferror(f) != 0;
    why = failed ? (errno != 0 ? std::strerror(errno) : "read error") : "";
    std::fclose(f);
    return !failed;
}

// What one run's document is: the worksheet, its answers, or its test vectors.
enum class document : std::uint8_t { worksheet, answers, vectors_json, vectors_csv };

int one_sheet(const std::string& key, const std::string& line, document what, bool with_run,
              const std::string& output) {
    const worksheet::run_values v = worksheet::work_out(key, line);
    const std::string why = worksheet::refusal(v);
    if (!why.empty()) {
        return fail(why);
    }
    worksheet::sheet_label label;
    label.with_run = with_run;
    switch (what) {
    case document::vectors_json:
        return write_out(output, worksheet::vectors_json(v));
    case document::vectors_csv:
        return write_out(output, worksheet::vectors_csv(v));
    case document::answers:
        return write_out(output, worksheet::render_document(v, true, label));
    case document::worksheet:
        break;
    }
    return write_out(output, worksheet::render_document(v, false, label));
}

int class_set(const std::string& list, const std::string& dir, std::uint64_t seed, bool with_run) {
    std::string content;
    std::string why;
    if (!read_file(list, worksheet::MAX_CLASS_LIST_BYTES, content, why)) {
        return fail("cannot read " + list + ": " + why);
    }
    if (content.size() > worksheet::MAX_CLASS_LIST_BYTES) {
        return fail(list + " is over " + std::to_string(worksheet::MAX_CLASS_LIST_BYTES / 1024) +
                    " KiB; a class list holds one student's name a line");
    }
    const std::vector<std::string> names = worksheet::names_of(content);
    if (names.empty()) {
        return fail(list + " holds no names (one student's name a line)");
    }
    if (const std::string refused = worksheet::names_refusal(names); !refused.empty()) {
        return fail(list + " " + refused);
    }
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        return fail("cannot make the folder " + dir + ": " + made.message());
    }

    const std::vector<worksheet::student_run> set = worksheet::draw_class(names, seed);
    std::vector<worksheet::run_values> runs;
    runs.reserve(set.size());
    for (const worksheet::student_run& s : set) {
        runs.push_back(worksheet::work_out(s.key_line, s.text_line));
        const std::string refused = worksheet::refusal(runs.back());
        if (!refused.empty()) {
            return fail(toolsupport::escaped(s.name) + ": " + refused);
        }
    }
    std::vector<worksheet::sheet> sheets;
    for (std::size_t i = 0; i < set.size(); ++i) {
        worksheet::sheet_label label{set[i].name, std::to_string(seed), "nibring worksheet"};
        label.with_run = with_run;
        label.paged = true;
        sheets.push_back({&runs[i], label});
    }
    const std::string title = "nibring worksheets, seed " + std::to_string(seed);
    std::vector<toolsupport::named_content> files = {
        {"worksheets.html", worksheet::render_set(sheets, false, title)},
        {"answers.html", worksheet::render_set(sheets, true, title + " (answers)")},
        {"roster.html",
         worksheet::render_roster(sheets, "nibring roster, seed " + std::to_string(seed))}};
    // Each student's test vectors under the name's file name; a second name
    // that comes to the same file name, in any letter case (the set may be
    // copied to a file system that ignores it), is told apart by its place.
    std::set<std::string> taken;
    const auto folded = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return text;
    };
    for (std::size_t i = 0; i < set.size(); ++i) {
        const std::string plain = worksheet::file_name_of(set[i].name);
        std::string base = plain;
        for (int again = 1; !taken.insert(folded(base)).second; ++again) {
            base = plain + "-" + std::to_string(i + 1) +
                   (again > 1 ? "-" + std::to_string(again) : "");
        }
        files.push_back({base + ".json", worksheet::vectors_json(runs[i])});
        files.push_back({base + ".csv", worksheet::vectors_csv(runs[i])});
    }
    // The sheets, answers, roster and vectors are one set: all of it new, or
    // all of it as it was.
    const std::string unwritten = toolsupport::write_set(dir, files);
    if (!unwritten.empty()) {
        return fail("cannot write " + unwritten);
    }
    const std::filesystem::path folder(dir);
    std::printf("seed %llu: %s in %s, the answers in %s, the roster in %s, each student's test "
                "vectors beside them\n",
                static_cast<unsigned long long>(seed),
                toolsupport::counted(set.size(), "worksheet", "worksheets").c_str(),
                (folder / "worksheets.html").string().c_str(),
                (folder / "answers.html").string().c_str(),
                (folder / "roster.html").string().c_str());
    return toolsupport::stdout_written() ? 0 : fail("cannot write the standard output");
}

int run(int argc, char** argv) {
    CLI::App app{DESCRIPTION, PROGRAM};
    app.footer(FOOTER);
    app.set_version_flag("--version", toolsupport::version_line(PROGRAM),
                         "Print the version and exit");
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::string key;
    std::string line;
    std::string output;
    std::string list;
    std::string dir;
    std::string seed_text;
    bool answers = false;
    bool with_run = false;
    bool vectors = false;
    bool vectors_csv = false;

    auto* key_option = app.add_option("--key", key, "The key line, read as nibring reads it")
                           ->type_name("K")
                           ->check(one_line())
                           ->check(key_text());
    auto* line_option = app.add_option("--line", line, "The line to encrypt, 4 to 80 characters")
                            ->type_name("L")
                            ->check(one_line())
                            ->check(line_text());
    auto* answers_flag =
        app.add_flag("--answers", answers, "Write the answer sheet instead of the worksheet");
    auto* with_run_flag = app.add_flag(
        "--with-run", with_run,
        "Print the run command and the whole run on the worksheet too (it shows answers)");
    auto* vectors_flag = app.add_flag("--vectors", vectors,
                                      "Write the run's test vectors as JSON instead of a sheet");
    auto* vectors_csv_flag = app.add_flag("--vectors-csv", vectors_csv,
                                          "Write the run's test vectors as CSV instead of a sheet");
    auto* output_option =
        app.add_option("--output", output, "Write to FILE instead of the standard output")
            ->type_name("FILE");
    auto* class_option = app.add_option("--class", list, "A class list, one student's name a line")
                             ->type_name("FILE");
    auto* dir_option =
        app.add_option("--output-dir", dir, "With --class: the folder for the class set")
            ->type_name("DIR");
    auto* seed_option = app.add_option("--seed", seed_text,
                                       "With --class: the seed of the keys and lines\n"
                                       "(default: drawn, and printed on every sheet)")
                            ->type_name("N")
                            ->check(seed_number());
    key_option->needs(line_option);
    line_option->needs(key_option);
    class_option->excludes(key_option)->excludes(line_option)->excludes(answers_flag);
    class_option->excludes(vectors_flag)->excludes(vectors_csv_flag);
    vectors_flag->excludes(vectors_csv_flag)->excludes(answers_flag)->excludes(with_run_flag);
    vectors_csv_flag->excludes(answers_flag)->excludes(with_run_flag);
    class_option->excludes(output_option)->needs(dir_option);
    dir_option->needs(class_option);
    seed_option->needs(class_option);

    try {
        app.parse(argc, argv);
        if (class_option->count() == 0 && key_option->count() == 0) {
            throw CLI::RequiredError("--key and --line, or --class");
        }
    } catch (const CLI::ParseError& e) {
        // Help and the version are a success; every other parse error is a bad option.
        if (e.get_exit_code() != 0) {
            std::fputs(toolsupport::option_error_line(PROGRAM, e.what()).c_str(), stderr);
            return 2;
        }
        app.exit(e);
        return toolsupport::stdout_written() ? 0 : fail("cannot write the standard output");
    }

    if (class_option->count() > 0) {
        std::uint64_t seed = 0;
        if (seed_option->count() > 0) {
            seed = *toolsupport::whole_number(seed_text);
        } else {
            // Short enough to copy from a sheet by hand.
            std::random_device device;
            seed = device() % 1000000000U;
        }
        return class_set(list, dir, seed, with_run);
    }
    const document what = vectors       ? document::vectors_json
                          : vectors_csv ? document::vectors_csv
                          : answers     ? document::answers
                                        : document::worksheet;
    return one_sheet(key, line, what, with_run, output);
}

} // namespace

int main(int argc, char** argv) {
    return toolsupport::run_program(PROGRAM, run, argc, argv, 2);
}
