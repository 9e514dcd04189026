/*
 * Follows a media file from its name to the finished asset: the suffix suggests a kind, ffprobe's
 * JSON gives length, size, rate and sound, and ffmpeg makes a thumbnail and a waveform, which are
 * cached under a key of path, size and time. The earlier tests feed text straight to the parsing
 * and naming functions; the later ones probe real files, either blocking through probeFile or as a
 * batch that reports by signals. The clips are made once and shared, so a test that needs new
 * cache files copies its clip or changes its time first. Two tests replace PATH for the whole
 * process and restore it before they judge the outcome.
 */
#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"
#include "media/services/mediasuffixes.h"
#include "media/services/probeoutput.h"
#include "media/services/toollocator.h"
#include "media/services/waveformpeaks.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vvs;

namespace {

// Compared letter for letter with the reason of a failed probe, so the two texts have to change
// together. It covers a missing ffprobe as well as an unreadable file.
const QString DurationWarning = QStringLiteral(
    "再生時間を取得できませんでした。ffprobeが実行フォルダーにあるか、"
    "ファイルが壊れていないか確認してください。");

QStringList folderEntries(const QString &name)
{
    // Sorted by name, so that two listings taken at different times can be compared directly. A
    // folder that does not exist gives an empty list.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                      + QLatin1Char('/') + name);
    return folder.entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestMediaProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void suffixes_data();
    void suffixes();
    void toolLookup();

    void probeOutput_data();
    void probeOutput();
    void fieldOrder_data();
    void fieldOrder();

    void cacheKeyTexts();

    void probeRealFiles_data();
    void probeRealFiles();

    void batchSignals();
    void picturesMatchPlainRuns_data();
    void picturesMatchPlainRuns();
    void cacheHitsOnSecondProbe();
    void missingFfprobeWarns();
    void errorFloodIsReadAsItComes();
    void refusedFiles_data();
    void refusedFiles();

private:
    // Joins the path without looking for the file; batchSignals relies on that for a name that was
    // never made.
    QString clip(const QString &name) const { return m_dir.filePath(name); }
    void ffmpeg(const QStringList &arguments);

    QTemporaryDir m_dir;
};

void TestMediaProbe::ffmpeg(const QStringList &arguments)
{
    QProcess process;
    // -nostdin keeps ffmpeg from reading the terminal, and -y overwrites without a question that
    // nobody would answer. With -v error, the error stream holds just what the failure message
    // below should show.
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                              QStringLiteral("error"), QStringLiteral("-y")}
                      + arguments);
    QVERIFY2(process.waitForFinished(60000), "ffmpeg did not finish");
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

