// The timeline's picture, probed pixel by pixel in the dark and the light
// theme, and the strip and waveform caches behind it.

#include "timelinefixture.h"

#include "app/text/phraselookup.h"
#include "app/text/translation.h"
#include "app/theme.h"
#include "views/timeline/timelinecaches.h"
#include "views/timeline/timelineclipbody.h"
#include "media/services/filmstripservice.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTranslator>

using namespace vvs;
using namespace vvs::testing;

namespace {

const ThemeTokens &colors()
{
    return Theme::instance().tokens();
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

bool near(QRgb actual, const QColor &expected, int tolerance = 2)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance
           && std::abs(qGreen(actual) - expected.green()) <= tolerance
           && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

#define QCOMPARE_COLOR(image, x, y, expected)                                                                  \
    QVERIFY2(near((image).pixel((x), (y)), (expected)),                                                        \
             qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                     \
                            .arg(x)                                                                            \
                            .arg(y)                                                                            \
                            .arg(QColor((image).pixel((x), (y))).name(), QColor(expected).name())))

QImage render(TimelineWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// Tile k of the strip is a flat colour that names k.
QColor tileColor(int k)
{
    return QColor(4 * k, 255 - 4 * k, 60);
}

void writeStrip(const QString &path)
{
    QImage strip(3840, 36, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int k = 0; k < 60; ++k)
        painter.fillRect(QRect(64 * k, 0, 64, 36), tileColor(k));
    painter.end();
    QVERIFY(strip.save(path));
}

// 200 samples a second: silence for the first half, then loud.
void writeWaveform(const QString &path, int seconds)
{
    QByteArray bytes;
    const int count = seconds * 200;
    bytes.reserve(2 * count);
    for (int i = 0; i < count; ++i) {
        const qint16 v = i < count / 2 ? 0 : -16384;
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The English side of the phrase table, as the application installs it.
class EnglishPhrases : public QTranslator
{
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return vvs::lookupPhrase(QString::fromUtf8(sourceText), false);
    }
};

// Fixture with files: a strip for the video assets and a waveform for the
// sound; clips carry no label so that no text covers the probes.
struct PaintFixture : TimelineFixture
{
    QTemporaryDir dir;
    PaintFixture()
    {
        widget.resize(1200, 300);
        writeStrip(FilmstripService::stripPathFor(*project.asset(video), dir.path()));
        writeStrip(FilmstripService::stripPathFor(*project.asset(silent), dir.path()));
        writeWaveform(dir.filePath(QStringLiteral("sound.wave")), 10);
        project.asset(sound)->waveformPath = dir.filePath(QStringLiteral("sound.wave"));
    }
    QUuid placeBare(const QUuid &trackId, Tick start, Tick in, Tick out, const QUuid &assetId = {})
    {
        const QUuid id = place(trackId, start, in, out, assetId);
        clip(id).name.clear();
        return id;
    }
};

} // namespace

class TimelinePaintingTest : public QObject
{
    Q_OBJECT

private slots:
    void layers_data();
    void layers();
    void badges_data();
    void badges();
    void hiddenClipHasNoFill();
    void inPointOnly();
    void emptyHint();
    void rangeLabelsHoldTheirWord_data();
    void rangeLabelsHoldTheirWord();
    void trackNamesAreWhole_data();
    void trackNamesAreWhole();
    void frozenClipShowsOneFrame();
    void filmstripTiles_data();
    void filmstripTiles();
    void stripHeight_data();
    void stripHeight();
    void missingStripAskedForOnce();
    void waveformColumns();
    void partialRepaintMatchesFullPaint_data();
    void partialRepaintMatchesFullPaint();
    void labelsStayInsideTheirClip();
    void waveformTilesMatchTheWholeImage();
    void clipBodiesFromPiecesMatchDrawnOnes_data();
    void clipBodiesFromPiecesMatchDrawnOnes();
    void waveformMemoryStaysBounded();
};

void TimelinePaintingTest::layers_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("dark") << int(ThemeMode::Dark);
    QTest::newRow("light") << int(ThemeMode::Light);
}

void TimelinePaintingTest::layers()
{
    QFETCH(int, mode);
    Theme::instance().setMode(ThemeMode(mode));
    PaintFixture f;
    const QUuid plain = f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second);
    const QUuid selected = f.placeBare(f.audioTrack, 1 * Second, 0, 3 * Second);
    f.project.asset(f.sound)->waveformPath.clear(); // a plain body on the audio row
    Marker marker;
    marker.time = 6 * Second;
    marker.color = QColor(200, 30, 30);
    f.project.markers.append(marker);
    f.widget.selectClip(selected);
    f.widget.selectTrack(f.videoTrack);
    f.widget.setPlayhead(5 * Second);
    f.widget.setInPoint(7 * Second);
    QVERIFY(f.widget.setOutPoint(9 * Second));
    Q_UNUSED(plain);

