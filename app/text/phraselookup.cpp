/*
 * Answers exact phrase lookups in either direction from two hashes built once from the phrase
 * table. lookupPhrase picks the hash by direction and turns a miss into a null string.
 */
#include "app/text/phraselookup.h"

#include "app/text/phrasetable.h"

namespace vvs {

namespace {

struct PhraseHashes
{
    QHash<QString, QString> englishToJapanese = buildPhraseHash(true);
    QHash<QString, QString> japaneseToEnglish = buildPhraseHash(false);
};

// Built together on the first lookup; the static guard makes concurrent
// first calls safe, and afterwards the hashes are only read.
const PhraseHashes &phraseHashes()
{
    static const PhraseHashes hashes;
    return hashes;
}

} // namespace

QHash<QString, QString> buildPhraseHash(bool toJapanese)
{
    QHash<QString, QString> hash;
    const QList<Phrase> &table = phraseTable();
    hash.reserve(table.size());
    // A later row replaces an earlier one with the same key. Two English texts sharing one
    // Japanese text therefore both translate to it, but the way back finds only the later English
    // text, and the two hashes can differ in size.
    for (const Phrase &phrase : table) {
        const QString english = QString::fromUtf8(phrase.english);
        const QString japanese = QString::fromUtf8(phrase.japanese);
        if (toJapanese)
            hash.insert(english, japanese);
        else
            hash.insert(japanese, english);
    }
    return hash;
}

QString lookupPhrase(const QString &text, bool toJapanese)
{
    const PhraseHashes &hashes = phraseHashes();
    const QHash<QString, QString> &hash =
        toJapanese ? hashes.englishToJapanese : hashes.japaneseToEnglish;
    if (hash.isEmpty())
        return QString();
    const auto found = hash.constFind(text);
    return found == hash.constEnd() ? QString() : *found;
}

} // namespace vvs
