// Titles and subtitles drawn by the real ffmpeg with the installed fonts.
#include "rendergraphfixture.h"

#include "media/render/filterescape.h"
#include "media/render/titlefonts.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int Width = 320;
constexpr int Height = 120;
// Packed rgb24 has three bytes per pixel and no padding between rows: 320 * 120 * 3 = 115200
// bytes.
constexpr qsizetype FrameBytes = Width * Height * 3;
// At 10 frames per second frame n shows the instant n / 10 s, which is how the tests below pick
// their frames.
constexpr double Rate = 10;

// rgb24 frames of one run, one canvas after another.
struct Frames
{
    int exitCode = -1;
    QByteArray bytes;
    QString log;

    // The division drops an incomplete frame at the end of the output.
    qsizetype count() const { return bytes.size() / FrameBytes; }
    // Keep n below count(): past the end mid() returns a short or empty array, and pixel() and
    // areaOf() expect a full frame.
    QByteArray frame(qsizetype n) const { return bytes.mid(n * FrameBytes, FrameBytes); }
};

Frames runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    // With -nostdin ffmpeg does not wait for keyboard input, and the error log level leaves the
    // log empty unless something went wrong.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error"} + args);
    // QProcess goes on reading both output channels into memory while it waits, so a long video
    // cannot fill the pipe and stall ffmpeg.
    ffmpeg.waitForFinished(120000);
    return {ffmpeg.exitCode(), ffmpeg.readAllStandardOutput(), QString::fromUtf8(ffmpeg.readAllStandardError())};
}

QStringList rawVideoOutput()
{
    // Raw video has no header, which lets frame n start exactly at byte n * FrameBytes.
    return {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"};
}

// The log of a failed run ends with the graph.
Frames render(const RenderGraph &graph)
{
    // ffmpeg applies options to the file that follows them, so the inputs come first and the
    // format options stand directly before the output.
    Frames run = runFfmpeg(graph.inputArgs
                           + QStringList{"-filter_complex", graph.filterGraph, "-map",
                                         QStringLiteral("[%1]").arg(graph.videoLabel)}
                           + rawVideoOutput());
    if (run.exitCode != 0)
        run.log += QLatin1Char('\n') + graph.filterGraph;
    return run;
}

QRgb pixel(const QByteArray &frame, int x, int y)
{
    const qsizetype at = (qsizetype(y) * Width + x) * 3;
    // A plain char may be signed and would turn a channel value of 200 into -56; the uchar casts
    // keep 0 to 255.
    return qRgb(uchar(frame[at]), uchar(frame[at + 1]), uchar(frame[at + 2]));
}

// Where pixels of one kind were drawn, and how many.
struct Area
{
    // The rectangle starts out null, and uniting a null rectangle with a pixel gives that pixel,
    // so the bounds stay null when nothing matched.
    QRect bounds;
    int pixels = 0;
};

template<typename Test>
Area areaOf(const QByteArray &frame, Test test)
{
    Area area;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (!test(pixel(frame, x, y)))
                continue;
            area.bounds |= QRect(x, y, 1, 1);
            ++area.pixels;
        }
    }
    return area;
}

bool isWhite(QRgb c)
{
    // The high threshold counts solid letter strokes and leaves out soft edges and text that is
    // partly faded.
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}

// Anything drawn on the black canvas, however faint.
bool isLit(QRgb c)
{
    return qMax(qRed(c), qMax(qGreen(c), qBlue(c))) > 40;
}

bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

bool isBlue(QRgb c)
{
    // The box in outlineAndBox() has alpha 200 over black, which leaves blue at about 200, so the
    // threshold lies well below 255.
    return qBlue(c) > 120 && qRed(c) < 60 && qGreen(c) < 60;
}

bool isGreen(QRgb c)
{
    // ffmpeg's colour "green" is (0, 128, 0), not full green, hence the threshold of 100.
    return qGreen(c) > 100 && qRed(c) < 60 && qBlue(c) < 60;
}

Clip textClip(const QString &text, Tick length = 2 * Second)
{
    // The other fields keep their defaults; tests override what they need on the returned copy.
    Clip c;
    c.text = text;
    c.fontFamily = QStringLiteral("DejaVu Sans");
    c.fontSize = 32;
    c.sourceOut = length;
    return c;
}

void setUp(Project &project)
{
    setCanvas(project, Width, Height, Rate);
}

// A project of one title track holding `title`, rendered whole or at one instant.
Frames renderTitle(const Clip &title, Tick atTick = -1, RenderGraph *built = nullptr)
{
    Project project;
    setUp(project);
    project.track(project.addTrack(TrackKind::Title))->clips << title;
    const RenderGraph graph = build(project, atTick);
    // The graph is handed out before rendering, so a test can inspect it, or change a copy and
    // render that for comparison.
    if (built)
        *built = graph;
    return render(graph);
}

} // namespace

class TestTitlesFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() first and skips the other tests if it fails.
    void initTestCase();
    void animations_data();
    void animations();
    void outlineAndBox();
    void typewriterGrowsFromItsLeftEdge();
    void japaneseDrawsGlyphsNotBoxes();
    void subtitlesDrawOverTheirClipOnTheirLine();
    void awkwardTextArrivesExactly();
    void controlCharactersAreLeftOut();

private:
    QTemporaryDir m_dir;
};

void TestTitlesFfmpeg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!availableTitleFonts().isEmpty(), "no title font installed");
}

void TestTitlesFfmpeg::animations_data()
{
    QTest::addColumn<QString>("animation");
    QTest::newRow("none") << "none";
    QTest::newRow("fade") << "fade";
    QTest::newRow("slide-up") << "slide-up";
    QTest::newRow("slide-left") << "slide-left";
    QTest::newRow("pop") << "pop";
    QTest::newRow("typewriter") << "typewriter";
}

void TestTitlesFfmpeg::animations()
{
    QFETCH(QString, animation);
    Clip c = textClip(QStringLiteral("Move"));
    c.textAnimation = animation;
    // This is 0.8 s of a 2 s clip. The entrance ends at 0.8 s and the fade-out starts at 1.2 s, so
    // frame 10, at 1 s, shows the title fully settled.
    c.textAnimationDuration = 800000;
    const Frames run = renderTitle(c);
    QVERIFY2(run.exitCode == 0, qPrintable(run.log));
    QCOMPARE(run.count(), 20);

    // Frames at 0, 0.1 s, 0.2 s and 1 s (when every entrance is over).
    const Area first = areaOf(run.frame(0), isWhite);
    // A pop fades in over 0.4 of its duration: at 0.1 s its alpha is 0.1 / 0.32, about 0.31, or a
    // brightness near 80. That passes isLit() but not isWhite().
    const Area early = areaOf(run.frame(1), isLit);
    // At 0.2 s a slide has alpha 0.25, a brightness near 64, and about 42% of its distance still
    // to go: roughly 3 pixels for slide-up and 11 for slide-left.
    const Area entering = areaOf(run.frame(2), isLit);
    const Area settled = areaOf(run.frame(10), isWhite);
    QVERIFY(settled.pixels > 100);
    // Titles start at 18% of the height: 120 * 0.18 = 21.6, cut to 21, less one pixel of
    // tolerance.
    QVERIFY2(settled.bounds.top() >= int(Height * 0.18) - 1, qPrintable(QString::number(settled.bounds.top())));

    if (animation == QLatin1String("none")) {
        QCOMPARE(first.pixels, settled.pixels);
    } else if (animation == QLatin1String("typewriter")) {
        // The typewriter shows its first letter from the very first frame, so the count is above
        // zero but below that of the whole word.
        QVERIFY(first.pixels > 0 && first.pixels < settled.pixels);
    } else {
        QCOMPARE(first.pixels, 0); // every entrance starts invisible
    }
    // The entering frames were measured with isLit(), so the settled frame is measured the same
    // way; isWhite() bounds would leave out the soft edges and shift the comparison.
    const Area settledLit = areaOf(run.frame(10), isLit);
    if (animation == QLatin1String("slide-up"))
        QVERIFY(entering.pixels > 0 && entering.bounds.top() > settledLit.bounds.top());
    if (animation == QLatin1String("slide-left"))
        QVERIFY(entering.pixels > 0 && entering.bounds.left() > settledLit.bounds.left());
    if (animation == QLatin1String("pop"))
        QVERIFY2(early.pixels > 0 && early.bounds.width() < settledLit.bounds.width(),
                 qPrintable(QStringLiteral("%1 %2").arg(early.bounds.width()).arg(settledLit.bounds.width())));

    // The last frame: everything but the typewriter fades out at the end.
    const Area last = areaOf(run.frame(19), isWhite);
    if (animation == QLatin1String("none") || animation == QLatin1String("typewriter"))
        QCOMPARE(last.pixels, settled.pixels);
    else
        QVERIFY(last.pixels < settled.pixels);
}

