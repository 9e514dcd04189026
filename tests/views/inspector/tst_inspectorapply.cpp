// Filling the inspector from a clip and writing its controls back.

#include "inspectorfixture.h"

#include "document/snapshotundo.h"
#include "media/render/titlefonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Sets a control the way the user would, so that its change signal fires.
void setControl(InspectorFixture &f, const QString &name, const QVariant &value)
{
    QWidget *control = f.panel->findChild<QWidget *>(name);
    // A failed check records the failure and returns from this helper only; the calling test goes
    // on and fails later at its own comparisons.
    QVERIFY2(control, qPrintable(name));
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
        spin->setValue(value.toDouble());
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(value.toBool());
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // The choice is looked up by the item's data, the key a clip stores, not by its visible
        // label. findData returns -1 for an unknown key, and setting index -1 would clear the
        // combo, so that case is stopped here.
        const int index = combo->findData(value);
        QVERIFY2(index >= 0, qPrintable(value.toString()));
        combo->setCurrentIndex(index);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // The text is typed key by key, so "Hi" reaches the panel as two edits. Typing inserts at
        // the cursor and replaces nothing, so the field has to be empty for the stored text to
        // equal the value.
        QTest::keyClicks(edit, value.toString());
    }
}

// Reads one value from the clip's JSON form, stepping into a nested object at each slash:
// "transform/x/value" takes "transform", then "x", then "value". A missing key gives an undefined
// value, which ends as an empty string, so a wrong path fails the comparison instead of crashing.
QString jsonAt(const Clip &clip, const QString &path)
{
    QJsonValue value = clipToJson(clip);
    for (const QString &part : path.split(u'/'))
        value = value.toObject().value(part);
    // Going through a variant gives numbers, booleans and strings one common text form, so that a
    // single string column can hold the expected value of any field.
    return value.toVariant().toString();
}

} // namespace

