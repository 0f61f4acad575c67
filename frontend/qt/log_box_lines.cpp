/*
 * Adapts the shared UTF-16 line cutter to QString.
 */
#include "log_box_lines.h"

#include "res/messages.h"

QString CutOverlongLines(const QString& text) {
    // A text no longer than the limit cannot hold a line that is, so it returns without any
    // conversion.
    if (static_cast<std::size_t>(text.size()) <= kLongestShownLine) return text;
    static const QString ellipsis =
        QString::fromStdString(ComposeMessage(MessageId::CutLineEllipsis));
    const std::u16string shown = CutOverlongLines<char16_t>(
        {QStringView(text).utf16(), static_cast<std::size_t>(text.size())}, u"\n",
        {QStringView(ellipsis).utf16(), static_cast<std::size_t>(ellipsis.size())});
    return QString::fromStdU16String(shown);
}
