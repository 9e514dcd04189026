// The title step's filter text: placement, look, animations, typewriter
// steps and labels. Runs without a GUI application, so text widths are
// unknown and every typewriter step is centred.
#include "rendergraphfixture.h"

#include "media/render/filterescape.h"
#include "media/render/titleanimation.h"
#include "media/render/titlefonts.h"

#include <QRegularExpression>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

namespace {

constexpr Tick Second = TicksPerSecond;

Clip textClip(const QString &text, Tick start = 0, Tick length = 5 * Second)
{
    // The source range starts at 0 and is as long as the clip, so the title covers [start, start +
    // length) on the timeline.
    Clip c;
    c.name = QStringLiteral("title");
    c.text = text;
    c.timelineStart = start;
    c.sourceIn = 0;
    c.sourceOut = length;
    return c;
}

// Adds a track of `kind` holding the clips; the reference lasts until the
// track list changes.
Track &addTextTrack(Project &project, TrackKind kind, const QList<Clip> &clips)
{
    Track &track = *project.track(project.addTrack(kind));
    // The clips are assigned as given, overlaps included, which several tests rely on.
    track.clips = clips;
    return track;
}

// The drawtext statements of a finished graph, in order.
QStringList drawtextStatements(const RenderGraph &graph)
{
    QStringList statements;
    // Statements are split at semicolons without a backslash before them, since an escaped one
    // belongs to a title's text or to a command list. A drawtext that receives commands is written
    // with an instance name, "drawtext@vt2=", so both forms are looked for.
    for (const QString &statement : graph.filterGraph.split(QRegularExpression(QStringLiteral("(?<!\\\\);"))))
        if (statement.contains(QLatin1String("drawtext=")) || statement.contains(QLatin1String("drawtext@")))
            statements << statement;
    return statements;
}

QString fontOption(const QString &family, const QString &text)
{
    // The font path depends on the machine, so the expected text is built with the same resolver
    // and escaping. The trailing colon joins it to the next option.
    return QStringLiteral("fontfile=") + escapeFilterValue(resolveTitleFontFile(family, text)) + QLatin1Char(':');
}

QString outputLabel(const QString &statement)
{
    const qsizetype open = statement.lastIndexOf(QLatin1Char('['));
    // The statement must end with its output label. In "text=x[vt1]" the bracket is at 6 and the
    // size is 11, so 11 - 6 - 2 = 3 characters are taken: "vt1".
    return statement.mid(open + 1, statement.size() - open - 2);
}

} // namespace

// Each test builds its own project and reads the filter text without running ffmpeg, so exact
// strings can be compared.
class TestTitlesText : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void labelsFollowClipOverlays();
    void look_data();
    void look();
    void animations_data();
    void animations();
    void typewriterSteps_data();
    void typewriterSteps();
    void typewriterTiming_data();
    void typewriterTiming();
    void singleFrame();
    void selection();
    void textIsEscaped();
    void windowedBuildDrawsItsWindowOnly();
};

void TestTitlesText::workedExample()
{
    Project project;
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << video;
    // A new project already has a video track at index 0.
    project.tracks[0].clips << clip(video, 0);
    addTextTrack(project, TrackKind::Title, {textClip(QStringLiteral("Hello"))});

    // It starts out false, so the check below passes only if the build reports success itself.
    bool ok = false;
    const RenderGraph graph = build(project, -1, false, true, &ok);
    QVERIFY(ok);
    const QStringList statements = drawtextStatements(graph);
    QCOMPARE(statements.size(), 1);
    // The values follow from a 1920 x 1080 canvas at 30 fps: y is 0.18 * 1080 = 194.40, and half a
    // frame is 1/60 s, so a title from 0 to 5 s is enabled from -0.016667 to 4.983333. Shifting by
    // half a frame keeps rounding of t from dropping or adding a frame at either end. The label is
    // vt1 because the video overlay vo0 took number 0.
    QCOMPARE(statements.first(),
             QStringLiteral("[vo0]drawtext=") + fontOption(QStringLiteral("Segoe UI"), QStringLiteral("Hello"))
                 + QStringLiteral("fontcolor=0xffffff:alpha='1.00000000':fontsize=48:"
                                  "x='((1920/2)+(0.00000000))-text_w/2':y='(194.40)+(0.00000000)':"
                                  "enable='gte(t,-0.016667)*lt(t,4.983333)':expansion=none:text=Hello[vt1]"));
    QCOMPARE(renderfixture::pictureBeforeClose(graph), QStringLiteral("vt1"));
    QVERIFY(renderfixture::graphBeforeClose(graph).endsWith(statements.first()));
}