    const QImage image = render(f.widget);
    const ThemeTokens &c = colors();
    QCOMPARE_COLOR(image, 1100, 250, c.canvas);           // below the rows
    QCOMPARE_COLOR(image, 190, 22, c.panel);              // ruler between ticks
    QCOMPARE_COLOR(image, 1100, 60, c.surface);           // first row
    QCOMPARE_COLOR(image, 1100, 120, c.panel);            // second row
    QCOMPARE_COLOR(image, 10, 80, c.accentSoft);          // header of the selected track
    QCOMPARE_COLOR(image, 10, 138, c.panel);              // header of the other
    QCOMPARE_COLOR(image, 500, 40, c.kindVideo);          // clip body
    QCOMPARE_COLOR(image, 500, 98, c.kindAudio);          // clip on the audio row
    QCOMPARE_COLOR(image, 240, 110, c.accent);            // outline of the selected clip
    QCOMPARE_COLOR(image, 740, 250, QColor(200, 30, 30)); // project marker
    QCOMPARE_COLOR(image, 640, 250, c.playheadLine);      // playhead
    QCOMPARE_COLOR(image, 640, 2, c.playheadLine);        // its head in the ruler
    QCOMPARE_COLOR(image, 940, 250, over(QColor(0, 120, 212, 30), c.canvas)); // in/out range
    QCOMPARE_COLOR(image, 840, 250, c.accent);            // in line
    QCOMPARE_COLOR(image, 1040, 250, c.accent);           // out line
    QCOMPARE_COLOR(image, 841, 1, c.accent);              // in label box
    QCOMPARE_COLOR(image, 1023, 1, c.accent);             // out label box
    QVERIFY(!near(image.pixel(240, 52), c.accent));       // unselected clip: no accent outline
}

void TimelinePaintingTest::badges_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QPoint>("probe");        // relative to the clip's top-left
    QTest::addColumn<QColor>("badge");        // invalid: the clip's plain colour
    // Probes on the first column of each box, clear of its centred text.
    QTest::newRow("speed") << "speed 0.5" << QPoint(5, 38) << QColor(140, 75, 0, 240);
    QTest::newRow("speed close to one") << "speed 1.0004" << QPoint(4, 38) << QColor();
    QTest::newRow("still") << "still" << QPoint(5, 38) << QColor(25, 75, 150, 240);
    QTest::newRow("still with speed") << "still speed" << QPoint(5, 38) << QColor(25, 75, 150, 240);
    QTest::newRow("still shows no speed badge") << "still speed" << QPoint(44, 38) << QColor();
    QTest::newRow("layout") << "layout" << QPoint(266, 11) << QColor(180, 65, 10, 240);
    QTest::newRow("keyframes") << "keyframes" << QPoint(280, 39) << QColor(110, 25, 160, 240);
    QTest::newRow("mask") << "mask" << QPoint(280, 28) << QColor(15, 105, 15, 240);
    QTest::newRow("transition in") << "in" << QPoint(3, 30) << QColor(0, 100, 190, 230);
    QTest::newRow("transition out") << "out" << QPoint(296, 30) << QColor(0, 100, 190, 230);
}