void TestTitlesFfmpeg::outlineAndBox()
{
    Clip c = textClip(QStringLiteral("Box"));
    c.outlineWidth = 3;
    c.outlineColor = QColor(255, 0, 0);
    c.backgroundColor = QColor(0, 0, 255, 200);
    const Frames run = renderTitle(c, Second);
    QVERIFY2(run.exitCode == 0, qPrintable(run.log));
    QCOMPARE(run.count(), 1);
    const Area text = areaOf(run.frame(0), isWhite);
    const Area outline = areaOf(run.frame(0), isRed);
    const Area box = areaOf(run.frame(0), isBlue);
    QVERIFY(text.pixels > 50 && outline.pixels > 50 && box.pixels > 50);
    // The outline wraps the letters; the box reaches 12 pixels beyond them.
    QVERIFY(outline.bounds.contains(text.bounds));
    // Shrinking the outline by two pixels on each side leaves some slack at its edges.
    QVERIFY(box.bounds.contains(outline.bounds.adjusted(2, 2, -2, -2)));
    QVERIFY(box.bounds.left() <= text.bounds.left() - 12);
}

void TestTitlesFfmpeg::typewriterGrowsFromItsLeftEdge()
{
    Clip c = textClip(QStringLiteral("WWWW"));
    c.textAnimation = QStringLiteral("typewriter");
    c.textAnimationDuration = 800000; // one letter every 0.2 s
    RenderGraph graph;
    const Frames run = renderTitle(c, -1, &graph);
    QVERIFY2(run.exitCode == 0, qPrintable(run.log));
    // text_w is the width of the text drawn at that moment. Centring on it would move the left
    // edge with each new letter, so x has to be computed from the measured width of the full text.
    QVERIFY2(!graph.filterGraph.contains(QLatin1String("text_w")), qPrintable(graph.filterGraph));
    const Area one = areaOf(run.frame(0), isWhite);
    // The second letter is due at 0.2 s, which is exactly frame 2.
    const Area two = areaOf(run.frame(2), isWhite);
    const Area all = areaOf(run.frame(10), isWhite);
    QVERIFY(one.bounds.width() < two.bounds.width() && two.bounds.width() < all.bounds.width());
    QVERIFY(qAbs(one.bounds.left() - all.bounds.left()) <= 1);
    QVERIFY(qAbs(all.bounds.center().x() - Width / 2) <= 2); // the whole text ends up centred
}

void TestTitlesFfmpeg::japaneseDrawsGlyphsNotBoxes()
{
    // A font without CJK glyphs draws one and the same box for every
    // character, so reordered text looks identical; real glyphs do not.
    const auto draw = [](const QString &text, const QString &family) {
        Clip c = textClip(text);
        c.fontFamily = family;
        const Frames run = renderTitle(c, 0);
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.log));
        // A run that gave no full frame is caught by the size check below, not here.
        return run.frame(0);
    };
    const QByteArray japanese = draw(QStringLiteral("日本語"), QStringLiteral("DejaVu Sans"));
    const QByteArray reordered = draw(QStringLiteral("語本日"), QStringLiteral("DejaVu Sans"));
    QCOMPARE(japanese.size(), FrameBytes);
    QVERIFY(areaOf(japanese, isWhite).pixels > 100);
    QVERIFY(japanese != reordered);

    // The same text drawn directly with the Latin-only font shows boxes.
    const QString dejaVu = resolveTitleFontFile(QStringLiteral("DejaVu Sans"), QStringLiteral("A"));
    // The text goes into the filter unescaped, so pass nothing that has a meaning in filter
    // syntax; the Japanese characters used here have none.
    const auto direct = [&](const QString &text) {
        return runFfmpeg(QStringList{"-f", "lavfi", "-i", QStringLiteral("color=c=black:s=%1x%2:d=0.1").arg(Width).arg(Height),
                                     "-vf",
                                     QStringLiteral("drawtext=fontfile=%1:fontsize=32:fontcolor=white:x=10:y=20:"
                                                    "expansion=none:text=%2")
                                         .arg(escapeFilterValue(dejaVu), text),
                                     "-frames:v", "1"}
                         + rawVideoOutput());
    };
    const Frames boxes = direct(QStringLiteral("日本語"));
    QCOMPARE(boxes.exitCode, 0);
    // Equal pictures for both orders prove that the characters really were drawn as identical
    // boxes, which gives the check after it its meaning.
    QCOMPARE(boxes.frame(0), direct(QStringLiteral("語本日")).frame(0));
    QVERIFY(boxes.frame(0) != japanese);
}