void TestTitlesText::labelsFollowClipOverlays()
{
    Project project;
    // The title track comes first, yet titles are drawn after the pictures.
    // Titles that follow one another share a drawtext; one that overlaps
    // them gets its own, drawn above. The counter still counts titles.
    Clip typewriter = textClip(QStringLiteral("abc"), 0, 5 * Second);
    typewriter.textAnimation = QStringLiteral("typewriter");
    addTextTrack(project, TrackKind::Title,
                 {textClip(QStringLiteral("one")), textClip(QStringLiteral("two"), 5 * Second), typewriter});
    // Moving the title track to the front shifts the video track to index 1.
    project.tracks.move(project.tracks.size() - 1, 0);
    QCOMPARE(project.tracks.first().kind, TrackKind::Title);

    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << video;
    Track &videoTrack = project.tracks[1];
    QCOMPARE(videoTrack.kind, TrackKind::Video);
    videoTrack.clips << clip(video, 0) << clip(video, 5 * Second);

    const RenderGraph graph = build(project, -1, false, true);
    QStringList labels;
    for (const QString &statement : drawtextStatements(graph))
        labels << outputLabel(statement);
    // The two video overlays take numbers 0 and 1, "one" gets 2, "two" gets 3 without a label of
    // its own, and the typewriter gets 4.
    QCOMPARE(labels, (QStringList{"vt2", "vt4"}));
    const QString shared = drawtextStatements(graph).first();
    // sendcmd stands before the drawtext in the same chain and changes its text as time passes:
    // the filter starts with "one" and is reinitialised with "two".
    QVERIFY2(shared.startsWith(QLatin1String("[vo1]sendcmd=")), qPrintable(shared));
    QVERIFY(shared.contains(QLatin1String("reinit text=two")));
    QVERIFY(shared.contains(QLatin1String(",drawtext@vt2=")));
    QVERIFY(shared.endsWith(QLatin1String(":text=one[vt2]")));
    QVERIFY(drawtextStatements(graph).at(1).startsWith(QLatin1String("[vt2]sendcmd=")));
    QCOMPARE(renderfixture::pictureBeforeClose(graph), QStringLiteral("vt4"));
}

