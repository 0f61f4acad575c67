// Texts that a resource script must escape or keep as they are, with ids
// beside the program's own; the test's script is written from them on the
// host and read back from the test program.
#pragma once

#include "res/string_table.h"

inline constexpr StringTableEntry kAwkwardTexts[] = {
    {9001, "\"quoted\" and \"\"doubled\"\""},
    {9002, "back\\slash, \\n and \\x41 and \\101 as written"},
    {9003, "CR LF\r\nLF alone\nCR alone\rtab\tend"},
    {9004, "%1!s! and %s and 100% and %%"},
    {9005, "accents \xc3\xa9\xc3\xa0\xc3\xbc, euro \xe2\x82\xac, beyond the BMP \xf0\x9f\x98\x80"},
    {9006,
     "control \x01"
     "7 and \x7f"
     "F then digits"},
    {9007, "  blanks at both ends  "},
    {9008, "// not a comment /* nor this */ #define X \\"},
    {9009, "\xe2\x82\xac"},
};
