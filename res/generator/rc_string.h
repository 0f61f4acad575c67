// Texts as string literals of a resource script.
#pragma once

#include <string>
#include <string_view>

// `utf8` as a quoted literal for a script read with code page 65001: quotes
// doubled, backslashes and control characters escaped, everything else as
// it is.
std::string RcStringLiteral(std::string_view utf8);