void TestTitlesFfmpeg::subtitlesDrawOverTheirClipOnTheirLine()
{
    const QString green = m_dir.filePath(QStringLiteral("green.png"));
    // The -y flag matters together with -nostdin: ffmpeg could not ask whether to overwrite an
    // existing file.
    const Frames made = runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=green:s=%1x%2").arg(Width).arg(Height),
                                   "-frames:v", "1", "-y", green});
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));

    Project project;
    setUp(project);
    // The subtitle track comes before the video track and still draws above it.
    Clip subtitle = textClip(QStringLiteral("sub"));
    subtitle.fontSize = 16;
    project.track(project.addTrack(TrackKind::Subtitle))->clips << subtitle;
    // The subtitle track goes to the front and pushes the project's initial video track to index
    // 1, where the picture clip is added below.
    project.tracks.move(project.tracks.size() - 1, 0);
    const MediaAsset picture = asset(MediaKind::Image, green, Width, Height);
    project.assets << picture;
    project.tracks[1].clips << clip(picture, 0, 0, 2 * Second);
    project.track(project.addTrack(TrackKind::Title))->clips << textClip(QStringLiteral("Top"));

    const Frames run = render(build(project, Second));
    QVERIFY2(run.exitCode == 0, qPrintable(run.log));
    const QByteArray frame = run.frame(0);
    // A green corner shows that the picture was drawn, so the subtitle is tested over a clip and
    // not over the bare canvas.
    QVERIFY(isGreen(pixel(frame, 2, 2)));

    // Split the frame at its middle: the title sits above, the subtitle below.
    QByteArray top = frame.left(FrameBytes / 2);
    // Each half is padded back to a full frame with black, because areaOf() reads Width * Height
    // pixels; the padding also keeps y positions relative to the whole frame.
    top.append(QByteArray(FrameBytes / 2, '\0'));
    QByteArray bottom(FrameBytes / 2, '\0');
    bottom.append(frame.mid(FrameBytes / 2));
    const Area title = areaOf(top, isWhite);
    const Area sub = areaOf(bottom, isWhite);
    QVERIFY(title.pixels > 50 && sub.pixels > 20);
    // Subtitles start at 82% of the height: 120 * 0.82 = 98.4, cut to 98, less one pixel of
    // tolerance.
    QVERIFY2(sub.bounds.top() >= int(Height * 0.82) - 1, qPrintable(QString::number(sub.bounds.top())));
    QVERIFY(sub.bounds.width() < title.bounds.width()); // 16 px against 32 px letters
}

void TestTitlesFfmpeg::awkwardTextArrivesExactly()
{
    // Drawn from a text file, the same text needs no escaping at all: the
    // two pictures match only when every character survived the graph.
    const QString text = QStringLiteral(" It's 5:30 %{pts} C:\\x [a;b], \\' ");
    const QString textFile = m_dir.filePath(QStringLiteral("text.txt"));
    QFile file(textFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // The file must be closed before ffmpeg opens it, or the text might still sit in the buffer.
    file.close();

    Clip c = textClip(text);
    c.fontSize = 16;
    RenderGraph graph;
    const Frames titled = renderTitle(c, 0, &graph);
    QVERIFY2(titled.exitCode == 0, qPrintable(titled.log));

    // The same graph with the text read from the file instead.
    RenderGraph fromFile = graph;
    const QString textOption = QStringLiteral(":text=") + escapeFilterValue(text) + QStringLiteral("[vt0]");
    // Without this check a replace() that found nothing would leave both graphs equal, and the
    // comparison would pass without testing anything.
    QVERIFY(fromFile.filterGraph.contains(textOption));
    fromFile.filterGraph.replace(textOption,
                                 QStringLiteral(":textfile=") + escapeFilterValue(textFile) + QStringLiteral("[vt0]"));
    const Frames reference = render(fromFile);
    QVERIFY2(reference.exitCode == 0, qPrintable(reference.log));
    // Two blank pictures would also be equal, so this makes sure that text was drawn at all.
    QVERIFY(areaOf(titled.frame(0), isWhite).pixels > 50);
    QVERIFY(titled.frame(0) == reference.frame(0));
}

// A NUL (from a project file or a mis-decoded subtitle) would cut the
// command line short; it and the other control characters draw nothing.
void TestTitlesFfmpeg::controlCharactersAreLeftOut()
{
    QString text = QStringLiteral("A");
    text += QChar(0);
    text += QStringLiteral("B\r\x1b\u0085C");
    const Frames titled = renderTitle(textClip(text), 0);
    QVERIFY2(titled.exitCode == 0, qPrintable(titled.log));
    const Frames reference = renderTitle(textClip(QStringLiteral("ABC")), 0);
    QVERIFY2(reference.exitCode == 0, qPrintable(reference.log));
    QVERIFY(areaOf(titled.frame(0), isWhite).pixels > 50);
    QVERIFY(titled.frame(0) == reference.frame(0));
}

// The GUI application made by QTEST_MAIN is what lets the build measure text; without it the
// typewriter would centre each step on text_w.
QTEST_MAIN(TestTitlesFfmpeg)
#include "tst_titles_ffmpeg.moc"
