// Keyframes recorded and removed at the playhead, the keyframe list and
// seeking from it.

#include "inspectorfixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

using namespace vvs;
using namespace vvs::testing;
using namespace Qt::StringLiterals;

namespace {

// Finds a push button by the label it shows. The label reaches here as a narrow literal holding
// Japanese text, so it has to be decoded as UTF-8 before it can match.
QPushButton *button(InspectorFixture &f, const char *text)
{
    return f.withText<QPushButton>(QString::fromUtf8(text));
}

// Searches by type alone, so the tests rely on the keyframe list being the QListWidget that a
// search from the panel finds.
QListWidget *keyframeList(InspectorFixture &f)
{
    return f.panel->findChild<QListWidget *>();
}

// Picks an interpolation the way a user would, through the combo box, so the panel reads it when a
// key is next added. The combo is recognised by its contents, and the first match wins. If none
// matches, QFAIL records the failure and leaves this helper only.
void chooseInterpolation(InspectorFixture &f, Interpolation interpolation)
{
    for (QComboBox *combo : f.panel->findChildren<QComboBox *>()) {
        const int index = combo->findData(int(interpolation));
        // findData gives -1 when a combo lacks the value, and that alone could still let a
        // different combo through, so the box must also be unnamed and hold exactly five entries.
        // Adding or removing an interpolation changes that count, and this test must change with
        // it.
        if (combo->objectName().isEmpty() && index >= 0 && combo->count() == 5) {
            combo->setCurrentIndex(index);
            return;
        }
    }
    QFAIL("no interpolation combo");
}

} // namespace

class TestInspectorKeyframes : public QObject
{
    Q_OBJECT

private slots:
    // The clip in this test covers 10 s to 14 s of the timeline, while key times count from the
    // clip's start in microseconds. A playhead at 8 s gives -2 s and is raised to 0; 11500000
    // gives 1500000; 30 s gives 20 s and is lowered to the clip's length, 4 s.
    void keyframeTimeIsKeptInsideTheClip_data()
    {
        QTest::addColumn<Tick>("playhead");
        QTest::addColumn<Tick>("time");
        QTest::newRow("before the clip") << Tick(8 * Second) << Tick(0);
        QTest::newRow("inside") << Tick(11500000) << Tick(1500000);
        QTest::newRow("after the end") << Tick(30 * Second) << Tick(4 * Second);
    }

