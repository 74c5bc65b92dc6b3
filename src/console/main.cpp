#include "console/console.hpp"

// Arguments are ignored: the key and the line come from standard input.
int main() { return nibring::run(); }