void TestMediaProbe::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString video = QStringLiteral("testsrc2=size=160x90:rate=25:duration=1");
    const QString sound = QStringLiteral("sine=frequency=440:duration=1");
    // Kept as one text and split at the spaces where used, so no single argument in it may contain
    // a space.
    const QString h264 = QStringLiteral("-c:v libx264 -pix_fmt yuv420p");

    // -shortest ends the file with the shorter stream, so the sound does not lengthen the clip.
    ffmpeg(QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound}
           + h264.split(' ') + QStringList{"-c:a", "aac", "-shortest", clip("withsound.mp4")});
    ffmpeg(QStringList{"-f", "lavfi", "-i", video} + h264.split(' ') + QStringList{clip("silent.mp4")});
    ffmpeg({"-f", "lavfi", "-i", sound, clip("tone.wav")});
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", clip("still.png")});
    ffmpeg({"-i", clip("still.png"), clip("still.gif")});
    // Larger than the 160x90 picture on purpose: choosing the largest video stream would pick the
    // cover.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x320", "-frames:v", "1", clip("cover.png")});
    // An MP3 whose only picture is its cover.
    ffmpeg({"-f", "lavfi", "-i", sound, "-i", clip("cover.png"), "-map", "0", "-map", "1",
            "-c:v", "mjpeg", "-disposition:v", "attached_pic", clip("song.mp3")});
    // A video whose cover, listed last, is larger than the picture.
    ffmpeg(QStringList{"-i", clip("withsound.mp4"), "-i", clip("cover.png"), "-map", "0",
                       "-map", "1", "-c:v:0", "copy", "-c:a", "copy", "-c:v:1", "png",
                       "-disposition:v:1", "attached_pic", clip("covered.mp4")});
    // FFmpeg 5.1 writes the display rotation only when the stream is copied.
    ffmpeg({"-i", clip("silent.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90",
            clip("rotated.mp4")});
    // Sound streams that the picture alone would not pick first.
    ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-f", "lavfi", "-i",
            "sine=frequency=880:duration=1,aformat=channel_layouts=stereo", "-map", "0", "-map", "1",
            "-map", "2", "-c:v", "libx264", "-c:a", "libvorbis", clip("twosounds.mkv")});
    // The sound is stream 0 here, so code that takes the first stream for the picture fails.
    ffmpeg({"-f", "lavfi", "-i", sound, "-f", "lavfi", "-i", video, "-map", "0", "-map", "1", "-c:a",
            "pcm_s16le", "-c:v", "mjpeg", clip("soundfirst.mov")});
    // Half a second of picture under three seconds of sound: the middle has
    // no picture.
    ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=0.5", "-f", "lavfi",
                       "-i", "sine=duration=3"}
           + h264.split(' ') + QStringList{"-c:a", "aac", clip("shortpicture.mp4")});
    // 64/45 is the pixel shape that shows 720 stored columns as 720*64/45 = 1024.
    ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=1,setsar=64/45"}
           + h264.split(' ') + QStringList{clip("pal.mp4")});
    QFile broken(clip("broken.mp4"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Present and readable but no media container, so ffprobe has nothing to report. That differs
    // from a missing file, which has its own reason.
    broken.write(QByteArray(4096, 'x'));
    // Sound alone under a video name; a picture whose name reads as a
    // sequence pattern.
    ffmpeg({"-f", "lavfi", "-i", sound, "-c:a", "aac", clip("soundonly.mp4")});
    // With -update 1 the name is written as it stands; otherwise %d would be replaced by a frame
    // number.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-update", "1", clip("still100%d.png")});
    // Makes sure the percent sign got into the name, or the row that probes this file would prove
    // nothing.
    QVERIFY(QFile::exists(clip("still100%d.png")));
}

void TestMediaProbe::suffixes_data()
{
    // The two answers are independent: an unknown suffix is not supported, yet its kind is still
    // video.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<MediaKind>("kind");

    QTest::newRow("upper-case video") << "/m/clip.MP4" << true << MediaKind::Video;
    QTest::newRow("m2ts") << "/m/cam.m2ts" << true << MediaKind::Video;
    QTest::newRow("upper-case jpeg") << "/m/photo.JPEG" << true << MediaKind::Image;
    QTest::newRow("gif is an image") << "/m/anim.gif" << true << MediaKind::Image;
    QTest::newRow("m4a is audio") << "/m/voice.m4a" << true << MediaKind::Audio;
    QTest::newRow("wma") << "/m/old.wma" << true << MediaKind::Audio;
    QTest::newRow("unknown suffix probes as video") << "/m/movie.xyz" << false << MediaKind::Video;
    // The suffix is txt here; the mp4 before it does not count.
    QTest::newRow("last suffix counts") << "/m/clip.mp4.txt" << false << MediaKind::Video;
    QTest::newRow("no suffix") << "/m/README" << false << MediaKind::Video;
}

void TestMediaProbe::suffixes()
{
    QFETCH(QString, path);
    QFETCH(bool, supported);
    QFETCH(MediaKind, kind);

    QCOMPARE(isSupportedMediaFile(path), supported);
    // The kind is looked up by a lower-case suffix, so the caller folds the case.
    // isSupportedMediaFile takes the path as it is and has to fold it itself.
    QCOMPARE(mediaKindForSuffix(QFileInfo(path).suffix().toLower()), kind);
}

void TestMediaProbe::toolLookup()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // With nothing in the folder the bare name comes back, which leaves the search through PATH to
    // whoever starts the process.
    QCOMPARE(toolExecutableIn(folder.path(), QStringLiteral("ffprobe")), QStringLiteral("ffprobe"));

    // A file that cannot run is not used.
    QFile tool(folder.filePath(QStringLiteral("ffprobe")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    QCOMPARE(toolExecutableIn(folder.path(), QStringLiteral("ffprobe")), QStringLiteral("ffprobe"));

    // Adds the owner's right to run the file and keeps its other permissions. This alone changes
    // the answer from the bare name to the full path.
    QVERIFY(tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner));
    QCOMPARE(toolExecutableIn(folder.path(), QStringLiteral("ffprobe")), tool.fileName());

    // The test's own folder holds no FFmpeg: the PATH decides.
    QCOMPARE(toolExecutable(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg"));
}

void TestMediaProbe::probeOutput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Tick>("duration");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<bool>("hasAudio");

    // The extra text goes in before the closing brace, so it has to begin with a comma.
    const auto video = [](const char *extra) {
        return QByteArray(R"({"codec_type":"video","width":1920,"height":1080,"r_frame_rate":"25/1")")
            + extra + "}";
    };
    // The duration is passed with its JSON quotes, because ffprobe writes it as a string. The
    // default of 2.5 s is the 2500000 ticks found in most rows: a tick is a microsecond.
    const auto document = [](const QByteArray &streams, const char *duration = "\"2.5\"") {
        return QByteArray(R"({"streams":[)") + streams + R"(],"format":{"duration":)" + duration
            + "}}";
    };

    QTest::newRow("video and sound")
        << document(video("") + R"(,{"codec_type":"audio","r_frame_rate":"0/0"})")
        << Tick(2500000) << 1920 << 1080 << 25.0 << true;
    // 1.0000005 s is 1000000.5 ticks, and the half goes up to 1000001. Cutting it off would give
    // 1000000.
    QTest::newRow("duration rounds to the microsecond")
        << document(video(""), "\"1.0000005\"") << Tick(1000001) << 1920 << 1080 << 25.0 << false;
    // Kept within the bound of every time in a project, about 35 years.
    QTest::newRow("absurd duration") << document(video(""), "\"1e300\"") << (Tick(1) << 50) << 1920 << 1080
                                     << 25.0 << false;
    // An unreadable duration counts as 0 and does not stop the streams from being read.
    QTest::newRow("duration N/A") << document(video(""), "\"N/A\"") << Tick(0) << 1920 << 1080
                                  << 25.0 << false;
    QTest::newRow("no format") << QByteArray(R"({"streams":[]})") << Tick(0) << 0 << 0 << 0.0
                               << false;
    // Text that is no JSON leaves the asset as it was created, the same as an empty stream list.
    QTest::newRow("not json") << QByteArray("garbage") << Tick(0) << 0 << 0 << 0.0 << false;
    // A rate of 0/0 must not be divided out: it stays 0, which stands for unknown.
    QTest::newRow("rate 0/0 stays unknown")
        << document(R"({"codec_type":"video","width":64,"height":48,"r_frame_rate":"0/0"})")
        << Tick(2500000) << 64 << 48 << 0.0 << false;
    QTest::newRow("ntsc rate")
        << document(R"({"codec_type":"video","width":64,"height":48,"r_frame_rate":"30000/1001"})")
        << Tick(2500000) << 64 << 48 << 30000.0 / 1001.0 << false;
    // Size and rate are both taken from the last video stream, never mixed from two.
    QTest::newRow("later video stream wins")
        << document(video("") + R"(,{"codec_type":"video","width":640,"height":360,"r_frame_rate":"50/1"})")
        << Tick(2500000) << 640 << 360 << 50.0 << false;
    // The exception to the rule that the later stream wins: a stream marked as an attached picture
    // is passed over, along with its size and its rate of 90000.
    QTest::newRow("cover after the picture is skipped")
        << document(video("") + R"(,{"codec_type":"video","width":600,"height":600,"r_frame_rate":"90000/1","disposition":{"attached_pic":1}})")
        << Tick(2500000) << 1920 << 1080 << 25.0 << false;
    // With the cover passed over no picture is left, so the size stays 0 by 0 though a video
    // stream is listed.
    QTest::newRow("cover only is sound only")
        << document(R"({"codec_type":"audio"},{"codec_type":"video","width":600,"height":600,"r_frame_rate":"90000/1","disposition":{"attached_pic":1}})")
        << Tick(2500000) << 0 << 0 << 0.0 << true;
    // The empty first entry shows that the list is searched for a rotation and not just its first
    // item read. A quarter turn either way swaps width and height.
    QTest::newRow("display rotation 90")
        << document(video(R"(,"side_data_list":[{},{"rotation":90}])")) << Tick(2500000) << 1080
        << 1920 << 25.0 << false;
    QTest::newRow("display rotation -90")
        << document(video(R"(,"side_data_list":[{"rotation":-90}])")) << Tick(2500000) << 1080
        << 1920 << 25.0 << false;
    QTest::newRow("display rotation 180 keeps the size")
        << document(video(R"(,"side_data_list":[{"rotation":180}])")) << Tick(2500000) << 1920
        << 1080 << 25.0 << false;
    // The width takes up the pixel shape, 720*4/3 = 960, and the height stays as stored.
    QTest::newRow("4:3 pixels widen the picture")
        << document(R"({"codec_type":"video","width":720,"height":576,"r_frame_rate":"25/1","sample_aspect_ratio":"4:3"})")
        << Tick(2500000) << 960 << 576 << 25.0 << false;
    // A pixel aspect of 0:1 means unknown; used as a factor, it would make the width 0.
    QTest::newRow("square or unknown pixels keep the size")
        << document(R"({"codec_type":"video","width":720,"height":576,"r_frame_rate":"25/1","sample_aspect_ratio":"0:1"})")
        << Tick(2500000) << 720 << 576 << 25.0 << false;
    // The order matters: 720*8/9 = 640 first, then the turn makes 640x480 into 480x640. Turning
    // first would stretch the wrong side and give about 427x720.
    QTest::newRow("pixel aspect before the quarter turn")
        << document(R"({"codec_type":"video","width":720,"height":480,"r_frame_rate":"25/1","sample_aspect_ratio":"8:9","side_data_list":[{"rotation":90}]})")
        << Tick(2500000) << 480 << 640 << 25.0 << false;
    // The average of 29.3 is far from the nominal 60, so the average is the one reported.
    QTest::newRow("variable rate reports its average")
        << document(R"({"codec_type":"video","width":64,"height":48,"r_frame_rate":"60/1","avg_frame_rate":"8790/300"})")
        << Tick(2500000) << 64 << 48 << 8790.0 / 300.0 << false;
    // 29.97 and 30000/1001 = 29.97003 differ by far less than a percent, so the exact fraction is
    // kept and no rounding error enters the frame times.
    QTest::newRow("average within a percent keeps the nominal rate")
        << document(R"({"codec_type":"video","width":64,"height":48,"r_frame_rate":"30000/1001","avg_frame_rate":"2997/100"})")
        << Tick(2500000) << 64 << 48 << 30000.0 / 1001.0 << false;
    QTest::newRow("unknown average keeps the nominal rate")
        << document(R"({"codec_type":"video","width":64,"height":48,"r_frame_rate":"25/1","avg_frame_rate":"0/0"})")
        << Tick(2500000) << 64 << 48 << 25.0 << false;
    // The turn can also come as a tag, which holds text and not a number. 270 is a quarter turn as
    // well, so the sides are swapped.
    QTest::newRow("rotate tag 270")
        << document(video(R"(,"tags":{"rotate":"270"})")) << Tick(2500000) << 1080 << 1920
        << 25.0 << false;
}

void TestMediaProbe::probeOutput()
{
    QFETCH(QByteArray, json);
    QFETCH(Tick, duration);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, frameRate);
    QFETCH(bool, hasAudio);

    // Starts from an untouched asset, so a value missing from the JSON shows as the default.
    MediaAsset asset;
    applyProbeOutput(asset, json);
    QCOMPARE(asset.duration, duration);
    QCOMPARE(asset.width, width);
    QCOMPARE(asset.height, height);
    // QCOMPARE allows doubles a tiny relative difference, so rates such as 30000/1001 need not
    // match to the last bit.
    QCOMPARE(asset.frameRate, frameRate);
    QCOMPARE(asset.hasAudio, hasAudio);
}

void TestMediaProbe::fieldOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("interlaced");
    QTest::newRow("top first") << "tt" << true;
    QTest::newRow("bottom first") << "bb" << true;
    // In the mixed orders the first letter is the field coded first and the second the field shown
    // first. Either way the picture consists of two fields, so it counts as interlaced.
    QTest::newRow("top coded first, bottom shown first") << "tb" << true;
    QTest::newRow("bottom coded first, top shown first") << "bt" << true;
    QTest::newRow("progressive") << "progressive" << false;
    QTest::newRow("unknown") << "unknown" << false;
}

