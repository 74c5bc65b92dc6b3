// Decryption for the page: the key line's key read, the schedule and the
// cipher's decrypt_line, each the program's own, with the module's recording
// listeners; then, when the recovered text is a line the console takes, the
// console's whole run of it.
#include "module.hpp"
#include "recording.hpp"

#include "console/console.hpp"

#include <cstdio>

namespace nibring::web {
namespace {

// Every report is recorded, but a keystream pass's in report repeats the
// text before it; nothing is printed.
template <bool decrypting>
void record_quietly(run_context& run, stage at, unsigned pass, const std::uint8_t* text, int n) {
    trace& t = *of(run).t;
    if (at == stage::keystream_in && !t.stages.empty()) {
        return;
    }
    t.stages.push_back(view_of(t, decrypting, at, pass, text, n));
}

std::string byte_words(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Why the console cannot run the recovered text behind this key line, or
// empty when it reads the text back as its line with the same key.
std::string why_no_run(const decrypt_run& d, const trace& console) {
    const std::vector<std::uint8_t>& text = d.recovered;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0x0a) {
            return "The recovered text holds a 0a byte (byte " + std::to_string(i) +
                   "), which ends a line at the console, so no console run reads it as one line.";
        }
    }
    if (!text.empty() && text.back() == 0x0d) {
        return "The recovered text ends in a 0d byte, which the console drops before the newline, "
               "so "
               "no console run reads it as it is.";
    }
    if (text.size() < MIN_CIPHER_LENGTH || text.size() > static_cast<std::size_t>(MAX_LINE)) {
        return "The recovered text is " + byte_words(text.size()) +
               " long; the console encrypts a line of 4 to 80 bytes.";
    }
    if (console.line != text || console.key_used != d.view.key_used) {
        return "Behind this key line the console reads another line than the recovered text (the "
               "key line holds no hex digit, or nothing but white space), so its run would not be "
               "of this text.";
    }
    return {};
}

} // namespace

decrypt_run decrypt_page(std::string_view key_line, std::string_view ciphertext) {
    decrypt_run d;
    trace& t = d.view;
    const std::string key_input = terminal_input(key_line, "");
    t.key_read = read_key_text(reinterpret_cast<const std::uint8_t*>(key_input.data()),
                               key_input.size(), &t.key_digit);
    t.key_entered = key_entered_of(t.key_read);
    t.key_used = key_used_of(t.key_entered);

    recorder r{&t};
    run_context context = silent_context();
    context.on_draw = record_draw;
    context.user = &r;
    // Every key used lies in the window, which the schedule takes whole.
    static_cast<void>(schedule_key(context, t.key_used));
    t.remainder = remainder_table;
    t.forward = forward_table;
    t.backward = backward_table;

    d.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    const std::size_t size = d.ciphertext.size();
    if (size > static_cast<std::size_t>(MAX_LINE)) {
        t.refused = true;
        // Words that follow "Not decrypted: ", which names the length after them.
        t.refusal = "the console encrypts at most 80 bytes, so the page decrypts at most 80";
        return d;
    }
    // The text between a scratch byte and a terminator, as the console's
    // line buffer holds it.
    line_buffer buffer{};
    std::uint8_t* text = text_of(buffer);
    std::copy(d.ciphertext.begin(), d.ciphertext.end(), text);
    trace decryption;
    recorder undoing{&decryption};
    context.user = &undoing;
    context.on_refusal = record_refusal;
    context.on_stage = record_quietly<true>;
    context.on_step = record_step;
    const auto n = static_cast<std::uint32_t>(size);
    if (decrypt_line(context, text, n).ended()) {
        t.refused = true;
        t.refusal = decryption.refusal;
        return d;
    }
    d.recovered.assign(text, text + n);

    // The encryption of the recovered text gives the ciphertext back: its
    // stages lead up to the ciphertext, decryption's follow it.
    line_buffer again{};
    std::copy(d.recovered.begin(), d.recovered.end(), text_of(again));
    context.user = &r;
    context.on_stage = record_quietly<false>;
    static_cast<void>(encrypt_line(context, text_of(again), n));
    t.line = d.recovered;
    t.stages.insert(t.stages.end(), decryption.stages.begin() + 1, decryption.stages.end());
    t.steps.insert(t.steps.end(), decryption.steps.begin(), decryption.steps.end());

    const page_run console =
        run_page(terminal_input(key_line, {reinterpret_cast<const char*>(d.recovered.data()), n}));
    d.no_run = why_no_run(d, console.view);
    d.console_run = d.no_run.empty();
    if (d.console_run) {
        d.out = console.out;
    }
    return d;
}

} // namespace nibring::web
