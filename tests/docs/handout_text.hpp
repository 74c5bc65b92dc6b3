// The handout's text: every worked value as the placeholder the template
// names, and the template filled in.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace handout {

// Every {{name}} of the handout's template with its text, all computed by
// the program (handout_values.hpp) for the handout's own run and exercises.
std::map<std::string, std::string> placeholders();

// The handout's diagrams, file name and SVG text, drawn for the handout's own
// run by the worksheet's code.
std::map<std::string, std::string> diagrams();

// The template with every {{name}} replaced. Throws std::runtime_error for a
// name that values lacks and for a value that the template never uses.
std::string fill(std::string_view template_text, const std::map<std::string, std::string>& values);

} // namespace handout
