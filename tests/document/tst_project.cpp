/*
 * Checks the editing operations of Project: which edits are accepted, what they change, and which
 * signals follow. Fixture fills a project with tracks, assets, clips, effects and markers and
 * keeps their ids, while SignalLog notes signals together with the modification time seen at that
 * moment. The large table in signalRule_data() runs an operation per row against a new fixture and
 * checks the shared contract of success and refusal. The other slots look at placement, naming,
 * bounds, order and lookup in detail. Fixtures must be built before a log is attached, or the
 * setup edits would appear in it.
 */
#include "document/project.h"

#include "app/text/translation.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace vvs;

namespace {

// A project with one of everything the operations act on.
struct Fixture
{
    // Ids are kept instead of pointers, because adding to or reordering the project's lists can
    // move the objects.
    QUuid videoTrack, audioTrack, lockedVideoTrack, titleTrack, subtitleTrack;
    QUuid videoAsset, audioAsset, imageAsset;
    QUuid videoClip, audioClip, lockedClip, titleClip, orphanClip;
    QUuid firstEffect, lastEffect;
    QUuid projectMarker, clipMarker, lockedClipMarker;

    // Builds in dependency order: tracks, assets, clips, then effects and markers. p must be new,
    // since the first two tracks are taken to be the default video and audio ones.
    explicit Fixture(Project &p)
    {
        videoTrack = p.tracks.at(0).id;
        audioTrack = p.tracks.at(1).id;
        // The second video track goes in behind the first, ahead of the audio track. The ids above
        // were read before that, so they still name the right tracks.
        lockedVideoTrack = p.addTrack(TrackKind::Video);
        titleTrack = p.addTrack(TrackKind::Title);
        subtitleTrack = p.addTrack(TrackKind::Subtitle);

        videoAsset = addAsset(p, QStringLiteral("/media/a.mp4"), MediaKind::Video, 4 * TicksPerSecond);
        audioAsset = addAsset(p, QStringLiteral("/media/b.wav"), MediaKind::Audio, 6 * TicksPerSecond);
        // A still has no length of its own. addClip() gives it five seconds, so the locked clip
        // below covers 1 s to 6 s.
        imageAsset = addAsset(p, QStringLiteral("/media/c.png"), MediaKind::Image, 0);

        videoClip = p.addClip(videoTrack, videoAsset, 0);
        audioClip = p.addClip(audioTrack, audioAsset, 0);
        lockedClip = p.addClip(lockedVideoTrack, imageAsset, TicksPerSecond);
        titleClip = p.addTextClip(titleTrack, 0, 2 * TicksPerSecond, QStringLiteral("Hello"));

        // A clip whose asset is gone fits no track.
        Clip orphan;
        orphan.assetId = QUuid::createUuid();
        orphanClip = orphan.id;
        // Written straight into the list because addClip() refuses an asset that is not in the
        // project.
        p.track(videoTrack)->clips.append(orphan);

        Clip *clip = p.findClip(videoClip);
        // Three effects give a first, a middle and a last one, so a move can be tried from both
        // ends.
        for (const char *type : {"color.basic", "blur", "key.chroma"}) {
            Effect effect;
            effect.type = QString::fromLatin1(type);
            clip->effects.append(effect);
        }
        firstEffect = clip->effects.constFirst().id;
        lastEffect = clip->effects.constLast().id;

        projectMarker = p.addMarker(TicksPerSecond, QStringLiteral("m"));
        // Marker times are given on the timeline. This clip starts at 0, so the stored offset is
        // also one second.
        clipMarker = p.addClipMarker(videoClip, TicksPerSecond, QStringLiteral("c"));
        lockedClipMarker = p.addClipMarker(lockedClip, 2 * TicksPerSecond, QStringLiteral("l"));
        // The lock comes last: addClip() and addClipMarker() refuse locked tracks, so the clip and
        // its marker have to be there already.
        p.track(lockedVideoTrack)->locked = true;
    }

    // The id is read before the asset is handed over, and a refusal gives a null id, the same sign
    // of failure that the project's own add operations use.
    static QUuid addAsset(Project &p, const QString &path, MediaKind kind, Tick duration)
    {
        MediaAsset asset;
        asset.path = path;
        asset.kind = kind;
        asset.duration = duration;
        const QUuid id = asset.id;
        return p.addAsset(asset) ? id : QUuid();
    }
};

using Operation = std::function<bool(Project &, const Fixture &)>;

// Signals in the order they came, each with the modification time seen then.
struct SignalLog
{
    QStringList order;
    QList<QDateTime> modifiedAtSignal;

    // The handlers hold pointers to this log and to the project, so the log must not be copied or
    // moved while they are connected.
    explicit SignalLog(Project &p)
    {
        QObject::connect(&p, &Project::changed, &p, [this, &p] { record(p, QStringLiteral("changed")); });
        QObject::connect(&p, &Project::structureChanged, &p,
                         [this, &p] { record(p, QStringLiteral("structureChanged")); });
    }

    // Both lists grow together: entry i of modifiedAtSignal belongs to entry i of order.
    void record(const Project &p, const QString &what)
    {
        order.append(what);
        modifiedAtSignal.append(p.modifiedUtc);
    }
};

// An empty id list means every track; otherwise the names still come in the project's track order,
// not in the order of the ids.
QStringList names(const Project &p, const QList<QUuid> &trackIds = {})
{
    QStringList result;
    for (const Track &t : p.tracks) {
        if (trackIds.isEmpty() || trackIds.contains(t.id))
            result.append(t.name);
    }
    return result;
}

QList<QUuid> trackIds(const Project &p)
{
    QList<QUuid> ids;
    for (const Track &t : p.tracks)
        ids.append(t.id);
    return ids;
}

// A fixed date far in the past. Any real edit gives a later time, so the tests can compare with >
// and need no waiting.
const QDateTime longAgo = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

// QtTest stores column values in a QVariant, which needs this declaration to hold a std::function.
Q_DECLARE_METATYPE(Operation)

class ProjectTest : public QObject
{
    Q_OBJECT

private slots:
    void freshProject()
    {
        Project p;
        QCOMPARE(p.tracks.size(), 2);
        QCOMPARE(p.tracks.at(0).kind, TrackKind::Video);
        QCOMPARE(p.tracks.at(0).name, tr("ビデオ 1"));
        QCOMPARE(p.tracks.at(1).kind, TrackKind::Audio);
        QCOMPARE(p.tracks.at(1).name, tr("音声 1"));
        for (const Track &t : p.tracks) {
            QVERIFY(!t.locked && t.visible);
            QCOMPARE(t.height, 58);
        }
        QCOMPARE(p.name, tr("タイトルなし"));
        QCOMPARE(p.width, 1920);
        QCOMPARE(p.height, 1080);
        QCOMPARE(p.frameRate, 30.0);
        QCOMPARE(p.audioSampleRate, 48000);
        QCOMPARE(p.watermarkCorner, QStringLiteral("bottom-right"));
        QVERIFY(p.createdUtc.isValid());
        // A new project counts as unmodified: the two times must be the same value, not two
        // readings of the clock.
        QCOMPARE(p.modifiedUtc, p.createdUtc);
        QCOMPARE(p.duration(), Tick(0));
    }

