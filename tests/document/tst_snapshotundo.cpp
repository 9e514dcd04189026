/*
 * Checks that undo steps made from project snapshots are recorded, merged, trimmed and restored to
 * the exact state they stand for. Most cases open a ProjectEditScope in a block of its own, edit
 * the project inside it, and let the end of the block push a ProjectSnapshotCommand if the project
 * now differs. They then step the QUndoStack back and forth and compare projectSnapshot() with the
 * bytes taken before the block opened or after it closed; taken inside the block, a snapshot would
 * show a half-done step. Project is declared ahead of the stack, so it outlives the commands that
 * act on it.
 */
#include "document/project.h"
#include "document/snapshotundo.h"
#include "document/undobudget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using namespace vvs;
using namespace Qt::StringLiterals;

namespace {

// Returns the local asset's id after addAsset(). The tests look the asset up by that id later, so
// the project must keep it unchanged.
QUuid addVideoAsset(Project &project)
{
    MediaAsset asset;
    asset.path = u"/nonexistent/undo/clip.mp4"_s;
    asset.kind = MediaKind::Video;
    // Four seconds, as a tick is a microsecond. The tests set clip starts 5000000 apart, so even a
    // clip as long as the asset ends before the next begins.
    asset.duration = 4000000;
    project.addAsset(asset);
    return asset.id;
}

} // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data fills a table,
// and the slot of the same name without the ending then runs once for each row.
class TestSnapshotUndo : public QObject
{
    Q_OBJECT

private slots:
    void snapshotLeavesOutTheModificationTime()
    {
        Project project;
        const QByteArray before = projectSnapshot(project);
        project.markModified();
        QCOMPARE(projectSnapshot(project), before);
        // Equal bytes alone could be luck, if both times were read within the same instant, so the
        // key itself must be absent too.
        QVERIFY(!before.contains("modifiedUtc"));
        // The creation time does not move with edits, so it can stay in without making two equal
        // projects look different.
        QVERIFY(QJsonDocument::fromJson(before).object().value("project"_L1).toObject().contains("createdUtc"_L1));
        project.name = u"changed"_s;
        QVERIFY(projectSnapshot(project) != before);
    }

    void actionsThatChangeNothingPushNothing()
    {
        Project project;
        QUndoStack stack;
        // Relies on a new project starting with a video track at index 0, and on that being its
        // single one.
        const QUuid video = project.tracks.at(0).id;
        {
            ProjectEditScope scope(&project, &stack, u"Remove track"_s);
            QVERIFY(!project.removeTrack(video)); // the last video track stays
        }
        {
            ProjectEditScope scope(&project, &stack, u"Touch"_s);
            // Announces a change without making one. The scope must therefore judge by the
            // project's content, not by the announcement.
            project.markModified();
        }
        {
            ProjectEditScope scope(&project, &stack, u"Dismissed"_s);
            project.addMarker(10, u"m"_s);
            // The marker was really added, so without dismiss() this block would push a step. It
            // also makes up the first of the two markers counted at the end.
            scope.dismiss();
        }
        QCOMPARE(stack.count(), 0);
        {
            // Either pointer may be null. The scope then records nothing, and the edit goes
            // through as usual.
            ProjectEditScope noStack(&project, nullptr, u"No stack"_s);
            ProjectEditScope noProject(nullptr, &stack, u"No project"_s);
            project.addMarker(20, u"n"_s);
        }
        QCOMPARE(stack.count(), 0);
        QCOMPARE(project.markers.size(), 2); // the edits themselves stay
    }