void TestTitlesText::look_data()
{
    // The track kind travels as an int and is cast back in look().
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("outline");
    QTest::addColumn<QColor>("outlineColour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("expected"); // from "fontcolor=" to ":text="

    // The places are %1 for the text colour, %2 for the y position and %3 for the outline and box
    // options, which follow expansion=none.
    const QString plainTitle = QStringLiteral(
        "fontcolor=0x%1:alpha='1.00000000':fontsize=48:x='((1920/2)+(0.00000000))-text_w/2':"
        "y='(%2)+(0.00000000)':enable='gte(t,-0.016667)*lt(t,4.983333)':expansion=none%3:text=");
    const QColor clear(Qt::transparent);
    const QColor black(Qt::black);
    const int title = int(TrackKind::Title);

    QTest::newRow("title base line") << title << 0.0 << black << clear << QColor(Qt::white)
                                     << plainTitle.arg("ffffff", "194.40", "");
    // The subtitle line is 0.82 * 1080 = 885.60.
    QTest::newRow("subtitle base line") << int(TrackKind::Subtitle) << 0.0 << black << clear << QColor(Qt::white)
                                        << plainTitle.arg("ffffff", "885.60", "");
    // The alpha of 10 leaves no trace: alpha stays 1.00000000, so the text colour's own
    // transparency has no effect.
    QTest::newRow("colour in lower-case hex, alpha ignored")
        << title << 0.0 << black << clear << QColor(0xAB, 0x0C, 0xEF, 10) << plainTitle.arg("ab0cef", "194.40", "");
    // A width of 2.5 becomes 3, and the outline keeps its alpha: 128 / 255 = 0.502.
    QTest::newRow("outline rounds half away from zero")
        << title << 2.5 << QColor(255, 0, 0, 128) << clear << QColor(Qt::white)
        << plainTitle.arg("ffffff", "194.40", ":borderw=3:bordercolor=0xff0000@0.502");
    // Whether an outline is written is decided before rounding: 0.4 still writes its options with
    // width 0, while 0.005 in the next row writes none.
    QTest::newRow("thin outline writes width 0") << title << 0.4 << black << clear << QColor(Qt::white)
                                                 << plainTitle.arg("ffffff", "194.40", ":borderw=0:bordercolor=0x000000@1.000");
    QTest::newRow("hairline writes no outline") << title << 0.005 << black << clear << QColor(Qt::white)
                                                << plainTitle.arg("ffffff", "194.40", "");
    QTest::newRow("outline before box")
        << title << 1.0 << black << QColor(0, 0, 255, 255) << QColor(Qt::white)
        << plainTitle.arg("ffffff", "194.40",
                          ":borderw=1:bordercolor=0x000000@1.000:box=1:boxcolor=0x0000ff@1.000:boxborderw=12");
    // The box depends on the alpha alone; the other colour channels are deliberately not zero
    // here.
    QTest::newRow("transparent box colour writes no box")
        << title << 0.0 << black << QColor(40, 50, 60, 0) << QColor(Qt::white) << plainTitle.arg("ffffff", "194.40", "");
}

void TestTitlesText::look()
{
    QFETCH(int, kind);
    QFETCH(double, outline);
    QFETCH(QColor, outlineColour);
    QFETCH(QColor, background);
    QFETCH(QColor, colour);
    QFETCH(QString, expected);

    Clip c = textClip(QStringLiteral("x"));
    c.outlineWidth = outline;
    c.outlineColor = outlineColour;
    c.backgroundColor = background;
    c.textColor = colour;
    Project project;
    addTextTrack(project, TrackKind(kind), {c});

    const QStringList statements = drawtextStatements(build(project, -1, false, true));
    QCOMPARE(statements.size(), 1);
    const QString &statement = statements.first();
    const qsizetype from = statement.indexOf(QLatin1String("fontcolor="));
    // Adding 6 includes ":text=" itself. The slice starts after the font path, which leaves the
    // machine-dependent part out of the comparison.
    const qsizetype to = statement.indexOf(QLatin1String(":text=")) + 6;
    QCOMPARE(statement.mid(from, to - from), expected);
}

void TestTitlesText::animations_data()
{
    QTest::addColumn<QString>("animation");
    QTest::addColumn<Tick>("clipLength");
    QTest::addColumn<QStringList>("expected"); // alpha, offsetX, offsetY, fontScale

    // Here %1 is the animation's duration, and T stands for the time since the clip began.
    const QString in = QStringLiteral("clip((T)/%1,0,1)");
    // Here %1 is the clip's length and %2 the duration, so the value falls from 1 to 0 over the
    // last part of the clip.
    const QString out = QStringLiteral("clip((%1-(T))/%2,0,1)");
    // The ease is fast at first and slow at the end: halfway through, it has already reached 1 -
    // 0.5^3 = 0.875.
    const QString ease = QStringLiteral("(1-pow(1-%1,3))");
    // 0.6 s is the clip's default animation duration, as animations() never sets one.
    const QString fadeIn = in.arg("0.6000");
    const QString fadeOut = out.arg("5.0000", "0.6000");
    // The smaller of the two ramps wins, so one expression covers the entrance, the steady middle
    // and the exit.
    const QString fade = QStringLiteral("min(%1,%2)").arg(fadeIn, fadeOut);

    QTest::newRow("none") << "none" << 5 * Second << QStringList{"", "", "", ""};
    QTest::newRow("empty") << "" << 5 * Second << QStringList{"", "", "", ""};
    QTest::newRow("typewriter") << "typewriter" << 5 * Second << QStringList{"", "", "", ""};
    QTest::newRow("unknown id") << "spin" << 5 * Second << QStringList{"", "", "", ""};
    QTest::newRow("ids are case-sensitive") << "Fade" << 5 * Second << QStringList{"", "", "", ""};
    QTest::newRow("fade") << "fade" << 5 * Second << QStringList{fade, "", "", ""};
    // A 1 s clip has no room for 0.6 s at both ends, so each fade is cut to 0.5 s and they meet in
    // the middle.
    QTest::newRow("fade limited to half a short clip")
        << "fade" << Second
        << QStringList{QStringLiteral("min(%1,%2)").arg(in.arg("0.5000"), out.arg("1.0000", "0.5000")), "", "", ""};
    // The title starts 0.06 * 1080 = 64.80 pixels below its place, and the offset shrinks to 0 as
    // the ease reaches 1.
    QTest::newRow("slide-up") << "slide-up" << 5 * Second
                              << QStringList{fade, "", QStringLiteral("64.80*(1-%1)").arg(ease.arg(fadeIn)), ""};
    // The distance is 0.08 * 1920 = 153.60 pixels, starting to the right.
    QTest::newRow("slide-left") << "slide-left" << 5 * Second
                                << QStringList{fade, QStringLiteral("153.60*(1-%1)").arg(ease.arg(fadeIn)), "", ""};
    // The scale starts at 0.6, overshoots to about 1.03 at 70% of the entrance and ends at exactly
    // 1, where the sine is 0. The alpha needs just 0.4 of the duration to reach 1.
    QTest::newRow("pop") << "pop" << 5 * Second
                         << QStringList{QStringLiteral("min(clip((T)/(0.6000*0.4),0,1),%1)").arg(fadeOut), "", "",
                                        QStringLiteral("(0.6+0.4*%1+0.18*sin(PI*%1))").arg(fadeIn)};
}

void TestTitlesText::animations()
{
    QFETCH(QString, animation);
    QFETCH(Tick, clipLength);
    QFETCH(QStringList, expected);

    Clip c = textClip(QStringLiteral("x"), 0, clipLength);
    c.textAnimation = animation;
    // The time variable is passed in as text, so a plain "T" shows where the expression uses it.
    const TitleAnimation result = titleAnimationExpression(c, QStringLiteral("T"), 1920, 1080);
    QCOMPARE((QStringList{result.alpha, result.offsetX, result.offsetY, result.fontScale}), expected);
}

void TestTitlesText::typewriterSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("animation");
    // Each number is the length, in UTF-16 code units, of the text shown at that step.
    QTest::addColumn<QList<qsizetype>>("expected");

    const QString typewriter = QStringLiteral("typewriter");
    QTest::newRow("one step per letter") << "abc" << typewriter << QList<qsizetype>{1, 2, 3};
    QTest::newRow("combining mark stays with its letter")
        << QStringLiteral("e\u0301a") << typewriter << QList<qsizetype>{2, 3};
    // The hand and the skin tone are a surrogate pair each, so the first step is 4 units long;
    // stopping at 2 would show the hand in the wrong colour first.
    QTest::newRow("emoji with skin tone is one step")
        << QStringLiteral("\U0001F44D\U0001F3FDx") << typewriter << QList<qsizetype>{4, 5};
    // Three surrogate pairs and two joiners make 3 * 2 + 2 = 8 units for one visible character.
    QTest::newRow("joined family emoji is one step")
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!") << typewriter << QList<qsizetype>{8, 9};
    QTest::newRow("Japanese") << QStringLiteral("こんにちは") << typewriter << QList<qsizetype>{1, 2, 3, 4, 5};
    QTest::newRow("empty text") << "" << typewriter << QList<qsizetype>{};
    QTest::newRow("not a typewriter") << "abc" << "fade" << QList<qsizetype>{};

    // 500 clusters: 120 steps spread evenly, never cutting a cluster.
    QString accented;
    for (int i = 0; i < 500; ++i)
        accented += QStringLiteral("a\u0301");
    QList<qsizetype> spread;
    // Step i ends after 500 * (i + 1) / 120 whole clusters of 2 units: the first after 4 clusters,
    // at 8, and the last after all 500, at 1000. Doubling after the integer division keeps each
    // end on a cluster boundary.
    for (int i = 0; i < 120; ++i)
        spread << 2 * (500 * (i + 1) / 120);
    QTest::newRow("500 clusters give 120 steps") << accented << typewriter << spread;
}