    void clearResetsAllButTheWatermark()
    {
        Project p;
        Fixture f(p);
        // Values differ from the defaults on purpose, so a field that clear() forgets would show
        // up below.
        p.name = QStringLiteral("Film");
        p.filePath = QStringLiteral("/tmp/film.vvp");
        p.width = 640;
        p.frameRate = 25.0;
        p.audioSampleRate = 44100;
        p.watermarkPath = QStringLiteral("/tmp/logo.png");
        p.watermarkCorner = QStringLiteral("top-left");
        p.watermarkScale = 0.5;
        p.watermarkOpacity = 0.25;
        p.watermarkMargin = 0.1;
        p.modifiedUtc = longAgo;
        p.createdUtc = longAgo;

        // Attached after the setup, so the log holds the signals of clear() alone.
        SignalLog log(p);
        p.clear();

        QCOMPARE(p.watermarkPath, QStringLiteral("/tmp/logo.png"));
        QCOMPARE(p.watermarkCorner, QStringLiteral("top-left"));
        QCOMPARE(p.watermarkScale, 0.5);
        QCOMPARE(p.watermarkOpacity, 0.25);
        QCOMPARE(p.watermarkMargin, 0.1);
        QCOMPARE(p.name, tr("タイトルなし"));
        QVERIFY(p.filePath.isEmpty());
        QCOMPARE(p.width, 1920);
        QCOMPARE(p.frameRate, 30.0);
        QCOMPARE(p.audioSampleRate, 48000);
        QVERIFY(p.assets.isEmpty() && p.markers.isEmpty());
        QCOMPARE(names(p), QStringList({tr("ビデオ 1"), tr("音声 1")}));
        // The cleared project is a new one in time as well, with its own creation time.
        QVERIFY(p.createdUtc > longAgo);
        QCOMPARE(p.modifiedUtc, p.createdUtc);
        QVERIFY(!p.findClip(f.videoClip));
        QVERIFY(!p.asset(f.videoAsset));
        // The two track additions signal as usual; clear ends with its own pair.
        QCOMPARE(log.order.size(), 6);
        // The two tracks account for entries 0 to 3. The closing pair has structureChanged first,
        // the reverse of the order that single edits use.
        QCOMPARE(log.order.mid(4), QStringList({QStringLiteral("structureChanged"),
                                                QStringLiteral("changed")}));
    }

    // Every operation: success sets the time, then changed(), then
    // structureChanged(); refusal changes and signals nothing.
    void signalRule_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("succeeds");

        // Takes the expected outcome before the operation to keep it readable next to the name;
        // the columns are filled the other way round.
        const auto row = [](const char *name, bool succeeds, Operation op) {
            QTest::newRow(name) << op << succeeds;
        };
        // Operations that create something return its id, and a null id means refusal. This turns
        // both styles of result into one bool.
        const auto isId = [](const QUuid &id) { return !id.isNull(); };