    void keyframeTimeIsKeptInsideTheClip()
    {
        QFETCH(Tick, playhead);
        QFETCH(Tick, time);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 10 * Second, 0, 4 * Second);
        f.panel->setClip(id);
        f.panel->setPlayhead(playhead);
        // One click has to write a key into all six transform channels at the same clip time, as a
        // single command whose text is checked at the end.
        button(f, "変形キーフレームを追加")->click();
        // The clip is looked up after the click, so the reference shows the state the command left
        // behind.
        const ClipTransform &t = f.clip(id).transform;
        for (const AnimatedValue *channel : {&t.x, &t.y, &t.scaleX, &t.scaleY, &t.rotation, &t.opacity}) {
            QCOMPARE(channel->keyframes.size(), 1);
            QCOMPARE(channel->keyframes[0].time, time);
        }
        QCOMPARE(f.undoStack.text(0), QStringLiteral("キーフレームを追加"));
    }

    // Two clicks at one playhead must leave one key per channel, not two at the same time. Between
    // the clicks x is set to 250 and the interpolation to Hold. The second click gives both x and
    // the untouched scaleX the new interpolation, while scaleX keeps its value of 1.0.
    void addingAgainReplacesTheTransformKeyframe()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 4 * Second);
        f.panel->setClip(id);
        f.panel->setPlayhead(Second);
        button(f, "変形キーフレームを追加")->click();
        f.control<QDoubleSpinBox>("x")->setValue(250);
        chooseInterpolation(f, Interpolation::Hold);
        button(f, "変形キーフレームを追加")->click();
        const ClipTransform &t = f.clip(id).transform;
        QCOMPARE(t.x.keyframes.size(), 1);
        QCOMPARE(t.x.keyframes[0].value, 250.0);
        QCOMPARE(t.x.keyframes[0].interpolation, Interpolation::Hold);
        QCOMPARE(t.scaleX.keyframes[0].interpolation, Interpolation::Hold);
        QCOMPARE(t.scaleX.keyframes[0].value, 1.0);
    }

    // A key added between keys records what the animation shows there, so
    // the motion does not jump; a value the user set since wins.
    void keyframeRecordsTheValueAtThePlayhead_data()
    {
        QTest::addColumn<int>("easing");
        QTest::addColumn<Tick>("playhead");
        QTest::addColumn<double>("typed"); // < 0: nothing typed
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("level");
        // Keys run from 0 at 0 s to 100 at 2 s for x, and from 0 to 1 for the level. 1.6 s is 0.8
        // of the way, which gives 80 and 0.8.
        QTest::newRow("linear, between") << int(Interpolation::Linear) << Tick(1600000) << -1.0 << 80.0 << 0.8;
        // Half the time has passed but only a quarter of the change, where linear would give 50
        // and 0.5. A key recorded with the linear value would fail here.
        QTest::newRow("ease in, halfway") << int(Interpolation::EaseIn) << Tick(1 * Second) << -1.0 << 25.0 << 0.25;
        // Hold stays on the earlier key's value until the next key is reached, so 1.6 s still
        // gives 0.
        QTest::newRow("hold") << int(Interpolation::Hold) << Tick(1600000) << -1.0 << 0.0 << 0.0;
        QTest::newRow("at the first key") << int(Interpolation::Linear) << Tick(0) << -1.0 << 0.0 << 0.0;
        // Past the last key its value goes on, so the new key at 3 s repeats 100 and 1.
        QTest::newRow("after the last key") << int(Interpolation::Linear) << Tick(3 * Second) << -1.0 << 100.0 << 1.0;
        // Typing 40 wins over the 80 that the animation shows at this time, but only for x; the
        // level is still taken from its own animation.
        QTest::newRow("set by hand") << int(Interpolation::Linear) << Tick(1600000) << 40.0 << 40.0 << 0.8;
    }

    void keyframeRecordsTheValueAtThePlayhead()
    {
        QFETCH(int, easing);
        QFETCH(Tick, playhead);
        QFETCH(double, typed);
        QFETCH(double, x);
        QFETCH(double, level);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 4 * Second);
        Clip &c = f.clip(id);
        // The keys are written straight into the model before setClip, so the undo stack and the
        // panel's own editing play no part in the setup.
        c.transform.x.keyframes = {{0, 0, Interpolation(easing)}, {2 * Second, 100, Interpolation(easing)}};
        c.volume.keyframes = {{0, 0, Interpolation(easing)}, {2 * Second, 1, Interpolation(easing)}};
        f.panel->setClip(id);
        f.panel->setPlayhead(playhead);
        if (typed >= 0)
            f.control<QDoubleSpinBox>("x")->setValue(typed);
        button(f, "変形キーフレームを追加")->click();
        button(f, "音量キーを追加")->click();
        // Returns the value of the key exactly at the playhead, or -1 when there is none; no row
        // expects a negative value, so a missing key fails the comparison. Clip time equals
        // playhead time here because the clip starts at 0. The channel may be null when volume is
        // true, since the conditional then never applies it.
        const auto valueAt = [&f, id, playhead](const AnimatedValue ClipTransform::*channel, bool volume) {
            const Clip &clip = f.clip(id);
            const AnimatedValue &values = volume ? clip.volume : clip.transform.*channel;
            for (const Keyframe &key : values.keyframes) {
                if (key.time == playhead)
                    return key.value;
            }
            return -1.0;
        };
        QCOMPARE(valueAt(&ClipTransform::x, false), x);
        QCOMPARE(valueAt(nullptr, true), level);
        QCOMPARE(valueAt(&ClipTransform::scaleX, false), 1.0); // not animated: its base value
    }

    // The level button treats an existing key differently from the transform button: the key at 2
    // s takes the typed 0.8 but stays EaseIn although Hold is chosen in the combo. The chosen
    // interpolation applies only to a key that is new.
    void addingALevelKeyframeAgainKeepsItsInterpolation()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, 4 * Second);
        f.clip(id).volume.keyframes = {{Second, 0.1, Interpolation::Linear}, {2 * Second, 0.2, Interpolation::EaseIn}};
        f.panel->setClip(id);
        f.panel->setPlayhead(2 * Second);
        f.control<QDoubleSpinBox>("volume")->setValue(0.8);
        chooseInterpolation(f, Interpolation::Hold);
        button(f, "音量キーを追加")->click();
        // This is a copy of the list, so the key added further down does not alter what is checked
        // here.
        const QList<Keyframe> keys = f.clip(id).volume.keyframes;
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[1].time, 2 * Second);
        QCOMPARE(keys[1].value, 0.8);
        QCOMPARE(keys[1].interpolation, Interpolation::EaseIn);

        // There is no key at 3 s, so the click makes one. Its value is the 0.8 carried on from the
        // key at 2 s, and its interpolation is the Hold picked earlier.
        f.panel->setPlayhead(3 * Second);
        button(f, "音量キーを追加")->click();
        QCOMPARE(f.clip(id).volume.keyframes.last(), (Keyframe{3 * Second, 0.8, Interpolation::Hold}));
    }

    // A keyed number shows what plays at the playhead; a typed value sets the
    // key there (a new one, or the one at that time), in one undo step, and
    // leaves the base value. Without keys the field is the base value.
    void keyedFieldShowsAndSetsTheValueAtThePlayhead_data()
    {
        QTest::addColumn<QString>("field");
        // Tells whether the field's channel starts with two linear keys, 0.5 at 0 s and 1.0 at 2
        // s, or with its base value alone.
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<Tick>("playhead");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QList<Keyframe>>("keys"); // after typing
        QTest::addColumn<double>("unit"); // of every value in the row: x counts whole pixels
        const auto linear = [](Tick t, double v) { return Keyframe{t, v, Interpolation::Linear}; };
        // 1 s lies halfway between 0.5 and 1.0, so 0.75 is shown. Typing 2.0 inserts a third key
        // in time order and leaves its neighbours alone.
        QTest::newRow("volume between keys") << "volume" << true << Tick(Second) << 0.75 << 2.0
                                             << QList<Keyframe>{linear(0, 0.5), linear(Second, 2.0), linear(2 * Second, 1.0)} << 1.0;
        // The playhead is on the second key, so typing changes that key's value and the count
        // stays at two.
        QTest::newRow("volume on a key") << "volume" << true << Tick(2 * Second) << 1.0 << 0.25
                                         << QList<Keyframe>{linear(0, 0.5), linear(2 * Second, 0.25)} << 1.0;
        QTest::newRow("volume after the last key") << "volume" << true << Tick(3 * Second) << 1.0 << 0.5
                                                   << QList<Keyframe>{linear(0, 0.5), linear(2 * Second, 1.0), linear(3 * Second, 0.5)} << 1.0;
        // Without keys the field shows the base value 0.9, and typing must not create a key.
        QTest::newRow("volume without keys") << "volume" << false << Tick(Second) << 0.9 << 2.0 << QList<Keyframe>{} << 1.0;
        // With the unit of 100 the field shows 75, 200 is typed, and the keys end as 50, 200 and
        // 100.
        QTest::newRow("x between keys") << "x" << true << Tick(Second) << 0.75 << 2.0
                                        << QList<Keyframe>{linear(0, 0.5), linear(Second, 2.0), linear(2 * Second, 1.0)}
                                        << 100.0;
    }

    void keyedFieldShowsAndSetsTheValueAtThePlayhead()
    {
        QFETCH(QString, field);
        QFETCH(bool, keyed);
        QFETCH(Tick, playhead);
        QFETCH(double, shown);
        QFETCH(double, typed);
        QFETCH(QList<Keyframe>, keys);
        QFETCH(double, unit);
        shown *= unit;
        typed *= unit;
        // The expected keys are scaled together with the shown and typed values, so that one set
        // of numbers serves both fields.
        for (Keyframe &key : keys)
            key.value *= unit;
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 10 * Second, 0, 4 * Second);
        // Looks the clip up anew on each call, so checks after an edit or an undo see the current
        // model. The explicit reference return type matters: without it the lambda would return a
        // copy, and the setup below would write to that copy.
        const auto channel = [&f, id, &field]() -> AnimatedValue & {
            Clip &c = f.clip(id);
            return field == QLatin1String("volume") ? c.volume : c.transform.x;
        };
        // The base value 0.9 differs from each value the keyed rows expect to see, so a field that
        // showed the base instead of the animation would be caught.
        channel() = AnimatedValue(0.9 * unit);
        if (keyed)
            channel().keyframes = {{0, 0.5 * unit, Interpolation::Linear}, {2 * Second, unit, Interpolation::Linear}};
        f.panel->setClip(id);
        // The rows give the playhead from the clip's start; the panel takes timeline time, hence
        // the added 10 s.
        f.panel->setPlayhead(10 * Second + playhead);
        auto *spin = f.control<QDoubleSpinBox>(field.toLatin1().constData());
        QCOMPARE(spin->value(), shown);

        spin->setValue(typed);
        QCOMPARE(channel().keyframes, keys);
        // With keys the base value must survive the edit; without them it is what the edit
        // changes.
        QCOMPARE(channel().value, keyed ? 0.9 * unit : typed);
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(spin->value(), typed);
        // Undo has to reach the field as well as the model: the box must return to the value it
        // showed before typing.
        f.undoStack.undo();
        QCOMPARE(spin->value(), shown);
    }

    // A value typed into a keyed field shows its key in the list at once;
    // undo takes the row back and redo brings it again. A refresh that
    // changes no row keeps the row the user picked.
    void typedKeyShowsInTheListAndUndoTakesItBack_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QStringList>("rows"); // after typing
        // The clip already has x keys at 0 s and 2 s and a level key at 0 s, so the first row
        // names both kinds. The key typed at 1 s adds a middle row, labelled with the kind of the
        // field used.
        QTest::newRow("x between keys") << "x" << 40.0
                                        << QStringList{u"0.00 秒  変形・音量"_s, u"1.00 秒  変形"_s, u"2.00 秒  変形"_s};
        QTest::newRow("volume on a transform key")
            << "volume" << 0.5 << QStringList{u"0.00 秒  変形・音量"_s, u"1.00 秒  音量"_s, u"2.00 秒  変形"_s};
    }

    void typedKeyShowsInTheListAndUndoTakesItBack()
    {
        QFETCH(QString, field);
        QFETCH(double, typed);
        QFETCH(QStringList, rows);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 10 * Second, 0, 4 * Second);
        Clip &c = f.clip(id);
        c.transform.x.keyframes = {{0, 0, Interpolation::Linear}, {2 * Second, 100, Interpolation::Linear}};
        c.volume.keyframes = {{0, 1, Interpolation::Linear}};
        f.panel->setClip(id);
        f.panel->setPlayhead(11 * Second);
        QListWidget *list = keyframeList(f);
        // Reads the rows afresh on each call, so that the same comparison works before the edit,
        // after it, and after undo and redo.
        const auto texts = [list] {
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            return shown;
        };
        const QStringList before{u"0.00 秒  変形・音量"_s, u"2.00 秒  変形"_s};
        QCOMPARE(texts(), before);
        list->setCurrentRow(1);

        f.control<QDoubleSpinBox>(field.toLatin1().constData())->setValue(typed);
        QCOMPARE(texts(), rows);
        // Each row's time is kept in its user data as clip time: 1 s here, although the playhead
        // stands at 11 s on the timeline.
        QCOMPARE(list->item(1)->data(Qt::UserRole).toLongLong(), qint64(Second));
        f.undoStack.undo();
        QCOMPARE(texts(), before);
        f.undoStack.redo();
        QCOMPARE(texts(), rows);

        // Changing the pan edits the clip without touching a keyframe. The list must come through
        // with the same rows, and the row picked here must still be current.
        list->setCurrentRow(2);
        f.control<QDoubleSpinBox>("audioPan")->setValue(0.5); // no keyframe changes
        QCOMPARE(texts(), rows);
        QCOMPARE(list->currentRow(), 2);
    }

    // A frame at 30 fps lasts about 33333 us, so half of one is 16666.67: a key 16666 us away is
    // removed and one 16667 us away stays. The distance counts on both sides of the playhead. With
    // a rate of 0 there is no frame to halve, and the reach is 1 us.
    void removalUsesHalfAFrame_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<Tick>("offset");
        QTest::addColumn<bool>("removed");
        QTest::newRow("30 fps, at the tolerance") << 30.0 << Tick(16666) << true;
        QTest::newRow("30 fps, just beyond") << 30.0 << Tick(16667) << false;
        QTest::newRow("30 fps, before the playhead") << 30.0 << Tick(-16666) << true;
        QTest::newRow("no frame grid, 1 us") << 0.0 << Tick(1) << true;
        QTest::newRow("no frame grid, 2 us") << 0.0 << Tick(2) << false;
    }

    void removalUsesHalfAFrame()
    {
        QFETCH(double, fps);
        QFETCH(Tick, offset);
        QFETCH(bool, removed);
        InspectorFixture f(fps);
        const QUuid id = f.place(f.videoTrack, 0, 0, 4 * Second);
        Clip &c = f.clip(id);
        // Only one transform channel has a key, which shows that removal does not need all six to
        // be animated. The level key sits at the same offset, so both buttons are tested against
        // the same limit.
        c.transform.rotation.keyframes = {{2 * Second + offset, 5, Interpolation::Linear}};
        c.volume.keyframes = {{2 * Second + offset, 0.5, Interpolation::Linear}};
        f.panel->setClip(id);
        f.panel->setPlayhead(2 * Second);

        button(f, "現在位置のキーフレームを削除")->click();
        QCOMPARE(f.clip(id).transform.rotation.keyframes.isEmpty(), removed);
        button(f, "削除")->click();
        QCOMPARE(f.clip(id).volume.keyframes.isEmpty(), removed);
        // A removal that finds nothing leaves no undo step.
        QCOMPARE(f.undoStack.count(), removed ? 2 : 0);
        if (removed) {
            QCOMPARE(f.undoStack.text(1), QStringLiteral("音量キーを削除"));
            // The two removals are separate steps, so one undo brings back the level key.
            f.undoStack.undo();
            QCOMPARE(f.clip(id).volume.keyframes.size(), 1);
        }
    }

    // Five keys fall on three times, so the list has three rows in time order. At 1.5 s both x and
    // opacity have keys, yet the transform is named once, followed by the level.
    void listShowsEachTimeOnceWithItsKinds()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 10 * Second, 0, 4 * Second);
        Clip &c = f.clip(id);
        c.transform.x.keyframes = {{1500000, 1, Interpolation::Linear}, {3 * Second, 1, Interpolation::Linear}};
        c.transform.opacity.keyframes = {{1500000, 1, Interpolation::Linear}};
        c.volume.keyframes = {{500000, 1, Interpolation::Linear}, {1500000, 1, Interpolation::Linear}};
        f.panel->setClip(id);
        QListWidget *list = keyframeList(f);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("0.50 秒  音量"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("1.50 秒  変形・音量"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("3.00 秒  変形"));

        QSignalSpy seek(f.panel.get(), &InspectorWidget::seekRequested);
        // The signal is emitted directly, so no window has to be shown or laid out. The seek must
        // carry timeline time: the row's 1.5 s plus the clip's start at 10 s gives 11500000.
        emit list->itemDoubleClicked(list->item(1));
        QCOMPARE(seek.count(), 1);
        QCOMPARE(seek.at(0).at(0).value<Tick>(), Tick(11500000));
    }

    // A clip is on the track but is never given to the panel, so the four commands have no target.
    // They must still cope with a click and leave the undo stack empty.
    void commandsWithoutAClipDoNothing()
    {
        InspectorFixture f;
        f.place(f.videoTrack, 0, 0, 4 * Second);
        for (const char *text : {"変形キーフレームを追加", "現在位置のキーフレームを削除", "音量キーを追加", "削除"})
            button(f, text)->click();
        QCOMPARE(f.undoStack.count(), 0);
    }
};

QTEST_MAIN(TestInspectorKeyframes)
#include "tst_inspectorkeyframes.moc"