void TestTitlesText::typewriterSteps()
{
    QFETCH(QString, text);
    QFETCH(QString, animation);
    QFETCH(QList<qsizetype>, expected);

    Clip c = textClip(text);
    c.textAnimation = animation;
    // The qualifier is needed because this test method has the same name and would hide the
    // function.
    QCOMPARE(vvs::typewriterSteps(c), expected);
}

void TestTitlesText::typewriterTiming_data()
{
    QTest::addColumn<Tick>("clipLength");
    QTest::addColumn<Tick>("typing");
    QTest::addColumn<QStringList>("windows"); // from-to per step, half a frame before frames at 30 fps
    QTest::addColumn<QStringList>("texts");

    // Typing takes 0.6 s for three letters, 0.2 s each. The clip starts at 10 s, so with half a
    // frame taken off the steps start at 9.983333, 10.183333 and 10.383333, and the last one stays
    // until the clip ends at 15 s.
    QTest::newRow("three steps, last to the clip's end")
        << 5 * Second << Tick(600000)
        << QStringList{"9.983333-10.183333", "10.183333-10.383333", "10.383333-14.983333"}
        << QStringList{"a", "ab", "abc"};
    // The third letter would be due at 10.4 s, after the clip's end at 10.3 s, so it never appears
    // and the second step is cut at 10.283333.
    QTest::newRow("clip shorter than the typing")
        << Tick(300000) << Tick(600000) << QStringList{"9.983333-10.183333", "10.183333-10.283333"}
        << QStringList{"a", "ab"};
    // At 10 ms per letter the steps start at 10.00, 10.01 and 10.02 s, but frames fall at 10.000
    // and 10.033. No frame shows "ab", so "abc" follows "a" directly.
    QTest::newRow("steps no frame shows are left out")
        << 5 * Second << Tick(30000) << QStringList{"9.983333-10.016667", "10.016667-14.983333"}
        << QStringList{"a", "abc"};
}

