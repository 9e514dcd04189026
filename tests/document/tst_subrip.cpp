/*
 * Checks how SRT subtitles are read and written: time stamps, text encodings, import into a
 * project and export from it. Some cases call the formatting, parsing and decoding functions
 * directly. The others go through files in a temporary folder, which importSrt() reads or
 * exportSrt() writes, and most imports are compared as lists of strings built by cuesOf(). Failed
 * imports are told apart by their message: one fixed text when no cue was imported, another when
 * the file could not be read.
 */
#include "document/project.h"
#include "document/subrip.h"
#include "document/tickmath.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace vvs;
using namespace Qt::StringLiterals;

namespace {

// Some expected values are bare numbers, such as 2500000 for 2.5 seconds. They hold only while a
// second is 1000000 ticks.
constexpr Tick Second = TicksPerSecond;
// Compared as a whole string, so it must match the importer's message character for character.
const QString noCueMessage = u"有効なSRT字幕が見つかりませんでした"_s;

// One imported cue as "start end text" for readable comparisons.
QString cue(Tick start, Tick end, const QString &text)
{
    // The text goes in last, so a percent sign followed by a digit inside a cue is not taken for a
    // placeholder.
    return u"%1 %2 %3"_s.arg(start).arg(end).arg(text);
}

// Keeps the order of the track's clip list, so comparing two results also compares the order. The
// end is worked out as start plus clipDuration().
QStringList cuesOf(const Track &track)
{
    QStringList cues;
    for (const Clip &clip : track.clips)
        cues << cue(clip.timelineStart, clip.timelineStart + clipDuration(clip), clip.text);
    return cues;
}

// Returns null when the project has no subtitle track. The pointer goes into project.tracks and is
// good only until that list changes.
const Track *firstSubtitleTrack(const Project &project)
{
    for (const Track &track : project.tracks)
        if (track.kind == TrackKind::Subtitle)
            return &track;
    return nullptr;
}

// Writes the bytes to a file of the folder and returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // QVERIFY returns without a value, so it cannot be used in a function that returns a path;
    // qFatal ends the run instead. The file is closed on return, so the bytes are written out
    // before a test reads them.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return path;
}

const QByteArray oneCue = "1\n00:00:01,000 --> 00:00:02,000\nx\n";

QByteArray shiftJis(const QString &text)
{
    // Shift_JIS is not among the encodings built into QStringConverter, so the name works only
    // where Qt can get it from elsewhere, such as ICU.
    QStringEncoder encoder("Shift_JIS");
    return encoder.encode(text);
}

} // namespace

class TestSubRip : public QObject
{
    Q_OBJECT

private slots:
    void formatTime_data();
    void formatTime();
    void parseTime_data();
    void parseTime();
    void decodesTheFilesEncoding();
    void importFiles_data();
    void importFiles();
    void importTrackChoice();
    void unreadableFileChangesNothing();
    void lockedTrackReportsNothingImported();
    void exportWritesSortedCues();
    void exportImportsBackToTheSameCues();
    void exportToAMissingFolderFails();
};

void TestSubRip::formatTime_data()
{
    QTest::addColumn<Tick>("ticks");
    QTest::addColumn<QString>("expected");
    // 3723 seconds are 1 h, 2 min and 3 s. The remaining 456789 ticks give 456 ms, and the last
    // 789 are cut, not rounded up to 457.
    QTest::newRow("all fields") << Tick(3723456789) << u"01:02:03,456"_s;
    QTest::newRow("zero") << Tick(0) << u"00:00:00,000"_s;
    QTest::newRow("below a millisecond") << Tick(999) << u"00:00:00,000"_s;
    QTest::newRow("negative") << Tick(-5 * Second) << u"00:00:00,000"_s;
    QTest::newRow("hours are not wrapped") << Tick(100) * 3600 * Second << u"100:00:00,000"_s;
}

void TestSubRip::formatTime()
{
    QFETCH(Tick, ticks);
    QFETCH(QString, expected);
    QCOMPARE(formatSrtTime(ticks), expected);
}

void TestSubRip::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Tick>("expected");
    QTest::newRow("comma") << u"01:02:03,456"_s << Tick(3723456000);
    QTest::newRow("dot, one digit is tenths") << u"00:00:01.5"_s << Tick(1500000);
    // The digits are a decimal fraction and not a count of milliseconds: 25 means 250 ms, where
    // reading it as a number would give 25 ms.
    QTest::newRow("two digits are hundredths") << u"00:00:02,25"_s << Tick(2250000);
    QTest::newRow("extra digits are cut") << u"00:00:00,1234"_s << Tick(123000);
    QTest::newRow("text around is ignored") << u"  at 0:0:7,000 X1:40 "_s << Tick(7000000);
    // This many hours make about 8.0e18 ticks, which still fits in 64 bits but lies above
    // TickLimit. In the next row the hours alone are too large for 64 bits.
    QTest::newRow("beyond the time range is held at its end") << u"2222222200:00:02,000"_s << TickLimit;
    QTest::newRow("beyond 64 bits too") << u"99999999999999999999:00:00,000"_s << TickLimit;
    // -1 reports that no time was found. It cannot be mistaken for a result, as a parsed time is
    // zero or more. Seconds without a fraction count as no time.
    QTest::newRow("no fraction") << u"00:00:05"_s << Tick(-1);
    QTest::newRow("no time") << u"cue"_s << Tick(-1);
}

