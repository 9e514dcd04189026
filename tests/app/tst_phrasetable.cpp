/*
 * Checks the table of English and Japanese phrases for its content, for agreement between the two
 * sides of each row, and for covering the texts the sources translate. The row tests read
 * vvs::phraseTable() through english() and japanese(), and the broad ones gather their problems in
 * a list so that one run reports them together. For coverage, a LiteralScanner per source file
 * cuts the text into tokens and picks out the literals given to tr() and translate(), each of
 * which must equal one side of a row. The scanner is tested on small snippets of its own, since a
 * literal it missed would go unnoticed in the coverage test.
 */
#include "app/text/phrasetable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cctype>

#ifndef VVS_SOURCE_DIR
#error "VVS_SOURCE_DIR must name the source root"
#endif

namespace {

// Texts passed through tr() that are meant to have no row and to show as
// written in both languages. Every entry must really lack a row. Every text
// a user reads has a row at present, so the list is empty.
const QStringList kTextsWithoutRow = {};

// Rows, by their English, whose Japanese keeps three full stops after "...".
const QSet<QString> kRowsKeepingThreeDots = {"Project settings...", "Export video...",
                                             "Save the current frame as an image...",
                                             "Export the sound only...", "Batch export..."};

QString english(const vvs::Phrase &phrase) { return QString::fromUtf8(phrase.english); }
QString japanese(const vvs::Phrase &phrase) { return QString::fromUtf8(phrase.japanese); }

// The result is sorted because a translation may use its arguments in another order: "%1 of %2"
// and "%2 / %1" give the same list. Repeats are kept, so a side that uses %1 twice does not match
// one that uses it once.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// The welcome, keyboard-shortcut and about pages are the rows written as
// rich text.
bool isRichText(const QString &english)
{
    return english.startsWith(u'<');
}

// The row whose English side is `english`, or null.
const vvs::Phrase *rowFor(const QString &english)
{
    // The comparison is exact, with blanks, mnemonics and line breaks. The pointer leads into the
    // table itself, so it stays usable after the return.
    for (const vvs::Phrase &phrase : vvs::phraseTable()) {
        if (QString::fromUtf8(phrase.english) == english)
            return &phrase;
    }
    return nullptr;
}

// Unlike placeholders(), this keeps the order of the text and the attributes inside each tag,
// since the pages are compared tag by tag.
QStringList tags(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("<[^>]*>"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// A translated literal found in the sources.
struct SourceLiteral
{
    // The text after decoding and joining, as the running program would pass it, so it can be
    // looked up in the table directly.
    QString text;
    // "file:line" of the first piece of the literal, for the failure message.
    QString where;
};

// A small C++ lexer, just enough to find the string literals handed to tr()
// and translate(): it skips comments and character literals, joins adjacent
// string literals and decodes their escapes.
class LiteralScanner
{
public:
    LiteralScanner(const QByteArray &source, const QString &fileName)
        : m_src(source), m_fileName(fileName)
    {
    }

    // Call it once per scanner: tokenize() appends to m_tokens without clearing it, so a second
    // call would report the literals again.
    QList<SourceLiteral> translatedLiterals()
    {
        tokenize();
        QList<SourceLiteral> found;
        // A match needs at least a name, an opening parenthesis and one token of argument, hence
        // the bound of i + 2.
        for (qsizetype i = 0; i + 2 < m_tokens.size(); ++i) {
            const Token &name = m_tokens.at(i);
            // What stands before the name is not looked at, so tr(), vvs::tr() and a member tr()
            // are treated alike. Names are whole tokens, so str( or attr( do not match.
            if (name.kind != Token::Identifier || m_tokens.at(i + 1).text != "(")
                continue;
            qsizetype arg = i + 2;
            if (name.text == "translate") {
                // translate("context", "text", ...): skip the context.
                if (m_tokens.at(arg).kind != Token::String)
                    continue;
                // The context may itself be written as several adjacent literals; all of them are
                // passed over before the comma.
                while (arg < m_tokens.size() && m_tokens.at(arg).kind == Token::String)
                    ++arg;
                if (arg >= m_tokens.size() || m_tokens.at(arg).text != ",")
                    continue;
                ++arg;
            } else if (name.text != "tr") {
                continue;
            }
            QByteArray text;
            qsizetype end = arg;
            // Adjacent pieces are joined as the compiler joins them, so "Nothing here yet.\n"
            // followed by "Add it." on the next line is one text.
            while (end < m_tokens.size() && m_tokens.at(end).kind == Token::String)
                text += m_tokens.at(end++).text;
            // No string came first, as in the declaration tr(const char *text) or a call with a
            // variable, or the source ends before the argument does.
            if (end == arg || end >= m_tokens.size())
                continue;
            // The literal has to be the whole argument. In tr("a" + b) the token after it is '+',
            // and the final text cannot be known from the source, so the call is left out.
            if (m_tokens.at(end).text != ")" && m_tokens.at(end).text != ",")
                continue;
            found.append({QString::fromUtf8(text),
                          QStringLiteral("%1:%2").arg(m_fileName).arg(m_tokens.at(arg).line)});
        }
        return found;
    }

private:
    struct Token
    {
        // A String token holds the decoded content without its quotes. Punctuation is one
        // character per token, so "::" makes two.
        enum Kind { Identifier, String, Punctuation } kind;
        QByteArray text;
        int line;
    };

    // Past the end this gives '\0', which matches none of the characters the lexer looks ahead
    // for, so the callers need no bounds check of their own.
    char at(qsizetype i) const { return i < m_src.size() ? m_src.at(i) : '\0'; }

    // Digits count too, so a number such as 42 also becomes an Identifier token, which is harmless
    // because only tr and translate are looked for.
    static bool isIdentifierChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    // Each branch moves i forward by at least one, so the loop ends. The order matters: comments
    // are recognised before quotes, so a quote inside a comment opens no string, and words before
    // punctuation, so a prefix stays with its string.
    void tokenize()
    {
        qsizetype i = 0;
        int line = 1;
        while (i < m_src.size()) {
            const char c = m_src.at(i);
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c == '/' && at(i + 1) == '/') {
                // Stops on the newline rather than after it, so that the first branch counts the
                // line.
                while (i < m_src.size() && m_src.at(i) != '\n')
                    ++i;
            } else if (c == '/' && at(i + 1) == '*') {
                i += 2;
                while (i < m_src.size() && !(m_src.at(i) == '*' && at(i + 1) == '/')) {
                    // The comparison adds 1 for a newline and 0 otherwise, which keeps the line
                    // numbers right after a long comment.
                    line += m_src.at(i) == '\n';
                    ++i;
                }
                i += 2;
            } else if (c == '\'') {
                // A character literal; its quote must not start a string.
                ++i;
                // A backslash takes the next character with it, so the quote in '\'' does not end
                // the literal early.
                while (i < m_src.size() && m_src.at(i) != '\'' && m_src.at(i) != '\n')
                    i += m_src.at(i) == '\\' ? 2 : 1;
                ++i;
            } else if (c == '"') {
                // readString() moves line on when the literal spans lines, so the starting line is
                // kept aside for the token.
                const int startLine = line;
                m_tokens.append({Token::String, readString(i, line), startLine});
            } else if (isIdentifierChar(c)) {
                const qsizetype start = i;
                while (i < m_src.size() && isIdentifierChar(m_src.at(i)))
                    ++i;
                QByteArray word = m_src.mid(start, i - start);
                // String prefixes: u8"", u"", U"", L"" and the raw forms.
                static const QList<QByteArray> prefixes = {"u8", "u", "U", "L"};
                // The letters before a quote are read as a word first. For u8R"(...)" the word is
                // u8R: it ends with R, and without it u8 is in the list. A plain R is tested on
                // its own, because chopping it leaves an empty word.
                const bool raw = word.endsWith('R') && at(i) == '"'
                                 && (word == "R" || prefixes.contains(word.chopped(1)));
                if (raw) {
                    const int startLine = line;
                    // Only the string becomes a token and the prefix is dropped, so tr(u8"x")
                    // still has a literal right after the parenthesis.
                    m_tokens.append({Token::String, readRawString(i, line), startLine});
                } else if (at(i) == '"' && prefixes.contains(word)) {
                    const int startLine = line;
                    m_tokens.append({Token::String, readString(i, line), startLine});
                } else {
                    m_tokens.append({Token::Identifier, word, line});
                }
            } else {
                // Blanks leave no token, so tr ( "x" ) gives the same sequence as tr("x").
                if (c != ' ' && c != '\t' && c != '\r')
                    m_tokens.append({Token::Punctuation, QByteArray(1, c), line});
                ++i;
            }
        }
    }

    // Reads "..." starting at the opening quote and decodes its escapes.
    QByteArray readString(qsizetype &i, int &line)
    {
        // On entry i is at the opening quote and on return just past the closing one. Both i and
        // line are references, so the caller's position moves along.
        QByteArray out;
        ++i;
        while (i < m_src.size() && m_src.at(i) != '"') {
            const char c = m_src.at(i);
            if (c == '\n') { // unterminated; stop at the line end
                // Counted here because the ++i after the loop steps over this newline, and
                // tokenize() will not see it.
                ++line;
                break;
            }
            if (c != '\\') {
                out += c;
                ++i;
                continue;
            }
            const char e = at(i + 1);
            // Moves past the backslash and the letter together, so the cases that read more digits
            // begin at the first of them.
            i += 2;
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'x': {
                int value = 0;
                // Takes as many hex digits as follow, as C++ does. For \x41 the value is 4, then 4
                // * 16 + 1 = 65, which is 'A'.
                while (std::isxdigit(static_cast<unsigned char>(at(i))))
                    value = value * 16 + QByteArray(1, m_src.at(i++)).toInt(nullptr, 16);
                out += char(value);
                break;
            }
            case 'u':
            case 'U': {
                const int digits = e == 'u' ? 4 : 8;
                const char32_t code = char32_t(m_src.mid(i, digits).toUInt(nullptr, 16));
                i += digits;
                out += QString::fromUcs4(&code, 1).toUtf8();
                break;
            }
            // A backslash at the line end adds nothing to the text, but the line still has to be
            // counted.
            case '\n': ++line; break; // line continuation
            default:
                if (e >= '0' && e <= '7') {
                    // Octal: e is the first digit and at most two more follow. For \101 the value
                    // goes 1, 8, 65, which is 'A'. \0 also comes through here.
                    int value = e - '0';
                    for (int n = 0; n < 2 && at(i) >= '0' && at(i) <= '7'; ++n)
                        value = value * 8 + (m_src.at(i++) - '0');
                    out += char(value);
                } else {
                    out += e; // \" \' \\ \?
                }
            }
        }
        ++i;
        return out;
    }

    // Reads R"delim(...)delim" starting at the opening quote.
    QByteArray readRawString(qsizetype &i, int &line)
    {
        const qsizetype open = m_src.indexOf('(', i);
        // The delimiter between the quote and the parenthesis is part of the ending. In R"x(a
        // "b")x" the ending is )x", so the quotes around b do not close the string and the body is
        // a "b".
        const QByteArray close = ')' + m_src.mid(i + 1, open - i - 1) + '"';
        const qsizetype end = m_src.indexOf(close, open);
        // Nothing is decoded in a raw string, so backslashes stay as they are. Without an ending
        // the rest of the source is the body, and i then goes to the end.
        const QByteArray body = m_src.mid(open + 1, end < 0 ? -1 : end - open - 1);
        line += int(body.count('\n'));
        i = end < 0 ? m_src.size() : end + close.size();
        return body;
    }

    QByteArray m_src;
    QString m_fileName;
    QList<Token> m_tokens;
};

} // namespace