void TestTitlesText::typewriterTiming()
{
    QFETCH(Tick, clipLength);
    QFETCH(Tick, typing);
    QFETCH(QStringList, windows);
    QFETCH(QStringList, texts);

    Clip c = textClip(QStringLiteral("abc"), 10 * Second, clipLength);
    c.textAnimation = QStringLiteral("typewriter");
    c.textAnimationDuration = typing;
    Project project;
    addTextTrack(project, TrackKind::Title, {c});

    // One drawtext starting with the first step; the commands bring the others.
    const QStringList statements = drawtextStatements(build(project, -1, false, true));
    QCOMPARE(statements.size(), 1);
    const QString &statement = statements.first();
    QVERIFY2(statement.endsWith(QStringLiteral(":text=%1[vt0]").arg(texts.first())), qPrintable(statement));
    // Without a GUI application the width is unknown: every step is centred.
    QVERIFY(statement.contains(QLatin1String("-text_w/2'")));
    // What comes before the named drawtext is the sendcmd part with its list of timed commands.
    const QString commands = statement.section(QLatin1String(",drawtext@vt0="), 0, 0);
    // The first text is already in the drawtext's own options, so there is one reinit fewer than
    // there are texts.
    QCOMPARE(commands.count(QLatin1String("reinit")), texts.size() - 1);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // The space after the window makes sure that the end time matches in full.
        QVERIFY2(commands.contains(windows.at(i) + QLatin1Char(' ')), qPrintable(commands));
        // The escaped comma ends the text value, so "ab" cannot be satisfied by "abc".
        if (i > 0)
            QVERIFY2(commands.contains(QStringLiteral("reinit text=%1\\,").arg(texts.at(i))), qPrintable(commands));
    }
}

void TestTitlesText::singleFrame()
{
    Clip fade = textClip(QStringLiteral("fade"), 2 * Second, 4 * Second);
    fade.textAnimation = QStringLiteral("fade");
    Clip typed = textClip(QStringLiteral("abcd"), 2 * Second, 4 * Second);
    typed.textAnimation = QStringLiteral("typewriter");
    typed.textAnimationDuration = 2 * Second; // 0.5 s per letter
    Clip later = textClip(QStringLiteral("later"), 3 * Second, Second);
    Project project;
    addTextTrack(project, TrackKind::Subtitle, {fade, typed, later});

    // The instant is 2.75 s, 0.75 s into the first two clips.
    const QStringList statements = drawtextStatements(build(project, 2750000));
    QCOMPARE(statements.size(), 2); // "later" does not cover the instant
    for (const QString &statement : statements) {
        // A build for one instant writes the time as a constant, so neither an enable window nor
        // an expression in t may be left in the filter.
        QVERIFY2(!statement.contains(QLatin1String("enable=")), qPrintable(statement));
        QVERIFY2(!statement.contains(QLatin1String("(t-")), qPrintable(statement));
    }
    QVERIFY(statements.at(0).contains(QLatin1String("clip((0.75000000)/0.6000,0,1)")));
    // 0.75 s in: the second step, two letters, still centred.
    QVERIFY(statements.at(1).contains(QLatin1String("-text_w/2':")));
    // 0.75 s at 0.5 s per letter is step 1 counting from 0, so two letters show. The fade title
    // took vt0.
    QVERIFY(statements.at(1).endsWith(QLatin1String(":text=ab[vt1]")));
}

