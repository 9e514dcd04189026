#include "document/clipjson.h"
#include "document/project.h"
#include "document/projectfile.h"
#include "document/snapshotundo.h"
#include "document/sourcepresence.h"
#include "tests/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vvs;
using namespace Qt::StringLiterals;

namespace {

const QString newerVersionMessage =
    u"このプロジェクトは新しいバージョン（形式 %1）で保存されています。DizuVadad Studioを更新してください。"_s;
const QString unsupportedMessage = u"対応していないプロジェクト形式またはバージョンです"_s;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

AnimatedValue keyed(double value, Tick at)
{
    AnimatedValue animated(value);
    animated.keyframes = {{at, value + 1, Interpolation::EaseInOut}, {at / 2, value - 1, Interpolation::Hold}};
    return animated;
}

// Every field away from its default, within the reader's bounds.
Clip unusualClip()
{
    Clip c;
    c.assetId = QUuid::createUuid();
    c.name = u"クリップ \"one\"\n\ttab"_s;
    c.timelineStart = 1234567;
    c.sourceIn = 250000;
    c.sourceOut = 9000000;
    c.opacity = 0.4;
    c.volume = keyed(0.7, 400000);
    c.muted = true;
    c.hidden = true;
    c.audioPan = -0.25;
    c.audioFadeIn = 100000;
    c.audioFadeOut = 200000;
    c.audioNormalize = true;
    c.audioEqEnabled = true;
    c.audioEqLow = -3.5;
    c.audioEqMid = 2.25;
    c.audioEqHigh = 7;
    c.audioCompressor = true;
    c.audioCompressorThreshold = -30;
    c.audioCompressorRatio = 6;
    c.audioMultibandCompressor = true;
    c.audioMultibandLowThreshold = -40;
    c.audioMultibandMidThreshold = -35;
    c.audioMultibandHighThreshold = -33;
    c.audioMultibandLowRatio = 5;
    c.audioMultibandMidRatio = 7;
    c.audioMultibandHighRatio = 9;
    c.audioMultibandLowCrossover = 180;
    c.audioMultibandHighCrossover = 6500;
    c.audioLimiter = true;
    c.audioLimiterLevel = -3;
    c.audioDenoise = true;
    c.audioDenoiseAmount = 0.8;
    c.stabilize = true;
    c.stabilizeSmoothing = 45;
    c.stabilizeDataPath = u"/cache/stab.trf"_s;
    c.stabilizeSourceIn = 300000;
    c.stabilizeSourceOut = 800000;
    c.speed = 1.5;
    c.speedEnd = 2.5;
    c.reverse = true;
    c.flipHorizontal = true;
    c.flipVertical = true;
    c.cropLeft = 0.1;
    c.cropRight = 0.2;
    c.cropTop = 0.3;
    c.cropBottom = 0.49;
    c.freezeFrame = true;
    c.freezeFrameAt = 700000;
    c.freezeDuration = 4000000;
    c.transitionIn = u"crossfade"_s;
    c.transitionInDuration = 750000;
    c.transitionOut = u"slide-left"_s;
    c.transitionOutDuration = 0;
    c.groupId = QUuid::createUuid();
    c.text = u"字幕 😀 \\ / \u0001"_s;
    c.fontFamily = u"Noto Sans CJK JP"_s;
    c.fontSize = 72.5;
    c.textColor = QColor(10, 20, 30, 40);
    c.backgroundColor = QColor(200, 100, 50, 255);
    c.outlineWidth = 3;
    c.outlineColor = QColor(1, 2, 3, 4);
    c.textAnimation = u"typewriter"_s;
    c.textAnimationDuration = 1500000;
    c.maskType = u"path"_s;
    c.maskCenterX = 0.25;
    c.maskCenterY = 0.75;
    c.maskWidth = 0.5;
    c.maskHeight = 0.01;
    c.maskFeather = 0.5;
    c.maskInvert = true;
    c.maskPath = {{0.1, 0.2}, {0.9, 0.8}, {-0.5, 1e-7}};
    c.maskSmooth = false;
    c.transform.x = keyed(-120, 100000);
    c.transform.y = AnimatedValue(33.25);
    c.transform.scaleX = AnimatedValue(1.75);
    c.transform.scaleY = keyed(0.5, 200000);
    c.transform.rotation = AnimatedValue(-45);
    c.transform.opacity = AnimatedValue(0.3);
    Effect effect;
    effect.type = u"color.basic"_s;
    effect.name = u"Basic"_s;
    effect.resourcePath = u"/luts/film.cube"_s;
    effect.preset = u"vivid"_s;
    effect.enabled = false;
    effect.parameters = {{u"brightness"_s, keyed(0.1, 50000)}, {u"contrast"_s, AnimatedValue(1.2)}};
    c.effects = {effect, Effect()};
    Marker marker;
    marker.time = 500000;
    marker.name = u"beat"_s;
    marker.color = QColor(255, 0, 128);
    c.clipMarkers = {marker, Marker()};
    return c;
}

void fillUnusualProject(Project &p)
{
    p.name = u"作品 1"_s;
    p.width = 1280;
    p.height = 720;
    p.frameRate = 29.97;
    p.watermarkPath = u"/img/mark.png"_s;
    p.watermarkCorner = u"top-left"_s;
    p.watermarkScale = 0.2;
    p.watermarkOpacity = 0.9;
    p.watermarkMargin = 0.05;
    p.audioSampleRate = 44100;
    p.createdUtc = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);

