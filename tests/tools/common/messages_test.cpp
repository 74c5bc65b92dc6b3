// What every tool says about itself: --version with the project's version,
// a bad option in one line naming the program, and counts of one in the
// singular.
#include "runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct tool {
    const char* name;
    const char* binary;
    int unwritten; // the documented status for an output that cannot be written
};

std::vector<tool> tools() {
    return {{"nibring-diffusion", NIBRING_DIFFUSION_BINARY, 1},
            {"nibring-worksheet", NIBRING_WORKSHEET_BINARY, 2},
#ifdef NIBRING_KEYSEARCH_BINARY
            {"nibring-keysearch", NIBRING_KEYSEARCH_BINARY, 2}
#endif
    };
}

TEST(ToolMessages, VersionIsTheProjectsVersion) {
    for (const tool& t : tools()) {
        const testsupport::Outcome o = testsupport::run_tool_binary(t.binary, {"--version"});
        EXPECT_EQ(o.status, 0) << t.name;
        EXPECT_EQ(o.out, std::string(t.name) + " (nibring) " + PROJECT_VERSION + "\n");
        EXPECT_EQ(o.err, "") << t.name;
        const testsupport::Outcome help = testsupport::run_tool_binary(t.binary, {"--help"});
        EXPECT_NE(help.out.find("--version"), std::string::npos) << t.name;
    }
}

// The help and the version are output like any other: when standard output
// cannot take them, the tool says so in one line and fails.
TEST(ToolMessages, HelpAndVersionThatCannotBeWrittenFail) {
    for (const tool& t : tools()) {
        for (const char* option : {"--help", "--version"}) {
            testsupport::tool_start how;
            how.out_device = "/dev/full";
            const testsupport::Outcome o = testsupport::run_tool_binary(t.binary, {option}, how);
            EXPECT_EQ(o.status, t.unwritten) << t.name << " " << option;
            EXPECT_EQ(o.err.rfind(std::string(t.name) + ": cannot write ", 0), 0U) << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        }
    }
}

// CLI11's own errors, each once in every tool: one line, the program first,
// the offending word in it, status 2 and nothing on standard output.
TEST(ToolMessages, ABadOptionIsOneLineNamingTheProgram) {
    struct bad {
        std::vector<std::string> args;
        const char* words;
    };
    const bad cases[] = {
        {{"--frobnicate"}, "The following argument was not expected: --frobnicate"},
        {{"--version=x"}, "--version"},
        {{"--seed", "two\nlines"}, "two\\x0Alines"},
    };
    for (const tool& t : tools()) {
        for (const bad& c : cases) {
            if (std::string(t.name) == "nibring-keysearch" && c.args[0] == "--seed") {
                continue; // it takes no seed; its value is never read
            }
            std::vector<std::string> args = c.args;
            if (std::string(t.name) == "nibring-worksheet" && c.args[0] == "--seed") {
                // Its --seed needs --class, and a newer CLI11 says so before it reads the value.
                args.insert(args.end(),
                            {"--class", "/nonexistent/class.txt", "--output-dir", "/nonexistent"});
            }
            const testsupport::Outcome o = testsupport::run_tool_binary(t.binary, args);
            EXPECT_EQ(o.status, 2) << t.name << " " << c.args[0];
            EXPECT_EQ(o.out, "") << t.name << " " << c.args[0];
            EXPECT_EQ(o.err.rfind(std::string(t.name) + ": ", 0), 0U) << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
            EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
            EXPECT_EQ(o.err.substr(o.err.size() - 13), "; see --help\n") << o.err;
        }
    }
}

// One of a thing is said in the singular, more in the plural.
TEST(ToolMessages, CountsOfOneAreSingular) {
    struct count_case {
        const char* binary;
        std::vector<std::string> args;
        bool on_err;
        std::vector<const char*> says;
    };
    std::vector<count_case> cases = {
        {NIBRING_DIFFUSION_BINARY,
         {"--length", "4", "--samples", "1"},
         false,
         {"(32 bits, 8 nibbles), 1 sample\n"}},
        {NIBRING_DIFFUSION_BINARY,
         {"--length", "4", "--samples", "2"},
         false,
         {"(32 bits, 8 nibbles), 2 samples\n"}},
    };
#ifdef NIBRING_KEYSEARCH_BINARY
    // 2^40 / 4194304 keys a part; the pair's own key lies in this one.
    cases.push_back({NIBRING_KEYSEARCH_BINARY,
                     {"--pair", "61626364:372d4137", "--part", "2399164/4194304", "--threads", "1"},
                     true,
                     {"262144 keys to search (part 2399164/4194304), 1 thread, "}});
    cases.push_back({NIBRING_KEYSEARCH_BINARY,
                     {"--pair", "61626364:372d4137", "--part", "2399164/4194304", "--threads", "1"},
                     false,
                     {" fit the pair (4 known bytes), each checked "}});
    cases.push_back({NIBRING_KEYSEARCH_BINARY,
                     {"--pair", "61626364:372d4137", "--part", "2399164/4194304", "--threads", "2"},
                     true,
                     {", 2 threads, "}});
    cases.push_back({NIBRING_KEYSEARCH_BINARY, {"--cycle", "5"}, true, {"--cycle: 1 value; "}});
#endif
    for (const count_case& c : cases) {
        const testsupport::Outcome o = testsupport::run_tool_binary(c.binary, c.args);
        for (const char* words : c.says) {
            EXPECT_NE((c.on_err ? o.err : o.out).find(words), std::string::npos) << words << "\n"
                                                                                 << o.out << o.err;
        }
    }
}

} // namespace
