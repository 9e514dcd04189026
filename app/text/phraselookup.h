#pragma once

#include <QHash>
#include <QString>

namespace vvs {

// Exact-match lookup in the phrase table. toJapanese: the text is English
// and the answer Japanese; otherwise the other way round. A null QString
// means "no row", so the caller can fall back to the text itself.
QString lookupPhrase(const QString &text, bool toJapanese);

// One direction of the phrase table as a hash, source side as key.
QHash<QString, QString> buildPhraseHash(bool toJapanese);

} // namespace vvs
