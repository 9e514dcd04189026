/*
 * Tests the text that keyframeExpression() writes for an animated value, and what that text
 * evaluates to. One table compares exact strings for short key lists. Another hands the expression
 * to a real ffmpeg process, reads the samples back and checks them against the easing formulas
 * written out again in reference() and against keyframeValueAt(). A last test bounds how deep the
 * parentheses nest for a thousand keys.
 */
#include "media/render/keyframeexpression.h"

#include <QProcess>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace vvs;

namespace {

// Rounds to the nearest tick, so 0.1005 s becomes 100500 at the million ticks a second that
// reference() divides by.
Keyframe key(double seconds, double value, Interpolation interpolation = Interpolation::Linear)
{
    return Keyframe{static_cast<Tick>(std::llround(seconds * TicksPerSecond)), value, interpolation};
}

AnimatedValue animated(double base, const QList<Keyframe> &keys)
{
    AnimatedValue value(base);
    value.keyframes = keys;
    return value;
}

// What the expression must compute: the keys sorted, the value held before
// the first and after the last, eased between neighbours.
double reference(const QList<Keyframe> &sortedKeys, double t)
{
    // Strictly before: at the first key's own time the loop takes over, with u = 0.
    if (t < sortedKeys.first().time / 1e6)
        return sortedKeys.first().value;
    for (qsizetype j = 1; j < sortedKeys.size(); ++j) {
        const double a = sortedKeys[j - 1].time / 1e6;
        const double b = sortedKeys[j].time / 1e6;
        // A time equal to b belongs to the next segment, so a Hold jumps exactly at the next key.
        // Two keys at one time give a == b, but a t below b has then already returned, so the
        // division below never sees zero.
        if (t >= b)
            continue;
        const double u = (t - a) / (b - a);
        double eased = u;
        switch (sortedKeys[j - 1].interpolation) {
        case Interpolation::EaseIn: eased = u * u; break;
        case Interpolation::EaseOut: eased = 1 - (1 - u) * (1 - u); break;
        case Interpolation::EaseInOut: eased = u < 0.5 ? 2 * u * u : 1 - std::pow(-2 * u + 2, 2) / 2; break;
        case Interpolation::Hold: eased = 0; break;
        case Interpolation::Linear: break;
        }
        return sortedKeys[j - 1].value + (sortedKeys[j].value - sortedKeys[j - 1].value) * eased;
    }
    return sortedKeys.last().value;
}

// FFmpeg evaluates the expression of t at `rate` samples a second.
QList<double> evaluateWithFfmpeg(const QString &expression, int rate, double seconds, QString *failure)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3").arg(expression).arg(rate).arg(seconds),
                  QStringLiteral("-f"), QStringLiteral("f64le"), QStringLiteral("-")});
    ffmpeg.waitForFinished(60000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (ffmpeg.exitCode() != 0) {
        *failure = QString::fromUtf8(ffmpeg.readAllStandardError());
        return {};
    }
    // An f64le sample is eight bytes, so 3.5 s at 1000 a second arrive as 28000 bytes and give
    // 3500 samples. The copy reads them right on a little-endian host.
    QList<double> samples(bytes.size() / qsizetype(sizeof(double)));
    std::memcpy(samples.data(), bytes.constData(), static_cast<std::size_t>(samples.size()) * sizeof(double));
    return samples;
}

// Finds the largest number of parentheses open at once; "((t)-0)" gives 2.
int nestingDepth(const QString &text)
{
    int depth = 0;
    int deepest = 0;
    for (const QChar ch : text) {
        if (ch == u'(')
            deepest = std::max(deepest, ++depth);
        else if (ch == u')')
            --depth;
    }
    return deepest;
}

} // namespace

class TestKeyframeExpression : public QObject
{
    Q_OBJECT

private slots:
    void exactText_data();
    void exactText();
    void evaluatesLikeTheKeys_data();
    void evaluatesLikeTheKeys();
    void longListsStayShallow();
};