// Every test builds its own InspectorFixture, so no project, panel or undo stack carries over
// between tests or rows. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestInspectorApply : public QObject
{
    Q_OBJECT

private slots:
    void eachControlWritesOnlyItsField_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");

        // The value is what the control is given, fields are the names expected to differ
        // afterwards, and path and stored say where the new value sits in the clip's JSON and how
        // it reads there.
        struct Row
        {
            const char *control;
            QVariant value;
            QStringList fields;
            const char *path;
            const char *stored;
        };
        // Time controls work in seconds and clips store microseconds, so 2.5 in timelineStart is
        // stored as 2500000. Opacity is the one row that changes two named fields, although its
        // value is read from inside the transform. Rows for other transform parts expect
        // "transform" alone.
        const QList<Row> rows = {
            {"timelineStart", 2.5, {"timelineStart"}, "timelineStart", "2500000"},
            {"sourceIn", 1.0, {"sourceIn"}, "sourceIn", "1000000"},
            {"sourceOut", 4.0, {"sourceOut"}, "sourceOut", "4000000"},
            {"volume", 0.5, {"volume"}, "volume/value", "0.5"},
            {"audioPan", -0.5, {"audioPan"}, "audioPan", "-0.5"},
            {"audioFadeIn", 1.25, {"audioFadeIn"}, "audioFadeIn", "1250000"},
            {"audioNormalize", true, {"audioNormalize"}, "audioNormalize", "true"},
            {"audioEqLow", 3.5, {"audioEqLow"}, "audioEqLow", "3.5"},
            {"audioCompressorRatio", 8.0, {"audioCompressorRatio"}, "audioCompressorRatio", "8"},
            {"audioMultibandHighCrossover", 5000.0, {"audioMultibandHighCrossover"}, "audioMultibandHighCrossover", "5000"},
            {"audioLimiterLevel", -3.0, {"audioLimiterLevel"}, "audioLimiterLevel", "-3"},
            {"audioDenoiseAmount", 0.25, {"audioDenoiseAmount"}, "audioDenoiseAmount", "0.25"},
            {"opacity", 0.4, {"opacity", "transform"}, "transform/opacity/value", "0.4"},
            {"maskType", QStringLiteral("ellipse"), {"maskType"}, "maskType", "ellipse"},
            {"maskFeather", 0.1, {"maskFeather"}, "maskFeather", "0.1"},
            {"hidden", true, {"hidden"}, "hidden", "true"},
            {"speed", 2.0, {"speed"}, "speed", "2"},
            {"speedEnd", 1.5, {"speedEnd"}, "speedEnd", "1.5"},
            {"flipVertical", true, {"flipVertical"}, "flipVertical", "true"},
            {"cropTop", 0.2, {"cropTop"}, "cropTop", "0.2"},
            {"stabilize", true, {"stabilize"}, "stabilize", "true"},
            {"stabilizeSmoothing", 30.0, {"stabilizeSmoothing"}, "stabilizeSmoothing", "30"},
            {"transitionIn", QStringLiteral("wipe-left"), {"transitionIn"}, "transitionIn", "wipe-left"},
            {"transitionInDuration", 1.0, {"transitionInDuration"}, "transitionInDuration", "1000000"},
            {"transitionOut", QStringLiteral("iris-out"), {"transitionOut"}, "transitionOut", "iris-out"},
            {"transitionOutDuration", 1.0, {"transitionOutDuration"}, "transitionOutDuration", "1000000"},
            {"freezeDuration", 2.0, {"freezeDuration"}, "freezeDuration", "2000000"},
            {"text", QStringLiteral("Hi"), {"text"}, "text", "Hi"},
            {"fontSize", 72.0, {"fontSize"}, "fontSize", "72"},
            {"outlineWidth", 2.5, {"outlineWidth"}, "outlineWidth", "2.5"},
            {"textAnimation", QStringLiteral("pop"), {"textAnimation"}, "textAnimation", "pop"},
            {"textAnimationDuration", 1.5, {"textAnimationDuration"}, "textAnimationDuration", "1500000"},
            {"x", 100.0, {"transform"}, "transform/x/value", "100"},
            {"scaleY", 2.0, {"transform"}, "transform/scaleY/value", "2"},
            {"rotation", 45.0, {"transform"}, "transform/rotation/value", "45"},
        };
        // The two rates give frames of 33333 and 33367 microseconds, neither a whole number of
        // milliseconds, so times built from them can't survive a round trip through a rounded
        // display.
        for (double fps : {30.0, 29.97}) {
            for (const Row &row : rows) {
                QTest::addRow("%s at %g fps", row.control, fps)
                    << fps << QString::fromLatin1(row.control) << row.value << row.fields
                    << QString::fromLatin1(row.path) << QString::fromLatin1(row.stored);
            }
        }
    }

    // A clip off the millisecond grid and outside the controls' ranges keeps
    // every field but the one the user changed.
    void eachControlWritesOnlyItsField()
    {
        QFETCH(double, fps);
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QStringList, fields);
        QFETCH(QString, path);
        QFETCH(QString, stored);

        InspectorFixture f(fps);
        // The frame length is rounded to a whole tick once and then multiplied. At 30 fps the clip
        // starts at 333330 and uses the source from 99999 to 4999950.
        const Tick frame = std::llround(1000000 / fps);
        const QUuid id = f.place(f.videoTrack, 10 * frame, 3 * frame, 150 * frame);
        // The fields are set before setClip, because the panel fills its controls from the clip at
        // that moment. Values set later would leave the controls showing the defaults.
        Clip &c = f.clip(id);
        c.volume.value = 5.0;
        c.fontSize = 500;
        c.freezeDuration = 61500000;
        c.audioFadeIn = 7 * frame;
        c.transitionInDuration = 15 * frame;
        c.transitionOutDuration = 15 * frame;
        c.textAnimationDuration = 20 * frame;
        c.audioPan = 0.333;
        c.cropLeft = 0.123;
        // Finer than the control can show: the rotation box has one decimal, so writing back what
        // it displays would turn 12.345 into 12.3. The x position below has no decimals and would
        // become 0.
        c.transform.rotation.value = 12.345;
        c.transform.x.value = 0.005;
        // A family missing from the combo can't be selected there, so writing the combo back on an
        // unrelated edit would replace the name.
        c.fontFamily = QStringLiteral("Not Installed Sans");
        f.panel->setClip(id);

        // The first copy of the fields is taken after the panel has been filled, so the difference
        // shows what the edit alone wrote.
        const auto before = clipFields(f.clip(id));
        setControl(f, control, value);
        const auto after = clipFields(f.clip(id));
        // The lists are compared in order and in full, so a field that changed in addition fails
        // the row just as a missing one does.
        QCOMPARE(changedFields(before, after), fields);
        QCOMPARE(jsonAt(f.clip(id), path), stored);
        // One edit makes one step, even for the text row with its two key presses. The step has
        // the same name whichever control was used.
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(f.undoStack.text(0), QStringLiteral("プロパティを変更"));
    }

    void sourceRangeIsKeptValid_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<Tick>("sourceIn");
        QTest::addColumn<Tick>("sourceOut");

        // The clip uses the source from 2 s to 5 s. An end of 1 s lies before the start, so it is
        // raised to the start plus one frame: 2000000 + 33333 = 2033333.
        QTest::newRow("end below start plus a frame") << 30.0 << false << "sourceOut" << 1.0 << 2 * Second << 2 * Second + 33333;
        // With a rate of 0 there is no frame length to keep, and the shortest range is a single
        // tick, so the end becomes 2000001.
        QTest::newRow("end below start, no frame grid") << 0.0 << false << "sourceOut" << 1.0 << 2 * Second << 2 * Second + 1;
        QTest::newRow("end beyond the asset") << 30.0 << false << "sourceOut" << 20.0 << 2 * Second << 10 * Second;
        // Here the start is what the user asked for, so it is kept at 9990000 and the old end of 5
        // s moves to one frame behind it.
        QTest::newRow("start beyond the end") << 30.0 << false << "sourceIn" << 9.99 << Tick(9990000) << Tick(9990000 + 33333);
        QTest::newRow("a still is not limited") << 30.0 << true << "sourceOut" << 20.0 << 2 * Second << 20 * Second;
    }

    void sourceRangeIsKeptValid()
    {
        QFETCH(double, fps);
        QFETCH(bool, image);
        QFETCH(QString, control);
        QFETCH(double, seconds);
        QFETCH(Tick, sourceIn);
        QFETCH(Tick, sourceOut);

        InspectorFixture f(fps);
        // A still has no length of its own. Its duration of 0 must not act as a limit, or the
        // requested end of 20 s would be cut.
        if (image) {
            f.project.assets[0].kind = MediaKind::Image;
            f.project.assets[0].duration = 0;
        }
        const QUuid id = f.place(f.videoTrack, 0, 2 * Second, 5 * Second);
        f.panel->setClip(id);
        setControl(f, control, seconds);
        // Both ends are checked in each row, because correcting one may move the other and the end
        // that was not edited has to stay put when no correction is needed.
        QCOMPARE(f.clip(id).sourceIn, sourceIn);
        QCOMPARE(f.clip(id).sourceOut, sourceOut);
    }

    // A value typed by hand that the project clamps shows as stored at once,
    // while the spin box keeps the focus for the next keystroke.
    void clampedTypingShowsTheStoredValue()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 2 * Second, 5 * Second);
        f.panel->setClip(id);
        f.panel->show();
        // Keyboard focus is only given to widgets in an active window, so the panel has to be
        // shown and activated before setFocus can take effect.
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        auto *end = f.control<QDoubleSpinBox>("sourceOut");
        end->setFocus();
        QTRY_VERIFY(end->hasFocus());
        // With the old number selected, the first key replaces it. Otherwise the digits would be
        // inserted into the existing text.
        end->selectAll();
        QTest::keyClicks(end, QStringLiteral("20"));
        // Neither Enter nor a change of focus follows the typing, so the write must come from the
        // keystrokes themselves. The typed 20 s is cut to the 10 s of the asset.
        QCOMPARE(f.clip(id).sourceOut, 10 * Second);
        QCOMPARE(end->value(), 10.0);
        QVERIFY(end->hasFocus());

        // A value the project keeps stays as typed, text and all.
        auto *start = f.control<QDoubleSpinBox>("timelineStart");
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        start->selectAll();
        QTest::keyClicks(start, QStringLiteral("1.5"));
        QCOMPARE(f.clip(id).timelineStart, 1500000);
        // Only the beginning is compared, since text() also includes a suffix if the box has one.
        // Reading "1.500" would mean that the box had been refilled and reformatted under the
        // user's cursor.
        QVERIFY(start->text().startsWith(QStringLiteral("1.5")));
        QVERIFY(!start->text().startsWith(QStringLiteral("1.500")));
    }

    // Rows that depend on the edited field follow the edit without the clip
    // being chosen again.
    void dependentRowsFollowTheEdit_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<bool>("shown");
        QTest::newRow("end speed shows the hint")
            << "speedEnd" << QVariant(2.0) << "速さが変わるクリップは音が出ません。音の速さを合わせ続ける手立てが無いためです" << true;
        QTest::newRow("freehand mask shows drawing") << "maskType" << QVariant(QStringLiteral("path")) << "画面に描く" << true;
        QTest::newRow("other mask hides it") << "maskType" << QVariant(QStringLiteral("ellipse")) << "画面に描く" << false;
    }

    // The control is changed once after setClip, and the row is then judged without a second
    // setClip, so its visibility has to come from the edit itself.
    void dependentRowsFollowTheEdit()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QString, rowText);
        QFETCH(bool, shown);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 5 * Second);
        // The row that expects hiding starts from a drawn mask, whose button is visible. From the
        // default mask the button would be hidden already and the check would prove nothing.
        if (!shown)
            f.clip(id).maskType = QStringLiteral("path");
        f.panel->setClip(id);
        setControl(f, control, value);
        QWidget *row = nullptr;
        for (QWidget *candidate : f.panel->findChildren<QWidget *>()) {
            // The row may be a label or a button, so the search goes by the "text" property that
            // both have. Widgets without it give an empty string and never match.
            const QString text = candidate->property("text").toString();
            if (text == rowText)
                row = candidate;
        }
        QVERIFY(row);
        // The panel is never shown in this test, so isVisible() would be false for every row.
        // isHidden() tells whether the row itself was hidden, which works without a window.
        QCOMPARE(!row->isHidden(), shown);
    }

    // Successive edits share one undo step even across different controls: volume to 0.5, volume
    // to 0.6 and pan to 0.2. A single undo therefore takes both fields back to their values from
    // before the first edit, 1.0 and 0.0.
    void changesInARowMergeIntoOneStep()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 5 * Second);
        f.panel->setClip(id);
        auto *volume = f.control<QDoubleSpinBox>("volume");
        volume->setValue(0.5);
        volume->setValue(0.6);
        f.control<QDoubleSpinBox>("audioPan")->setValue(0.2);
        QCOMPARE(f.undoStack.count(), 1);
        f.undoStack.undo();
        QCOMPARE(f.clip(id).volume.value, 1.0);
        QCOMPARE(f.clip(id).audioPan, 0.0);
    }

    // Choosing a crossfade pulls the clip back over its predecessor by the transition length and
    // takes the later clip on the track along. Choosing another transition puts both back. The
    // panel has to reload the values it shows each time, because an edit in one control has
    // changed others.
    void crossfadeMovesClipsAndControlsFollow()
    {
        InspectorFixture f;
        const QUuid first = f.place(f.videoTrack, 0, 0, 4 * Second, QStringLiteral("first"));
        const QUuid second = f.place(f.videoTrack, 4 * Second, 0, 4 * Second, QStringLiteral("second"));
        const QUuid third = f.place(f.videoTrack, 8 * Second, 0, 2 * Second, QStringLiteral("third"));
        // The overlap is 499995 ticks, 5 short of half a second. That small gap lets the exact
        // comparisons below tell a stored time from one that was rounded for display and written
        // back.
        const Tick overlap = 15 * 33333; // 15 frames: shown rounded as 0.50 s
        f.clip(second).transitionInDuration = overlap;
        f.panel->setClip(second);
        auto *start = f.control<QDoubleSpinBox>("timelineStart");
        auto *length = f.control<QDoubleSpinBox>("transitionInDuration");

        setControl(f, QStringLiteral("transitionIn"), QStringLiteral("crossfade"));
        QCOMPARE(f.clip(second).transitionIn, QStringLiteral("crossfade"));
        // The second clip lands on 4000000 - 499995 = 3500005, and the third keeps its place
        // directly behind it at 7500005.
        QCOMPARE(f.clip(second).timelineStart, 4 * Second - overlap);
        QCOMPARE(f.clip(third).timelineStart, 8 * Second - overlap);
        QCOMPARE(f.clip(first).transitionOut, QStringLiteral("fade"));
        // The box rounds 3500005 ticks to 3.5 s. The length is locked while the crossfade lasts.
        QCOMPARE(start->value(), 3.5);
        QCOMPARE(length->value(), 0.5);
        QVERIFY(!length->isEnabled());
        // The move of two clips and the change to the neighbour's transition belong to one step,
        // so one undo reverts them together.
        QCOMPARE(f.undoStack.count(), 1);

        // The next change must not write the old start back.
        f.control<QDoubleSpinBox>("volume")->setValue(0.5);
        // Writing the displayed 3.5 s back would give 3500000 and fail here, and writing the start
        // from before the crossfade would give 4000000.
        QCOMPARE(f.clip(second).timelineStart, 4 * Second - overlap);
        QCOMPARE(f.clip(second).transitionIn, QStringLiteral("crossfade"));

        // Leaving the crossfade gives the overlap back exactly: 3500005 + 499995 = 4000000, with
        // no drift from rounding.
        setControl(f, QStringLiteral("transitionIn"), QStringLiteral("fade"));
        QCOMPARE(f.clip(second).timelineStart, 4 * Second);
        QCOMPARE(f.clip(third).timelineStart, 8 * Second);
        QCOMPARE(f.clip(first).transitionOut, QStringLiteral("none"));
        // The neighbour ends with a length of 500000, while the edited clip keeps its exact
        // 499995.
        QCOMPARE(f.clip(first).transitionOutDuration, 500000);
        QCOMPARE(f.clip(second).transitionIn, QStringLiteral("fade"));
        QCOMPARE(f.clip(second).transitionInDuration, overlap); // the length shown
        QCOMPARE(start->value(), 4.0);
        QVERIFY(length->isEnabled());

        // Another edit after the move back, to show that the panel has not kept the crossfade's
        // start of 3.5 s.
        f.control<QDoubleSpinBox>("volume")->setValue(0.7);
        QCOMPARE(f.clip(second).timelineStart, 4 * Second);
    }

    void refusedCrossfadeSnapsBack()
    {
        InspectorFixture f;
        // The clip starts at 2 s with nothing before it on the track, so there is no neighbour to
        // overlap and the crossfade is refused.
        const QUuid id = f.place(f.videoTrack, 2 * Second, 0, 4 * Second);
        f.clip(id).transitionIn = QStringLiteral("fade");
        f.panel->setClip(id);
        // A copy, not a reference, so it keeps the state from before the attempt.
        const Clip before = f.clip(id);
        setControl(f, QStringLiteral("transitionIn"), QStringLiteral("crossfade"));
        // The combo had already moved to "crossfade" when the project refused, so the panel has to
        // set it back itself. Doing so must neither change the clip nor leave an undo step.
        QCOMPARE(f.control<QComboBox>("transitionIn")->currentData().toString(), QStringLiteral("fade"));
        QCOMPARE(f.clip(id), before);
        QCOMPARE(f.undoStack.count(), 0);
    }

    void sectionsFollowTheTrackKind_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<bool>("textShown");
        // The number is an index into the fixture's list of tracks, so these rows depend on the
        // order in which the fixture creates them.
        QTest::newRow("video") << 0 << false;
        QTest::newRow("audio") << 1 << false;
        QTest::newRow("title") << 2 << true;
        QTest::newRow("subtitle") << 3 << true;
    }

    void sectionsFollowTheTrackKind()
    {
        QFETCH(int, track);
        QFETCH(bool, textShown);
        InspectorFixture f;
        const QUuid id = f.place(f.project.tracks.at(track).id, 0, 0, Second);
        f.panel->setClip(id);
        // The text and sound sections exclude each other: title and subtitle clips show the first,
        // video and audio clips the second. A section's header is hidden along with its rows,
        // while the timing row stays for all four kinds.
        QCOMPARE(f.control<QLineEdit>("text")->isHidden(), !textShown);
        QCOMPARE(f.withText<QPushButton>(QStringLiteral("▾  タイトル／字幕"))->isHidden(), !textShown);
        QCOMPARE(f.control<QDoubleSpinBox>("volume")->isHidden(), textShown);
        QCOMPARE(f.withText<QPushButton>(QStringLiteral("▾  音声"))->isHidden(), textShown);
        QVERIFY(!f.control<QDoubleSpinBox>("timelineStart")->isHidden());
    }

    void drawnMaskControlsFollowTheShape()
    {
        InspectorFixture f;
        const QUuid drawn = f.place(f.videoTrack, 0, 0, Second);
        f.clip(drawn).maskType = QStringLiteral("path");
        const QUuid plain = f.place(f.videoTrack, Second, 0, Second);
        // The spy is connected before the first setClip. Filling the panel may emit too, so the
        // checks below take the last signal and ignore how many came before it.
        QSignalSpy drawing(f.panel.get(), &InspectorWidget::maskDrawingChanged);

        f.panel->setClip(drawn);
        auto *draw = f.withText<QPushButton>(QStringLiteral("画面に描く"));
        auto *clear = f.withText<QPushButton>(QStringLiteral("描いた点を消す"));
        auto *smooth = f.control<QCheckBox>("maskSmooth");
        QVERIFY(!draw->isHidden() && !clear->isHidden() && !smooth->isHidden());
        draw->setChecked(true);
        QCOMPARE(drawing.takeLast().at(0).toBool(), true);

        f.panel->setClip(plain);
        QVERIFY(draw->isHidden() && clear->isHidden() && smooth->isHidden());
        // The button must be released as well as hidden. If it stayed pressed, drawing mode would
        // remain on for a clip that has no drawn mask, with no visible way to end it.
        QVERIFY(!draw->isChecked());
        QCOMPARE(drawing.takeLast().at(0).toBool(), false);
    }

    void hintsFollowTheClip_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("speedEnd");
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<bool>("hint");
        // An end speed of 0 stands for no change of speed, so it is not taken as a ramp from 1
        // down to 0.
        QTest::newRow("no ramp") << 1.0 << 0.0 << false << false;
        QTest::newRow("ramp") << 1.0 << 2.0 << false << true;
        QTest::newRow("same speeds") << 2.0 << 2.0 << false << false;
        // The speeds differ as in the ramp row, but a frozen frame takes precedence and the hint
        // stays hidden.
        QTest::newRow("still") << 1.0 << 2.0 << true << false;
    }

    void hintsFollowTheClip()
    {
        QFETCH(double, speed);
        QFETCH(double, speedEnd);
        QFETCH(bool, freeze);
        QFETCH(bool, hint);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.clip(id).speed = speed;
        f.clip(id).speedEnd = speedEnd;
        f.clip(id).freezeFrame = freeze;
        f.panel->setClip(id);
        QLabel *label = f.panel->findChild<QLabel *>(QStringLiteral("sectionHint"));
        QCOMPARE(!label->isHidden(), hint);
    }

    void stabilizationStateIsShown_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("dataPath");
        QTest::addColumn<Tick>("sourceIn");
        QTest::addColumn<QString>("state");
        QTest::newRow("off") << false << QString() << 2 * Second << "未使用";
        QTest::newRow("not analysed") << true << QString() << 2 * Second << "未解析（解析が必要です）";
        // The test creates no file at this path, so the state has to come from the clip's fields:
        // a path is set and the analysed range matches the used one.
        QTest::newRow("analysed") << true << "/tmp/a.trf" << 2 * Second << "解析済み";
        QTest::newRow("range changed") << true << "/tmp/a.trf" << 3 * Second << "範囲が変わったため再解析が必要です";
    }

    void stabilizationStateIsShown()
    {
        QFETCH(bool, on);
        QFETCH(QString, dataPath);
        QFETCH(Tick, sourceIn);
        QFETCH(QString, state);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, sourceIn, 5 * Second);
        Clip &c = f.clip(id);
        c.stabilize = on;
        c.stabilizeDataPath = dataPath;
        // The analysis covers 2 s to 5 s. A clip that starts at 3 s no longer matches it, even
        // though the new range lies wholly inside the analysed one.
        c.stabilizeSourceIn = 2 * Second;
        c.stabilizeSourceOut = 5 * Second;
        f.panel->setClip(id);
        QVERIFY(f.panel->findChildren<QLabel *>().contains(f.withText<QLabel>(state)));
    }

    // Another view's change refills every control but the one being typed in.
    void liveRefreshLeavesTheFocusedControl()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 5 * Second);
        f.panel->setClip(id);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        auto *volume = f.control<QDoubleSpinBox>("volume");
        volume->setFocus();
        QTRY_VERIFY(volume->hasFocus());
        volume->setValue(0.5);

        // The fields are assigned directly, which the panel can't notice. The signal emitted below
        // stands in for the announcement another view's edit would bring.
        f.clip(id).timelineStart = 3 * Second;
        f.clip(id).volume.value = 2.0;
        emit f.project.structureChanged();
        // The clip now holds 2.0, but the focused box keeps 0.5 so that a refresh can't overwrite
        // a value being entered. The unfocused start box follows the clip.
        QCOMPARE(volume->value(), 0.5);
        QCOMPARE(f.control<QDoubleSpinBox>("timelineStart")->value(), 3.0);
    }

    void goneClipShowsTheEmptyState()
    {
        InspectorFixture f;
        // The name contains markup on purpose: the label has to show the tags as text instead of
        // rendering a bold word.
        const QUuid id = f.place(f.videoTrack, 0, 0, 5 * Second, QStringLiteral("<b>named</b>"));
        f.panel->setClip(id);
        QVERIFY(f.panel->isEnabled());
        QVERIFY(f.withText<QLabel>(QStringLiteral("<b>named</b>"))->textFormat() == Qt::PlainText);
        {
            // The braces end the edit scope before the checks, so the removal is a finished undo
            // step by the time the panel is examined.
            ProjectEditScope scope(&f.project, &f.undoStack, QStringLiteral("remove"));
            f.project.removeClips({id});
        }
        QVERIFY(!f.panel->isEnabled());
        QVERIFY(f.withText<QLabel>(QStringLiteral("クリップが選択されていません")));
        // Nothing is written without a clip.
        f.control<QDoubleSpinBox>("volume")->setValue(0.3);
        // The one step is the removal. The volume edit added nothing, as there was no clip to
        // write to.
        QCOMPARE(f.undoStack.count(), 1);

        // Back by undo: the controls show it again, the panel stays off until shown anew.
        f.undoStack.undo();
        QVERIFY(f.project.findClip(id));
        QVERIFY(f.withText<QLabel>(QStringLiteral("<b>named</b>")));
        // The control is refilled from the restored clip, so the 0.3 entered in the meantime is
        // gone.
        QCOMPARE(f.control<QDoubleSpinBox>("volume")->value(), 1.0);
        QVERIFY(!f.panel->isEnabled());
    }

    void typefaceComboStoresOnlyAChosenFamily()
    {
        InspectorFixture f;
        auto *fonts = f.control<QComboBox>("fontFamily");
        // The combo offers the families the title renderer can draw.
        QStringList offered;
        for (int i = 0; i < fonts->count(); ++i)
            offered << fonts->itemText(i);
        // The order counts as well as the content, since whole lists are compared.
        QCOMPARE(offered, availableTitleFonts());
        // Two fixed names replace the installed families, so the rest of the test gives the same
        // result on any machine.
        fonts->clear();
        fonts->addItems({QStringLiteral("Alpha Sans"), QStringLiteral("Beta Serif")});
        const QUuid id = f.place(f.titleTrack, 0, 0, 5 * Second);
        f.clip(id).fontFamily = QStringLiteral("Gone Mono");
        f.panel->setClip(id);
        // The stored family is not on the list, so the combo falls back to its first entry. That
        // is display only: the edit of the font size below must leave "Gone Mono" in the clip.
        QCOMPARE(fonts->currentText(), QStringLiteral("Alpha Sans"));
        f.control<QDoubleSpinBox>("fontSize")->setValue(60);
        QCOMPARE(f.clip(id).fontFamily, QStringLiteral("Gone Mono"));
        // The combo already stands at index 0, and setting the same index again emits no signal.
        // Index 1 is a real choice and is therefore stored.
        fonts->setCurrentIndex(1);
        QCOMPARE(f.clip(id).fontFamily, QStringLiteral("Beta Serif"));
    }
};

// Creates the application object that widgets need and runs the private slots. The generated
// include below is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestInspectorApply)
#include "tst_inspectorapply.moc"
