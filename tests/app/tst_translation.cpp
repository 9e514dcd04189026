/*
 * Checks the phrase table that turns interface text from English into Japanese and back. A lookup
 * takes a whole text and a direction, and returns a null string when no row matches. lookup tries
 * chosen cases by hand, while everyRowAnswersBothWays walks the entire table.
 */
#include "app/text/phraselookup.h"
#include "app/text/phrasetable.h"
#include "app/text/translation.h"

#include <QCoreApplication>
#include <QTest>

class TranslationTest : public QObject
{
    Q_OBJECT
private slots:
    void untranslatedLiteralComesBack()
    {
        QCOMPARE(vvs::tr("no such phrase at all"), QStringLiteral("no such phrase at all"));
        // This text does have an English counterpart, as a row in lookup_data shows, yet tr hands
        // it back unchanged here.
        QCOMPARE(vvs::tr("中止"), QStringLiteral("中止"));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toJapanese");
        QTest::addColumn<QString>("expected"); // null: no row
        QTest::newRow("english to japanese") << "Open error" << true << QStringLiteral("開くときのエラー");
        QTest::newRow("japanese to english") << "中止" << false << QStringLiteral("Stop now");
        QTest::newRow("mnemonic") << "&Yes" << true << QStringLiteral("はい(&Y)");
        QTest::newRow("mnemonic back") << "いいえ(&N)" << false << QStringLiteral("&No");
        QTest::newRow("placeholder") << "Autosave failed: %1" << true
                                     << QStringLiteral("自動保存に失敗しました: %1");
        QTest::newRow("wrong direction") << "Open error" << false << QString();
        QTest::newRow("japanese asked as english") << "中止" << true << QString();
        // Matching is exact: a different capital, an extra space or a single ellipsis character is
        // enough to miss a row.
        QTest::newRow("other case") << "open error" << true << QString();
        QTest::newRow("extra space") << "Open  error" << true << QString();
        QTest::newRow("trailing space") << "Open error " << true << QString();
        QTest::newRow("ellipsis instead of dots") << "Open…" << true << QString();
        QTest::newRow("empty") << "" << true << QString();
    }

    void lookup()
    {
        QFETCH(QString, text);
        QFETCH(bool, toJapanese);
        QFETCH(QString, expected);
        const QString answer = vvs::lookupPhrase(text, toJapanese);
        QCOMPARE(answer, expected);
        // QString treats null and empty as equal, so the comparison above cannot tell "no row"
        // from an empty translation.
        QCOMPARE(answer.isNull(), expected.isNull());
    }

    void everyRowAnswersBothWays()
    {
        const QList<vvs::Phrase> &table = vvs::phraseTable();
        // Each hash is keyed by the source text, so two rows sharing a phrase would collapse into
        // one entry and make it smaller than the table. Phrases must therefore be unique in both
        // languages.
        QCOMPARE(vvs::buildPhraseHash(true).size(), table.size());
        QCOMPARE(vvs::buildPhraseHash(false).size(), table.size());
        for (const vvs::Phrase &row : table) {
            const QString english = QString::fromUtf8(row.english);
            const QString japanese = QString::fromUtf8(row.japanese);
            QCOMPARE(vvs::lookupPhrase(english, true), japanese);
            QCOMPARE(vvs::lookupPhrase(japanese, false), english);
        }
    }
};

QTEST_GUILESS_MAIN(TranslationTest)
#include "tst_translation.moc"