void TestMediaProbe::fieldOrder()
{
    QFETCH(QString, order);
    QFETCH(bool, interlaced);
    MediaAsset asset;
    // The JSON has no format part, so the field order is read even when no duration is given.
    applyProbeOutput(asset, QStringLiteral(R"({"streams":[{"codec_type":"video","width":64,"height":48,)"
                                           R"("r_frame_rate":"25/1","field_order":"%1"}]})")
                                .arg(order)
                                .toUtf8());
    QCOMPARE(asset.interlaced, interlaced);
}

void TestMediaProbe::cacheKeyTexts()
{
    // A fixed, well-known digest, so a change of the hash or of its text form shows at once. Such
    // a change would orphan all existing cache files.
    QCOMPARE(cacheFileKey(QStringLiteral("abc")),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The key hashes UTF-8, not UTF-16.
    QCOMPARE(cacheFileKey(QStringLiteral("é")),
             QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256).toHex()));

    const QString path = clip(QStringLiteral("tone.wav"));
    const QFileInfo info(path);
    // Path, size in bytes and time in milliseconds, joined by bars. If one of them changes, the
    // key changes, and an outdated thumbnail or waveform is no longer found.
    const QString identity = path + '|' + QString::number(info.size()) + '|'
        + QString::number(info.lastModified().toMSecsSinceEpoch());
    // The ending keeps the two keys of one file apart although the rest of the text is the same.
    QCOMPARE(waveformKeyText(path), identity + QStringLiteral("|peaks"));
    QCOMPARE(thumbnailKeyText(path), identity + QStringLiteral("|thumb"));

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QCOMPARE(waveformCachePath(path),
             cache + QStringLiteral("/Waveforms/") + cacheFileKey(identity + QStringLiteral("|peaks"))
                 + QStringLiteral(".wave"));
    QCOMPARE(thumbnailCachePath(path),
             cache + QStringLiteral("/Thumbnails/") + cacheFileKey(identity + QStringLiteral("|thumb"))
                 + QStringLiteral(".png"));
    // Asking for a path in the folder is enough to have the folder created; no test has probed a
    // file up to here.
    QVERIFY(QFileInfo(cache + QStringLiteral("/Thumbnails")).isDir());
}