void TimelinePaintingTest::badges()
{
    QFETCH(QString, what);
    QFETCH(QPoint, probe);
    QFETCH(QColor, badge);
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    const QUuid id = f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, f.image);
    Clip &c = f.clip(id);
    if (what.startsWith("speed")) {
        c.speed = what.section(' ', 1).toDouble();
        c.sourceOut = Tick(3 * Second * c.speed); // keep 300 pixels
    }
    if (what.startsWith("still")) {
        c.freezeFrame = true;
        c.freezeDuration = 3 * Second;
        if (what.endsWith("speed"))
            c.speed = 3;
    }
    if (what == "layout")
        c.transform.scaleX = 0.5;
    if (what == "keyframes")
        c.transform.opacity.keyframes.append(Keyframe{0, 1.0, Interpolation::Linear});
    if (what == "mask")
        c.maskType = QStringLiteral("ellipse");
    if (what == "in")
        c.transitionIn = QStringLiteral("wipe-left");
    if (what == "out")
        c.transitionOut = QStringLiteral("iris-out");

    const QImage image = render(f.widget);
    const QPoint at = QPoint(240, 32) + probe;
    const QColor plain = colors().kindVideo;
    QCOMPARE_COLOR(image, at.x(), at.y(), badge.isValid() ? over(badge, plain) : plain);
}

void TimelinePaintingTest::hiddenClipHasNoFill()
{
    Theme::instance().setMode(ThemeMode::Light);
    PaintFixture f;
    const QUuid id = f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, f.silent);
    f.clip(id).hidden = true;
    f.widget.setFilmstripDirectory(f.dir.path());
    const QImage image = render(f.widget);
    QCOMPARE_COLOR(image, 300, 50, colors().surface); // neither fill nor strip
}

void TimelinePaintingTest::inPointOnly()
{
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    f.widget.setInPoint(7 * Second);
    const QImage image = render(f.widget);
    QCOMPARE_COLOR(image, 840, 250, colors().accent);
    QCOMPARE_COLOR(image, 940, 250, colors().canvas); // no range fill
}

// The hint has a box of its own inside the view, below the rows when they
// leave room, and never over a track.
void TimelinePaintingTest::emptyHint()
{
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    const auto ink = [&f](int top, int bottom, const QColor &background) {
        const QImage image = render(f.widget);
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 150; x < 1190; ++x)
                count += !near(image.pixel(x, y), background, 0);
        }
        return count;
    };
    QVERIFY(ink(150, 300, colors().canvas) > 0);      // below the rows
    QCOMPARE(ink(30, 84, colors().surface), 0);       // first row
    QCOMPARE(ink(88, 142, colors().panel), 0);        // second row

    f.widget.resize(1200, 150); // no room below the rows: over them, in a box
    QVERIFY(ink(30, 142, colors().panel) > 0);
    f.widget.resize(1200, 300);
    f.placeBare(f.videoTrack, 0, 0, Second);
    QCOMPARE(ink(150, 300, colors().canvas), 0);
}

void TimelinePaintingTest::rangeLabelsHoldTheirWord_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("mode");
    QTest::newRow("Japanese, dark") << false << int(ThemeMode::Dark);
    QTest::newRow("English, light") << true << int(ThemeMode::Light);
}

// The in and out labels are as wide as their words ("out" was cut to "ou").
void TimelinePaintingTest::rangeLabelsHoldTheirWord()
{
    QFETCH(bool, english);
    QFETCH(int, mode);
    Theme::instance().setMode(ThemeMode(mode));
    EnglishPhrases phrases;
    if (english)
        QCoreApplication::installTranslator(&phrases);
    PaintFixture f;
    f.widget.setInPoint(3 * Second);
    QVERIFY(f.widget.setOutPoint(7 * Second));
    const QImage image = render(f.widget);
    const QFontMetrics metrics(f.widget.font());
    for (const auto &[word, edge, direction] :
         {std::tuple{vvs::tr("始"), 440, 1}, std::tuple{vvs::tr("終"), 840, -1}}) {
        // The box reaches past the word's width plus a little room.
        const int reach = metrics.horizontalAdvance(word) + 4;
        QCOMPARE_COLOR(image, edge + direction * reach, 1, colors().accent);
    }
    if (english)
        QCoreApplication::removeTranslator(&phrases);
}

// Two tracks of one kind are told apart by their whole names in both
// languages' widths: the names differ, so their header lines do.
void TimelinePaintingTest::trackNamesAreWhole_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("Japanese") << QStringLiteral("ビデオ 1") << QStringLiteral("ビデオ 2");
    QTest::newRow("English") << QStringLiteral("Video 1") << QStringLiteral("Video 2");
    QTest::newRow("long, kept apart by the number")
        << QStringLiteral("Interview camera angle number 1") << QStringLiteral("Interview camera angle number 2");
}