    void undoAndRedoRestoreTheSnapshots()
    {
        Project project;
        QUndoStack stack;
        const QUuid asset = addVideoAsset(project);
        const QUuid track = project.tracks.at(0).id;
        // Taken after the asset went in outside a scope, so undoing the clip must leave the asset
        // in place.
        const QByteArray before = projectSnapshot(project);

        // Connected after the asset is in, so that it counts signals of the clip edit and its push
        // alone.
        QSignalSpy structure(&project, &Project::structureChanged);
        QUuid clip;
        {
            ProjectEditScope scope(&project, &stack, u"Add clip"_s);
            clip = project.addClip(track, asset, 1000);
        }
        const QByteArray after = projectSnapshot(project);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), u"Add clip"_s);
        QCOMPARE(structure.count(), 1); // the push's own redo left the project alone

        // Changed after the step was recorded, as saving under a new name would do. Neither undo
        // nor redo may bring the former path back, or the next save would go to the wrong file.
        project.filePath = u"/saved/as.vvp"_s;
        stack.undo();
        QCOMPARE(projectSnapshot(project), before);
        QVERIFY(!project.findClip(clip));
        QCOMPARE(project.filePath, u"/saved/as.vvp"_s);
        stack.redo();
        QCOMPARE(projectSnapshot(project), after);
        QVERIFY(project.findClip(clip)); // ids survive a restore
        QCOMPARE(project.filePath, u"/saved/as.vvp"_s);
    }

    void mergingContinuousEdits_data()
    {
        QTest::addColumn<int>("mergeId");
        QTest::addColumn<QString>("secondText");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("steps");

        // steps is the number of commands expected on the stack after two edits. The pauses of
        // 1000 and 1600 ms lie on either side of the 1.5 s merge window.
        QTest::newRow("same text within 1.5 s") << 1 << u"Opacity"_s << 1000 << 1;
        QTest::newRow("same text after 1.6 s") << 1 << u"Opacity"_s << 1600 << 2;
        // Same merge id and no pause, so the text alone keeps the two steps apart.
        QTest::newRow("different text") << 1 << u"Volume"_s << 0 << 2;
        // QUndoCommand uses -1 for a command that does not merge. Text and timing would allow a
        // merge here, so the id alone decides.
        QTest::newRow("merge id -1") << -1 << u"Opacity"_s << 0 << 2;
    }

    void mergingContinuousEdits()
    {
        QFETCH(int, mergeId);
        QFETCH(QString, secondText);
        QFETCH(int, pauseMs);
        QFETCH(int, steps);

        Project project;
        QUndoStack stack;
        const QByteArray original = projectSnapshot(project);
        {
            ProjectEditScope scope(&project, &stack, u"Opacity"_s, mergeId);
            project.width = 1000;
            project.markModified();
        }
        const QByteArray middle = projectSnapshot(project);
        QTest::qSleep(pauseMs);
        {
            ProjectEditScope scope(&project, &stack, secondText, mergeId);
            project.width = 1001;
            project.markModified();
        }
        const QByteArray last = projectSnapshot(project);
        QCOMPARE(stack.count(), steps);

        stack.undo();
        // A merged step keeps the first edit's before state and the second's after state, so one
        // undo goes from width 1001 to the original. With two steps the same undo takes back the
        // second edit alone and stops at width 1000.
        QCOMPARE(projectSnapshot(project), steps == 1 ? original : middle);
        stack.redo();
        QCOMPARE(projectSnapshot(project), last);
    }

    // A merge restarts the window: a steady drag stays one step.
    void mergeWindowRestartsAtEveryMerge()
    {
        Project project;
        QUndoStack stack;
        // The edits come 800 ms apart, so the third falls about 1600 ms after the first but well
        // inside 1.5 s of the second. A window counted from the first edit would give two steps.
        for (int i = 0; i < 3; ++i) {
            ProjectEditScope scope(&project, &stack, u"Drag"_s, 1);
            project.height = 500 + i;
            project.markModified();
            QTest::qSleep(800);
        }
        QCOMPARE(stack.count(), 1);
    }

    void changesOutsideScopesAreNoStepOfTheirOwn()
    {
        Project project;
        QUndoStack stack;
        {
            ProjectEditScope scope(&project, &stack, u"Marker"_s);
            project.addMarker(5, u"a"_s);
        }
        const QByteArray stepAfter = projectSnapshot(project);
        addVideoAsset(project); // an import: no step

        // Undo puts back the whole state from before the marker, so the asset imported since goes
        // as well. Redo returns to the state right after the marker, which is still earlier than
        // the import, so the asset stays gone.
        stack.undo();
        QVERIFY(project.assets.isEmpty());
        QVERIFY(project.markers.isEmpty());
        stack.redo();
        QCOMPARE(projectSnapshot(project), stepAfter);
        QVERIFY(project.assets.isEmpty());
    }

    // A field written directly and announced by markModified() between two
    // actions belongs to neither: undoing the second keeps it.
    void directWriteBetweenActionsIsKeptByUndo()
    {
        Project project;
        QUndoStack stack;
        {
            ProjectEditScope scope(&project, &stack, u"First"_s);
            project.addMarker(1, u"a"_s);
        }
        // The second scope must take its before state from the project as it is on opening. If it
        // took over the first step's after state instead, undo would lose this name.
        project.name = u"written by a service"_s;
        project.markModified();
        {
            ProjectEditScope scope(&project, &stack, u"Second"_s);
            project.addMarker(2, u"b"_s);
        }
        stack.undo();
        QCOMPARE(project.name, u"written by a service"_s);
        QCOMPARE(project.markers.size(), 1);
    }

    // Consecutive steps share the snapshot between them instead of each
    // holding a copy.
    void consecutiveStepsShareTheirCommonSnapshot()
    {
        Project project;
        QUndoStack stack;
        for (int i = 0; i < 2; ++i) {
            ProjectEditScope scope(&project, &stack, u"Marker"_s);
            project.addMarker(i, QString());
        }
        // The stack hands out plain QUndoCommand pointers and keeps ownership. The cast holds
        // because the scopes push ProjectSnapshotCommand objects.
        const auto *first = static_cast<const ProjectSnapshotCommand *>(stack.command(0));
        const auto *second = static_cast<const ProjectSnapshotCommand *>(stack.command(1));
        // Nothing touched the project between the two scopes, so one step ends in the state where
        // the next begins.
        QCOMPARE(second->before(), first->after());
        QCOMPARE(second->beforePieces().skeleton().constData(), first->afterPieces().skeleton().constData());
    }

    void restoreIgnoresBytesThatAreNoObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"format\":\"velm-video-project\",\"vers");
        // Valid JSON, unlike the two rows above, but its top level is an array and not an object.
        QTest::newRow("array") << QByteArray("[]");
        // Here the clips key stands directly inside an array, which JSON does not allow. It still
        // looks like a clip list to code that searches the text for one.
        QTest::newRow("clips outside any track") << QByteArray(R"({"tracks":[["clips":[{"a":1}]]]})");
    }

    void restoreIgnoresBytesThatAreNoObject()
    {
        QFETCH(QByteArray, bytes);
        Project project;
        // Makes the project differ from a new one, so that a restore which emptied it would be
        // noticed.
        project.addMarker(3, u"kept"_s);
        const QByteArray before = projectSnapshot(project);
        QSignalSpy changed(&project, &Project::changed);
        // Built by hand, since a scope would record the project's own, well-formed snapshots. The
        // same broken bytes serve as before and after state.
        ProjectSnapshotCommand command(&project, bytes, bytes, -1, u"Broken"_s);
        command.undo();
        QCOMPARE(projectSnapshot(project), before);
        // A refused restore must also be silent, or listeners would refresh for a change that did
        // not happen.
        QCOMPARE(changed.count(), 0);
    }

    // Undo and redo restore the recorded state byte for byte, whatever the
    // step changed: a clip's fields, clips added or removed, tracks, the
    // project's settings, and with the tracker's state lost in between.
    void stepsRestoreTheirSnapshotsExactly_data()
    {
        // The number selects a case of the switch in the test below. 6 has no case of its own and
        // reaches the default branch.
        QTest::addColumn<int>("edit");
        QTest::newRow("one clip's field") << 0;
        QTest::newRow("clip removed") << 1;
        QTest::newRow("clip added") << 2;
        QTest::newRow("track added") << 3;
        QTest::newRow("project setting") << 4;
        QTest::newRow("clip moved to another track") << 5;
        QTest::newRow("every clip") << 6;
    }

    void stepsRestoreTheirSnapshotsExactly()
    {
        QFETCH(int, edit);
        Project project;
        const QUuid asset = addVideoAsset(project);
        const QUuid first = project.addTrack(TrackKind::Video);
        const QUuid second = project.addTrack(TrackKind::Video);
        QList<QUuid> clips;
        // Even indexes go to the first track and odd ones to the second, at starts 0, 5000000 and
        // 10000000. So clips[4] and clips[5] both start at 10000000, and case 5 moves a clip onto
        // a time already taken.
        for (int i = 0; i < 6; ++i)
            clips << project.addClip(i % 2 ? second : first, asset, Tick(i / 2) * 5000000);
        QUndoStack stack;
        {
            // Puts a step below the one under test, so that the last part can undo twice and redo
            // onto a step that is not the newest.
            ProjectEditScope scope(&project, &stack, u"Name"_s);
            project.findClip(clips[2])->name = u"warm-up"_s;
        }
        const QByteArray before = projectSnapshot(project);
        {
            ProjectEditScope scope(&project, &stack, u"Edit"_s);
            switch (edit) {
            case 0: project.findClip(clips[3])->opacity = 0.25; break;
            case 1: project.removeClips({clips[0]}); break;
            case 2: project.addClip(first, asset, 60000000); break;
            case 3: project.addTrack(TrackKind::Audio); break;
            case 4: project.frameRate = 0.25; break;
            case 5: project.moveClipToTrack(clips[4], second); break;
            default:
                for (Track &track : project.tracks) {
                    for (Clip &clip : track.clips)
                        clip.timelineStart += 1000;
                }
            }
        }
        const QByteArray after = projectSnapshot(project);
        // An edit without effect would push no step, and the undo below would then take back the
        // naming instead.
        QVERIFY(after != before);
        stack.undo();
        QCOMPARE(projectSnapshot(project), before);
        stack.redo();
        QCOMPARE(projectSnapshot(project), after);
        // A write outside any scope leaves the tracker nothing to go by.
        project.markModified();
        stack.undo();
        QCOMPARE(projectSnapshot(project), before);
        // This takes back the naming as well, and the redo applies it again. The project is then
        // once more in the state between the two steps.
        stack.undo();
        stack.redo();
        QCOMPARE(projectSnapshot(project), before);
        QCOMPARE(project.findClip(clips[2])->name, u"warm-up"_s);
    }

    // A clip edit on a big project keeps the untouched clips' text shared
    // with the step before instead of copying the project.
    void aStepHoldsOnlyWhatChanged()
    {
        Project project;
        const QUuid asset = addVideoAsset(project);
        const QUuid track = project.addTrack(TrackKind::Video);
        QList<QUuid> clips;
        for (int i = 0; i < 200; ++i)
            clips << project.addClip(track, asset, Tick(i) * 5000000);
        QUndoStack stack;
        for (int i = 0; i < 3; ++i) {
            ProjectEditScope scope(&project, &stack, u"Opacity"_s);
            // Written straight into the clip without markModified(), so the scope has to find the
            // change by itself.
            project.findClip(clips[i])->opacity = 0.5;
        }
        // The three edits follow at once and carry the same text. They stay separate because no
        // merge id is passed.
        QCOMPARE(stack.count(), 3);
        const qsizetype snapshotSize = projectSnapshot(project).size();
        const auto *last = static_cast<const ProjectSnapshotCommand *>(stack.command(2));
        // Each step changes one clip of 200, about half a percent of the text. The limit of five
        // percent leaves room for bookkeeping, while a step holding a full copy would be far over
        // it.
        QVERIFY2(last->ownBytes() < snapshotSize / 20,
                 qPrintable(u"%1 of %2"_s.arg(last->ownBytes()).arg(snapshotSize)));
    }

    // A project saved without a still's length at a rate slower than one
    // frame in three seconds: undo after load gives back what was loaded.
    void undoAfterLoadGivesBackWhatWasLoaded()
    {
        Project source;
        // One frame lasts 1 / 0.25 = 4 seconds at this rate, which is longer than three.
        source.frameRate = 0.25;
        const QUuid asset = addVideoAsset(source);
        const QUuid track = source.addTrack(TrackKind::Video);
        source.addClip(track, asset, 0);
        QJsonObject file = source.toJson();
        QJsonArray tracks = file[u"tracks"_s].toArray();
        // toArray() and toObject() return copies, so each changed level has to be put back into
        // its parent: clip into array, array into track, track into tracks, and tracks into the
        // file. Leaving one out would lose the removal.
        for (qsizetype t = 0; t < tracks.size(); ++t) {
            QJsonObject trackObject = tracks.at(t).toObject();
            QJsonArray clipArray = trackObject[u"clips"_s].toArray();
            for (qsizetype c = 0; c < clipArray.size(); ++c) {
                QJsonObject clipObject = clipArray.at(c).toObject();
                clipObject.remove(u"freezeDuration"_s);
                clipArray.replace(c, clipObject);
            }
            trackObject[u"clips"_s] = clipArray;
            tracks.replace(t, trackObject);
        }
        file[u"tracks"_s] = tracks;
        QVERIFY(!QJsonDocument(file).toJson().contains("freezeDuration"));
        // Shows that the clip is still in the file, so the key above is missing because it was
        // removed and not because the clips got lost.
        QVERIFY(QJsonDocument(file).toJson().contains("sourceOut"));

        Project project;
        QVERIFY(project.fromJson(file));
        // Taken from the loaded project and not from the file, so it includes whatever the load
        // filled in for the missing field. Undo has to match this state.
        const QByteArray loaded = projectSnapshot(project);
        QUndoStack stack;
        {
            ProjectEditScope scope(&project, &stack, u"Marker"_s);
            project.addMarker(0, u"m"_s);
        }
        // Read back from the step's text, not taken over from the project.
        project.markModified();
        stack.undo();
        QCOMPARE(projectSnapshot(project), loaded);
    }

    // Past the memory budget the oldest steps go; the newer ones still undo
    // to exactly their states, and the count of dropped steps is kept.
    void oldestStepsGoPastTheBudget()
    {
        Project project;
        const QUuid asset = addVideoAsset(project);
        const QUuid track = project.addTrack(TrackKind::Video);
        QList<QUuid> clips;
        for (int i = 0; i < 50; ++i)
            clips << project.addClip(track, asset, Tick(i) * 5000000);
        QUndoStack stack;
        // states[i] is the project after i steps, with the starting state at index 0.
        QList<QByteArray> states{projectSnapshot(project)};
        for (int i = 0; i < 6; ++i) {
            {
                ProjectEditScope scope(&project, &stack, u"Move"_s);
                // Moving all fifty clips leaves little to share between steps, so the steps come
                // out about equally large and the budget below can be counted in steps.
                for (const QUuid &id : clips)
                    project.findClip(id)->timelineStart += 1000;
            }
            states << projectSnapshot(project);
        }
        QCOMPARE(stack.count(), 6);
        QCOMPARE(droppedUndoSteps(stack), 0);
        const auto *newest = static_cast<const ProjectSnapshotCommand *>(stack.command(5));
        // With steps of 1000 bytes the budget would be 2500: two steps take 2000 and fit, a third
        // would make 3000. So four of the six go.
        const qsizetype budget = newest->ownBytes() * 5 / 2; // room for two whole steps
        QCOMPARE(keepUndoHistoryWithinBudget(stack, project, budget), 4);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(droppedUndoSteps(stack), 4);
        // Dropping old steps must not touch the project itself, which still stands at the newest
        // state.
        QCOMPARE(projectSnapshot(project), states[6]);
        stack.undo();
        QCOMPARE(projectSnapshot(project), states[5]);
        stack.undo();
        QCOMPARE(projectSnapshot(project), states[4]);
        QVERIFY(!stack.canUndo());
        stack.redo();
        stack.redo();
        QCOMPARE(projectSnapshot(project), states[6]);
        stack.clear();
        // Clearing the stack starts a new history, so the count of dropped steps starts again from
        // zero.
        QCOMPARE(droppedUndoSteps(stack), 0);
    }

    // Cache pictures made again go in outside undo: no step, nothing marked
    // modified, and undo or redo bring the new paths, never the replaced
    // ones, also for a picture replaced twice. An empty path (a picture not
    // made) keeps the one named; the same paths change nothing.
    void replacedCachePicturesOutliveUndo()
    {
        Project project;
        QUndoStack stack;
        const QUuid id = addVideoAsset(project);
        project.asset(id)->thumbnailPath = u"/cache/old.png"_s;
        project.asset(id)->waveformPath = u"/cache/old.wave"_s;
        {
            ProjectEditScope scope(&project, &stack, u"marker"_s);
            project.addMarker(1000000, u"m"_s);
        }
        QSignalSpy pictures(&project, &Project::cachePicturesChanged);
        QSignalSpy changed(&project, &Project::changed);
        project.replaceCachePictures(id, u"/cache/new.png"_s, QString());
        project.replaceCachePictures(id, u"/cache/newer.png"_s, u"/cache/new.wave"_s);
        project.replaceCachePictures(id, u"/cache/newer.png"_s, u"/cache/new.wave"_s);
        // The first two calls each change at least one path and the third repeats what is there,
        // which makes two signals for three calls.
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(stack.count(), 1);

        // Round 0 undoes and round 1 redoes, so round is also the number of markers expected. Both
        // recorded states were taken with the old paths, so each direction has to put the new ones
        // in.
        for (int round = 0; round < 2; ++round) {
            round == 0 ? stack.undo() : stack.redo();
            QCOMPARE(project.markers.size(), round);
            QCOMPARE(project.asset(id)->thumbnailPath, u"/cache/newer.png"_s);
            QCOMPARE(project.asset(id)->waveformPath, u"/cache/new.wave"_s);
        }
        // A document read from a file keeps what the file says.
        project.asset(id)->thumbnailPath = u"/cache/old.png"_s;
        // The replacements remembered for undo and redo must not be laid over a load, even when
        // the loaded text names a path that was replaced earlier.
        QVERIFY(project.fromJson(QJsonDocument::fromJson(projectSnapshot(project)).object()));
        QCOMPARE(project.asset(id)->thumbnailPath, u"/cache/old.png"_s);
    }

    // Pictures that come while a scope is open (a drag, say) wait for its
    // end: a gesture that changes nothing still pushes no step, and one that
    // does pushes only its own change.
    void cachePicturesWaitForAnOpenScope()
    {
        Project project;
        QUndoStack stack;
        const QUuid id = addVideoAsset(project);
        project.asset(id)->thumbnailPath = u"/cache/old.png"_s;
        {
            // If the new path went in at once, the scope would see a difference on closing and
            // push a step for a drag that did nothing.
            ProjectEditScope gesture(&project, &stack, u"drag"_s);
            project.replaceCachePictures(id, u"/cache/new.png"_s, QString());
            QCOMPARE(project.asset(id)->thumbnailPath, u"/cache/old.png"_s);
        }
        QCOMPARE(project.asset(id)->thumbnailPath, u"/cache/new.png"_s);
        QCOMPARE(stack.count(), 0);
        {
            ProjectEditScope gesture(&project, &stack, u"marker"_s);
            project.addMarker(1000000, u"m"_s);
            project.replaceCachePictures(id, u"/cache/newer.png"_s, QString());
        }
        QCOMPARE(stack.count(), 1);
        // The step holds the marker alone. The picture arrived during the same gesture, yet it
        // stays when the step is undone.
        stack.undo();
        QVERIFY(project.markers.isEmpty());
        QCOMPARE(project.asset(id)->thumbnailPath, u"/cache/newer.png"_s);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSnapshotUndo)
#include "tst_snapshotundo.moc"
