// Runs side by side in one process: each context hears only its own events,
// a listener may print and record at once, and the run's state starts from
// zero every time.
#include "console/console.hpp"
#include "model.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::hex;

// What one context's listeners heard.
struct heard {
    std::vector<std::string> stages; // each stage's text as bytes
    int steps = 0;
    int draws = 0;
};

heard& of(nibring::run_context& run) { return *static_cast<heard*>(run.user); }

void hear_stage(nibring::run_context& run, nibring::stage at, unsigned pass,
                const std::uint8_t* text, int n) {
    nibring::print_stage(run, at, pass, text, n);
    of(run).stages.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
}

void hear_step(nibring::run_context& run, const nibring::substitution_step& /*step*/) {
    ++of(run).steps;
}

void hear_draw(nibring::run_context& run, const nibring::candidate_draw& /*draw*/) {
    ++of(run).draws;
}

// An encryption and a decryption tell seven stages each; a text of n bytes
// has 2n ring positions, walked by three passes in each direction; the cycle
// takes fifteen draws.
TEST(Context, TwoRunsHearOnlyTheirOwnEvents) {
    const std::string first = "0123456789\nabcdefgh\n";
    const std::string second = "FFFFFFFFFF\nxyz0123456789\n";
    heard a;
    heard b;
    testsupport::memory_run run_a(first);
    run_a.context.on_stage = hear_stage;
    run_a.context.on_draw = hear_draw;
    run_a.context.user = &a;
    testsupport::memory_run run_b(second);
    run_b.context.on_stage = hear_stage;
    run_b.context.on_step = hear_step;
    run_b.context.user = &b;

    EXPECT_EQ(nibring::run(run_a.context), 0);
    const heard a_after_own = a;
    EXPECT_EQ(nibring::run(run_b.context), 0);

    EXPECT_EQ(a.stages, a_after_own.stages) << "the second run told the first context nothing";
    ASSERT_EQ(a.stages.size(), 14U);
    EXPECT_EQ(a.stages.front(), "abcdefgh");
    EXPECT_EQ(a.steps, 0) << "nobody listened to its steps";
    EXPECT_EQ(a.draws, 15);
    ASSERT_EQ(b.stages.size(), 14U);
    EXPECT_EQ(b.stages.front(), "xyz0123456789");
    EXPECT_EQ(b.steps, 6 * 2 * 13);
    EXPECT_EQ(b.draws, 0) << "nobody listened to its draws";

    // Printing from a listener that also records leaves each transcript the
    // model's, and the notes of neither run hold anything.
    EXPECT_EQ(hex(run_a.out()), hex(model::run(first).out));
    EXPECT_EQ(hex(run_b.out()), hex(model::run(second).out));
    EXPECT_EQ(run_a.notes() + run_b.notes(), "");
}

// A run after a refused one, in the same process, is the program's run from
// the start: the state the design names starts from zero each time.
TEST(Context, ARunAfterARefusedOneStartsFromZero) {
    const std::string refused = "0123456789\nab\n";
    const std::string whole = "0x9f3C5a0E17 key\nHello, world\n";
    for (const std::string& input : {refused, whole, refused, whole}) {
        const testsupport::Outcome got = testsupport::run_in_process(input);
        const model::Outcome want = model::run(input);
        EXPECT_EQ(hex(got.out), hex(want.out)) << input;
        EXPECT_EQ(got.status, want.status) << input;
    }
}

// Without listeners the run prints its phases but none of the cipher's
// stages: what a tool gets that wants the schedule's lines alone.
TEST(Context, WithoutAStageListenerTheStagesAreNotPrinted) {
    testsupport::memory_run m("0123456789\nabcd\n");
    m.context.on_stage = nullptr;
    EXPECT_EQ(nibring::run(m.context), 0);
    const std::string out = m.out();
    EXPECT_EQ(out.find("Morv"), std::string::npos) << out;
    EXPECT_EQ(out.find("after pass"), std::string::npos) << out;
    EXPECT_NE(out.find("  encrypted |"), std::string::npos) << out;
}

// A standard input that cannot be read is taken for its end: the transcript
// and the status are those of an empty input, and one note names the error.
TEST(Context, AnUnreadableStandardInputIsNamed) {
    const testsupport::Outcome got = testsupport::run_binary_on("/");
    const model::Outcome want = model::run("");
    EXPECT_EQ(hex(got.out), hex(want.out));
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.err, "nibring: cannot read standard input: Is a directory\n");
}

} // namespace
