// Writing a generated script out whole.
#pragma once

#include <string_view>

// Writes `text` to the file at `path`; on failure reports it on standard
// error, removes what was written and returns false.
bool WriteScriptFile(const char* path, std::string_view text);