void TestMediaProbe::probeRealFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<Tick>("minDuration");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<bool>("hasAudio");
    // Thumbnails are 192 wide and the height follows the shown size: 192*90/160 = 108 for the
    // clips, 192*48/64 = 144 for the stills.
    QTest::addColumn<int>("thumbnailHeight"); // 0: no thumbnail

    QTest::newRow("video with sound") << "withsound.mp4" << MediaKind::Video << Tick(900000) << 160
                                      << 90 << 25.0 << true << 108;
    QTest::newRow("silent video") << "silent.mp4" << MediaKind::Video << Tick(900000) << 160 << 90
                                  << 25.0 << false << 108;
    QTest::newRow("audio file") << "tone.wav" << MediaKind::Audio << Tick(900000) << 0 << 0 << 0.0
                                << true << 0;
    // Images are measured so they fit by their own aspect.
    QTest::newRow("still image") << "still.png" << MediaKind::Image << Tick(5000000) << 64 << 48
                                 << 0.0 << false << 144;
    // A still has no length of its own and gets 5 s, the 5000000 ticks of the image rows.
    QTest::newRow("gif image") << "still.gif" << MediaKind::Image << Tick(5000000) << 64 << 48
                               << 0.0 << false << 144;
    // The cover counts neither as the picture nor as the thumbnail: the file stays audio with size
    // 0.
    QTest::newRow("mp3 with cover") << "song.mp3" << MediaKind::Audio << Tick(900000) << 0 << 0
                                    << 0.0 << true << 0;
    // The 320x320 cover is the larger and later video stream, yet the size and the thumbnail have
    // to come from the 160x90 picture.
    QTest::newRow("video with cover") << "covered.mp4" << MediaKind::Video << Tick(900000) << 160
                                      << 90 << 25.0 << true << 108;
    // Stored 720x576 with 16:9 pixels: shown, and thumbnailed, as 1024x576.
    QTest::newRow("16:9 PAL video") << "pal.mp4" << MediaKind::Video << Tick(900000) << 1024 << 576 << 25.0
                                    << false << 108;
    // Upright 90x160; 192 wide makes 341.3, rounded to an even 342.
    QTest::newRow("rotated video") << "rotated.mp4" << MediaKind::Video << Tick(900000) << 90
                                   << 160 << 25.0 << false << 342;
    // The kind comes from the streams where the name says video.
    QTest::newRow("sound-only mp4") << "soundonly.mp4" << MediaKind::Audio << Tick(900000) << 0 << 0 << 0.0
                                    << true << 0;
    // Read as a sequence pattern, the name would stand for numbered files that do not exist, and
    // the thumbnail would be missing.
    QTest::newRow("percent in name") << "still100%d.png" << MediaKind::Image << Tick(5000000) << 64 << 48 << 0.0
                                     << false << 144;
}