void TestTitlesText::selection()
{
    Project project;
    addTextTrack(project, TrackKind::Title, {textClip(QStringLiteral("shown"))});
    Clip hidden = textClip(QStringLiteral("hidden"));
    hidden.hidden = true;
    addTextTrack(project, TrackKind::Subtitle, {hidden});
    // The returned reference is used at once, before the next addTextTrack() call changes the
    // track list.
    addTextTrack(project, TrackKind::Subtitle, {textClip(QStringLiteral("off"))}).visible = false;
    addTextTrack(project, TrackKind::Title, {textClip(QStringLiteral("muted"))}).muted = true;
    // An effect track draws no text even when its clip has some.
    addTextTrack(project, TrackKind::Effect, {textClip(QStringLiteral("effect"))});
    // A locked track draws like any other.
    const QUuid locked = project.addTrack(TrackKind::Subtitle);
    project.track(locked)->clips << textClip(QStringLiteral("locked"));
    project.track(locked)->locked = true;

    QStringList drawn;
    for (const QString &statement : drawtextStatements(build(project, -1, false, true)))
        drawn << statement.section(QLatin1String(":text="), 1).section(QLatin1Char('['), 0, 0);
    QCOMPARE(drawn, (QStringList{"shown", "locked"}));

    // With solo in force only soloed text tracks draw; audio-only draws none.
    project.track(locked)->solo = true;
    // The unsoloed "shown" title drops out, and the soloed track is drawn although it is also
    // locked.
    QCOMPARE(drawtextStatements(build(project, -1, false, true)).size(), 1);
    QVERIFY(drawtextStatements(build(project, -1, true, false)).isEmpty());
}

void TestTitlesText::textIsEscaped()
{
    // The sample mixes characters with a meaning in filter syntax, a %{pts} that drawtext could
    // expand, and a space at the end that could be trimmed.
    const QString text = QStringLiteral("It's 10:30 %{pts} C:\\dir [a;b], ok ");
    Project project;
    addTextTrack(project, TrackKind::Title, {textClip(text)});
    const QStringList statements = drawtextStatements(build(project, -1, false, true));
    QCOMPARE(statements.size(), 1);
    // expansion=none keeps %{pts} as plain text, which escaping alone is not meant to do.
    QVERIFY(statements.first().endsWith(QLatin1String(":expansion=none:text=") + escapeFilterValue(text)
                                        + QLatin1String("[vt0]")));
}

void TestTitlesText::windowedBuildDrawsItsWindowOnly()
{
    Project project;
    addTextTrack(project, TrackKind::Subtitle,
                 {textClip(QStringLiteral("before"), 0, Second), textClip(QStringLiteral("across"), Second, 2 * Second),
                  textClip(QStringLiteral("after"), 4 * Second, Second)});
    RenderGraph graph;
    // The window runs from 2 s to 4 s. "across" covers 1 to 3 s and overlaps it; "after" starts
    // exactly at 4 s and is left out, so the end is exclusive. The title kept is vt0, so the
    // skipped ones take no number.
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, true, TimelineWindow{2 * Second, 4 * Second}));
    const QStringList statements = drawtextStatements(graph);
    QCOMPARE(statements.size(), 1);
    QVERIFY(statements.first().endsWith(QLatin1String(":text=across[vt0]")));
}

// The guiless main is part of the set-up: with a GUI application text could be measured, and the
// checks for steps centred with text_w would no longer hold.
QTEST_GUILESS_MAIN(TestTitlesText)
#include "tst_titles_text.moc"