        row("addAsset new", true, [](Project &p, const Fixture &) {
            MediaAsset a;
            a.path = QStringLiteral("/media/new.mp4");
            return p.addAsset(a);
        });
        // The path cleans to /media/a.mp4, which the fixture already added, though the two strings
        // differ.
        row("addAsset same file", false, [](Project &p, const Fixture &) {
            MediaAsset a;
            a.path = QStringLiteral("/media/./x/../a.mp4");
            return p.addAsset(a);
        });
        row("addClip", true, [=](Project &p, const Fixture &f) { return isId(p.addClip(f.videoTrack, f.imageAsset, 0)); });
        row("addClip locked track", false, [=](Project &p, const Fixture &f) { return isId(p.addClip(f.lockedVideoTrack, f.imageAsset, 0)); });
        row("addClip missing track", false, [=](Project &p, const Fixture &f) { return isId(p.addClip(QUuid::createUuid(), f.imageAsset, 0)); });
        row("addClip missing asset", false, [=](Project &p, const Fixture &f) { return isId(p.addClip(f.videoTrack, QUuid::createUuid(), 0)); });
        // A length of 0 is accepted, since a text clip is raised to at least one frame.
        row("addTextClip title", true, [=](Project &p, const Fixture &f) { return isId(p.addTextClip(f.titleTrack, 0, 0, QStringLiteral("t"))); });
        row("addTextClip subtitle", true, [=](Project &p, const Fixture &f) { return isId(p.addTextClip(f.subtitleTrack, 0, 0, QStringLiteral("t"))); });
        row("addTextClip video track", false, [=](Project &p, const Fixture &f) { return isId(p.addTextClip(f.videoTrack, 0, 0, QStringLiteral("t"))); });
        row("addTextClip missing track", false, [=](Project &p, const Fixture &) { return isId(p.addTextClip(QUuid(), 0, 0, QStringLiteral("t"))); });
        row("addTrack", true, [=](Project &p, const Fixture &) { return isId(p.addTrack(TrackKind::Effect)); });
        // A negative time is no reason to refuse; the marker is placed at 0, as
        // addMarkerNamesAndClamps() shows.
        row("addMarker", true, [=](Project &p, const Fixture &) { return isId(p.addMarker(-5, QString())); });
        row("addClipMarker", true, [=](Project &p, const Fixture &f) { return isId(p.addClipMarker(f.videoClip, 0, QString())); });
        // One second is the start of this clip and so inside it, which leaves the lock as the sole
        // reason for refusal.
        row("addClipMarker locked track", false, [=](Project &p, const Fixture &f) { return isId(p.addClipMarker(f.lockedClip, TicksPerSecond, QString())); });
        // The clip ends at 4 s and that tick is still allowed, so the refusal begins one tick
        // later.
        row("addClipMarker outside clip", false, [=](Project &p, const Fixture &f) { return isId(p.addClipMarker(f.videoClip, 4 * TicksPerSecond + 1, QString())); });
        row("addClipMarker missing clip", false, [=](Project &p, const Fixture &) { return isId(p.addClipMarker(QUuid::createUuid(), 0, QString())); });
        // The fixture's other video track is locked, so the row adds a target itself. That logs
        // one pair of signals before the move logs its own.
        row("moveClipToTrack", true, [](Project &p, const Fixture &f) {
            return p.moveClipToTrack(f.videoClip, p.addTrack(TrackKind::Video));
        });
        row("moveClipToTrack onto locked", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.videoClip, f.lockedVideoTrack); });
        row("moveClipToTrack from locked", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.lockedClip, f.videoTrack); });
        row("moveClipToTrack own track", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.videoClip, f.videoTrack); });
        row("moveClipToTrack wrong kind", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.audioClip, f.videoTrack); });
        // A title track takes text clips, which have a null asset id. The orphan's id is set but
        // leads nowhere, so it does not count as text.
        row("moveClipToTrack missing asset", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.orphanClip, f.titleTrack); });
        row("moveClipToTrack missing track", false, [](Project &p, const Fixture &f) { return p.moveClipToTrack(f.videoClip, QUuid::createUuid()); });
        // A lock guards the clips on a track, not the track's place in the list.
        row("moveTrack locked one", true, [](Project &p, const Fixture &f) { return p.moveTrack(f.lockedVideoTrack, -1); });
        row("moveTrack direction 0", false, [](Project &p, const Fixture &f) { return p.moveTrack(f.videoTrack, 0); });
        // There is a single audio track, so there is none of its kind to pass, although other
        // tracks follow it.
        row("moveTrack only of its kind", false, [](Project &p, const Fixture &f) { return p.moveTrack(f.audioTrack, 1); });
        row("moveEffect", true, [](Project &p, const Fixture &f) { return p.moveEffect(f.videoClip, f.firstEffect, 1); });
        row("moveEffect first back", false, [](Project &p, const Fixture &f) { return p.moveEffect(f.videoClip, f.firstEffect, -1); });
        // A step larger than one does not wrap round from the last place.
        row("moveEffect last on", false, [](Project &p, const Fixture &f) { return p.moveEffect(f.videoClip, f.lastEffect, 3); });
        row("moveEffect direction 0", false, [](Project &p, const Fixture &f) { return p.moveEffect(f.videoClip, f.lastEffect, 0); });
        row("moveEffect missing effect", false, [](Project &p, const Fixture &f) { return p.moveEffect(f.videoClip, QUuid::createUuid(), 1); });
        // One removable clip is enough for success; the one on the locked track is skipped in
        // silence.
        row("removeClips", true, [](Project &p, const Fixture &f) { return p.removeClips({f.videoClip, f.lockedClip}); });
        row("removeClips locked only", false, [](Project &p, const Fixture &f) { return p.removeClips({f.lockedClip}); });
        row("removeClips unknown", false, [](Project &p, const Fixture &) { return p.removeClips({QUuid::createUuid(), QUuid()}); });
        row("removeTrack locked", true, [](Project &p, const Fixture &f) { return p.removeTrack(f.lockedVideoTrack); });
        // A project keeps at least one video and one audio track. The row above works because a
        // second video track remains.
        row("removeTrack last audio", false, [](Project &p, const Fixture &f) { return p.removeTrack(f.audioTrack); });
        row("removeTrack missing", false, [](Project &p, const Fixture &) { return p.removeTrack(QUuid::createUuid()); });
        row("removeEffect", true, [](Project &p, const Fixture &f) { return p.removeEffect(f.videoClip, f.lastEffect); });
        row("removeEffect missing", false, [](Project &p, const Fixture &f) { return p.removeEffect(f.videoClip, QUuid::createUuid()); });
        row("removeEffect missing clip", false, [](Project &p, const Fixture &f) { return p.removeEffect(QUuid::createUuid(), f.lastEffect); });
        row("setEffectEnabled off", true, [](Project &p, const Fixture &f) { return p.setEffectEnabled(f.videoClip, f.firstEffect, false); });
        // Effects start enabled, so this asks for the state already there. It is refused, so a
        // call without effect neither signals nor marks the project as modified.
        row("setEffectEnabled unchanged", false, [](Project &p, const Fixture &f) { return p.setEffectEnabled(f.videoClip, f.firstEffect, true); });
        row("setEffectEnabled missing", false, [](Project &p, const Fixture &f) { return p.setEffectEnabled(f.videoClip, QUuid::createUuid(), false); });
        row("removeMarker project", true, [](Project &p, const Fixture &f) { return p.removeMarker(f.projectMarker); });
        // The lock stops new clip markers but not removing or renaming existing ones.
        row("removeMarker clip on locked track", true, [](Project &p, const Fixture &f) { return p.removeMarker(f.lockedClipMarker); });
        row("removeMarker null", false, [](Project &p, const Fixture &) { return p.removeMarker(QUuid()); });
        row("removeMarker unknown", false, [](Project &p, const Fixture &) { return p.removeMarker(QUuid::createUuid()); });
        // The name is trimmed to "m", which the marker already has. Unlike setEffectEnabled(), a
        // rename without a difference still succeeds and signals.
        row("renameMarker same name", true, [](Project &p, const Fixture &f) { return p.renameMarker(f.projectMarker, QStringLiteral(" m ")); });
        row("renameMarker clip on locked track", true, [](Project &p, const Fixture &f) { return p.renameMarker(f.lockedClipMarker, QStringLiteral("x")); });
        row("renameMarker blank", false, [](Project &p, const Fixture &f) { return p.renameMarker(f.projectMarker, QStringLiteral("   ")); });
        row("renameMarker null", false, [](Project &p, const Fixture &) { return p.renameMarker(QUuid(), QStringLiteral("x")); });
    }

    void signalRule()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, succeeds);

        Project p;
        const Fixture f(p);
        // Set after the fixture's edits, which had moved the time to now.
        p.modifiedUtc = longAgo;
        // The lists are implicitly shared, so these copies are cheap and stay as they are when the
        // project is edited.
        const QList<Track> tracksBefore = p.tracks;
        const QList<MediaAsset> assetsBefore = p.assets;
        const QList<Marker> markersBefore = p.markers;

        // Connected after the fixture is complete, so its many edits are not in the log.
        SignalLog log(p);
        QCOMPARE(operation(p, f), succeeds);

        if (succeeds) {
            // Rows that need a helper edit (a target track) logged it first.
            const QStringList last = log.order.mid(log.order.size() - 2);
            QCOMPARE(last, QStringList({QStringLiteral("changed"), QStringLiteral("structureChanged")}));
            // Signals come in pairs: two for most rows, four for the row that first adds a target
            // track. An odd count would mean a lone signal.
            QVERIFY(log.order.size() % 2 == 0);
            // The time must be new at both signals, so a listener that reads it on changed() does
            // not see the old value.
            QVERIFY(log.modifiedAtSignal.constLast() > longAgo);
            QVERIFY(log.modifiedAtSignal.at(log.order.size() - 2) > longAgo);
        } else {
            // The log is printed on failure to show which signal slipped out of a refused
            // operation.
            QVERIFY2(log.order.isEmpty(), qPrintable(log.order.join(u',')));
            QCOMPARE(p.modifiedUtc, longAgo);
            QVERIFY(p.tracks == tracksBefore);
            QVERIFY(p.assets == assetsBefore);
            QVERIFY(p.markers == markersBefore);
        }
    }

    void markModifiedSignalsChangedOnly()
    {
        Project p;
        p.modifiedUtc = longAgo;
        SignalLog log(p);
        // Announces a new time without a change of structure, so just one of the two signals is
        // due.
        p.markModified();
        QCOMPARE(log.order, QStringList({QStringLiteral("changed")}));
        QVERIFY(p.modifiedUtc > longAgo);
    }

    void addTrackPlacesAndNumbers_data()
    {
        QTest::addColumn<TrackKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expectedName");

        // A new track goes behind the last one of its kind. With video at 0 and audio at 1 that is
        // index 2 for audio and 1 for video; a kind not yet present goes to the end.
        QTest::newRow("audio after audio 1") << TrackKind::Audio << QString() << 2 << tr("音声 2");
        QTest::newRow("video after video 1") << TrackKind::Video << QString() << 1 << tr("ビデオ 2");
        QTest::newRow("first title at end") << TrackKind::Title << QString() << 2 << tr("タイトル 1");
        QTest::newRow("first subtitle at end") << TrackKind::Subtitle << QString() << 2 << tr("字幕 1");
        QTest::newRow("first effect at end") << TrackKind::Effect << QString() << 2 << tr("エフェクト 1");
        // A given name is stored with its spaces; the numbering applies when the name is empty.
        QTest::newRow("given name kept") << TrackKind::Video << QStringLiteral(" B-roll ") << 1 << QStringLiteral(" B-roll ");
    }

    void addTrackPlacesAndNumbers()
    {
        QFETCH(TrackKind, kind);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, expectedName);

        Project p;
        const QUuid id = p.addTrack(kind, name);
        QCOMPARE(p.tracks.size(), 3);
        QCOMPARE(p.tracks.at(index).id, id);
        QCOMPARE(p.tracks.at(index).name, expectedName);
        QCOMPARE(p.tracks.at(index).kind, kind);
        QVERIFY(p.tracks.at(index).visible && !p.tracks.at(index).locked);
        QVERIFY(p.tracks.at(index).clips.isEmpty());
    }

    void trackNumbersCountTracksOfTheKind()
    {
        // The number is the count of tracks of that kind plus one. It is 1 + 1 = 2 for the first
        // addition, and after the removal it is 1 + 1 = 2 again.
        Project p;
        const QUuid first = p.tracks.at(0).id;
        p.addTrack(TrackKind::Video);
        QVERIFY(p.removeTrack(first));
        p.addTrack(TrackKind::Video);
        // "Video 2" is there twice: the number counts, it does not search.
        QCOMPARE(names(p), QStringList({tr("ビデオ 2"), tr("ビデオ 2"), tr("音声 1")}));
    }

    void removeTrackKeepsTheLastVideoAndAudio()
    {
        Project p;
        const QUuid video = p.tracks.at(0).id;
        const QUuid audio = p.tracks.at(1).id;
        QVERIFY(!p.removeTrack(video));
        QVERIFY(!p.removeTrack(audio));

        // The minimum applies to video and audio; the last subtitle track may go.
        const QUuid subtitle = p.addTrack(TrackKind::Subtitle);
        QVERIFY(p.removeTrack(subtitle));

        const QUuid second = p.addTrack(TrackKind::Video);
        p.track(video)->locked = true;
        QVERIFY(p.removeTrack(video)); // the lock does not protect a track
        // Now the second track is the last video track and takes over the protection the first one
        // had.
        QVERIFY(!p.removeTrack(second));
        QCOMPARE(trackIds(p), QList<QUuid>({second, audio}));
    }

    void moveTrackSkipsOtherKinds_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("result"); // track order after, "" = refused

        // Start: V1 A1 V2 T1
        QTest::newRow("V2 back over A1") << "V2" << -1 << "V2 V1 A1 T1";
        // The track is taken out and put beyond its neighbour of the same kind. V1 lands behind
        // V2, giving A1 V2 V1 T1; a plain swap of the two would give V2 A1 V1 T1.
        QTest::newRow("V1 on over A1") << "V1" << 1 << "A1 V2 V1 T1";
        // Only the sign of the direction counts, so 7 acts like 1.
        QTest::newRow("large steps are one place") << "V1" << 7 << "A1 V2 V1 T1";
        QTest::newRow("V1 first of its kind") << "V1" << -1 << "";
        QTest::newRow("V2 last of its kind") << "V2" << 1 << "";
        QTest::newRow("only title, back") << "T1" << -1 << "";
        QTest::newRow("only title, on") << "T1" << 1 << "";
        QTest::newRow("only audio") << "A1" << 1 << "";
    }

    void moveTrackSkipsOtherKinds()
    {
        QFETCH(QString, moved);
        QFETCH(int, direction);
        QFETCH(QString, result);

        Project p;
        p.tracks[0].name = QStringLiteral("V1");
        p.tracks[1].name = QStringLiteral("A1");
        // A default Track is a video track. addTrack() would have put it right behind V1, with no
        // other kind in between to skip.
        Track v2;
        v2.name = QStringLiteral("V2");
        p.tracks.append(v2); // written directly to put another kind between
        p.addTrack(TrackKind::Title, QStringLiteral("T1"));

        QUuid id;
        for (const Track &t : std::as_const(p.tracks)) {
            if (t.name == moved)
                id = t.id;
        }
        // The order is noted before the move, so a refused row can check that nothing shifted.
        const QString before = names(p).join(u' ');
        QCOMPARE(p.moveTrack(id, direction), !result.isEmpty());
        QCOMPARE(names(p).join(u' '), result.isEmpty() ? before : result);
    }

    void addClipLengths_data()
    {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<Tick>("assetDuration");
        QTest::addColumn<Tick>("start");
        QTest::addColumn<Tick>("sourceOut");
        QTest::addColumn<Tick>("timelineStart");

        // Without a usable length a still gets 5 s and other kinds get 10 s. A negative length
        // counts as missing.
        QTest::newRow("still without length") << MediaKind::Image << Tick(0) << Tick(100) << Tick(5000000) << Tick(100);
        QTest::newRow("sound without length") << MediaKind::Audio << Tick(0) << Tick(0) << Tick(10000000) << Tick(0);
        QTest::newRow("unknown negative length") << MediaKind::Unknown << Tick(-3) << Tick(0) << Tick(10000000) << Tick(0);
        QTest::newRow("video with length") << MediaKind::Video << Tick(7250000) << Tick(0) << Tick(7250000) << Tick(0);
        // The start is raised to 0, but the length is not shortened by the part that lay before
        // it.
        QTest::newRow("negative start") << MediaKind::Video << Tick(1000000) << Tick(-5) << Tick(1000000) << Tick(0);
    }

    void addClipLengths()
    {
        QFETCH(MediaKind, kind);
        QFETCH(Tick, assetDuration);
        QFETCH(Tick, start);
        QFETCH(Tick, sourceOut);
        QFETCH(Tick, timelineStart);

        Project p;
        MediaAsset asset;
        asset.path = QStringLiteral("/media/clip.bin");
        asset.kind = kind;
        asset.duration = assetDuration;
        QVERIFY(p.addAsset(asset));
        QCOMPARE(p.asset(asset.id)->displayName, QStringLiteral("clip.bin"));

        // The sound row also uses this video track. addClip() accepts that, whereas
        // moveClipToTrack() refuses an audio clip on a video track.
        const QUuid trackId = p.tracks.at(0).id;
        const QUuid id = p.addClip(trackId, asset.id, start);
        const Track *holder = nullptr;
        // std::as_const selects the const lookup, which matches the pointer to a const Track and
        // leaves the lists unshared copies or not as they are.
        const Clip *clip = std::as_const(p).findClip(id, &holder);
        QVERIFY(clip);
        QCOMPARE(holder->id, trackId);
        QCOMPARE(clip->assetId, asset.id);
        QCOMPARE(clip->name, QStringLiteral("clip.bin"));
        QCOMPARE(clip->sourceIn, Tick(0));
        QCOMPARE(clip->sourceOut, sourceOut);
        QCOMPARE(clip->timelineStart, timelineStart);
        // The sole clip runs at normal speed, so the project ends at start + length, such as 100 +
        // 5,000,000 for the still.
        QCOMPARE(p.duration(), timelineStart + sourceOut);
    }

    // The shortest text clip is one frame at the project's rate.
    void addTextClipLengths_data()
    {
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<Tick>("duration");
        QTest::addColumn<Tick>("sourceOut");

        // One frame is 1,000,000 / 30 = 33,333 ticks and 33,367 at 29.97, so the minimum follows
        // the project's rate.
        QTest::newRow("zero at 30 fps") << 30.0 << Tick(0) << Tick(33333);
        QTest::newRow("zero at 29.97 fps") << 29.97 << Tick(0) << Tick(33367);
        QTest::newRow("negative at 25 fps") << 25.0 << Tick(-9) << Tick(40000);
        QTest::newRow("two seconds") << 30.0 << Tick(2000000) << Tick(2000000);
        // Without a rate a frame has no length, so the minimum is 0 and the clip is empty.
        QTest::newRow("no frame rate") << 0.0 << Tick(0) << Tick(0);
    }

    void addTextClipLengths()
    {
        QFETCH(double, frameRate);
        QFETCH(Tick, duration);
        QFETCH(Tick, sourceOut);

        Project p;
        p.frameRate = frameRate;
        const QUuid subtitles = p.addTrack(TrackKind::Subtitle);
        const QUuid titles = p.addTrack(TrackKind::Title);
        // The pointer is used up before the next edit. The title clip at the end is added only
        // when the checks on this one are done.
        const Clip *subtitle = p.findClip(p.addTextClip(subtitles, -1, duration, QStringLiteral("a")));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->sourceOut, sourceOut);
        QCOMPARE(subtitle->timelineStart, Tick(0));
        QCOMPARE(subtitle->text, QStringLiteral("a"));
        QVERIFY(subtitle->assetId.isNull());
        // The default name comes from the kind of track, not from the text.
        QCOMPARE(subtitle->name, tr("字幕"));
        QCOMPARE(p.findClip(p.addTextClip(titles, 0, duration, QString()))->name, tr("タイトル"));
    }

    void addAssetRefusesTheSameFile()
    {
        Project p;
        MediaAsset first;
        first.path = QStringLiteral("/nowhere/film.mp4");
        // A display name that is already set survives; addClipLengths() shows that an empty one is
        // filled from the file name.
        first.displayName = QStringLiteral("My film");
        QVERIFY(p.addAsset(first));
        QCOMPARE(p.assets.constLast().displayName, QStringLiteral("My film"));
        QCOMPARE(p.assets.constLast().id, first.id);

        MediaAsset again;
        // The file does not exist, so the match rests on the cleaned path.
        again.path = QStringLiteral("/nowhere/./film.mp4");
        QVERIFY(!p.addAsset(again));
        QCOMPARE(p.assets.size(), 1);
        // The refused asset leaves no trace, not even under its own id.
        QVERIFY(!p.asset(again.id));
    }

    void addMarkerNamesAndClamps()
    {
        Project p;
        p.addMarker(10, QStringLiteral("a"));
        p.addMarker(5, QStringLiteral("b"));
        const QUuid id = p.addMarker(-5, QString());
        QCOMPARE(p.markers.size(), 3);
        QCOMPARE(p.markers.at(2).id, id);
        QCOMPARE(p.markers.at(2).time, Tick(0));
        // Two markers were there before, so the unnamed one gets number 3, whatever its place in
        // time.
        QCOMPARE(p.markers.at(2).name, tr("マーカー %1").arg(3));
        QVERIFY(!p.markers.at(2).color.isValid());
        QCOMPARE(p.markers.at(1).time, Tick(5)); // appended, not sorted

        const QUuid spaces = p.addMarker(0, QStringLiteral("  "));
        // Adding tests for an empty name and keeps spaces as they are. Renaming trims first, so
        // the same blank text is refused there and "  Intro " becomes "Intro".
        QCOMPARE(p.markers.constLast().name, QStringLiteral("  "));
        QVERIFY(!p.renameMarker(spaces, QStringLiteral(" ")));
        QVERIFY(p.renameMarker(spaces, QStringLiteral("  Intro ")));
        QCOMPARE(p.markers.constLast().name, QStringLiteral("Intro"));
    }

    void addClipMarkerBounds_data()
    {
        QTest::addColumn<Tick>("at");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Tick>("offset");

        // The clip starts at 1 s and lasts 4 s.
        QTest::newRow("at the start") << Tick(1000000) << true << Tick(0);
        QTest::newRow("inside") << Tick(2500000) << true << Tick(1500000);
        QTest::newRow("exactly at the end") << Tick(5000000) << true << Tick(4000000);
        QTest::newRow("one tick after the end") << Tick(5000001) << false << Tick(0);
        QTest::newRow("one tick before the start") << Tick(999999) << false << Tick(0);
    }

    void addClipMarkerBounds()
    {
        QFETCH(Tick, at);
        QFETCH(bool, accepted);
        QFETCH(Tick, offset);

        Project p;
        const Fixture f(p);
        // A second clip on the fixture's track, overlapping its first. It has no markers yet, so
        // the count below is 0 or 1.
        const QUuid clipId = p.addClip(f.videoTrack, f.videoAsset, TicksPerSecond);
        const QUuid id = p.addClipMarker(clipId, at, QString());
        QCOMPARE(!id.isNull(), accepted);
        const Clip *clip = p.findClip(clipId);
        // A refusal is visible in two ways: a null id and an unchanged marker list.
        QCOMPARE(clip->clipMarkers.size(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(clip->clipMarkers.at(0).time, offset);
            QCOMPARE(clip->clipMarkers.at(0).name, tr("クリップマーカー %1").arg(1));
        }
    }

    void clipMarkersStaySortedAndTrimmed()
    {
        Project p;
        const Fixture f(p);
        // Clip markers trim their name when added, while timeline markers keep it as given.
        p.addClipMarker(f.videoClip, 3000000, QStringLiteral("  late "));
        p.addClipMarker(f.videoClip, 0, QString());
        const Clip *clip = p.findClip(f.videoClip);
        QStringList order;
        QList<Tick> offsets;
        for (const Marker &m : clip->clipMarkers) {
            order.append(m.name);
            offsets.append(m.time);
        }
        // The fixture's marker "c" sits at 1 s; the unnamed one counted two before it.
        QCOMPARE(order, QStringList({tr("クリップマーカー %1").arg(3), QStringLiteral("c"), QStringLiteral("late")}));
        // The offsets are in rising order although 3 s was added before 0, so new markers are
        // inserted by time and not appended.
        QCOMPARE(offsets, QList<Tick>({0, 1000000, 3000000}));
    }

    void renameAndRemovePreferProjectMarkers()
    {
        Project p;
        const Fixture f(p);
        // A clip marker sharing a timeline marker's id: the timeline one goes first.
        Marker twin;
        twin.id = f.projectMarker;
        twin.name = QStringLiteral("twin");
        // Written directly, since the operations give new markers their own ids and would not
        // produce such a pair.
        p.findClip(f.videoClip)->clipMarkers.append(twin);

        QVERIFY(p.renameMarker(f.projectMarker, QStringLiteral("renamed")));
        QCOMPARE(p.markers.at(0).name, QStringLiteral("renamed"));
        QCOMPARE(p.findClip(f.videoClip)->clipMarkers.constLast().name, QStringLiteral("twin"));

        QVERIFY(p.removeMarker(f.projectMarker));
        QVERIFY(p.markers.isEmpty());
        // The fixture's "c" and the twin are both left, so the first removal touched the timeline
        // alone. The second one then finds the twin, and the third finds nothing.
        QCOMPARE(p.findClip(f.videoClip)->clipMarkers.size(), 2);
        QVERIFY(p.removeMarker(f.projectMarker));
        QCOMPARE(p.findClip(f.videoClip)->clipMarkers.size(), 1);
        QVERIFY(!p.removeMarker(f.projectMarker));
    }

    void moveClipToTrackAppendsUnchanged()
    {
        Project p;
        const Fixture f(p);
        const QUuid target = p.addTrack(TrackKind::Video);
        // A copy, not a pointer, because the move takes the clip out of the list it lives in.
        const Clip before = *p.findClip(f.videoClip);
        // The target already holds a clip, so being last shows that the moved one was appended.
        // Both start at 0 and overlap, which does not stop the move.
        p.addClip(target, f.imageAsset, 0);

        QVERIFY(p.moveClipToTrack(f.videoClip, target));
        const Track *holder = nullptr;
        const Clip *moved = std::as_const(p).findClip(f.videoClip, &holder);
        QVERIFY(moved);
        QCOMPARE(holder->id, target);
        QCOMPARE(holder->clips.size(), 2);
        QCOMPARE(holder->clips.constLast().id, f.videoClip);
        QVERIFY(*moved == before);
        QCOMPARE(p.track(f.videoTrack)->clips.size(), 1); // the orphan stays

        // Text clips go between title and subtitle tracks.
        QVERIFY(p.moveClipToTrack(f.titleClip, f.subtitleTrack));
        QVERIFY(!p.moveClipToTrack(f.titleClip, f.audioTrack));
    }

    void canPlaceClip_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<TrackKind>("kind");
        QTest::addColumn<bool>("fits");

        // A clip without an asset is text and fits title and subtitle tracks. Otherwise the
        // asset's kind decides: sound goes on audio tracks, video and stills on video tracks.
        QTest::newRow("text on title") << "text" << TrackKind::Title << true;
        QTest::newRow("text on subtitle") << "text" << TrackKind::Subtitle << true;
        QTest::newRow("text on video") << "text" << TrackKind::Video << false;
        QTest::newRow("sound on audio") << "audio" << TrackKind::Audio << true;
        QTest::newRow("sound on video") << "audio" << TrackKind::Video << false;
        QTest::newRow("video on video") << "video" << TrackKind::Video << true;
        QTest::newRow("video on audio") << "video" << TrackKind::Audio << false;
        QTest::newRow("still on video") << "image" << TrackKind::Video << true;
        QTest::newRow("still on effect") << "image" << TrackKind::Effect << false;
        QTest::newRow("missing asset on video") << "orphan" << TrackKind::Video << false;
        QTest::newRow("missing asset on audio") << "orphan" << TrackKind::Audio << false;
    }

    void canPlaceClip()
    {
        QFETCH(QString, clip);
        QFETCH(TrackKind, kind);
        QFETCH(bool, fits);

        Project p;
        const Fixture f(p);
        // The null id stands for text and a random id for an asset the project does not know. The
        // two must not be confused, or an orphan would pass as text.
        const QHash<QString, QUuid> assets = {{QStringLiteral("text"), QUuid()},
                                              {QStringLiteral("audio"), f.audioAsset},
                                              {QStringLiteral("video"), f.videoAsset},
                                              {QStringLiteral("image"), f.imageAsset},
                                              {QStringLiteral("orphan"), QUuid::createUuid()}};
        // Neither the clip nor the track is added to the project, so the answer can depend only on
        // the track's kind and the asset lookup.
        Clip probe;
        probe.assetId = assets.value(clip);
        Track track;
        track.kind = kind;
        QCOMPARE(p.canPlaceClip(track, probe), fits);
    }

    void removeClipsSkipsLockedTracks()
    {
        Project p;
        const Fixture f(p);
        const QUuid extra = p.addClip(f.videoTrack, f.imageAsset, 0);
        // The locked clip is named twice and stays both times, while the others go; skipped or
        // repeated ids do not spoil the call.
        QVERIFY(p.removeClips({f.lockedClip, extra, f.lockedClip, f.videoClip}));
        QVERIFY(!p.findClip(extra));
        QVERIFY(!p.findClip(f.videoClip));
        QVERIFY(p.findClip(f.lockedClip));
        // The orphan was not in the list. It stays in place although its asset is missing.
        QCOMPARE(p.track(f.videoTrack)->clips.size(), 1);
        QCOMPARE(p.track(f.videoTrack)->clips.at(0).id, f.orphanClip);
    }

    void effectEditsIgnoreTheLock()
    {
        Project p;
        const Fixture f(p);
        // The lock is set on the clip's own track, so each success below shows that effect edits
        // do not look at it.
        p.track(f.videoTrack)->locked = true;
        const QUuid middle = p.findClip(f.videoClip)->effects.at(1).id;

        QVERIFY(p.moveEffect(f.videoClip, f.firstEffect, 1));
        // The order is now middle, first, last. The two edits after it find the effect by id, not
        // by its old position.
        QCOMPARE(p.findClip(f.videoClip)->effects.at(0).id, middle);
        QCOMPARE(p.findClip(f.videoClip)->effects.at(1).id, f.firstEffect);
        QVERIFY(p.setEffectEnabled(f.videoClip, f.firstEffect, false));
        QVERIFY(!p.findClip(f.videoClip)->effects.at(1).enabled);
        QVERIFY(p.removeEffect(f.videoClip, f.firstEffect));
        QCOMPARE(p.findClip(f.videoClip)->effects.size(), 2);
    }

    void clipsInRange_data()
    {
        QTest::addColumn<Tick>("a");
        QTest::addColumn<Tick>("b");
        QTest::addColumn<QStringList>("expected");

        // v: [0, 4 s) video; l: [1 s, 6 s) on the locked track, hidden;
        // r: ramp 1 -> 2 over 10 s of source at 20 s, lasting 6,931,471.
        QTest::newRow("empty range") << Tick(2000000) << Tick(2000000) << QStringList();
        // Hidden clips and clips on locked tracks are included, and the result follows the track
        // order.
        QTest::newRow("both") << Tick(500000) << Tick(3000000) << QStringList({"v", "l"});
        QTest::newRow("swapped ends") << Tick(3000000) << Tick(500000) << QStringList({"v", "l"});
        // Ends are exclusive: v stops at 4 s and so has no part in a range starting there. The
        // next row shows the same for a clip that starts where the range ends.
        QTest::newRow("ends exactly at lo") << Tick(4000000) << Tick(4500000) << QStringList({"l"});
        QTest::newRow("starts exactly at hi") << Tick(0) << Tick(1000000) << QStringList({"v"});
        // The ramp ends at 20,000,000 + 6,931,471 = 26,931,471, so its last tick is one less.
        // Using the source length would put the end at 30,000,000 and fail the row below.
        QTest::newRow("ramp's last tick") << Tick(26931470) << Tick(30000000) << QStringList({"r"});
        QTest::newRow("just past the ramp") << Tick(26931471) << Tick(30000000) << QStringList();
    }

    void clipsInRange()
    {
        QFETCH(Tick, a);
        QFETCH(Tick, b);
        QFETCH(QStringList, expected);

        Project p;
        const QUuid video = p.tracks.at(0).id;
        const QUuid locked = p.addTrack(TrackKind::Video);
        MediaAsset asset;
        asset.path = QStringLiteral("/m/v.mp4");
        asset.kind = MediaKind::Video;
        asset.duration = 4000000;
        p.addAsset(asset);
        // Maps the random ids to letters, so a mismatch prints names; an id that was not expected
        // shows as an empty string.
        QHash<QUuid, QString> label;
        label.insert(p.addClip(video, asset.id, 0), QStringLiteral("v"));
        const QUuid l = p.addClip(locked, asset.id, 1000000);
        label.insert(l, QStringLiteral("l"));
        // Length, hiding and speed are written directly into the clip. The source end lies past
        // the asset's 4 s here, and the query goes by the clip's own values.
        p.findClip(l)->sourceOut = 5000000;
        p.findClip(l)->hidden = true;
        // Locked after the clip is in, because a locked track would have refused it.
        p.track(locked)->locked = true;
        const QUuid r = p.addClip(video, asset.id, 20000000);
        label.insert(r, QStringLiteral("r"));
        p.findClip(r)->sourceOut = 10000000;
        p.findClip(r)->speedEnd = 2.0;

        QStringList found;
        for (const QUuid &id : p.clipsInRange(a, b))
            found.append(label.value(id));
        QCOMPARE(found, expected);
        // The longest reach in the project is the end of the ramp, computed with the same length
        // as in the range query.
        QCOMPARE(p.duration(), Tick(26931471));
    }

    void videoClipsAt_data()
    {
        QTest::addColumn<Tick>("t");
        QTest::addColumn<QStringList>("expected");

        // Angles a [0, 4 s) and b (hidden) [0, 4 s) on two video tracks,
        // c on a locked video track, s on the audio track.
        QTest::newRow("stacked angles") << Tick(0) << QStringList({"a", "b"});
        QTest::newRow("last tick") << Tick(3999999) << QStringList({"a", "b"});
        // A clip covers its start but not its end: it lasts 4,000,000 ticks and its last one is
        // 3,999,999.
        QTest::newRow("end is outside") << Tick(4000000) << QStringList();
        QTest::newRow("before the timeline") << Tick(-1) << QStringList();
    }

    void videoClipsAt()
    {
        QFETCH(Tick, t);
        QFETCH(QStringList, expected);

        Project p;
        MediaAsset asset;
        asset.path = QStringLiteral("/m/v.mp4");
        asset.kind = MediaKind::Video;
        asset.duration = 4000000;
        asset.hasAudio = true;
        p.addAsset(asset);
        QHash<QUuid, QString> label;
        // Both new video tracks go in behind the first one, so the audio track stays last. The
        // test uses that position and confirms it after adding the clip.
        const QUuid second = p.addTrack(TrackKind::Video);
        const QUuid locked = p.addTrack(TrackKind::Video);
        label.insert(p.addClip(p.tracks.at(0).id, asset.id, 0), QStringLiteral("a"));
        const QUuid b = p.addClip(second, asset.id, 0);
        label.insert(b, QStringLiteral("b"));
        p.findClip(b)->hidden = true;
        label.insert(p.addClip(locked, asset.id, 0), QStringLiteral("c"));
        p.track(locked)->locked = true;
        label.insert(p.addClip(p.tracks.constLast().id, asset.id, 0), QStringLiteral("s"));
        QCOMPARE(p.tracks.constLast().kind, TrackKind::Audio);

        QStringList found;
        for (const QUuid &id : p.videoClipsAt(t))
            found.append(label.value(id));
        QCOMPARE(found, expected);
    }

    // Views write track lists directly; lookups must follow without help.
    void lookupsFollowDirectWrites()
    {
        Project p;
        const Fixture f(p);
        // Lookups before the writes, so a position remembered from them would be out of date
        // afterwards.
        QVERIFY(p.findClip(f.videoClip));
        QVERIFY(p.asset(f.videoAsset));

        // Good for the two writes to this track's clips; it is not used again once the tracks are
        // moved.
        Track *video = p.track(f.videoTrack);
        Clip pasted;
        video->clips.prepend(pasted);           // shifts every other clip
        video->clips.removeAt(1);               // the fixture's video clip
        p.tracks.move(0, p.tracks.size() - 1);  // and the track to the end
        p.assets.removeFirst();

        QVERIFY(!p.findClip(f.videoClip));
        Track *holder = nullptr;
        Clip *found = p.findClip(pasted.id, &holder);
        QVERIFY(found);
        QCOMPARE(found->id, pasted.id);
        // The holder must be the track in its new place at the end, which is found by id.
        QCOMPARE(holder->id, f.videoTrack);
        QCOMPARE(p.findClip(f.orphanClip)->id, f.orphanClip);
        // The first asset was the video, so it is gone and the others have each moved down by one.
        QVERIFY(!p.asset(f.videoAsset));
        QCOMPARE(p.asset(f.imageAsset)->id, f.imageAsset);
        QVERIFY(!p.findClip(QUuid()));
        QVERIFY(!p.asset(QUuid()));

        // A whole replacement, as a load or an undo restore does.
        Project other;
        const Fixture g(other);
        // The new lists have the same shape as the old ones but different ids, so a lookup that
        // trusted positions alone would return the wrong clip.
        p.tracks = other.tracks;
        p.assets = other.assets;
        QVERIFY(!p.findClip(f.orphanClip));
        QCOMPARE(p.findClip(g.titleClip)->id, g.titleClip);
        QCOMPARE(p.asset(g.audioAsset)->id, g.audioAsset);
    }

    void findClipTakesTheFirstOfTwins()
    {
        Project p;
        const Fixture f(p);
        // Copied out before the append. The name differs while the id is the same, which lets the
        // checks tell which of the two was found.
        Clip twin = *p.findClip(f.videoClip);
        twin.name = QStringLiteral("twin");
        p.track(f.lockedVideoTrack)->clips.append(twin);
        Track *holder = nullptr;
        // The lookup goes through the tracks in order, and the first video track comes before the
        // locked one.
        QCOMPARE(p.findClip(f.videoClip, &holder)->name, p.track(f.videoTrack)->clips.at(0).name);
        QCOMPARE(holder->id, f.videoTrack);

        // Removing the first makes the second the one found.
        QVERIFY(p.removeClips({f.videoClip}));
        // The twin survives the removal because its track is locked, so the same id now leads to
        // the other clip and track.
        QCOMPARE(p.findClip(f.videoClip, &holder)->name, QStringLiteral("twin"));
        QCOMPARE(holder->id, f.lockedVideoTrack);
    }

    // A writable lookup must not write into a copy taken for undo.
    void writableLookupsLeaveSnapshotsAlone()
    {
        Project p;
        const Fixture f(p);
        // At this point the copy shares its data with the project. The writable lookups have to
        // detach the project's lists before they return a pointer.
        const QList<Track> snapshot = p.tracks;
        const QList<MediaAsset> assetSnapshot = p.assets;
        p.findClip(f.videoClip)->name = QStringLiteral("changed");
        p.asset(f.videoAsset)->displayName = QStringLiteral("changed");
        p.track(f.audioTrack)->name = QStringLiteral("changed");
        QCOMPARE(p.findClip(f.videoClip)->name, QStringLiteral("changed"));
        // Walks tracks and clips, since a clip sits two lists deep and each level has to be
        // separated from the copy.
        for (const Track &t : snapshot) {
            QVERIFY(t.name != QStringLiteral("changed"));
            for (const Clip &c : t.clips)
                QVERIFY(c.name != QStringLiteral("changed"));
        }
        QVERIFY(assetSnapshot.at(0).displayName != QStringLiteral("changed"));
    }
};

QTEST_GUILESS_MAIN(ProjectTest)
#include "tst_project.moc"
