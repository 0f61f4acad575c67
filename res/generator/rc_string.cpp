/*
 * Builds the literal byte by byte; the bytes of a multi-byte UTF-8 character are 0x80 or above and
 * so pass through the default branch unchanged.
 */
#include "rc_string.h"

#include <cstdio>

std::string RcStringLiteral(std::string_view utf8) {
    std::string literal = "\"";
    for (const char c : utf8) {
        switch (c) {
            case '"':
                literal += "\"\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    // Octal, not hex: a hex escape would swallow a hex digit that follows.
                    char escape[5];
                    // Three digits always: byte 1 followed by the text "1" gives \0011, read as
                    // \001 and then "1". Backslash, digits and terminator fill the five chars.
                    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(c));
                    literal += escape;
                } else {
                    literal += c;
                }
        }
    }
    literal += '"';
    return literal;
}
