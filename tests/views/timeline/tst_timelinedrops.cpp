// Drag payloads and drops on the timeline: assets, layout, audio and mask
// presets and transitions, each drop one undo step.

#include "timelinefixture.h"

#include "views/timeline/timelinedragpayloads.h"

#include <QDropEvent>
#include <QMimeData>

#include <memory>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Enter, move and drop, as a real drag delivers them.
bool sendDrop(TimelineWidget &widget, QMimeData *data, QPoint pos)
{
    // Takes over the payload from the caller. The events hold only a plain pointer to it, so it
    // has to outlive all three and is deleted on return. Callers must pass a heap object and build
    // a new one for each drop.
    std::unique_ptr<QMimeData> owned(data);
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QDropEvent event(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    // Only the answer to the drop itself counts; what the widget said to the enter and move events
    // is not reported.
    return event.isAccepted();
}

// Sends the enter event alone, to see whether the widget would take the payload at all. Like
// sendDrop(), it deletes the payload on return.
bool sendDragEnter(TimelineWidget &widget, QMimeData *data)
{
    std::unique_ptr<QMimeData> owned(data);
    QDragEnterEvent event(QPoint(400, VideoRowY), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that a true result can only have been set while the event was delivered.
    event.setAccepted(false);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

} // namespace

// Every test that needs a widget builds its own fixture and sends events straight to it, so no
// real mouse drag is involved. The tests pair a payload with a pixel position and then read the
// project, the selection and the undo stack.
class TimelineDropsTest : public QObject
{
    Q_OBJECT

private slots:
    void payloads();
    void dragEnterTakesOnlyTimelinePayloads_data();
    void dragEnterTakesOnlyTimelinePayloads();
    void assetsFollowEachOther();
    void assetTrackChoice();
    void presets_data();
    void presets();
    void maskWinsOverAssets();
    void transitions();
};

// Writes payloads and reads them back without a widget. Asset ids travel as UTF-8 text, one id per
// line, and their order matters because it later decides the order of the clips.
void TimelineDropsTest::payloads()
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    std::unique_ptr<QMimeData> assets(makeAssetDragData({a, b}));
    QCOMPARE(assets->data(QString::fromLatin1(AssetIdsMimeType)),
             (a.toString() + QLatin1Char('\n') + b.toString()).toUtf8());
    QCOMPARE(assetIdsFromDragData(*assets), (QList<QUuid>{a, b}));

    QMimeData messy;
    // The reader skips blank lines, text that is not an id and the newline at the end, and keeps
    // the order of the rest.
    messy.setData(QString::fromLatin1(AssetIdsMimeType), (a.toString() + "\n\nnot an id\n" + b.toString() + "\n").toUtf8());
    QCOMPARE(assetIdsFromDragData(messy), (QList<QUuid>{a, b}));

    // A preset carries its id under its own type and the readable label as plain text. Reading it
    // back must give the id, never the label.
    std::unique_ptr<QMimeData> preset(makePresetDragData(MaskPresetMimeType, QStringLiteral("ellipse"),
                                                         QStringLiteral("楕円")));
    QCOMPARE(preset->data(QString::fromLatin1(MaskPresetMimeType)), QByteArray("ellipse"));
    QCOMPARE(preset->text(), QStringLiteral("楕円"));
    QCOMPARE(presetIdFromDragData(*preset, MaskPresetMimeType), QStringLiteral("ellipse"));
}

void TimelineDropsTest::dragEnterTakesOnlyTimelinePayloads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("assets") << QString::fromLatin1(AssetIdsMimeType) << true;
    QTest::newRow("transition") << QString::fromLatin1(TransitionMimeType) << true;
    QTest::newRow("layout") << QString::fromLatin1(OverlayPresetMimeType) << true;
    QTest::newRow("audio") << QString::fromLatin1(AudioPresetMimeType) << true;
    QTest::newRow("mask") << QString::fromLatin1(MaskPresetMimeType) << true;
    // Text and file lists from other programs are refused as early as the enter event.
    QTest::newRow("plain text") << QStringLiteral("text/plain") << false;
    QTest::newRow("files") << QStringLiteral("text/uri-list") << false;
}

void TimelineDropsTest::dragEnterTakesOnlyTimelinePayloads()
{
    QFETCH(QString, type);
    QFETCH(bool, accepted);
    TimelineFixture f;
    auto *data = new QMimeData;
    // The content is no valid id, yet the five timeline types are accepted: at this stage the type
    // alone decides.
    data->setData(type, QByteArray("x"));
    QCOMPARE(sendDragEnter(f.widget, data), accepted);
}

