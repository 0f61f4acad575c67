// What the program prints for --help and --version.
#pragma once

#include <string>
#include <string_view>

// "Boltmender Utility <version>", the version being the project's.
std::string VersionText();

// The usage, for a program file called `programName` (the settings are named after it).
std::string UsageText(std::string_view programName);
