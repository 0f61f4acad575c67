#include "platform/utf8_sequence.h"

namespace platform {

Utf8Sequence ReadUtf8Sequence(std::string_view text, std::size_t pos, Surrogates surrogates) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1, true};
    // The length of the sequence, and the range its second byte must be in so
    // that it is neither overlong nor past U+10FFFF (nor a surrogate, if so asked).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED && surrogates == Surrogates::Refused) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    std::size_t taken = 1;
    for (; taken < length; ++taken) {
        if (pos + taken >= text.size()) return {0, taken, false};
        const auto byte = static_cast<unsigned char>(text[pos + taken]);
        const bool inRange = taken == 1 ? byte >= low && byte <= high : (byte & 0xC0) == 0x80;
        if (!inRange) return {0, taken, false};
        code = (code << 6) | (byte & 0x3F);
    }
    return {code, length, true};
}

}  // namespace platform