class PhraseTableTest : public QObject
{
    Q_OBJECT

private slots:
    void tableIsBuiltOnceWithEveryRow()
    {
        const QList<vvs::Phrase> &first = vvs::phraseTable();
        const QList<vvs::Phrase> &second = vvs::phraseTable();
        // One row per line of the table: a line that does not decode would be
        // dropped with only a warning.
        QFile source(QStringLiteral(":/text/phrases.tsv"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Trimming removes the newline after the last row, so n rows leave n - 1 newlines and 1 is
        // added back.
        const qsizetype lines = source.readAll().trimmed().count('\n') + 1;
        QCOMPARE(first.size(), lines);
        // The addresses are compared, not the contents: both calls must return the same list, not
        // an equal copy.
        QCOMPARE(&first, &second);
        // The rows point at the same storage every time.
        QVERIFY(second.constFirst().english == first.constFirst().english);
        QVERIFY(second.constLast().japanese == first.constLast().japanese);
    }

    // Each row stands for something that is easily lost when the table is written or decoded:
    // leading and trailing blanks, quotes, line breaks, an empty line. The lookup is by the exact
    // English text.
    void knownRows_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("menu with mnemonic") << "&File" << "ファイル(&F)";
        QTest::newRow("Qt's own button") << "&Yes" << "はい(&Y)";
        QTest::newRow("three dots kept") << "Project settings..." << "プロジェクト設定...";
        QTest::newRow("leading blank") << " s" << " 秒";
        QTest::newRow("trailing blanks") << "Zoom" << "表示倍率  ";
        QTest::newRow("quotes inside") << "Applied \"%1\"" << "「%1」を適用しました";
        QTest::newRow("line breaks")
            << "Nothing here yet.\nAdd the .vvp files you want written out."
            << "まだ何も入っていません。\n「プロジェクトを追加…」で、書き出したい .vvp ファイルを選んでください。";
        QTest::newRow("blank line")
            << "Existing numbered images were found (%1).\n\nImages with the same names will be "
               "replaced, but older images that are not part of the new export will not be "
               "deleted.\nTo keep only the new images, choose an empty folder."
            << "既存の連番画像が見つかりました（%1枚）。\n\n同じ名前の画像は置き換えますが、新しい書き出し"
               "に含まれない古い画像は削除しません。\n新しい画像だけを保存したい場合は、空のフォルダーを選択"
               "してください。";
        QTest::newRow("stop now") << "Stop now" << "中止";
    }

    // Fixes both ends of the table, so rows put before the first or after the last one need a
    // change here.
    void firstAndLastRows()
    {
        QCOMPARE(english(vvs::phraseTable().constFirst()), QStringLiteral("&Help"));
        QCOMPARE(japanese(vvs::phraseTable().constFirst()), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(english(vvs::phraseTable().constLast()), QStringLiteral("in use"));
        QCOMPARE(japanese(vvs::phraseTable().constLast()), QStringLiteral("使用中"));
    }

    void knownRows()
    {
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        const vvs::Phrase *phrase = rowFor(english);
        QVERIFY2(phrase, qPrintable(english));
        // The local variable japanese hides the function of the same name; the leading :: reaches
        // the function.
        QCOMPARE(::japanese(*phrase), japanese);
    }

    void textsAreNonEmptyAndUnique()
    {
        QSet<QString> englishTexts;
        QSet<QString> japaneseTexts;
        QStringList problems;
        for (qsizetype i = 0; i < vvs::phraseTable().size(); ++i) {
            const vvs::Phrase &phrase = vvs::phraseTable().at(i);
            const QString en = english(phrase);
            const QString ja = japanese(phrase);
            // Rows are counted from 1 in the messages.
            const QString row = QString::number(i + 1);
            if (en.isEmpty() || ja.isEmpty())
                problems << row + QStringLiteral(": empty");
            if (englishTexts.contains(en))
                problems << row + QStringLiteral(": English repeated: ") + en;
            if (japaneseTexts.contains(ja))
                problems << row + QStringLiteral(": Japanese repeated: ") + ja;
            englishTexts.insert(en);
            japaneseTexts.insert(ja);
        }
        // The sources may pass either language to tr(), so a text found on both sides would not
        // tell which language it is in.
        const QSet<QString> shared = englishTexts & japaneseTexts;
        for (const QString &text : shared)
            problems << QStringLiteral("both an English and a Japanese text: ") + text;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Placeholders, mnemonics, line breaks and the closing dots must agree
    // between the two sides of every row.
    void sidesAgree()
    {
        static const QRegularExpression mnemonic(QStringLiteral("&([A-Za-z])"));
        QStringList problems;
        for (qsizetype i = 0; i < vvs::phraseTable().size(); ++i) {
            const int row = int(i) + 1;
            const QString en = english(vvs::phraseTable().at(i));
            const QString ja = japanese(vvs::phraseTable().at(i));
            const QString where = QString::number(row) + QStringLiteral(": ") + en;
            // Placeholders and line breaks are compared for the rich text pages too; only the
            // checks after the continue below leave them out.
            if (placeholders(en) != placeholders(ja))
                problems << where + QStringLiteral(" (placeholders)");
            if (en.count(u'\n') != ja.count(u'\n'))
                problems << where + QStringLiteral(" (line breaks)");
            // An entity such as &nbsp; would otherwise be read as a mnemonic on N.
            if (isRichText(en))
                continue;
            const auto match = mnemonic.match(en);
            // The Japanese side carries the same letter in capitals, in brackets at the very end:
            // "&File" asks for "(&F)".
            const QString wanted = match.hasMatch()
                                       ? QStringLiteral("(&%1)").arg(match.captured(1).toUpper())
                                       : QString();
            // Works in both directions: with a mnemonic in the English the Japanese must end with
            // it, and without one the Japanese must not have any.
            if (match.hasMatch() ? !ja.endsWith(wanted) : ja.contains(QLatin1String("(&")))
                problems << where + QStringLiteral(" (mnemonic)");
            // English is written with three full stops, and Japanese closes with the single
            // character U+2026 unless the row is listed in kRowsKeepingThreeDots.
            if (en.endsWith(QLatin1String("..."))) {
                const bool threeDots = kRowsKeepingThreeDots.contains(en);
                const bool ok = threeDots ? ja.endsWith(QLatin1String("..."))
                                          : ja.endsWith(QChar(0x2026));
                if (!ok)
                    problems << where + QStringLiteral(" (closing dots)");
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // A page is found by how its English begins, so changing the start of a page means changing
    // its opening here. The pieces in mustHold, mostly key names and versions, must stand
    // unchanged in both languages.
    void richTextPagesShareTheirStructure_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("mustHold");
        QTest::newRow("welcome") << "<ol>"
                                 << QStringList{"<ol>", "<li>", "<b>Ctrl+I</b>", "<b>S</b>",
                                                "<b>Ctrl+Z</b>", "<b>Ctrl+E</b>",
                                                "<b>Ctrl+Space</b>"};
        QTest::newRow("shortcuts") << "<h3>File</h3>"
                                   << QStringList{"<h3>", "&nbsp;&nbsp;", "<b>Ctrl+N</b>",
                                                  "<b>Ctrl+Alt+V</b>", "<b>F11</b>", "<b>J</b>",
                                                  "<b>K</b>", "<b>L</b>"};
        QTest::newRow("about") << "<p>An offline"
                               << QStringList{"<h3>", "<b>Qt 6.4.2</b>", "<b>FFmpeg 5.1</b>",
                                              "<a href=", "/usr/share/doc/ffmpeg"};
    }

    void richTextPagesShareTheirStructure()
    {
        QFETCH(QString, opening);
        QFETCH(QStringList, mustHold);
        const auto &table = vvs::phraseTable();
        const auto page = std::find_if(table.cbegin(), table.cend(), [&opening](const vvs::Phrase &phrase) {
            return english(phrase).startsWith(opening);
        });
        QVERIFY2(page != table.cend(), qPrintable(opening));
        const QString en = english(*page);
        const QString ja = japanese(*page);
        QVERIFY(!en.contains(u'\n'));
        // Same tags in the same order; the words in between differ.
        const QStringList enTags = tags(en);
        const QStringList jaTags = tags(ja);
        // The tags are compared before their counts, so a tag missing in the middle shows up as
        // the first pair that differs and not just as a wrong total.
        for (qsizetype i = 0; i < qMin(enTags.size(), jaTags.size()); ++i) {
            // An opening link tag may differ between the languages, for instance in its target, so
            // at that position any tag is accepted.
            if (!enTags.at(i).startsWith(QLatin1String("<a ")))
                QCOMPARE(jaTags.at(i), enTags.at(i));
        }
        QCOMPARE(jaTags.size(), enTags.size());
        QCOMPARE(en.count(QLatin1String("&nbsp;")), ja.count(QLatin1String("&nbsp;")));
        for (const QString &piece : mustHold) {
            QVERIFY2(en.contains(piece), qPrintable(piece));
            QVERIFY2(ja.contains(piece), qPrintable(piece));
        }
    }

    void everyTranslatedLiteralHasARow()
    {
        QSet<QString> known;
        // Both sides go in, because a literal in the sources may be written in either language.
        for (const vvs::Phrase &phrase : vvs::phraseTable())
            known << english(phrase) << japanese(phrase);
        for (const QString &text : kTextsWithoutRow)
            QVERIFY2(!known.contains(text), qPrintable(text + QStringLiteral(" has a row now")));

        const QDir root(QStringLiteral(VVS_SOURCE_DIR));
        // Only these folders are searched. The tests are not among them, as their sample texts
        // have no rows.
        const QStringList folders = {"app", "document", "media", "views", "mainwindow"};
        QStringList missing;
        int literals = 0;
        for (const QString &folder : folders) {
            QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                // A new scanner for each file, with the path relative to the root so that the
                // messages stay short.
                LiteralScanner scanner(file.readAll(), root.relativeFilePath(path));
                for (const SourceLiteral &literal : scanner.translatedLiterals()) {
                    ++literals;
                    if (!known.contains(literal.text) && !kTextsWithoutRow.contains(literal.text))
                        missing << literal.where + QStringLiteral(": ") + literal.text;
                }
            }
        }
        // With a wrong source root no file would be found and nothing would be missing, so the
        // count keeps the test from passing without having checked anything.
        QVERIFY2(literals > 0, "no translated literal was found; is the source root right?");
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // The scanner itself: what it must and must not take for a translated
    // literal.
    void scannerFindsTranslatedLiterals_data()
    {
        // The snippets are C++ inside C++ strings, so each level of escaping is doubled: \\\" here
        // is \" in the scanned source and a plain quote in the expected text.
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << QByteArray("x = vvs::tr(\"中止\");") << QStringList{"中止"};
        QTest::newRow("member with count")
            << QByteArray("tr(\"%1 s\", nullptr, 2);") << QStringList{"%1 s"};
        QTest::newRow("joined over lines")
            << QByteArray("tr(\"Nothing here yet.\\n\"\n   \"Add it.\")")
            << QStringList{"Nothing here yet.\nAdd it."};
        QTest::newRow("escaped quote") << QByteArray("tr(\"Applied \\\"%1\\\"\")")
                                       << QStringList{"Applied \"%1\""};
        QTest::newRow("raw string") << QByteArray("tr(R\"x(a \"b\")x\")") << QStringList{"a \"b\""};
        QTest::newRow("translate takes the second")
            << QByteArray("QCoreApplication::translate(\"ctx\", \"Open\")") << QStringList{"Open"};
        QTest::newRow("comments ignored")
            << QByteArray("// tr(\"one\")\n/* tr(\"two\") */ tr(\"three\")")
            << QStringList{"three"};
        QTest::newRow("variable argument") << QByteArray("QString tr(const char *text);")
                                           << QStringList{};
        QTest::newRow("expression after literal")
            << QByteArray("tr(\"a\" + b)") << QStringList{};
        QTest::newRow("quote character") << QByteArray("c = '\"'; tr(\"x\")") << QStringList{"x"};
        QTest::newRow("other names") << QByteArray("str(\"a\"); attr(\"b\")") << QStringList{};
    }

    void scannerFindsTranslatedLiterals()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, expected);
        QStringList found;
        // The scanner is a temporary, but the list comes back by value and the loop keeps it
        // alive, so the literals stay valid.
        for (const SourceLiteral &literal : LiteralScanner(source, "x.cpp").translatedLiterals())
            found << literal.text;
        QCOMPARE(found, expected);
    }
};

// These tests read only text, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(PhraseTableTest)
#include "tst_phrasetable.moc"