// Each asset starts where the one before it ends, even when they go to different tracks. The drop
// at 10 s puts the video there, the sound at 20 s on the audio track and the image at 30 s back on
// the video track. The unknown id is skipped and leaves no gap.
void TimelineDropsTest::assetsFollowEachOther()
{
    TimelineFixture f;
    const QByteArray before = f.snapshot();
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    const QUuid unknown = QUuid::createUuid();
    QVERIFY(sendDrop(f.widget, makeAssetDragData({f.video, unknown, f.sound, f.image}), QPoint(f.x(10 * Second), VideoRowY)));

    const Track &video = f.project.tracks.at(0);
    const Track &audio = f.project.tracks.at(1);
    QCOMPARE(video.clips.size(), 2);
    QCOMPARE(audio.clips.size(), 1);
    QCOMPARE(video.clips.at(0).assetId, f.video);
    QCOMPARE(video.clips.at(0).timelineStart, 10 * Second);
    QCOMPARE(audio.clips.at(0).timelineStart, 20 * Second);
    QCOMPARE(video.clips.at(1).assetId, f.image);
    QCOMPARE(video.clips.at(1).timelineStart, 30 * Second);
    // Dropping assets does not select the new clips, unlike dropping a preset or a transition.
    QCOMPARE(selection.count(), 0);
    QVERIFY(f.widget.selectedClipIds().isEmpty());

    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("タイムラインへドロップ"));
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);

    // Nothing known in the list: still taken, no step.
    QVERIFY(sendDrop(f.widget, makeAssetDragData({unknown}), QPoint(300, VideoRowY)));
    // The count alone proves little here. After the undo one undone step is left, and pushing a
    // new step would replace it, so the count would be 1 again. The index would become 1 in that
    // case, so index 0 is what shows that nothing was pushed.
    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.index(), 0);
}

void TimelineDropsTest::assetTrackChoice()
{
    TimelineFixture f;
    const QUuid video2 = f.project.addTrack(TrackKind::Video); // rows: video, video 2, audio
    // A row is 58 px high, so each further row lies that much lower.
    const int video2Y = VideoRowY + 58;
    const int audioY = VideoRowY + 116;

    // The row under the pointer when it fits; the drop time snaps like the ruler.
    f.place(video2, 0, 0, 2 * Second);
    // 5 px past 2 s is close enough to snap to the end of the clip already on this track, so the
    // new clip starts exactly there.
    sendDrop(f.widget, makeAssetDragData({f.video}), QPoint(f.x(2 * Second) + 5, video2Y));
    QCOMPARE(f.project.track(video2)->clips.size(), 2);
    QCOMPARE(f.project.track(video2)->clips.last().timelineStart, 2 * Second);

    // A video asset over the audio row goes to the first unlocked video track.
    f.project.track(f.videoTrack)->locked = true;
    // The pointer is over audio and the first video track is locked, so the clip goes to the
    // second video track and brings it to three clips.
    sendDrop(f.widget, makeAssetDragData({f.silent}), QPoint(f.x(20 * Second), audioY));
    QCOMPARE(f.project.track(video2)->clips.size(), 3);

    // No unlocked track of the kind: a new one with its default name.
    f.project.track(video2)->locked = true;
    // The row under the pointer would fit the kind, but it is locked like the other video track.
    sendDrop(f.widget, makeAssetDragData({f.video}), QPoint(f.x(30 * Second), video2Y));
    QCOMPARE(f.project.tracks.size(), 4);
    // The new track comes after the existing video tracks and before the audio track. The
    // reference is taken after the drop because adding a track changes the list.
    const Track &added = f.project.tracks.at(2);
    QCOMPARE(added.kind, TrackKind::Video);
    QVERIFY(!added.name.isEmpty());
    QCOMPARE(added.clips.size(), 1);
    QCOMPARE(added.clips.first().timelineStart, 30 * Second);
}

// A preset applies only where it fits the clip: masks and layouts work on the video clip, a layout
// is refused on the audio clip, and audio presets need a clip that has sound, whichever row it is
// on. An unknown id is refused even over a fitting clip.
void TimelineDropsTest::presets_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("onAudioRow");
    QTest::addColumn<bool>("silentVideo");
    QTest::addColumn<bool>("applied");
    const QString mask = QString::fromLatin1(MaskPresetMimeType);
    const QString audio = QString::fromLatin1(AudioPresetMimeType);
    const QString layout = QString::fromLatin1(OverlayPresetMimeType);
    QTest::newRow("mask on video") << mask << "ellipse" << false << false << true;
    QTest::newRow("layout on video") << layout << "top-left" << false << false << true;
    QTest::newRow("audio on audio") << audio << "fade-in" << true << false << true;
    QTest::newRow("audio on video with sound") << audio << "fade-in" << false << false << true;
    QTest::newRow("audio on silent video") << audio << "fade-in" << false << true << false;
    QTest::newRow("layout on audio") << layout << "center" << true << false << false;
    QTest::newRow("unknown mask") << mask << "hexagon" << false << false << false;
}

