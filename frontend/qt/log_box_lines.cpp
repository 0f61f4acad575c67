#include "log_box_lines.h"

#include "res/messages.h"

QString CutOverlongLines(const QString& text) {
    if (text.size() <= kLongestShownLine) return text;
    const QString ellipsis = QString::fromStdString(ComposeMessage(MessageId::CutLineEllipsis));
    QString shown;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0) end = text.size();
        if (end - start <= kLongestShownLine) {
            shown += QStringView(text).sliced(start, next - start);
        } else {
            qsizetype cut = kLongestShownLine;
            // Never half a character: a surrogate pair stays whole or goes.
            if (text.at(start + cut - 1).isHighSurrogate()) --cut;
            shown += QStringView(text).sliced(start, cut);
            shown += ellipsis;
            shown += QStringView(text).sliced(end, next - end);
        }
        start = next;
    }
    return shown;
}