void TestKeyframeExpression::exactText_data()
{
    QTest::addColumn<AnimatedValue>("value");
    QTest::addColumn<QString>("timeExpr");
    QTest::addColumn<double>("timeScale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no keys: base value") << animated(0.5, {}) << "t" << 1.0 << "0.50000000";
    QTest::newRow("negative base") << animated(-12.25, {}) << "t" << 1.0 << "-12.25000000";
    // One key needs no if(): its value holds before and after it, and the base 9 no longer
    // matters.
    QTest::newRow("one key wins over the base") << animated(9, {key(3, 2.5)}) << "t" << 1.0 << "2.50000000";
    // At t = 1 this gives 1 + (2 - 1) * (1 / 2) = 1.5. The parentheses around the time keep a
    // longer timeExpr whole beside the minus sign.
    QTest::newRow("worked example")
        << animated(0, {key(0, 1), key(2, 2)}) << "t" << 1.0
        << "if(lt((t),0.00000000),1.00000000,if(lt((t),2.00000000),1.00000000+(2.00000000-1.00000000)*"
           "(((t)-0.00000000)/2.00000000),2.00000000))";
    QTest::newRow("keys out of order are sorted")
        << animated(0, {key(2, 2), key(0, 1)}) << "t" << 1.0
        << "if(lt((t),0.00000000),1.00000000,if(lt((t),2.00000000),1.00000000+(2.00000000-1.00000000)*"
           "(((t)-0.00000000)/2.00000000),2.00000000))";
    // Two keys at 1 s leave no span to divide by, so just the value 5 remains.
    QTest::newRow("same time: the later key counts")
        << animated(0, {key(1, 3), key(1, 5)}) << "t" << 1.0 << "5.00000000";
    // Scale 2 puts the keys of 1 s and 2 s at 2 and 4, and the divisor is the scaled span, 2.
    QTest::newRow("time scale moves the keys")
        << animated(0, {key(1, 0), key(2, 1)}) << "t" << 2.0
        << "if(lt((t),2.00000000),0.00000000,if(lt((t),4.00000000),0.00000000+(1.00000000-0.00000000)*"
           "(((t)-2.00000000)/2.00000000),1.00000000))";
    QTest::newRow("hold keeps the value until the next key")
        << animated(0, {key(0, 4, Interpolation::Hold), key(1, 8)}) << "T" << 1.0
        << "if(lt((T),0.00000000),4.00000000,if(lt((T),1.00000000),4.00000000+(8.00000000-4.00000000)*(0),"
           "8.00000000))";
    QTest::newRow("ease in")
        << animated(0, {key(0, 0, Interpolation::EaseIn), key(1, 1)}) << "t" << 1.0
        << "if(lt((t),0.00000000),0.00000000,if(lt((t),1.00000000),0.00000000+(1.00000000-0.00000000)*"
           "(pow(((t)-0.00000000)/1.00000000,2)),1.00000000))";
    QTest::newRow("ease out")
        << animated(0, {key(0, 0, Interpolation::EaseOut), key(1, 1)}) << "t" << 1.0
        << "if(lt((t),0.00000000),0.00000000,if(lt((t),1.00000000),0.00000000+(1.00000000-0.00000000)*"
           "(1-pow(1-(((t)-0.00000000)/1.00000000),2)),1.00000000))";
    QTest::newRow("ease in-out")
        << animated(0, {key(0, 0, Interpolation::EaseInOut), key(1, 1)}) << "t" << 1.0
        << "if(lt((t),0.00000000),0.00000000,if(lt((t),1.00000000),0.00000000+(1.00000000-0.00000000)*"
           "(if(lt(((t)-0.00000000)/1.00000000,0.5),2*pow(((t)-0.00000000)/1.00000000,2),"
           "1-pow(-2*(((t)-0.00000000)/1.00000000)+2,2)/2)),1.00000000))";
    // A number may take the place of the time variable: 3 lies past the last key at 1 s, so the
    // result is 10.
    QTest::newRow("constant time of a still")
        << animated(0, {key(0, 0), key(1, 10)}) << "3.00000000" << 1.0
        << "if(lt((3.00000000),0.00000000),0.00000000,if(lt((3.00000000),1.00000000),0.00000000+"
           "(10.00000000-0.00000000)*(((3.00000000)-0.00000000)/1.00000000),10.00000000))";
}

