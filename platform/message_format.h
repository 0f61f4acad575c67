// The two ways the program's texts are filled in.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Insert style: "%1!s!" (or "%1") stands for the first insert, "%2" for the
// second, and so on. Every line break in the format (CR LF, a lone LF or a lone
// CR) is written as CR LF. Inserts and every other character are copied as they
// are, so an insert holding "%" or a line end is never reinterpreted.
std::string FormatInsert(std::string_view format, std::initializer_list<std::string_view> inserts);

// Printf style, for the program's own formats: each "%s" takes the next
// argument, "%%" is one "%", and everything else is copied as it is. Arguments
// are copied verbatim.
std::string FormatPrintf(std::string_view format,
                         std::initializer_list<std::string_view> args = {});

}  // namespace platform
