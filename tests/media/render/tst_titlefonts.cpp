// Choosing title font files, on a fake set of font files and on the fonts
// this machine has installed.
#include "media/render/titlefonts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// A folder of empty files with the given names: enough for the choice,
// which looks at names only.
FontFileIndex fakeFonts(QTemporaryDir &dir, const QStringList &names)
{
    // The caller owns the folder and must keep it alive while it uses the index, because the
    // resolver ignores files that have gone from disk.
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a fake font file");
    }
    return FontFileIndex::fromFolder(dir.path());
}

QString fileName(const QString &path)
{
    // A path without a slash comes back whole and an empty path stays empty, so rows that expect
    // no font can compare with "".
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

// The slots share no state: those on fake fonts build their own folder, and the last two need
// DejaVu Sans, and one of them Noto Sans CJK JP, to be installed.
class TestTitleFonts : public QObject
{
    Q_OBJECT

private slots:
    void resolvesOnAFakeSet_data();
    void resolvesOnAFakeSet();
    void resolvedPathIsAbsolute();
    void availableFamiliesAreSortedByCodeUnits();
    void installedFontsCoverLatinAndJapanese();
    void advanceWidthOfARealFont();
};

void TestTitleFonts::resolvesOnAFakeSet_data()
{
    // The column names and types must match the QFETCH lines in resolvesOnAFakeSet(), which
    // fetches them by name at run time.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // file name, empty for none

    const QString latin = QStringLiteral("Hello");
    const QString hiragana = QStringLiteral("こんにちは");
    // This set has no Meiryo, which makes msgothic.ttc the first CJK file found; adding meiryo.ttc
    // below shows that Meiryo ranks before it.
    const QStringList windowsSet{QStringLiteral("arial.ttf"), QStringLiteral("msgothic.ttc"),
                                 QStringLiteral("yumin.ttf"), QStringLiteral("segoeui.ttf")};
    const QStringList withMeiryo = windowsSet + QStringList{QStringLiteral("meiryo.ttc")};

    QTest::newRow("family's own file for Latin") << windowsSet << "Arial" << latin << "arial.ttf";
    QTest::newRow("Japanese in a Latin family takes the first CJK file")
        << windowsSet << "Arial" << hiragana << "msgothic.ttc";
    // A single CJK character anywhere moves the whole title to the CJK file, since one file is
    // chosen for the entire text.
    QTest::newRow("CJK found after Latin text") << windowsSet << "Arial" << QStringLiteral("Title: 東京") << "msgothic.ttc";
    QTest::newRow("full-width form counts as CJK") << windowsSet << "Arial" << QStringLiteral("ＡＢ") << "msgothic.ttc";
    QTest::newRow("Hangul syllables count as CJK") << windowsSet << "Arial" << QStringLiteral("Hi 한국어") << "msgothic.ttc";
    QTest::newRow("Hangul Jamo count as CJK") << windowsSet << "Arial" << QStringLiteral("\u1100\u1161") << "msgothic.ttc";
    QTest::newRow("Bopomofo counts as CJK") << windowsSet << "Arial" << QStringLiteral("ㄅㄆ") << "msgothic.ttc";
    // U+20BB7 is stored in UTF-16 as the pair D842 DFB7, so a check of single code units against
    // the ideograph ranges would miss it.
    QTest::newRow("supplementary ideograph counts as CJK")
        << windowsSet << "Arial" << QStringLiteral("\U00020BB7") << "msgothic.ttc";
    QTest::newRow("accented Latin and Cyrillic stay in the family")
        << windowsSet << "Arial" << QStringLiteral("Ça va, Привет") << "arial.ttf";
    // An unknown family goes straight to the CJK files even for Latin text: arial.ttf and
    // segoeui.ttf are present, yet msgothic.ttc wins.
    QTest::newRow("family not in the table") << windowsSet << "Comic Sans" << latin << "msgothic.ttc";
    QTest::newRow("family names are case-sensitive") << windowsSet << "arial" << latin << "msgothic.ttc";
    QTest::newRow("family's file missing") << QStringList{QStringLiteral("segoeui.ttf")} << "Arial" << latin
                                           << "segoeui.ttf";
    QTest::newRow("Yu Mincho with Latin keeps its file")
        << withMeiryo << "Yu Mincho" << latin << "yumin.ttf";
    // For Japanese text Yu Mincho's own file is passed over although yumin.ttf is present; the Yu
    // Gothic row below shows a family whose own file still comes first.
    QTest::newRow("Yu Mincho with Japanese prefers Meiryo")
        << withMeiryo << "Yu Mincho" << hiragana << "meiryo.ttc";
    QTest::newRow("second file of the family")
        << QStringList{QStringLiteral("YuGothM.ttc"), QStringLiteral("meiryo.ttc")} << "Yu Gothic" << hiragana
        << "YuGothM.ttc";
    // The result keeps the spelling found on disk, here Arial.TTF, so the path also opens on a
    // case-sensitive file system.
    QTest::newRow("file names match without regard to case")
        << QStringList{QStringLiteral("Arial.TTF"), QStringLiteral("MSGOTHIC.TTC")} << "Arial" << latin << "Arial.TTF";

    const QStringList debianSet{QStringLiteral("DejaVuSans.ttf"), QStringLiteral("NotoSansCJK-Regular.ttc")};
    QTest::newRow("Debian: Japanese in DejaVu takes Noto CJK")
        << debianSet << "DejaVu Sans" << hiragana << "NotoSansCJK-Regular.ttc";
    QTest::newRow("Debian: DejaVu keeps Latin") << debianSet << "DejaVu Sans" << latin << "DejaVuSans.ttf";
    QTest::newRow("Debian: missing family falls to Noto CJK before DejaVu")
        << debianSet << "Segoe UI" << latin << "NotoSansCJK-Regular.ttc";
    QTest::newRow("last resort when no CJK file exists")
        << QStringList{QStringLiteral("DejaVuSans.ttf")} << "Meiryo" << hiragana << "DejaVuSans.ttf";
    // A font file that the table does not know is never picked, even when it is the only one
    // there.
    QTest::newRow("none at all") << QStringList{QStringLiteral("unrelated.ttf")} << "Arial" << latin << "";
    QTest::newRow("empty folder") << QStringList{} << "Segoe UI" << hiragana << "";
}

void TestTitleFonts::resolvesOnAFakeSet()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The folder is declared before the index and lives to the end of the test, so the files still
    // exist when the resolver looks for them.
    QTemporaryDir dir;
    const FontFileIndex files = fakeFonts(dir, installed);
    const QString path = resolveTitleFontFile(family, text, files);
    // Just the file name is compared, because the temporary folder's path differs from run to run.
    QCOMPARE(fileName(path), expected);
}