void TimelinePaintingTest::trackNamesAreWhole()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Theme::instance().setMode(ThemeMode::Light);
    PaintFixture f;
    f.project.tracks[0].name = first;
    f.project.tracks[1].name = second;
    f.project.tracks[1].height = f.project.tracks[0].height;
    const QImage image = render(f.widget);
    const int rowHeight = f.project.tracks[0].height;
    const QImage one = image.copy(0, 28, 139, 22);
    const QImage two = image.copy(0, 28 + rowHeight, 139, 22);
    QVERIFY(one != two);
    // The name stays on its line, clear of the toggles below it.
    int inkRight = 0;
    for (int x = 48; x < 136; ++x)
        inkRight += !near(one.pixel(x, 11), colors().panel, 0);
    QVERIFY(inkRight > 0 || first.size() < 8);
}

// A frozen clip shows the frame it holds in every tile.
void TimelinePaintingTest::frozenClipShowsOneFrame()
{
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    const QUuid id = f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, f.silent);
    Clip &c = f.clip(id);
    c.freezeFrame = true;
    c.freezeFrameAt = 5 * Second; // tile 30 of 60
    c.freezeDuration = 3 * Second;
    f.widget.setFilmstripDirectory(f.dir.path());
    const QImage image = render(f.widget);
    for (int x : {250, 350, 450, 520})
        QCOMPARE_COLOR(image, x, 45, tileColor(30));
}

void TimelinePaintingTest::filmstripTiles_data()
{
    // A 3-second clip of a 10-second video, 300 pixels wide and 50 high:
    // tiles of 33 x 58 pixels. The first tile's middle lies at 0.103 of
    // the clip, 0.31 s into the source: tile 1; reversed, 2.69 s: tile 16.
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("tile");
    QTest::newRow("forward") << false << 1;
    QTest::newRow("reversed") << true << 16;
}

void TimelinePaintingTest::filmstripTiles()
{
    QFETCH(bool, reverse);
    QFETCH(int, tile);
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    const QUuid id = f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, f.silent);
    f.clip(id).reverse = reverse;
    QImage image = render(f.widget);
    QCOMPARE_COLOR(image, 271, 50, colors().kindVideo); // no folder, no strip

    f.widget.setFilmstripDirectory(f.dir.path());
    image = render(f.widget);
    QCOMPARE_COLOR(image, 271, 50, tileColor(tile));
    QCOMPARE_COLOR(image, 271, 70, colors().kindVideo); // below the strip (34 + 33)
}

void TimelinePaintingTest::stripHeight_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<int>("stripHeight");
    QTest::addColumn<int>("tileWidth");
    QTest::newRow("40 high, silent") << 48 << false << 26 << 46;
    QTest::newRow("40 high, with a waveform") << 48 << true << 20 << 35;
    QTest::newRow("10 high: none") << 18 << false << 0 << 0;
}

void TimelinePaintingTest::stripHeight()
{
    QFETCH(int, rowHeight);
    QFETCH(bool, withSound);
    QFETCH(int, stripHeight);
    QFETCH(int, tileWidth);
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    f.project.track(f.videoTrack)->height = rowHeight;
    f.project.asset(f.video)->waveformPath = f.project.asset(f.sound)->waveformPath;
    f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, withSound ? f.video : f.silent);
    f.widget.setFilmstripDirectory(f.dir.path());
    const QImage image = render(f.widget);

    // Count the strip's rows down the middle of the first tile and its
    // columns along a row.
    const int top = 28 + 4 + 2;
    int rows = 0;
    while (near(image.pixel(242 + 5, top + rows), tileColor(0), 8) || near(image.pixel(242 + 5, top + rows), tileColor(1), 8))
        ++rows;
    QCOMPARE(rows, stripHeight);
    if (stripHeight > 0) {
        const QRgb first = image.pixel(243, top + 5);
        int columns = 0;
        while (image.pixel(243 + columns, top + 5) == first)
            ++columns;
        QCOMPARE(columns, tileWidth - 1); // from the second column of the tile
    }
}

