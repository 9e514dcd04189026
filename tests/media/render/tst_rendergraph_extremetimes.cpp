#include "rendergraphfixture.h"

#include "tests/document/extremetimesfixture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtTest>

#include <limits>

using namespace vvs;

namespace {

constexpr Tick Largest = std::numeric_limits<Tick>::max();
constexpr Tick Smallest = std::numeric_limits<Tick>::min();

QStringList argsAfter(const QStringList &args, const QString &flag)
{
    QStringList values;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == flag)
            values << args[i + 1];
    }
    return values;
}

// Seeks and lengths are plain numbers and every number in the graph is
// finite: ffmpeg refuses "nan" and "inf".
void verifyNumbers(const RenderGraph &graph)
{
    for (const QString &flag : {QStringLiteral("-ss"), QStringLiteral("-t")}) {
        for (const QString &value : argsAfter(graph.inputArgs, flag)) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            QVERIFY2(ok && std::isfinite(seconds), qPrintable(value));
            if (flag == QLatin1String("-t"))
                QVERIFY2(seconds >= 0, qPrintable(value));
        }
    }
    static const QRegularExpression nonFinite(QStringLiteral("\\b(nan|inf)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!nonFinite.match(graph.filterGraph).hasMatch(), qPrintable(graph.filterGraph));
}

} // namespace

// Project files with times at and beyond the reader's bound render like any
// other; clip times set without the reader cannot overflow the render either.
class TestRenderGraphExtremeTimes : public QObject
{
    Q_OBJECT

private slots:
    void projectFileRenders_data() { extremetimes::addRows(); }
    void projectFileRenders()
    {
        QFETCH(QString, place);
        QFETCH(QString, stored);
        Project project;
        QVERIFY(project.fromJson(extremetimes::projectFile(QCoreApplication::applicationFilePath(), place, stored)));

        RenderGraph graph;
        QString error;
        QVERIFY2(buildRenderGraph(project, graph, &error, -1, false, false), qPrintable(error));
        QCOMPARE(graph.duration, std::max(project.duration(), TicksPerSecond));
        verifyNumbers(graph);
        QVERIFY2(buildRenderGraph(project, graph, &error, -1, true, false), qPrintable(error));
        verifyNumbers(graph);

        // One frame at the start, inside the ordinary clip, near the end and
        // at the bound: each input reads exactly one frame.
        for (const Tick at : {Tick(0), Tick(40500000), std::max<Tick>(0, project.duration() - 1), TickLimit}) {
            QVERIFY2(buildRenderGraph(project, graph, &error, at, false, false), qPrintable(error));
            QCOMPARE(graph.duration, Tick(40000));
            verifyNumbers(graph);
            for (const QString &length : argsAfter(graph.inputArgs, QStringLiteral("-t")))
                QCOMPARE(length, QStringLiteral("0.040000"));
        }
    }

    void unboundedClipTimes()
    {
        Project project;
        const MediaAsset a = renderfixture::asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
        project.assets << a;
        // A reversed clip whose source ends less than a frame after the
        // smallest Tick: its one frame is read from the start of its range.
        Clip reversed = renderfixture::clip(a, 0, Smallest, Smallest + 1000);
        reversed.reverse = true;
        project.tracks[0].clips << reversed;
        RenderGraph graph;
        QVERIFY(buildRenderGraph(project, graph, nullptr, 0, false, false));
        QCOMPARE(argsAfter(graph.inputArgs, QStringLiteral("-ss")),
                 QStringList{QString::number(double(Smallest) / TicksPerSecond, 'f', 6)});

        // A clip ending past the largest Tick makes the timeline that long.
        project.tracks[0].clips = {renderfixture::clip(a, Largest - 10)};
        QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
        QCOMPARE(graph.duration, Largest);
        verifyNumbers(graph);
    }
};

QTEST_GUILESS_MAIN(TestRenderGraphExtremeTimes)
#include "tst_rendergraph_extremetimes.moc"
