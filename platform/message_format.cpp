/*
 * Fills in text templates in one left-to-right pass that appends to a new string. One function
 * picks inserts by number, so a format may repeat or reorder them; the other takes its arguments
 * in order. Neither scans inserted text again, and a placeholder with no matching value produces
 * nothing.
 */
#include "message_format.h"

namespace platform {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatInsert(std::string_view format, std::initializer_list<std::string_view> inserts) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < format.size() && format[i + 1] == '\n') ++i;
            out += "\r\n";
            continue;
        }
        // Only a digit from 1 to 9 starts a placeholder; "%0" and a final "%" stay as written.
        if (c != '%' || i + 1 >= format.size() || !IsDigit(format[i + 1]) || format[i + 1] == '0') {
            out += c;
            continue;
        }
        // Inserts are numbered 1 to 99.
        std::size_t j = i + 1;
        std::size_t number = 0;
        // Two digits at most, so "%123" is insert 12 followed by the text "3".
        while (j < format.size() && IsDigit(format[j]) && j < i + 3) {
            number = number * 10 + static_cast<std::size_t>(format[j] - '0');
            ++j;
        }
        // An optional "!type!" follows; every insert here is a string.
        if (j < format.size() && format[j] == '!') {
            const std::size_t close = format.find('!', j + 1);
            if (close != std::string_view::npos) j = close + 1;
        }
        if (number <= inserts.size()) out += *(inserts.begin() + (number - 1));
        // The loop's own increment then lands on j: for "%1!s!" at 0, j is 5.
        i = j - 1;
    }
    return out;
}

std::string FormatPrintf(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size());
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace platform