void TimelineDropsTest::presets()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(bool, onAudioRow);
    QFETCH(bool, silentVideo);
    QFETCH(bool, applied);
    TimelineFixture f;
    // Both clips run from 1 s to 3 s, so x = 300 hits one on either row and the row alone picks
    // the target.
    const QUuid v = f.place(f.videoTrack, Second, 0, 2 * Second, silentVideo ? f.silent : f.video);
    const QUuid s = f.place(f.audioTrack, Second, 0, 2 * Second);
    const QUuid target = onAudioRow ? s : v;
    const QByteArray before = f.snapshot();
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);

    auto *data = new QMimeData;
    data->setData(type, id.toUtf8());
    QCOMPARE(sendDrop(f.widget, data, QPoint(300, onAudioRow ? AudioRowY : VideoRowY)), applied);
    QCOMPARE(f.undo.count(), applied ? 1 : 0);
    // A refused drop leaves no trace: the event is not accepted, no step is pushed, the project is
    // unchanged and the selection is not announced.
    if (!applied) {
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(selection.count(), 0);
        return;
    }
    // An applied preset also selects the clip it landed on, together with its track, and announces
    // this once.
    QCOMPARE(f.widget.currentClipId(), target);
    QCOMPARE(f.widget.selectedClipIds(), QList<QUuid>{target});
    QCOMPARE(f.widget.selectedTrackId(), onAudioRow ? f.audioTrack : f.videoTrack);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.at(0).at(0).toUuid(), target);
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);

    // Over empty space nothing happens.
    auto *again = new QMimeData;
    // A second payload is needed because sendDrop() has already deleted the first one.
    again->setData(type, id.toUtf8());
    // The clip ends at pixel 439, so x = 900 is well past it.
    QVERIFY(!sendDrop(f.widget, again, QPoint(900, VideoRowY)));
}

// One payload carries both an asset and a mask. Only the mask may be used: the clip under the
// pointer gets it, and no clip is added for the asset.
void TimelineDropsTest::maskWinsOverAssets()
{
    TimelineFixture f;
    const QUuid v = f.place(f.videoTrack, Second, 0, 2 * Second);
    QMimeData *data = makeAssetDragData({f.video});
    data->setData(QString::fromLatin1(MaskPresetMimeType), QByteArray("circle"));
    QVERIFY(sendDrop(f.widget, data, QPoint(300, VideoRowY)));
    QCOMPARE(f.clip(v).maskType, QStringLiteral("circle"));
    QCOMPARE(f.project.tracks.at(0).clips.size(), 1);
}

// The steps build on each other. The crossfade made first is what the opening transition later has
// to undo, so their order must stay.
void TimelineDropsTest::transitions()
{
    TimelineFixture f;
    const QUuid first = f.place(f.videoTrack, 0, 0, 2 * Second);
    const QUuid second = f.place(f.videoTrack, 2 * Second, 0, 2 * Second);
    auto drop = [&](const char *id, int x) {
        return sendDrop(f.widget, makePresetDragData(TransitionMimeType, QString::fromLatin1(id)),
                        QPoint(x, VideoRowY));
    };

    // A crossfade needs a clip ending where this one starts.
    QVERIFY(!drop("crossfade", f.x(1 * Second)));
    // The first clip starts at 0 and nothing ends there, so the drop is refused without a step.
    QCOMPARE(f.undo.count(), 0);
    QVERIFY(!drop("fade", 1000)); // no clip there

    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    QVERIFY(drop("crossfade", f.x(3 * Second)));
    // The second clip moves 0.75 s to the left so that both clips overlap during the crossfade:
    // 2,000,000 - 750,000 = 1,250,000 ticks.
    QCOMPARE(f.clip(second).timelineStart, 2 * Second - 750000);
    QCOMPARE(f.clip(second).transitionIn, QStringLiteral("crossfade"));
    QCOMPARE(f.clip(second).transitionInDuration, 750000);
    // The clip before it gets a closing fade as the other half of the crossfade.
    QCOMPARE(f.clip(first).transitionOut, QStringLiteral("fade"));
    QCOMPARE(f.widget.currentClipId(), second);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(f.undo.count(), 1);

    // An opening transition replaces the crossfade and closes the overlap.
    QVERIFY(drop("wipe-left", f.x(3 * Second)));
    // Back at 2 s, where the first clip ends. The fade that the crossfade gave the first clip is
    // removed as well. The drop still hits the second clip, because that ran from 1.25 s to 3.25 s
    // at the time.
    QCOMPARE(f.clip(second).timelineStart, 2 * Second);
    QCOMPARE(f.clip(second).transitionIn, QStringLiteral("wipe-left"));
    QCOMPARE(f.clip(first).transitionOut, QStringLiteral("none"));
    // One step for each drop that was accepted; the two refused ones added none.
    QCOMPARE(f.undo.count(), 2);

    // A closing-only transition goes to the end and leaves the start alone;
    // lengths that are not positive become half a second.
    f.clip(first).transitionOutDuration = 0;
    // Set directly on the clip to give both lengths a value that cannot be used, one zero and one
    // negative.
    f.clip(first).transitionInDuration = -5;
    QVERIFY(drop("iris-out", f.x(1 * Second)));
    QCOMPARE(f.clip(first).transitionOut, QStringLiteral("iris-out"));
    QCOMPARE(f.clip(first).transitionOutDuration, 500000);
    QCOMPARE(f.clip(first).transitionIn, QStringLiteral("none"));
    // The length of the opening is repaired too, although the drop changed only the closing
    // transition.
    QCOMPARE(f.clip(first).transitionInDuration, 500000);
    QCOMPARE(f.widget.currentClipId(), first);
}

QTEST_MAIN(TimelineDropsTest)
#include "tst_timelinedrops.moc"