    MediaAsset asset;
    asset.path = u"/nonexistent/media/a.mp4"_s;
    asset.displayName = u"a.mp4"_s;
    asset.kind = MediaKind::Video;
    asset.duration = 12000000;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 59.94;
    asset.hasAudio = true;
    asset.proxyPath = u"/cache/p.mp4"_s;
    asset.waveformPath = u"/cache/w.wave"_s;
    asset.thumbnailPath = u"/cache/t.png"_s;
    p.assets = {asset};

    Track track;
    track.name = u"ビデオ 9"_s;
    track.kind = TrackKind::Subtitle;
    track.locked = true;
    track.visible = false;
    track.muted = true;
    track.solo = true;
    track.height = 90;
    track.clips = {unusualClip(), Clip()};
    p.tracks = {track, Track()};

    Marker marker;
    marker.time = -5;
    marker.name = u"intro"_s;
    marker.color = QColor(0, 255, 0);
    p.markers = {marker, Marker()};
}

QByteArray fileText(const QByteArray &project, const QByteArray &tracks, int version = 3)
{
    return R"({"format":"velm-video-project","version":)" + QByteArray::number(version)
           + R"(,"project":)" + project + R"(,"tracks":)" + tracks + "}";
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

    // Loads a file whose only clip is `clipObject` in a 25 fps project.
    Clip loadClip(const QByteArray &clipObject)
    {
        Project project;
        QString error;
        const QString path =
            writeFile(u"clip.vvp"_s, fileText(R"({"frameRate":25})", "[{\"clips\":[" + clipObject + "]}]"));
        if (!project.load(path, &error) || project.tracks.size() != 1 || project.tracks[0].clips.size() != 1)
            qFatal("clip file did not load: %s", qPrintable(error));
        return project.tracks[0].clips[0];
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void savedProjectLoadsBackEqual()
    {
        Project original;
        fillUnusualProject(original);
        const QString path = m_dir.filePath(u"round.vvp"_s);
        QString error;
        QVERIFY2(original.save(path, &error), qPrintable(error));
        QVERIFY(original.filePath.isEmpty()); // saving does not set it

        Project loaded;
        QVERIFY2(loaded.load(path, &error), qPrintable(error));
        QCOMPARE(loaded.filePath, path);
        QCOMPARE(projectSnapshot(loaded), projectSnapshot(original));
        QCOMPARE(loaded.tracks, original.tracks);
        QCOMPARE(loaded.markers, original.markers);
        QCOMPARE(loaded.createdUtc, original.createdUtc);
        QVERIFY(loaded.assets[0].missing);

        // Writing again gives the same text except modifiedUtc.
        QJsonObject first = original.toJson();
        QJsonObject second = loaded.toJson();
        for (QJsonObject *object : {&first, &second}) {
            QJsonObject settings = object->value("project"_L1).toObject();
            settings.remove("modifiedUtc"_L1);
            object->insert("project"_L1, settings);
        }
        QCOMPARE(QJsonDocument(second).toJson(), QJsonDocument(first).toJson());
    }

    void writtenFileHasTheDocumentedForm()
    {
        Project project;
        fillUnusualProject(project);
        const QString path = m_dir.filePath(u"form.vvp"_s);
        QVERIFY(project.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("\n    \"")); // indented
        QVERIFY(text.contains("作品 1")); // raw UTF-8

        const QJsonObject top = QJsonDocument::fromJson(text).object();
        QCOMPARE(top.value("format"_L1).toString(), u"velm-video-project"_s);
        QCOMPARE(top.value("version"_L1).toInt(), 3);
        QCOMPARE(top.value("application"_L1).toString(), u"DizuVadad Studio"_s);
        QCOMPARE(top.value("project"_L1).toObject().size(), 12);
        QCOMPARE(top.value("project"_L1).toObject().value("createdUtc"_L1).toString(),
                 u"2024-05-06T07:08:09.123Z"_s);

        const QJsonObject clip = top.value("tracks"_L1).toArray().at(0).toObject().value("clips"_L1)
                                     .toArray().at(0).toObject();
        QCOMPARE(clip.size(), 77);
        QCOMPARE(clipToJson(Clip()).size(), 77);
        const Clip &record = project.tracks[0].clips[0];
        QCOMPARE(clip.value("id"_L1).toString(), record.id.toString(QUuid::WithoutBraces));
        QCOMPARE(clip.value("timelineStart"_L1).toString(), u"1234567"_s);
        QCOMPARE(clip.value("textColor"_L1).toString(), u"#280a141e"_s);
        QCOMPARE(clip.value("clipMarkers"_L1).toArray().at(0).toObject().value("color"_L1).toString(),
                 u"#ff0080"_s);
        QCOMPARE(clip.value("clipMarkers"_L1).toArray().at(1).toObject().value("color"_L1).toString(), QString());
        QCOMPARE(clip.value("maskPath"_L1).toArray().at(0).toArray(), QJsonArray({0.1, 0.2}));
        QCOMPARE(clip.value("volume"_L1).toObject().value("keyframes"_L1).toArray().at(1).toObject()
                     .value("interpolation"_L1).toString(),
                 u"hold"_s);

        // An invalid creation time is written as the empty text.
        Project fresh;
        fresh.createdUtc = QDateTime();
        QCOMPARE(fresh.toJson().value("project"_L1).toObject().value("createdUtc"_L1).toString(), QString());
    }

    // The snapshot text is written straight to bytes; it must be exactly
    // what Qt's own writer makes of the same object.
    void compactTextMatchesQtWriter()
    {
        Project project;
        fillUnusualProject(project);
        project.tracks[0].clips[0].name = u"lone "_s + QChar(0xD800) + u" surrogate \u007f del"_s + QChar(0x1f);
        project.tracks[0].clips[0].fontSize = 1e21;
        project.tracks[0].clips[0].opacity = 2.5e-8;
        project.tracks[0].clips[0].audioPan = -0.0;
        project.tracks[0].clips[0].transform.x = AnimatedValue(123456789012345678.0);
        project.tracks[0].clips[0].transform.y = AnimatedValue(std::numeric_limits<double>::quiet_NaN());
        QJsonObject object = project.toJson();
        QCOMPARE(compactProjectJson(project, ModifiedTime::Include), QJsonDocument(object).toJson(QJsonDocument::Compact));

        QJsonObject settings = object.value("project"_L1).toObject();
        settings.remove("modifiedUtc"_L1);
        object.insert("project"_L1, settings);
        QCOMPARE(projectSnapshot(project), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message"); // empty: only "some error text"

        QTest::newRow("newer version") << fileText("{}", "[]", 5) << newerVersionMessage.arg(5);
        QTest::newRow("newer version, other format")
            << QByteArray(R"({"format":"other","version":7})") << newerVersionMessage.arg(7);
        QTest::newRow("version 0") << fileText("{}", "[]", 0) << unsupportedMessage;
        QTest::newRow("no version") << QByteArray(R"({"format":"velm-video-project"})") << unsupportedMessage;
        QTest::newRow("negative version") << fileText("{}", "[]", -1) << unsupportedMessage;
        QTest::newRow("version as text") << QByteArray(R"({"format":"velm-video-project","version":"3"})")
                                         << unsupportedMessage;
        QTest::newRow("no format") << QByteArray(R"({"version":3})") << unsupportedMessage;
        QTest::newRow("format not a string") << QByteArray(R"({"format":1,"version":3})") << unsupportedMessage;
        QTest::newRow("array") << QByteArray("[1,2]") << unsupportedMessage;
        QTest::newRow("truncated") << fileText("{}", "[]").chopped(3) << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("not JSON") << QByteArray("velm") << QString();
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);

        Project project;
        fillUnusualProject(project);
        project.filePath = u"/somewhere/else.vvp"_s;
        const QByteArray before = projectSnapshot(project);
        QSignalSpy changed(&project, &Project::changed);
        QSignalSpy structure(&project, &Project::structureChanged);

        QString error;
        QVERIFY(!project.load(writeFile(u"refused.vvp"_s, text), &error));
        if (message.isEmpty())
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(error, message);
        QCOMPARE(projectSnapshot(project), before);
        QCOMPARE(project.filePath, u"/somewhere/else.vvp"_s);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(structure.count(), 0);
        QVERIFY(!project.load(writeFile(u"refused.vvp"_s, text))); // no error out-parameter
    }

    void missingFileIsRefused()
    {
        Project project;
        QString error;
        QVERIFY(!project.load(m_dir.filePath(u"absent.vvp"_s), &error));
        QVERIFY(!error.isEmpty());
    }

    void onlyRegularFilesOfSaneSizeAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notRegular = u"プロジェクトとして開けるのは通常のファイルだけです（フォルダー、名前付きパイプ、デバイスは開けません）: %1"_s;
        // A reader of a named pipe waits for a writer; a device never ends.
        QTest::newRow("named pipe") << u"pipe"_s << notRegular;
        QTest::newRow("device") << u"device"_s << notRegular;
        QTest::newRow("folder") << u"folder"_s << notRegular;
        QTest::newRow("too large") << u"large"_s << u"プロジェクトファイルが大きすぎます（513 MB。上限は 512 MB）: %1"_s;
    }

    void onlyRegularFilesOfSaneSizeAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QString path = dir.filePath(kind + u".vvp"_s);
        if (kind == u"pipe"_s) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == u"device"_s) {
            path = u"/dev/zero"_s;
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Sparse: the size is what counts, not the blocks.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(513) * 1024 * 1024));
        }
        Project project;
        fillUnusualProject(project);
        const QByteArray before = projectSnapshot(project);
        QString error;
        QVERIFY(!project.load(path, &error));
        QCOMPARE(error, message.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(projectSnapshot(project), before);
    }

    void minimalFileTakesReadingDefaults_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }

    void minimalFileTakesReadingDefaults()
    {
        QFETCH(int, version);
        Project project;
        project.watermarkScale = 0.5;
        QSignalSpy changed(&project, &Project::changed);
        QSignalSpy structure(&project, &Project::structureChanged);
        QList<int> order;
        connect(&project, &Project::structureChanged, this, [&order] { order.append(1); });
        connect(&project, &Project::changed, this, [&order] { order.append(2); });

        const QDateTime start = QDateTime::currentDateTimeUtc();
        const QByteArray text = R"({"format":"velm-video-project","version":)" + QByteArray::number(version) + "}";
        QVERIFY(project.load(writeFile(u"minimal.vvp"_s, text)));
        QCOMPARE(project.name, u"Untitled"_s);
        QCOMPARE(project.width, 1920);
        QCOMPARE(project.height, 1080);
        QCOMPARE(project.frameRate, 30.0);
        QCOMPARE(project.audioSampleRate, 48000);
        QCOMPARE(project.watermarkPath, QString());
        QCOMPARE(project.watermarkCorner, u"bottom-right"_s);
        QCOMPARE(project.watermarkScale, 0.15);
        QCOMPARE(project.watermarkOpacity, 0.65);
        QCOMPARE(project.watermarkMargin, 0.03);
        QVERIFY(project.assets.isEmpty());
        QVERIFY(project.tracks.isEmpty());
        QVERIFY(project.markers.isEmpty());
        QVERIFY(!project.createdUtc.isValid());
        QVERIFY(project.modifiedUtc >= start);
        QCOMPARE(order, QList<int>({1, 2}));
    }

    void projectSettingsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("margin");
        QTest::newRow("above") << QByteArray(R"({"watermarkScale":5,"watermarkOpacity":2,"watermarkMargin":0.9})")
                               << 1.0 << 1.0 << 0.45;
        QTest::newRow("below") << QByteArray(R"({"watermarkScale":0.001,"watermarkOpacity":-1,"watermarkMargin":-2})")
                               << 0.01 << 0.0 << 0.0;
        QTest::newRow("wrong types") << QByteArray(R"({"watermarkScale":"5","watermarkOpacity":true})") << 0.15
                                     << 0.65 << 0.03;
        QTest::newRow("project not an object") << QByteArray("[]") << 0.15 << 0.65 << 0.03;
    }

    void projectSettingsAreBounded()
    {
        QFETCH(QByteArray, settings);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        QFETCH(double, margin);
        Project project;
        QVERIFY(project.load(writeFile(u"settings.vvp"_s, fileText(settings, "[]"))));
        QCOMPARE(project.watermarkScale, scale);
        QCOMPARE(project.watermarkOpacity, opacity);
        QCOMPARE(project.watermarkMargin, margin);
    }

    void recordsReadWithTheirDefaults()
    {
        const QByteArray text = R"({"format":"velm-video-project","version":3,
            "assets":[{"kind":"Image","id":"{6f1c3a52-0d4e-4b8e-9f00-000000000001}"}, 7,
                      {"kind":"audio","id":"nonsense","duration":1500}],
            "tracks":[{"kind":"Video"}, {"kind":"subtitle","height":"90"}, "x"],)"
                                "\"markers\":[{\"time\":\"-20\",\"color\":\"\"}, {\"color\":\"red\",\"time\":12}, "
                                "{\"color\":\"#12345\"}]}";
        Project project;
        QVERIFY(project.load(writeFile(u"records.vvp"_s, text)));

        QCOMPARE(project.assets.size(), 3);
        QCOMPARE(project.assets[0].kind, MediaKind::Unknown);
        QCOMPARE(project.assets[0].id, QUuid(u"6f1c3a52-0d4e-4b8e-9f00-000000000001"_s));
        QCOMPARE(project.assets[1].id, QUuid());
        QVERIFY(project.assets[1].missing);
        QCOMPARE(project.assets[2].kind, MediaKind::Audio);
        QCOMPARE(project.assets[2].id, QUuid());
        QCOMPARE(project.assets[2].duration, 0); // a number, not a string

        QCOMPARE(project.tracks.size(), 3);
        QCOMPARE(project.tracks[0].kind, TrackKind::Video);
        QCOMPARE(project.tracks[1].kind, TrackKind::Subtitle);
        QCOMPARE(project.tracks[1].height, 58);
        QCOMPARE(project.tracks[2].id, QUuid());
        QVERIFY(project.tracks[2].visible);

        QCOMPARE(project.markers.size(), 3);
        QCOMPARE(project.markers[0].time, -20);
        QVERIFY(!project.markers[0].color.isValid());
        QCOMPARE(project.markers[1].color, QColor(Qt::red));
        QCOMPARE(project.markers[1].time, 0);
        QVERIFY(!project.markers[2].color.isValid());
        QCOMPARE(project.toJson().value("markers"_L1).toArray().at(0).toObject().value("color"_L1).toString(),
                 QString());
    }

    void assetMissingFollowsTheFile()
    {
        const QString media = m_dir.filePath(u"present.wav"_s);
        writeFile(u"present.wav"_s, "RIFF");
        Project project;
        MediaAsset asset;
        asset.path = media;
        asset.displayName = u"present"_s;
        asset.duration = 77;
        project.assets = {asset};
        const QString path = m_dir.filePath(u"assets.vvp"_s);
        QVERIFY(project.save(path));

        Project loaded;
        QVERIFY(loaded.load(path));
        QVERIFY(!loaded.assets[0].missing);
        QVERIFY(QFile::remove(media));
        QVERIFY(loaded.load(path));
        QVERIFY(loaded.assets[0].missing);
        QVERIFY(loaded.save(path));
        QVERIFY(loaded.load(path));
        QCOMPARE(loaded.assets[0].displayName, u"present"_s);
        QCOMPARE(loaded.assets[0].duration, 77);
        QCOMPARE(loaded.assets[0].path, media);
    }

    // A source deleted while the project is open goes offline when looked
    // at again, and comes back with its file: a redraw, no edit.
    void sourceDeletedAfterOpeningGoesOffline()
    {
        const QString media = m_dir.filePath(u"comes-and-goes.wav"_s);
        writeFile(u"comes-and-goes.wav"_s, "RIFF");
        Project project;
        MediaAsset asset;
        asset.path = media;
        project.assets = {asset};
        const QByteArray text = compactProjectJson(project, ModifiedTime::Leave);
        QSignalSpy structure(&project, &Project::structureChanged);
        QSignalSpy changed(&project, &Project::changed);
        QVERIFY(!refreshSourcePresence(project));
        QVERIFY(offlineAssetKey(project).isEmpty());

        QVERIFY(QFile::remove(media));
        QVERIFY(refreshSourcePresence(project));
        QVERIFY(project.assets[0].missing);
        QVERIFY(!offlineAssetKey(project).isEmpty());
        QVERIFY(!refreshSourcePresence(project));
        QCOMPARE(structure.size(), 1);

        writeFile(u"comes-and-goes.wav"_s, "RIFF");
        QVERIFY(refreshSourcePresence(project));
        QVERIFY(!project.assets[0].missing);
        QCOMPARE(structure.size(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(compactProjectJson(project, ModifiedTime::Leave), text);
    }

    // Each row: a clip object, the key to look at, and the JSON form the
    // loaded clip writes for that key.
    void clipKeysReadByTheirRules_data()
    {
        QTest::addColumn<QByteArray>("clip");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected");

        const auto row = [](const char *name, const char *clip, const char *key, const char *expected) {
            QTest::newRow(name) << QByteArray(clip) << QString::fromLatin1(key) << QByteArray(expected);
        };
        row("missing id", "{}", "id", R"("00000000-0000-0000-0000-000000000000")");
        row("id with braces", R"({"id":"{6F1C3A52-0D4E-4B8E-9F00-000000000002}"})", "id",
            R"("6f1c3a52-0d4e-4b8e-9f00-000000000002")");
        row("missing sourceOut", "{}", "sourceOut", R"("0")");
        row("tick as number", R"({"timelineStart":1500})", "timelineStart", R"("0")");
        row("tick not an integer", R"({"timelineStart":"1.5"})", "timelineStart", R"("0")");
        row("negative tick kept", R"({"timelineStart":"-40"})", "timelineStart", R"("-40")");
        row("volume plain number", R"({"volume":0.5})", "volume", R"({"keyframes":[],"value":0.5})");
        row("volume object", R"({"volume":{"value":2,"keyframes":[]}})", "volume", R"({"keyframes":[],"value":2})");
        row("volume object without value", R"({"volume":{}})", "volume", R"({"keyframes":[],"value":1})");
        row("volume string", R"({"volume":"0.5"})", "volume", R"({"keyframes":[],"value":1})");
        row("pan above", R"({"audioPan":3})", "audioPan", "1");
        row("pan below", R"({"audioPan":-3})", "audioPan", "-1");
        row("fade negative", R"({"audioFadeIn":"-5"})", "audioFadeIn", R"("0")");
        row("eq below", R"({"audioEqLow":-90})", "audioEqLow", "-20");
        row("compressor ratio below", R"({"audioCompressorRatio":0})", "audioCompressorRatio", "1");
        row("threshold wrong type", R"({"audioCompressorThreshold":"x"})", "audioCompressorThreshold", "-18");
        row("low crossover below", R"({"audioMultibandLowCrossover":20})", "audioMultibandLowCrossover", "80");
        row("low crossover above", R"({"audioMultibandLowCrossover":5000})", "audioMultibandLowCrossover", "1000");
        row("high crossover below", R"({"audioMultibandHighCrossover":500})", "audioMultibandHighCrossover", "1000");
        row("limiter above", R"({"audioLimiterLevel":4})", "audioLimiterLevel", "0");
        row("denoise above", R"({"audioDenoiseAmount":2})", "audioDenoiseAmount", "1");
        row("smoothing below", R"({"stabilizeSmoothing":0})", "stabilizeSmoothing", "1");
        row("stabilize range negative", R"({"stabilizeSourceOut":"-1"})", "stabilizeSourceOut", R"("0")");
        row("speed above", R"({"speed":20})", "speed", "10");
        row("speed zero", R"({"speed":0})", "speed", "0.1");
        row("speedEnd negative", R"({"speedEnd":-3})", "speedEnd", "0");
        row("speedEnd small", R"({"speedEnd":0.05})", "speedEnd", "0.1");
        row("speedEnd above", R"({"speedEnd":11})", "speedEnd", "10");
        row("crop above", R"({"cropTop":0.7})", "cropTop", "0.49");
        row("freezeFrameAt negative", R"({"freezeFrameAt":"-9"})", "freezeFrameAt", R"("0")");
        row("freezeDuration below a frame", R"({"freezeDuration":"10"})", "freezeDuration", R"("40000")");
        row("freezeDuration not numeric", R"({"freezeDuration":true})", "freezeDuration", R"("40000")");
        row("freezeDuration missing", "{}", "freezeDuration", R"("3000000")");
        row("transitionInDuration missing", "{}", "transitionInDuration", R"("500000")");
        row("transitionInDuration negative", R"({"transitionInDuration":"-4"})", "transitionInDuration", R"("0")");
        row("transitionOutDuration number", R"({"transitionOutDuration":9})", "transitionOutDuration", R"("0")");
        row("transition id unchecked", R"({"transitionIn":"made-up"})", "transitionIn", R"("made-up")");
        row("font family missing", "{}", "fontFamily", R"("Segoe UI")");
        row("text colour name", R"({"textColor":"red"})", "textColor", "\"#ffff0000\"");
        row("text colour six digits", "{\"textColor\":\"#102030\"}", "textColor", "\"#ff102030\"");
        row("background missing", "{}", "backgroundColor", "\"#00000000\"");
        row("outline above", R"({"outlineWidth":50})", "outlineWidth", "20");
        row("animation capitalised", R"({"textAnimation":"Fade"})", "textAnimation", R"("none")");
        row("animation known", R"({"textAnimation":"slide-up"})", "textAnimation", R"("slide-up")");
        row("animation duration short", R"({"textAnimationDuration":"50000"})", "textAnimationDuration",
            R"("100000")");
        row("animation duration long", R"({"textAnimationDuration":"99000000"})", "textAnimationDuration",
            R"("30000000")");
        row("animation duration zero", R"({"textAnimationDuration":"0"})", "textAnimationDuration", R"("600000")");
        row("mask width below", R"({"maskWidth":0})", "maskWidth", "0.01");
        row("mask feather above", R"({"maskFeather":0.9})", "maskFeather", "0.5");
        row("mask smooth missing", "{}", "maskSmooth", "true");
        row("mask path elements", R"({"maskPath":[[0.1,0.2],[0.3],[0.5,0.6,0.7],[0.9,0.8],5,["a",2]]})", "maskPath",
            "[[0.1,0.2],[0.9,0.8],[0,2]]");
        row("mask path not an array", R"({"maskPath":{"a":1}})", "maskPath", "[]");
        row("transform channel missing", R"({"transform":{"x":{"value":5}}})", "transform",
            R"({"opacity":{"keyframes":[],"value":1},"rotation":{"keyframes":[],"value":0},)"
            R"("scaleX":{"keyframes":[],"value":1},"scaleY":{"keyframes":[],"value":1},)"
            R"("x":{"keyframes":[],"value":5},"y":{"keyframes":[],"value":0}})");
        row("keyframes unsorted, bad names", R"({"volume":{"keyframes":[{"time":"9","interpolation":"EaseIn"},)"
            R"({"time":"3","value":2,"interpolation":"easeOut"},7]}})", "volume",
            R"({"keyframes":[{"interpolation":"linear","time":"9","value":0},)"
            R"({"interpolation":"easeOut","time":"3","value":2},)"
            R"({"interpolation":"linear","time":"0","value":0}],"value":1})");
        row("effect defaults", R"({"effects":[{"parameters":{"a":0.8,"b":{"value":0.3},"c":{}}}]})", "effects",
            R"([{"enabled":true,"id":"00000000-0000-0000-0000-000000000000","name":"","parameters":{)"
            R"("a":{"keyframes":[],"value":0},"b":{"keyframes":[],"value":0.3},"c":{"keyframes":[],"value":0}},)"
            R"("preset":"","resourcePath":"","type":""}])");
        // Default clip: 0 to 2 s at speed 1 lasts 2 s.
        row("clip marker offsets", R"({"sourceOut":"2000000","clipMarkers":[{"offset":"-10"},)"
            "{\"offset\":\"9000000\",\"name\":\"end\",\"color\":\"#00ff00\"},{\"offset\":12}]}", "clipMarkers",
            R"([{"color":"","id":"00000000-0000-0000-0000-000000000000","name":"","offset":"0"},)"
            "{\"color\":\"#00ff00\",\"id\":\"00000000-0000-0000-0000-000000000000\",\"name\":\"end\",\"offset\":\"2000000\"},"
            R"({"color":"","id":"00000000-0000-0000-0000-000000000000","name":"","offset":"0"}])");
        // Ramp 1 -> 2 over 10 s of source lasts 6,931,471 ticks.
        row("clip marker on a ramp", R"({"sourceOut":"10000000","speedEnd":2,"clipMarkers":[{"offset":"9000000"}]})",
            "clipMarkers",
            R"([{"color":"","id":"00000000-0000-0000-0000-000000000000","name":"","offset":"6931471"}])");
        row("clip marker on a freeze frame", R"({"freezeFrame":true,"freezeDuration":"1000000",)"
            R"("clipMarkers":[{"offset":"5000000"}]})", "clipMarkers",
            R"([{"color":"","id":"00000000-0000-0000-0000-000000000000","name":"","offset":"1000000"}])");
    }

    void clipKeysReadByTheirRules()
    {
        QFETCH(QByteArray, clip);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        const QJsonObject written = clipToJson(loadClip(clip));
        const QByteArray wrapped = "[" + expected + "]";
        QCOMPARE(QJsonDocument(QJsonArray{written.value(key)}).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(wrapped).toJson(QJsonDocument::Compact));
    }

    void clipThatIsNotAnObjectReadsAsDefaults()
    {
        Project project;
        QVERIFY(project.load(writeFile(u"clips.vvp"_s, fileText("{}", R"([{"clips":[3,null]}])"))));
        QCOMPARE(project.tracks[0].clips.size(), 2);
        const Clip &clip = project.tracks[0].clips[1];
        QCOMPARE(clip.id, QUuid());
        QCOMPARE(clip.sourceOut, 0);
        QCOMPARE(clipDuration(clip), 0);
        QCOMPARE(clip.volume, AnimatedValue(1.0));
        QCOMPARE(clip.textColor, QColor(Qt::white));
        QVERIFY(!loadClip(R"({"backgroundColor":"no colour"})").backgroundColor.isValid());
    }

    void saveToMissingFolderFails()
    {
        Project project;
        const QString folder = m_dir.filePath(u"no-such-folder"_s);
        QString error;
        QVERIFY(!project.save(folder + u"/p.vvp"_s, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A project small enough to stay in Qt's write buffer meets the full
    // disk only when the buffer is flushed: the save must still fail and
    // keep the previous file.
    void saveOntoFullDiskKeepsThePreviousFile()
    {
        SmallFileSystem disk(64 * 1024);
        if (!disk.isMounted())
            QSKIP("no right to mount a small tmpfs here");
        const QString path = disk.filePath(u"keep.vvp"_s);
        Project previous;
        previous.addMarker(0, u"previous"_s);
        QVERIFY(previous.save(path));
        const QByteArray previousBytes = fileBytes(path);

        Project project;
        while (QJsonDocument(project.toJson()).toJson().size() < 6000)
            project.tracks[0].clips.append(unusualClip());
        QVERIFY(QJsonDocument(project.toJson()).toJson().size() < 16 * 1024);
        QVERIFY(disk.leaveFree(4096));

        QString error;
        QVERIFY(!project.save(path, &error));
        QVERIFY2(error.contains(u"space"_s), qPrintable(error)); // the system's "No space left on device"
        QCOMPARE(fileBytes(path), previousBytes);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({u"ballast"_s, u"keep.vvp"_s}));
    }

    // A save that fails while writing leaves the previous file as it was.
    void failedSaveKeepsThePreviousFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"keep.vvp"_s);
        Project small;
        QVERIFY(small.save(path));
        const QByteArray previous = fileBytes(path);

        Project large;
        fillUnusualProject(large);
        for (int i = 0; i < 200; ++i)
            large.tracks[1].clips.append(unusualClip());

        // Let the file system refuse files above 64 KB, as a full disk would.
        rlimit oldLimit {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = oldLimit;
        limit.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QString error;
        const bool saved = large.save(path, &error);
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QVERIFY2(error.contains(u"large"_s), qPrintable(error)); // the system's "File too large"
        QCOMPARE(fileBytes(path), previous);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"keep.vvp"_s}));
    }
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