void TimelinePaintingTest::missingStripAskedForOnce()
{
    PaintFixture f;
    QTemporaryDir empty;
    f.placeBare(f.videoTrack, 1 * Second, 0, 3 * Second, f.silent);
    f.placeBare(f.videoTrack, 5 * Second, 0, 3 * Second, f.silent);
    f.placeBare(f.audioTrack, 1 * Second, 0, 3 * Second); // audio: never asked for
    f.widget.setFilmstripDirectory(empty.path());
    QSignalSpy spy(&f.widget, &TimelineWidget::filmstripNeeded);
    render(f.widget);
    render(f.widget);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUuid(), f.silent);

    // Once written and announced, the next paint reads it.
    writeStrip(FilmstripService::stripPathFor(*f.project.asset(f.silent), empty.path()));
    f.widget.invalidateFilmstrip(f.silent);
    const QImage image = render(f.widget);
    QCOMPARE(spy.count(), 1);
    QCOMPARE_COLOR(image, 271, 50, tileColor(1));
}

void TimelinePaintingTest::waveformColumns()
{
    // The sound is silent for 5 s, then loud (half of full scale). A clip
    // of 2..8 s shows silence on its left third; reversed, on its right.
    Theme::instance().setMode(ThemeMode::Light);
    PaintFixture f;
    const QUuid id = f.placeBare(f.audioTrack, 1 * Second, 2 * Second, 8 * Second);
    const QColor body = colors().kindAudio;
    const QColor stroke = over(QColor(255, 255, 255, 170), body);
    // Clip rectangle: x 240..839, y 90..139; mid = 25, reach 20, loud = 10 px.
    QImage image = render(f.widget);
    QCOMPARE_COLOR(image, 340, 90 + 25, stroke);  // silence: the middle pixel only
    QCOMPARE_COLOR(image, 340, 90 + 20, body);
    QCOMPARE_COLOR(image, 700, 90 + 16, stroke);  // loud
    QCOMPARE_COLOR(image, 700, 90 + 34, stroke);
    QCOMPARE_COLOR(image, 700, 90 + 14, body);

    f.clip(id).reverse = true;
    image = render(f.widget);
    QCOMPARE_COLOR(image, 340, 90 + 16, stroke);
    QCOMPARE_COLOR(image, 780, 90 + 20, body);
}

void TimelinePaintingTest::partialRepaintMatchesFullPaint_data()
{
    // Scrolling exposes strips of the widget; what they show must be what
    // a whole paint shows there.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QRect>("exposed");
    QTest::newRow("8 px/s") << 8.0 << QRect(150, 0, 37, 300);
    QTest::newRow("100 px/s, inside a clip") << 100.0 << QRect(433, 0, 301, 300);
    QTest::newRow("100 px/s, across edges") << 100.0 << QRect(530, 20, 300, 120);
    QTest::newRow("1200 px/s") << 1200.0 << QRect(900, 0, 517, 300);
}

void TimelinePaintingTest::partialRepaintMatchesFullPaint()
{
    QFETCH(double, zoom);
    QFETCH(QRect, exposed);
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    f.project.asset(f.video)->waveformPath = f.project.asset(f.sound)->waveformPath;
    f.place(f.videoTrack, 1 * Second, 0, 6 * Second);
    const QUuid reversed = f.place(f.videoTrack, 8 * Second, 1 * Second, 9 * Second);
    f.clip(reversed).reverse = true;
    f.place(f.audioTrack, 2 * Second, 2 * Second, 8 * Second);
    f.widget.setFilmstripDirectory(f.dir.path());
    f.widget.setPixelsPerSecond(zoom);
    f.widget.setPlayhead(4 * Second);
    f.widget.setInPoint(3 * Second);
    f.widget.setOutPoint(5 * Second);

    const QImage whole = render(f.widget);
    QImage part(f.widget.size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::black);
    f.widget.render(&part, exposed.topLeft(), QRegion(exposed));
    QCOMPARE(part.copy(exposed), whole.copy(exposed));
}

void TimelinePaintingTest::labelsStayInsideTheirClip()
{
    Theme::instance().setMode(ThemeMode::Dark);
    PaintFixture f;
    const QUuid id = f.place(f.videoTrack, 1 * Second, 0, Second / 2, f.image); // x 240..289
    f.clip(id).name = QStringLiteral("A long name that does not fit into half a second");
    const QImage image = render(f.widget);
    int ink = 0;
    for (int y = 28; y < 84; ++y) { // the row above its (antialiased) dividing line
        for (int x = 291; x < 700; ++x)
            ink += !near(image.pixel(x, y), colors().surface, 0);
    }
    QCOMPARE(ink, 0);
    int inside = 0;
    for (int y = 40; y < 75; ++y) {
        for (int x = 247; x < 285; ++x)
            inside += near(image.pixel(x, y), Qt::white, 40);
    }
    QVERIFY(inside > 0);
}