void TestMediaProbe::probeRealFiles()
{
    QFETCH(QString, name);
    QFETCH(MediaKind, kind);
    QFETCH(Tick, minDuration);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, frameRate);
    QFETCH(bool, hasAudio);
    QFETCH(int, thumbnailHeight);

    // Blocks until the asset is complete, thumbnail and waveform included, so no signal has to be
    // awaited.
    const MediaAsset asset = MediaProbe::probeFile(clip(name));
    QCOMPARE(asset.path, QFileInfo(clip(name)).absoluteFilePath());
    QCOMPARE(asset.displayName, name);
    QCOMPARE(asset.kind, kind);
    // Clips of about one second may run from 0.9 s to 1.2 s, since sound codecs pad the end. For
    // stills both bounds are 5000000, so their length has to be exact.
    QVERIFY2(asset.duration >= minDuration && asset.duration <= std::max<Tick>(minDuration, 1200000),
             qPrintable(QString::number(asset.duration)));
    QCOMPARE(asset.width, width);
    QCOMPARE(asset.height, height);
    QCOMPARE(asset.frameRate, frameRate);
    QCOMPARE(asset.hasAudio, hasAudio);
    QVERIFY(asset.proxyPath.isEmpty());
    QVERIFY(!asset.missing);

    if (thumbnailHeight == 0) {
        QVERIFY(asset.thumbnailPath.isEmpty());
    } else {
        // Worked out again from the asset's path, which shows that the probe stored the picture
        // where a later lookup will search for it.
        QCOMPARE(asset.thumbnailPath, thumbnailCachePath(asset.path));
        const QImage thumbnail(asset.thumbnailPath);
        QCOMPARE(thumbnail.size(), QSize(192, thumbnailHeight));
    }

    if (!hasAudio) {
        QVERIFY(asset.waveformPath.isEmpty());
    } else {
        QCOMPARE(asset.waveformPath, waveformCachePath(asset.path));
        // About one second of 16-bit mono at 200 samples per second.
        const qint64 bytes = QFileInfo(asset.waveformPath).size();
        // One second makes 200 samples of 2 bytes, 400 bytes in all; 360 to 480 is the same range
        // of 0.9 s to 1.2 s as for the length. An odd size would mean a sample cut in half.
        QVERIFY2(bytes % 2 == 0 && bytes >= 360 && bytes <= 480, qPrintable(QString::number(bytes)));
    }
}