void TestTitleFonts::resolvedPathIsAbsolute()
{
    QTemporaryDir dir;
    const FontFileIndex files = fakeFonts(dir, {QStringLiteral("arial.ttf")});
    QCOMPARE(resolveTitleFontFile(QStringLiteral("Arial"), QStringLiteral("x"), files),
             dir.path() + QStringLiteral("/arial.ttf"));

    // A file deleted after the index was built no longer counts.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("arial.ttf"))));
    // The same index is asked again without a rebuild, so the empty answer shows that the resolver
    // checks the disk on each call.
    QVERIFY(resolveTitleFontFile(QStringLiteral("Arial"), QStringLiteral("x"), files).isEmpty());
}

void TestTitleFonts::availableFamiliesAreSortedByCodeUnits()
{
    QTemporaryDir dir;
    // One file can serve several families: msgothic.ttc gives MS Gothic and MS PGothic, meiryo.ttc
    // gives Meiryo and Meiryo UI. "MS" comes before "Me" because S is 0x53 and e is 0x65.
    const FontFileIndex files = fakeFonts(
        dir, {QStringLiteral("meiryo.ttc"), QStringLiteral("msgothic.ttc"), QStringLiteral("YuGothM.ttc"),
              QStringLiteral("DejaVuSans.ttf")});
    // Every family with one of its files present, once; upper case sorts first.
    QCOMPARE(availableTitleFonts(files),
             (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("MS Gothic"), QStringLiteral("MS PGothic"),
                          QStringLiteral("Meiryo"), QStringLiteral("Meiryo UI"), QStringLiteral("Yu Gothic"),
                          QStringLiteral("Yu Gothic UI")}));

    QTemporaryDir empty;
    QVERIFY(availableTitleFonts(FontFileIndex::fromFolder(empty.path())).isEmpty());
}

void TestTitleFonts::installedFontsCoverLatinAndJapanese()
{
    // The set-up script installs these families; the list must never be empty.
    const QStringList families = availableTitleFonts();
    QVERIFY2(families.contains(QStringLiteral("DejaVu Sans")), qPrintable(families.join(u',')));
    QVERIFY2(families.contains(QStringLiteral("Noto Sans CJK JP")), qPrintable(families.join(u',')));

    // DejaVu Sans is asked for a text it has no glyphs for, so the answer has to come from the CJK
    // fallback among the installed files.
    const QString japanese = resolveTitleFontFile(QStringLiteral("DejaVu Sans"), QStringLiteral("日本語"));
    QVERIFY(japanese.startsWith(u'/'));
    QVERIFY(QFile::exists(japanese));
    const FontFileIndex installed = installedFontFiles();
    QVERIFY(!installed.isEmpty());
    QCOMPARE(fileName(japanese).toLower(), QStringLiteral("notosanscjk-regular.ttc"));
    QCOMPARE(fileName(resolveTitleFontFile(QStringLiteral("DejaVu Sans"), QStringLiteral("Hello"))),
             QStringLiteral("DejaVuSans.ttf"));
}

void TestTitleFonts::advanceWidthOfARealFont()
{
    // The sample "W" is Latin and keeps the resolver on DejaVu's own file instead of a CJK
    // fallback.
    const QString dejaVu = resolveTitleFontFile(QStringLiteral("DejaVu Sans"), QStringLiteral("W"));
    const double narrow = textAdvanceWidth(dejaVu, 48, QStringLiteral("iiii"));
    const double wide = textAdvanceWidth(dejaVu, 48, QStringLiteral("WWWW"));
    QVERIFY(narrow > 0);
    QVERIFY(wide > narrow);
    // Twice the size, twice the width (within hinting).
    QVERIFY(qAbs(textAdvanceWidth(dejaVu, 96, QStringLiteral("WWWW")) - 2 * wide) < 4);
    // Empty text measures 0, which stays distinct from the -1 that reports an unusable font file.
    QCOMPARE(textAdvanceWidth(dejaVu, 48, QString()), 0.0);

    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.ttf")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a font");
    // Closing writes the buffered bytes out, so the measurement finds a file with content that is
    // not a font, a different case from the missing file below.
    junk.close();
    QCOMPARE(textAdvanceWidth(junk.fileName(), 48, QStringLiteral("x")), -1.0);
    QCOMPARE(textAdvanceWidth(dir.filePath(QStringLiteral("missing.ttf")), 48, QStringLiteral("x")), -1.0);
}

// QTEST_MAIN is needed here rather than the guiless form, because measuring text needs a GUI
// application.
QTEST_MAIN(TestTitleFonts)
#include "tst_titlefonts.moc"