void TestSubRip::parseTime()
{
    QFETCH(QString, text);
    QFETCH(Tick, expected);
    QCOMPARE(parseSrtTime(text), expected);
}

void TestSubRip::decodesTheFilesEncoding()
{
    const QString japanese = u"こんにちは、世界"_s;
    QCOMPARE(decodeSubtitleText("\xEF\xBB\xBF" + japanese.toUtf8()), japanese);
    // These bytes are not valid UTF-8, which is how the decoder can tell that it has to try a code
    // page. 932 is the Windows code page for Shift JIS.
    QCOMPARE(decodeSubtitleText(shiftJis(japanese)), japanese);
    QCOMPARE(decodeWithCodePage(shiftJis(japanese), 932), japanese);
    // Bytes no code page accepts come back as UTF-8 with replacement marks.
    QVERIFY(decodeWithCodePage("\x82\xFF", 932).isEmpty());
    QVERIFY(decodeWithCodePage("ok\x82", 932).isEmpty()); // cut off in the middle of a character
    // Each bad byte gives one replacement mark, and the valid letter before them is kept.
    QCOMPARE(decodeSubtitleText("a\x82\xFF"), u"a\uFFFD\uFFFD"_s);
}

void TestSubRip::importFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // empty: the import fails with the no-cue message

    const QString twoCues = u"1\n00:00:01,000 --> 00:00:02,500\nこんにちは\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                            u"second line one\nline two\n"_s;
    const QStringList twoCuesRead{cue(Second, 2500000, u"こんにちは"_s),
                                  cue(3 * Second, 4 * Second, u"second line one\nline two"_s)};
    QString crlf = twoCues;
    // The blank lines are filled while line ends are still single LF characters. After the change
    // to CRLF no two LF would stand side by side, and the first replacement would find nothing.
    crlf.replace(u"\n\n"_s, u"\n  \t\n"_s).replace(u"\n"_s, u"\r\n"_s);
    QString cr = twoCues;
    cr.replace(u'\n', u'\r');

    QTest::newRow("UTF-8") << twoCues.toUtf8() << twoCuesRead;
    QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF" + twoCues.toUtf8()) << twoCuesRead;
    QTest::newRow("Shift JIS") << shiftJis(twoCues) << twoCuesRead;
    QTest::newRow("CRLF, blank lines of spaces") << crlf.toUtf8() << twoCuesRead;
    QTest::newRow("lone CR line ends") << cr.toUtf8() << twoCuesRead;
    QTest::newRow("blank lines before the first cue") << (u"\n\n"_s + twoCues).toUtf8() << twoCuesRead;
    // Also covers an arrow without spaces around it, and text whose padding is trimmed.
    QTest::newRow("dot and short fractions, no numbers")
        << "00:00:01.5 --> 00:00:02,25\n  padded  \n\n00:00:03.000-->00:00:04.000\nb\n"_ba
        << QStringList{cue(1500000, 2250000, u"padded"_s), cue(3 * Second, 4 * Second, u"b"_s)};
    // Block 1 ends before it starts, 2 has no times, 3 has only spaces as text, 4 has two arrows,
    // and the lonely line has no times either. Each is dropped by itself, so blocks 5 and 7 are
    // still read.
    QTest::newRow("broken cues among good ones")
        << "1\n00:00:05,000 --> 00:00:04,000\nbackwards\n\n"
           "2\nno timing here\ntext\n\n"
           "3\n00:00:01,000 --> 00:00:02,000\n   \n\n"
           "4\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\ntwo arrows\n\n"
           "5\n00:00:06,000 --> 00:00:07,000\ngood\n\n"
           "lonely line\n\n"
           "7\n00:00:08,000 --> 00:00:09,000\nalso good\n"_ba
        << QStringList{cue(6 * Second, 7 * Second, u"good"_s), cue(8 * Second, 9 * Second, u"also good"_s)};
    QByteArray controls = "1\n00:00:01,000 --> 00:00:02,000\na"_ba;
    controls += '\0';
    // The literal is split after \x1b because c is also a hex digit and would otherwise be read as
    // part of the escape.
    controls += "b\x1b" "c\td\x7f\n"_ba;
    QTest::newRow("control characters but tab dropped")
        << controls << QStringList{cue(Second, 2 * Second, u"abc\td"_s)};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("only text") << "hello\nworld\n\nmore words\n"_ba << QStringList{};
}

