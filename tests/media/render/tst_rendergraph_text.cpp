/*
 * Checks the exact text that numbers and option values take inside an ffmpeg filter graph, without
 * running ffmpeg. Each test function is run once per row of its _data function, fetches the input
 * and expected text by column name, and compares whole strings. Row values must follow the column
 * order and match the column types, so a whole number in a double column is written 30.0, not 30.
 */
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"

#include <QtTest>

using namespace vvs;

class TestRenderGraphText : public QObject
{
    Q_OBJECT

private slots:
    void fixedNumbers_data();
    void fixedNumbers();
    void shortNumbers_data();
    void shortNumbers();
    void escaping_data();
    void escaping();
};

// The number of decimals is kept exactly, with no exponent even for 4e-300. Ties go away from
// zero, so 2.5 becomes 3 where rounding half to even would give 2.
void TestRenderGraphText::fixedNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("seek time") << 12.5 << 6 << "12.500000";
    QTest::newRow("whole number") << 15.0 << 6 << "15.000000";
    QTest::newRow("one frame at 30") << 33333.0 / 1e6 << 6 << "0.033333";
    QTest::newRow("key value") << 1.0 << 8 << "1.00000000";
    QTest::newRow("0 decimals rounds") << 57.6 << 0 << "58";
    QTest::newRow("0 decimals, tie away from zero") << 2.5 << 0 << "3";
    QTest::newRow("0 decimals, negative tie") << -2.5 << 0 << "-3";
    QTest::newRow("exact binary tie rounds up") << 0.125 << 2 << "0.13";
    // This literal is stored as a double just under 0.125, so it must not be treated as the tie in
    // the row above.
    QTest::newRow("just below a tie stays down") << 0.12499999999999999 << 2 << "0.12";
    // The seventh decimal is 6, so the rounding carries through all the nines into a new leading
    // digit and the text grows by one character.
    QTest::newRow("carry through nines") << 9.9999996 << 6 << "10.000000";
    QTest::newRow("carry adds a digit") << 999.9996 << 3 << "1000.000";
    // The sign is dropped when the rounded digits are all zero, as for -1e-9 below, but -0.25
    // keeps it.
    QTest::newRow("no negative zero") << -0.0 << 6 << "0.000000";
    QTest::newRow("tiny negative is zero") << -1e-9 << 6 << "0.000000";
    QTest::newRow("negative") << -0.25 << 4 << "-0.2500";
    QTest::newRow("tiny positive") << 4e-300 << 8 << "0.00000000";
    QTest::newRow("large") << 123456789012.0 << 2 << "123456789012.00";
    QTest::newRow("ramp constant") << 0.1 << 9 << "0.100000000";
    // ffmpeg refuses "nan", so the text falls back to zero.
    QTest::newRow("not a number") << qQNaN() << 6 << "0.000000";
}

void TestRenderGraphText::fixedNumbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(fixedNumber(value, decimals), expected);
}

// Keeps six significant digits and drops trailing zeros, much like printf's %g: 24000 / 1001 is
// 23.97602..., which rounds to 23.9760 and prints as 23.976. Unlike %g, negative zero loses its
// sign.
void TestRenderGraphText::shortNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("30") << 30.0 << "30";
    QTest::newRow("29.97") << 29.97 << "29.97";
    QTest::newRow("ntsc film") << 24000.0 / 1001.0 << "23.976";
    QTest::newRow("fraction") << 0.8 << "0.8";
    QTest::newRow("product") << 0.25 * 0.8 << "0.2";
    QTest::newRow("six digits") << 123456.0 << "123456";
    QTest::newRow("rounded to six") << 1.23456789 << "1.23457";
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    QTest::newRow("below 1e-4 goes exponent") << 0.00001 << "1e-05";
    QTest::newRow("exponent mantissa") << 0.0000123456789 << "1.23457e-05";
    QTest::newRow("one million") << 1e6 << "1e+06";
    // The notation is chosen after rounding: six digits turn 999999.5 into 1000000, which needs
    // the exponent form.
    QTest::newRow("rounding reaches a million") << 999999.5 << "1e+06";
    QTest::newRow("tie away from zero") << 123456.5 << "123457";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -1.5 << "-1.5";
    QTest::newRow("big exponent") << 1.5e300 << "1.5e+300";
}

void TestRenderGraphText::shortNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shortNumber(value), expected);
}

// ffmpeg unescapes a value twice, first as part of the graph and then as a filter option. A comma
// matters only to the graph and gets one backslash. A colon matters to the option, so its
// backslash is itself escaped, giving two. An apostrophe matters to both and gets three. The C++
// literals double all of these.
void TestRenderGraphText::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "abc.cube" << "abc.cube";
    QTest::newRow("drive colon and comma") << "C:/a,b" << "C\\\\:/a\\,b";
    QTest::newRow("apostrophe") << "it's" << "it\\\\\\'s";
    QTest::newRow("graph separators") << "a;b[c]" << "a\\;b\\[c\\]";
    QTest::newRow("backslash becomes four") << "a\\b" << "a\\\\\\\\b";
    QTest::newRow("inner spaces stay") << "My Videos/a b.cube" << "My Videos/a b.cube";
    // Unescaped spaces at the ends of a value are trimmed by ffmpeg, while inner ones survive, so
    // only the outer ones are escaped.
    QTest::newRow("end spaces are kept") << " Hi " << "\\\\\\ Hi\\\\\\ ";
    QTest::newRow("only spaces") << "  " << "\\\\\\ \\\\\\ ";
    QTest::newRow("japanese") << "字幕：テスト" << "字幕：テスト";
    QTest::newRow("empty") << "" << "";
}

void TestRenderGraphText::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(escapeFilterValue(text), expected);
}

QTEST_GUILESS_MAIN(TestRenderGraphText)
#include "tst_rendergraph_text.moc"