void TestKeyframeExpression::exactText()
{
    QFETCH(AnimatedValue, value);
    QFETCH(QString, timeExpr);
    QFETCH(double, timeScale);
    QFETCH(QString, expected);
    QCOMPARE(keyframeExpression(value, timeExpr, timeScale), expected);
}

void TestKeyframeExpression::evaluatesLikeTheKeys_data()
{
    QTest::addColumn<QList<Keyframe>>("keys");

    // Key times fall between the samples, so no sample sits on a jump.
    const Interpolation kinds[] = {Interpolation::Linear, Interpolation::EaseIn, Interpolation::EaseOut,
                                   Interpolation::EaseInOut, Interpolation::Hold};
    // Six keys make five segments, one for each easing; the sixth key's own kind has no segment to
    // shape. The values run -4.5, -0.5, 3.5, -3.5, 0.5, 4.5, so the curve both rises and falls.
    QList<Keyframe> mixed;
    for (int i = 0; i < 6; ++i)
        mixed << key(0.1005 + i * 0.2, (i * 37 % 11) - 4.5, kinds[i % 5]);
    QTest::newRow("every easing, chained") << mixed;

    // The last key falls at 0.0105 + 149 * 0.02 = 2.9905 s, inside the 3.5 s that are evaluated.
    QList<Keyframe> many;
    for (int i = 0; i < 150; ++i)
        many << key(0.0105 + i * 0.02, std::sin(i * 0.7) * 100, kinds[i % 5]);
    QTest::newRow("150 keys, balanced") << many;
}

// Both key lists are in time order, which reference() needs. Running for 3.5 s also covers the
// values held before the first key and after the last.
void TestKeyframeExpression::evaluatesLikeTheKeys()
{
    QFETCH(QList<Keyframe>, keys);
    const QString expression = keyframeExpression(animated(0, keys), QStringLiteral("t"), 1.0);

    QString failure;
    const int rate = 1000;
    const QList<double> samples = evaluateWithFfmpeg(expression, rate, 3.5, &failure);
    QVERIFY2(!samples.isEmpty(), qPrintable(failure));
    for (qsizetype n = 0; n < samples.size(); ++n) {
        const double t = double(n) / rate;
        const double expected = reference(keys, t);
        if (std::fabs(samples[n] - expected) > 1e-5)
            QFAIL(qPrintable(QStringLiteral("t=%1: ffmpeg %2, expected %3").arg(t).arg(samples[n]).arg(expected)));
        // The value computed here is what FFmpeg computes from the expression.
        const double here = keyframeValueAt(animated(0, keys), t, 1.0);
        if (std::fabs(samples[n] - here) > 1e-5)
            QFAIL(qPrintable(QStringLiteral("t=%1: ffmpeg %2, here %3").arg(t).arg(samples[n]).arg(here)));
    }
}

// If each key opened its if() inside the one before, a thousand keys would nest about a thousand
// deep. Halving the list takes about ten levels, and a limit of 60 allows several parentheses at
// each.
void TestKeyframeExpression::longListsStayShallow()
{
    QList<Keyframe> keys;
    for (int i = 0; i < 1000; ++i)
        keys << key(i * 0.04, i % 3);
    const QString expression = keyframeExpression(animated(0, keys), QStringLiteral("t"), 1.0);
    QVERIFY2(nestingDepth(expression) < 60, qPrintable(QString::number(nestingDepth(expression))));
}

QTEST_GUILESS_MAIN(TestKeyframeExpression)
#include "tst_keyframeexpression.moc"