void TimelinePaintingTest::waveformTilesMatchTheWholeImage()
{
    QList<qint16> samples(2000);
    QRandomGenerator random(7);
    for (qint16 &s : samples)
        s = qint16(random.bounded(-32768, 32768));
    Clip clip;
    clip.sourceIn = 1234567;
    clip.sourceOut = 8 * Second;
    const int width = 1000;
    const int height = 40;
    for (const bool reversed : {false, true}) {
        clip.reverse = reversed;
        const QImage whole = TimelineWaveformCache::renderColumns(samples, clip, width, height, 0, width);
        QImage tiled(width, height, QImage::Format_ARGB32_Premultiplied);
        tiled.fill(Qt::transparent);
        QPainter painter(&tiled);
        for (int x = 0; x < width; x += TimelineWaveformCache::TileWidth) {
            const int columns = std::min(TimelineWaveformCache::TileWidth, width - x);
            painter.drawImage(x, 0, TimelineWaveformCache::renderColumns(samples, clip, width, height, x, columns));
        }
        painter.end();
        QCOMPARE(tiled, whole);
        // Edge columns stay empty: 0, 1 and the last two (mirrored: 0..2, last).
        QCOMPARE(qAlpha(whole.pixel(1, height / 2)), 0);
        QCOMPARE(qAlpha(whole.pixel(width - 1, height / 2)), 0);
    }
}

void TimelinePaintingTest::clipBodiesFromPiecesMatchDrawnOnes_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("penWidth");
    QTest::newRow("smallest pieced") << QRect(10, 10, 13, 13) << 1;
    QTest::newRow("clip") << QRect(20, 7, 300, 50) << 1;
    QTest::newRow("selected clip") << QRect(20, 7, 300, 50) << 2;
    QTest::newRow("tall and narrow") << QRect(5, 5, 14, 90) << 2;
    QTest::newRow("too small: drawn") << QRect(30, 30, 12, 40) << 1;
}

void TimelinePaintingTest::clipBodiesFromPiecesMatchDrawnOnes()
{
    QFETCH(QRect, rect);
    QFETCH(int, penWidth);
    QPen pen(QColor(120, 200, 90), penWidth);
    pen.setCosmetic(true);
    const QColor fill(70, 110, 160);
    auto canvas = [] {
        QImage image(340, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 32, 38));
        return image;
    };
    QImage drawn = canvas();
    QPainter direct(&drawn);
    direct.setRenderHint(QPainter::Antialiasing);
    direct.setPen(pen);
    direct.setBrush(fill);
    direct.drawRoundedRect(rect, TimelineClipBodyCache::Radius, TimelineClipBodyCache::Radius);
    direct.end();

    TimelineClipBodyCache cache;
    QImage pieced = canvas();
    QPainter painter(&pieced);
    painter.setRenderHint(QPainter::Antialiasing);
    cache.draw(painter, rect, fill, pen);
    painter.end();

    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            QCOMPARE_COLOR(pieced, x, y, QColor(drawn.pixel(x, y)));
    }
}

void TimelinePaintingTest::waveformMemoryStaysBounded()
{
    // One hour of sound at the highest zoom: a whole-clip image would be
    // 4.3 million pixels wide.
    PaintFixture f;
    writeWaveform(f.dir.filePath(QStringLiteral("hour.wave")), 3600);
    f.project.asset(f.sound)->duration = 3600 * Second;
    f.project.asset(f.sound)->waveformPath = f.dir.filePath(QStringLiteral("hour.wave"));
    f.placeBare(f.audioTrack, 0, 0, 3600 * Second);
    f.widget.setPixelsPerSecond(1200);
    f.widget.resize(1920, 300);
    const QImage image = render(f.widget);
    QVERIFY(near(image.pixel(1000, 90 + 25), over(QColor(255, 255, 255, 170), colors().kindAudio)));
    const qint64 samplesBytes = 3600 * 200 * 2;
    QVERIFY2(f.widget.thumbnailCacheBytes() < samplesBytes + 4 * 1024 * 1024,
             qPrintable(QString::number(f.widget.thumbnailCacheBytes())));
}

QTEST_MAIN(TimelinePaintingTest)
#include "tst_timelinepainting.moc"