void TestMediaProbe::batchSignals()
{
    MediaProbe probe;
    QSignalSpy ready(&probe, &MediaProbe::assetReady);
    QSignalSpy failed(&probe, &MediaProbe::failed);
    QSignalSpy finished(&probe, &MediaProbe::batchFinished);

    const QString missing = clip(QStringLiteral("gone.mp4"));
    const QString broken = clip(QStringLiteral("broken.mp4"));
    // Good and bad files are mixed, and a good one comes last: a failure in the middle must not
    // end the batch.
    probe.probeFiles({clip(QStringLiteral("silent.mp4")), missing, broken,
                      clip(QStringLiteral("still.png"))});
    QVERIFY(finished.wait(60000));
    // One signal for the whole batch, not one per file.
    QCOMPARE(finished.count(), 1);

    // Unreadable and missing files only fail: nothing without a length
    // reaches the library.
    QStringList readyPaths;
    for (const QList<QVariant> &arguments : ready)
        readyPaths << arguments.at(0).value<MediaAsset>().path;
    // Both lists are sorted, so the order in which the files finish does not matter.
    readyPaths.sort();
    QStringList expected{clip(QStringLiteral("silent.mp4")), clip(QStringLiteral("still.png"))};
    expected.sort();
    QCOMPARE(readyPaths, expected);

    // Keyed by path, so each reason can be checked against its own file whatever the order of the
    // signals.
    QMap<QString, QString> reasons;
    for (const QList<QVariant> &arguments : failed)
        reasons.insert(arguments.at(0).toString(), arguments.at(1).toString());
    QCOMPARE(reasons.size(), 2);
    QCOMPARE(reasons.value(missing), QStringLiteral("ファイルが見つかりません"));
    QCOMPARE(reasons.value(broken), DurationWarning);

    // The batch's watcher is released after it reported.
    QTRY_VERIFY(probe.findChildren<QObject *>().isEmpty());
}

void TestMediaProbe::picturesMatchPlainRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("cover larger than the picture") << "covered.mp4";
    // Left to itself, ffmpeg prefers the sound stream with the most channels, which is the stereo
    // one listed second. The waveform has to follow that same choice.
    QTest::newRow("wider sound listed second") << "twosounds.mkv";
    QTest::newRow("sound listed first") << "soundfirst.mov";
    // The file lasts 3 s, so the thumbnail is sought at 1.5 s, while the picture ends at 0.5 s.
    // The asset is expected to have no thumbnail.
    QTest::newRow("no picture at the middle") << "shortpicture.mp4";
}

// The thumbnail and waveform of a probe, alone or side by side with others,
// are byte for byte those of plain FFmpeg runs of their own.
void TestMediaProbe::picturesMatchPlainRuns()
{
    QFETCH(QString, name);
    // A file that cannot be opened reads as empty. That cannot pass for a match, since the
    // waveform samples are checked not to be empty.
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Returns the standard output, where the waveform run writes its samples. The exit code is not
    // looked at, because a run that finds no picture is one of the cases tested.
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
        process.waitForFinished(60000);
        return process.readAllStandardOutput();
    };

    // Copies under new names, so no probe finds another's cached results.
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        copies << clip(QStringLiteral("copy%1-%2").arg(i).arg(name));
        QVERIFY(QFile::copy(clip(name), copies.last()));
    }
    // The first copy is probed alone and the other two in one batch, to show that runs side by
    // side do not change the results.
    QList<MediaAsset> assets{MediaProbe::probeFile(copies.at(0))};
    MediaProbe probe;
    QSignalSpy ready(&probe, &MediaProbe::assetReady);
    QSignalSpy finished(&probe, &MediaProbe::batchFinished);
    probe.probeFiles(copies.mid(1));
    QVERIFY(finished.wait(60000));
    QCOMPARE(ready.count(), 2);
    for (const QList<QVariant> &arguments : ready)
        assets << arguments.at(0).value<MediaAsset>();

    // Taken after the batch's assets were added, since growing the list may move its elements and
    // leave an earlier reference dangling.
    const MediaAsset &first = assets.first();
    QVERIFY(first.hasAudio);
    const QString thumbnail = m_dir.filePath(QStringLiteral("plain-%1.png").arg(name));
    // Seeks to the middle in seconds with three decimals, so a length of 1000000 ticks gives
    // 0.500. As -ss stands before -i it applies to the input, and a different place could land on
    // another frame and change the bytes.
    run({"-ss", QString::number(first.duration / 2.0 / TicksPerSecond, 'f', 3), "-i", clip(name),
         "-frames:v", "1", "-update", "1", "-vf", thumbnailScale(first.width, first.height), thumbnail});
    WaveformPeakReducer peaks;
    peaks.feed(run(QStringList{"-i", clip(name)} + waveformOutputArguments()));
    const QByteArray samples = peaks.finish();
    // Without this, two empty waveforms would compare as equal and the test would prove nothing.
    QVERIFY(!samples.isEmpty());

    for (const MediaAsset &asset : std::as_const(assets)) {
        QCOMPARE(asset.duration, first.duration);
        QCOMPARE(asset.width, first.width);
        QCOMPARE(asset.height, first.height);
        QCOMPARE(asset.frameRate, first.frameRate);
        QCOMPARE(asset.hasAudio, first.hasAudio);
        // The plain run decides what is right: where it made no picture, the asset must not name
        // one either.
        if (QFileInfo::exists(thumbnail))
            QVERIFY(readAll(asset.thumbnailPath) == readAll(thumbnail));
        else
            QVERIFY2(asset.thumbnailPath.isEmpty(), qPrintable(asset.thumbnailPath));
        QVERIFY(readAll(asset.waveformPath) == samples);
    }
}

