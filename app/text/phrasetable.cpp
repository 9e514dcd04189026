#include "app/text/phrasetable.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <cstring>

#include <memory>

namespace vvs {

namespace {

// The table lives in a compiled-in resource: one row per line, the English
// text, a tab, the Japanese text, all UTF-8. Inside a text, "\n", "\t" and
// "\\" stand for a line break, a tab and a backslash.
constexpr auto kPhraseResource = ":/text/phrases.tsv";

// Every decoded text, NUL-terminated, in one block that is never resized, so
// the rows can point straight into it for the rest of the process.
struct PhraseStorage
{
    std::unique_ptr<char[]> text;
    QList<Phrase> rows;
};

// Decodes one line in place: `out` receives the two texts, each followed by
// a NUL. Answers false for a line that is not exactly two non-empty fields.
bool decodeLine(const char *begin, const char *end, char *&out, const char *&english,
                const char *&japanese)
{
    english = out;
    japanese = nullptr;
    for (const char *p = begin; p < end; ++p) {
        if (*p == '\t') {
            if (japanese != nullptr || out == english)
                return false;
            *out++ = '\0';
            japanese = out;
        } else if (*p == '\\' && p + 1 < end) {
            ++p;
            *out++ = *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
        } else {
            *out++ = *p;
        }
    }
    if (japanese == nullptr || out == japanese)
        return false;
    *out++ = '\0';
    return true;
}

PhraseStorage loadPhrases()
{
    PhraseStorage storage;
    QFile file(QString::fromLatin1(kPhraseResource));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Phrase table resource %s is missing", kPhraseResource);
        return storage;
    }
    const QByteArray raw = file.readAll();

    // Decoding never lengthens a line (a tab or line end becomes one NUL,
    // an escape shrinks), so the raw size plus a final NUL is enough.
    storage.text = std::make_unique<char[]>(size_t(raw.size()) + 1);
    storage.rows.reserve(raw.count('\n') + 1);
    char *out = storage.text.get();
    const char *p = raw.constData();
    const char *const end = p + raw.size();
    int lineNumber = 0;
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (lineEnd == nullptr)
            lineEnd = end;
        ++lineNumber;
        const char *english = nullptr;
        const char *japanese = nullptr;
        char *const lineStart = out;
        if (lineEnd > p && decodeLine(p, lineEnd, out, english, japanese)) {
            storage.rows.append(Phrase{english, japanese});
        } else if (lineEnd > p) {
            out = lineStart;
            qWarning("Phrase table line %d is malformed and was skipped", lineNumber);
        }
        p = lineEnd + 1;
    }
    return storage;
}

} // namespace

const QList<Phrase> &phraseTable()
{
    // A function-local static: built once, safely against concurrent first
    // calls, and released at process exit.
    static const PhraseStorage storage = loadPhrases();
    return storage.rows;
}

} // namespace vvs
