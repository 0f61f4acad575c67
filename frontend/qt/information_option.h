// --help and --version: answered before the window system is touched, so that
// they work without a display.
#pragma once

#include <optional>
#include <string>

// The text to print when the arguments ask for the usage or the version (the
// first such argument wins); nothing when they ask for neither.
std::optional<std::string> InformationRequested(int argc, const char* const argv[]);
