/*
 * Strips control characters from a string, testing first and copying only when there is something
 * to drop.
 */
#include "document/drawabletext.h"

#include <algorithm>

namespace vvs {

QString withoutControlCharacters(const QString &text)
{
    const auto isDropped = [](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t');
    };
    // The implicitly shared original goes back without an allocation.
    if (std::none_of(text.cbegin(), text.cend(), isDropped))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isDropped(c))
            kept.append(c);
    }
    return kept;
}

} // namespace vvs