void TestMediaProbe::cacheHitsOnSecondProbe()
{
    const QString path = clip(QStringLiteral("withsound.mp4"));
    const MediaAsset first = MediaProbe::probeFile(path);
    QVERIFY(!first.thumbnailPath.isEmpty());
    QVERIFY(!first.waveformPath.isEmpty());
    const QStringList thumbnails = folderEntries(QStringLiteral("Thumbnails"));
    const QStringList waveforms = folderEntries(QStringLiteral("Waveforms"));
    // Kept because equal paths alone would not show whether the second probe wrote the thumbnail
    // again.
    const QDateTime thumbnailWritten = QFileInfo(first.thumbnailPath).lastModified();

    const MediaAsset second = MediaProbe::probeFile(path);
    QCOMPARE(second.thumbnailPath, first.thumbnailPath);
    QCOMPARE(second.waveformPath, first.waveformPath);
    // The same names as before, so the second probe left no extra file behind.
    QCOMPARE(folderEntries(QStringLiteral("Thumbnails")), thumbnails);
    QCOMPARE(folderEntries(QStringLiteral("Waveforms")), waveforms);
    QCOMPARE(QFileInfo(second.thumbnailPath).lastModified(), thumbnailWritten);

    // A touched file gets new cache files; the old ones stay.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Changes nothing but the time. Path and size stay the same, so the new key below comes from
    // the time alone.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                             QFileDevice::FileModificationTime));
    file.close();
    const MediaAsset touched = MediaProbe::probeFile(path);
    QVERIFY(touched.thumbnailPath != first.thumbnailPath);
    QVERIFY(touched.waveformPath != first.waveformPath);
    QVERIFY(QFileInfo::exists(touched.thumbnailPath));
    QVERIFY(QFileInfo::exists(first.thumbnailPath));
    // Exactly one file more: the new waveform was added, and none was removed or replaced.
    QCOMPARE(folderEntries(QStringLiteral("Waveforms")).size(), waveforms.size() + 1);
}

void TestMediaProbe::missingFfprobeWarns()
{
    QTemporaryDir emptyFolder;
    QVERIFY(emptyFolder.isValid());
    const QByteArray path = qgetenv("PATH");
    // PATH now leads to an empty folder, and toolLookup has shown that no ffmpeg lies beside the
    // test, so the tools cannot be found.
    qputenv("PATH", emptyFolder.path().toLocal8Bit());

    MediaProbe probe;
    QSignalSpy ready(&probe, &MediaProbe::assetReady);
    QSignalSpy failed(&probe, &MediaProbe::failed);
    QSignalSpy finished(&probe, &MediaProbe::batchFinished);
    probe.probeFiles({clip(QStringLiteral("silent.mp4"))});
    // Kept in a variable and not checked on the spot: a failing QVERIFY would return at once and
    // leave the later tests without a PATH.
    const bool done = finished.wait(60000);
    qputenv("PATH", path);
    QVERIFY(done);

    QCOMPARE(ready.count(), 0);
    QCOMPARE(failed.count(), 1);
    // A tool that cannot be started is reported in the same words as a damaged file, and no asset
    // is sent.
    QCOMPARE(failed.at(0).at(1).toString(), DurationWarning);
}