void TestSubRip::importFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const QString path = writeFile(dir, u"cues.srt"_s, bytes);

    Project project;
    QString error;
    const bool ok = project.importSrt(path, &error);
    const Track *track = firstSubtitleTrack(project);
    QVERIFY(track); // made for the import, and kept even when nothing was read
    QCOMPARE(cuesOf(*track), expected);
    QCOMPARE(ok, !expected.isEmpty());
    QCOMPARE(error, ok ? QString() : noCueMessage);
}

void TestSubRip::importTrackChoice()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"one.srt"_s, oneCue);

    Project project;
    // Counted from what a new project holds, so the test does not depend on how many tracks that
    // is.
    const qsizetype before = project.tracks.size();
    QVERIFY(project.importSrt(path));
    QCOMPARE(project.tracks.size(), before + 1);
    QCOMPARE(project.tracks.constLast().kind, TrackKind::Subtitle);
    QCOMPARE(project.tracks.constLast().name, u"字幕"_s);
    QCOMPARE(project.tracks.constLast().clips.constFirst().name, u"字幕"_s);

    // A second import adds beside the first on the same track, overlaps included.
    QVERIFY(project.importSrt(path));
    QCOMPARE(project.tracks.size(), before + 1);
    QCOMPARE(project.tracks.constLast().clips.size(), 2);
}

void TestSubRip::unreadableFileChangesNothing()
{
    Project project;
    // A file without cues leaves a new subtitle track behind, but one that cannot be opened must
    // not. The tracks are therefore compared with a copy taken before the call.
    const QList<Track> before = project.tracks;
    QString error;
    QVERIFY(!project.importSrt(QDir::temp().filePath(u"no-such-folder/none.srt"_s), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(error != noCueMessage);
    QCOMPARE(project.tracks, before);
}

void TestSubRip::lockedTrackReportsNothingImported()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"one.srt"_s, oneCue);

    Project project;
    const QUuid locked = project.addTrack(TrackKind::Subtitle);
    // The same file imports well in importTrackChoice(), so the lock alone makes this import fail.
    // The caller gets the same message as for a file without cues.
    project.track(locked)->locked = true;
    QString error;
    QVERIFY(!project.importSrt(path, &error));
    QCOMPARE(error, noCueMessage);
    QVERIFY(project.track(locked)->clips.isEmpty());
}

void TestSubRip::exportWritesSortedCues()
{
    Project project;
    const QUuid subtitles = project.addTrack(TrackKind::Subtitle);
    // Added before the earlier cue, so the export has to order the cues by start time and number
    // them in that order.
    project.addTextClip(subtitles, 5 * Second, Second, u"later"_s);
    project.addTextClip(subtitles, 2 * Second, 1500000, u"first\nline two"_s);
    project.track(subtitles)->clips.first().hidden = true; // hidden cues still go out
    // Title text is not a subtitle. It starts at 0 and would come out as the first cue if the
    // export took text from this track too.
    const QUuid titles = project.addTrack(TrackKind::Title);
    project.addTextClip(titles, 0, Second, u"a title"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.srt"_s);
    QString error;
    QVERIFY2(project.exportSrt(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "1\n00:00:02,000 --> 00:00:03,500\nfirst\nline two\n\n"
                             "2\n00:00:05,000 --> 00:00:06,000\nlater\n\n"_ba);

    // No subtitle clip: an empty file, and success.
    Project empty;
    // The path still holds the two cues written above, so a size of zero also shows that the old
    // content is replaced.
    QVERIFY(empty.exportSrt(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestSubRip::exportImportsBackToTheSameCues()
{
    Project project;
    const QUuid subtitles = project.addTrack(TrackKind::Subtitle);
    // Start and length are whole milliseconds, 1234000 being 1.234 s. SRT times hold no finer
    // part, so other values would come back cut and differ.
    project.addTextClip(subtitles, 3723456000, 1234000, u"日本語の字幕"_s);
    project.addTextClip(subtitles, 0, Second, u"one\ntwo"_s);
    // The text contains an arrow and something like a time, and must come back as text without
    // being taken for a timing line.
    project.addTextClip(subtitles, 10 * Second, 2 * Second, u"It's 10:30 --> later"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"round.srt"_s);
    QVERIFY(project.exportSrt(path));
    Project imported;
    QVERIFY(imported.importSrt(path));
    QStringList expected = cuesOf(*project.track(subtitles));
    QStringList actual = cuesOf(*firstSubtitleTrack(imported));
    // Sorts both lists as plain strings, not by time. That is enough here, since the test asks for
    // the same cues and not for the same order of clips.
    expected.sort();
    actual.sort();
    QCOMPARE(actual, expected);
}

void TestSubRip::exportToAMissingFolderFails()
{
    Project project;
    project.addTextClip(project.addTrack(TrackKind::Subtitle), 0, Second, u"x"_s);
    QString error;
    // The export does not create the missing folder. It returns false and puts the reason into the
    // error string.
    QVERIFY(!project.exportSrt(QDir::temp().filePath(u"no-such-folder/out.srt"_s), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSubRip)
#include "tst_subrip.moc"
