#include "media/render/filterescape.h"

namespace vvs {

namespace {

// The whitespace both parsers trim from the ends of a value.
bool isTrimmedSpace(QChar ch)
{
    return ch == u' ' || ch == u'\n' || ch == u'\t' || ch == u'\r';
}

} // namespace

QString escapeFilterValue(const QString &text)
{
    // Leading and trailing spaces would be trimmed away; escaping them like
    // a quote keeps a title's padding and a path's odd name intact.
    qsizetype keepFrom = 0;
    while (keepFrom < text.size() && isTrimmedSpace(text.at(keepFrom)))
        ++keepFrom;
    qsizetype keepTo = text.size();
    while (keepTo > keepFrom && isTrimmedSpace(text.at(keepTo - 1)))
        --keepTo;

    QString escaped;
    escaped.reserve(text.size() + text.size() / 4 + 8);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar ch = text.at(index);
        if (index < keepFrom || index >= keepTo) {
            escaped += QLatin1String("\\\\\\");
            escaped += ch;
            continue;
        }
        switch (ch.unicode()) {
        case u'\\':
        case u'\'':
            escaped += QLatin1String("\\\\\\");
            break;
        case u':':
            escaped += QLatin1String("\\\\");
            break;
        case u',':
        case u'[':
        case u']':
        case u';':
            escaped += QLatin1Char('\\');
            break;
        default:
            break;
        }
        escaped += ch;
    }
    return escaped;
}

} // namespace vvs