namespace {

// The most memory this process has held, in kB.
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:   12345 kB". Cutting off the 6 characters of the label and
        // the blanks leaves 12345 as the first word. Without such a line the result is -1.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

void TestMediaProbe::errorFloodIsReadAsItComes()
{
    // An ffmpeg repeating one decode error as fast as it can, as it does for
    // some damaged sources: the thumbnail and waveform runs read its words as
    // they come, stop it as stuck, and the probe goes on without them.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile fake(bin.filePath(QStringLiteral("ffmpeg")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // exec puts yes in the shell's place, so stopping the process the probe started stops the
    // writer too. Everything goes to the error stream, as ffmpeg's messages do.
    fake.write("#!/bin/sh\nexec /usr/bin/yes 'Error while decoding stream #0:0: Invalid data found when processing input' >&2\n");
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The real ffprobe is looked up while PATH is still the old one. It has to be linked in
    // because this folder is about to be the whole PATH, and the probe still needs a length.
    QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffprobe")), bin.filePath(QStringLiteral("ffprobe"))));
    // A copy of its own: no earlier probe's cache files to take.
    const QString source = bin.filePath(QStringLiteral("flood.mp4"));
    QVERIFY(QFile::copy(clip(QStringLiteral("withsound.mp4")), source));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));

    // Counts the peak from here on, where the kernel allows it.
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    // Where the reset is refused, the first reading is the highest peak of the tests so far, and
    // the limit below then applies to growth beyond that.
    if (peakReset.open(QIODevice::WriteOnly))
        peakReset.write("5");
    peakReset.close();
    const qint64 before = peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    const MediaAsset asset = MediaProbe::probeFile(source);
    const qint64 took = timer.elapsed();
    const qint64 peak = peakMemoryKb();
    // Restored before the first check, so that a failure cannot leave the false ffmpeg in place
    // for the tests that follow.
    qputenv("PATH", path);

    // The exact length shows that ffprobe did its part and that the two failed ffmpeg runs did not
    // cost the asset what was already known.
    QCOMPARE(asset.duration, Tick(1000000));
    QVERIFY(asset.thumbnailPath.isEmpty());
    QVERIFY(asset.waveformPath.isEmpty());
    // Each run is stopped within seconds, not at its time-out.
    QVERIFY2(took < 25000, qPrintable(QString::number(took)));
    // 64 MiB is little beside what the flood delivers in the seconds before it is stopped, so
    // keeping all of it in memory would break the limit.
    QVERIFY2(peak - before < 64 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(peak)));
}

void TestMediaProbe::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    // Images have a reason of their own: they are given a fixed length, so the warning about a
    // missing duration would not fit them.
    QTest::newRow("zero-size png") << "zero.png" << "画像を読み込めません。ファイルが壊れているか、大きさが0の画像です";
    QTest::newRow("empty mp4") << "empty.mp4" << DurationWarning;
    // The name says video but the content is a still, which has no playing time to report.
    QTest::newRow("png named mp4") << "picture.mp4" << DurationWarning;
    // A reader of a named pipe would wait for a writer that never comes.
    QTest::newRow("named pipe") << "pipe.mp4" << "通常のファイルではありません（フォルダー、名前付きパイプ、デバイスなど）";
    QTest::newRow("folder") << "folder.mp4" << "通常のファイルではありません（フォルダー、名前付きパイプ、デバイスなど）";
    // The byte ff cannot occur in UTF-8. The name given here just leads to the last branch of the
    // test, which builds the real file name from raw bytes.
    QTest::newRow("name not UTF-8") << "bad\xff.mp4"
                                    << "ファイル名の文字を読み取れません（UTF-8ではない名前です）。名前を変えてから読み込んでください";
}

void TestMediaProbe::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A 0x0 PNG: valid chunks, no picture.
    static const char zeroPng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\0\0\0\0\0\x08\x02\0\0\0\xb4\xe9\xeb\x45"
                                  "\0\0\0\x08IDAT\x78\x9c\x03\0\0\0\0\x01\x48\x06\x89\xd2"
                                  "\0\0\0\0IEND\xae\x42\x60\x82";
    QString path = dir.filePath(name);
    QByteArray rawName;
    if (name == QLatin1String("zero.png")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The data contains zero bytes, so its length comes from the array and not from a string
        // function; the 1 taken off is the closing zero of the literal.
        file.write(zeroPng, sizeof(zeroPng) - 1);
    } else if (name == QLatin1String("empty.mp4")) {
        QFile file(path);
        // Opening for writing is enough to create the file with no content.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (name == QLatin1String("picture.mp4")) {
        QVERIFY(QFile::copy(clip(QStringLiteral("still.png")), path));
    } else if (name == QLatin1String("pipe.mp4")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (name == QLatin1String("folder.mp4")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Made from raw bytes, then named the way a folder listing decodes it.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/bad\xff.mp4";
        // Uses the system call because a QString cannot carry the stray byte through to the file
        // system unchanged.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        path = QFile::decodeName(raw);
        // Set only once the file exists. The guard below uses it to tell whether there is
        // something to remove.
        rawName = raw;
    }
    // The temporary folder cannot remove what it cannot name.
    const auto removeRaw = qScopeGuard([&rawName] {
        if (!rawName.isEmpty())
            ::unlink(rawName.constData());
    });

    MediaProbe probe;
    QSignalSpy ready(&probe, &MediaProbe::assetReady);
    QSignalSpy failed(&probe, &MediaProbe::failed);
    QSignalSpy finished(&probe, &MediaProbe::batchFinished);
    QElapsedTimer timer;
    timer.start();
    probe.probeFiles({path});
    // The wait is longer than the limit of 10 s below, so a slow refusal fails with its time in
    // the message and not merely as a missing signal.
    QVERIFY(finished.wait(20000));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // A refused file must not reach the library, and it has to be reported once, with the reason
    // that fits it.
    QCOMPARE(ready.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), reason);
}

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
