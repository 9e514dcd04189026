// The inspector's form: initial values, sections, the wheel guard, colour
// rows and the signal buttons.

#include "inspectorfixture.h"

#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Answers the next modal colour dialog: records its options and either
// accepts `color` or cancels.
struct ColorDialogAnswer
{
    QColor color;
    // Set to false before arm() to have the dialog cancelled.
    bool accept = true;
    // Stays false if no colour dialog was open when the timer fired. Tests check it first, because
    // the fields around it then still hold their initial values.
    bool seen = false;
    bool alpha = false;
    // Starts as true, the value the test rejects, so a dialog that was never examined can't pass
    // as the toolkit's own.
    bool native = true;
    QString title;

    // Must be called before the click that opens the dialog. A modal dialog blocks its caller in
    // an event loop of its own, and the zero timer fires inside that loop. The timer keeps a
    // pointer to this object, which therefore has to outlive it.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            alpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
            native = !dialog->testOption(QColorDialog::DontUseNativeDialog);
            title = dialog->windowTitle();
            if (accept) {
                // The colour is set before accept(), which closes the dialog with whatever colour
                // is current.
                dialog->setCurrentColor(color);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    }
};

// Returns the headers in the order findChildren meets them, which the tests use as the order of
// the sections: index 4 is the transform section and index 5 the mask section. Adding or moving a
// section shifts these indexes.
QList<QPushButton *> sectionHeaders(QWidget *panel)
{
    QList<QPushButton *> headers;
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->objectName() == QLatin1String("sectionHeader"))
            headers << button;
    }
    return headers;
}

} // namespace

// The tests work on the form itself, mostly through object names, header texts and layout rows. A
// button's text is part of what they rely on, so rewording one breaks the lookup as well as the
// comparison.
class TestInspectorForm : public QObject
{
    Q_OBJECT

private slots:
    void newPanelShowsTheInitialValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("value");
        // These are the values of a panel that has not been given a clip. They are not a clip's
        // defaults: the volume box reads 0 here, although a newly placed clip has a volume of 1.
        const QList<std::pair<const char *, double>> rows = {
            {"fontSize", 48},          {"speed", 1},
            {"speedEnd", 0},           {"stabilizeSmoothing", 20},
            {"scaleX", 1},             {"scaleY", 1},
            {"maskCenterX", 0.5},      {"maskWidth", 0.75},
            {"maskFeather", 0.02},     {"textAnimationDuration", 0.1},
            {"transitionInDuration", 0.1}, {"transitionOutDuration", 0.1},
            {"freezeDuration", 0.03},  {"audioCompressorRatio", 1},
            {"audioMultibandLowCrossover", 80}, {"audioMultibandHighCrossover", 1000},
            {"volume", 0},             {"timelineStart", 0},
        };
        for (const auto &[name, value] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << value;
    }

    void newPanelShowsTheInitialValues()
    {
        QFETCH(QString, control);
        QFETCH(double, value);
        InspectorFixture f;
        QCOMPARE(f.panel->findChild<QDoubleSpinBox *>(control)->value(), value);
    }

    void newPanelShowsNoClipAndOpenSections()
    {
        InspectorFixture f;
        QVERIFY(f.withText<QLabel>(QStringLiteral("クリップが選択されていません")));
        // The box holds 0 but shows a word in its place, because an end speed of 0 means that the
        // speed does not change.
        QCOMPARE(f.control<QDoubleSpinBox>("speedEnd")->text(), QStringLiteral("変えない"));
        const QStringList titles = {"クリップ", "タイトル／字幕", "音声", "映像・速度", "変形", "マスク", "キーフレーム", "エフェクト設定"};
        const QList<QPushButton *> headers = sectionHeaders(f.panel.get());
        // A wrong count ends the test here, so the loop below can't index past the end of the
        // headers.
        QCOMPARE(headers.size(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(headers[i]->text(), QStringLiteral("▾  ") + titles[i]);
    }

    void headerCollapsesExactlyItsRows()
    {
        InspectorFixture f;
        const QList<QPushButton *> headers = sectionHeaders(f.panel.get());
        // Two rows of this section and two from other sections are followed, to show that a click
        // hides the section's own rows and no others.
        QPushButton *transform = headers[4];
        auto *flip = f.control<QWidget>("flipHorizontal");
        auto *rotation = f.control<QWidget>("rotation");
        auto *maskShape = f.control<QWidget>("maskType");
        auto *freeze = f.control<QWidget>("freezeDuration");

        transform->click();
        QCOMPARE(transform->text(), QStringLiteral("▸  変形"));
        QVERIFY(flip->isHidden() && rotation->isHidden());
        QVERIFY(!maskShape->isHidden() && !freeze->isHidden());
        // The next header stays visible, so the collapse stops at the section's border.
        QVERIFY(!headers[5]->isHidden());

        transform->click();
        QCOMPARE(transform->text(), QStringLiteral("▾  変形"));
        QVERIFY(!flip->isHidden() && !rotation->isHidden());
    }

    // Opening a section again must not show the drawn-mask controls of a
    // clip whose mask is not drawn.
    void reopenedSectionKeepsClipRowsHidden()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.panel->setClip(id);
        QPushButton *mask = sectionHeaders(f.panel.get())[5];
        // The first click collapses the section and the second opens it. Showing every row again
        // on opening would be wrong, since the clip's mask type hides some of them for its own
        // reason.
        mask->click();
        mask->click();
        QVERIFY(f.withText<QPushButton>(QStringLiteral("画面に描く"))->isHidden());
        // An ordinary row of the same section is back, which proves that the section is open and
        // that the button above is hidden because of the clip.
        QVERIFY(!f.control<QWidget>("maskInvert")->isHidden());
    }

    void wheelOverAnUnfocusedControlScrollsThePanel()
    {
        InspectorFixture f;
        // Declared after the fixture and so destroyed before it: the panel, which the area owns,
        // goes while the fixture's project still exists.
        QScrollArea area;
        area.setWidgetResizable(true);
        // setWidget takes ownership of the panel, so the fixture has to give it up. Otherwise it
        // would be deleted twice.
        InspectorWidget *panel = f.panel.release();
        area.setWidget(panel);
        // Much smaller than the form, so that there is something to scroll.
        area.resize(400, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        auto *spin = panel->findChild<QDoubleSpinBox *>(QStringLiteral("audioPan"));
        const double before = spin->value();
        const int scrolled = area.verticalScrollBar()->value();
        // Sends one wheel notch downwards, -120, to the middle of the box. The event goes straight
        // to the box whether or not it has focus; if the box ignores it, Qt passes it on to the
        // parents until the scroll area takes it.
        const auto turn = [spin] {
            const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
            QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        };
        turn();
        QCOMPARE(spin->value(), before);
        QVERIFY(area.verticalScrollBar()->value() > scrolled);

        // The box can't receive focus until its window is active; being exposed was enough for the
        // first turn.
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        turn();
        // With focus the same notch changes the value, so the guard depends on focus and does not
        // switch the wheel off altogether.
        QVERIFY(spin->value() != before);
    }

    // One Up press moves each control by a step that fits its range and unit.
    void spinBoxesStepByAFittingAmount_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("afterOneStep");
        QTest::addColumn<int>("decimals");
        QTest::newRow("crop right") << "cropRight" << 0.01 << 2;
        // The expected values are the initial value plus one step: 1 + 0.05 for the scale, and 0.5
        // + 0.01 for the mask centre two rows below.
        QTest::newRow("horizontal scale") << "scaleX" << 1.05 << 2;
        QTest::newRow("mask centre") << "maskCenterX" << 0.51 << 2;
        QTest::newRow("mask width") << "maskWidth" << 0.76 << 2;
        QTest::newRow("mask softness") << "maskFeather" << 0.03 << 2;
        QTest::newRow("position in pixels") << "x" << 1.0 << 0;
        QTest::newRow("rotation in degrees") << "rotation" << 1.0 << 1;
        QTest::newRow("opacity") << "opacity" << 0.01 << 2;
    }

    void spinBoxesStepByAFittingAmount()
    {
        QFETCH(QString, control);
        QFETCH(double, afterOneStep);
        QFETCH(int, decimals);
        InspectorFixture f;
        auto *spin = f.panel->findChild<QDoubleSpinBox *>(control);
        QVERIFY(spin);
        // Started from 0 so that one step lands on 0.01 whatever the box showed at first, with
        // room left above for the step.
        if (control == QLatin1String("opacity"))
            spin->setValue(0);
        spin->stepUp();
        QCOMPARE(spin->value(), afterOneStep);
        QCOMPARE(spin->decimals(), decimals);
    }

    // Every row of every section keeps its height whatever sections were
    // collapsed before and whichever kind of clip is shown (a Qt 6.4 form
    // layout once laid such rows out zero pixels high).
    void rowsKeepTheirHeightThroughCollapses_data()
    {
        // Each step is a small command: "video", "masked" or "title" selects that clip, and
        // "toggle" with a section title clicks its header. The second toggle of a title opens the
        // section again.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("sound collapsed, then a title")
            << QStringList{"video", "toggle 音声", "title"};
        QTest::newRow("title collapsed and opened again")
            << QStringList{"title", "toggle タイトル／字幕", "toggle タイトル／字幕"};
        QTest::newRow("back and forth with sound collapsed")
            << QStringList{"video", "toggle 音声", "title", "video", "toggle 音声", "title"};
        QTest::newRow("picture collapsed, drawn mask, title")
            << QStringList{"masked", "toggle 映像・速度", "title", "toggle 映像・速度", "masked"};
        QTest::newRow("everything collapsed and opened")
            << QStringList{"video", "toggle all", "title", "toggle all", "video"};
    }

    void rowsKeepTheirHeightThroughCollapses()
    {
        QFETCH(QStringList, steps);
        InspectorFixture f;
        const QUuid video = f.place(f.videoTrack, 0, 0, 2 * Second);
        const QUuid masked = f.place(f.videoTrack, 3 * Second, 0, 2 * Second);
        f.clip(masked).maskType = QStringLiteral("path");
        // The drawn mask and the changing speed bring out rows that the plain video clip hides, so
        // switching between the two clips changes the set of visible rows.
        f.clip(masked).speedEnd = 2;
        const QUuid title = f.place(f.titleTrack, 0, 0, 2 * Second);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        InspectorWidget *panel = f.panel.release(); // the window owns it
        layout->addWidget(panel);
        // Tall enough for all sections at once, so that a row without height can't be blamed on a
        // lack of space.
        window.resize(420, 2600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QList<QPushButton *> headers = sectionHeaders(panel);
        for (const QString &step : steps) {
            if (step == QLatin1String("video"))
                panel->setClip(video);
            else if (step == QLatin1String("masked"))
                panel->setClip(masked);
            else if (step == QLatin1String("title"))
                panel->setClip(title);
            for (QPushButton *header : headers) {
                // The header text starts with an arrow and two spaces, and mid(3) drops these
                // three characters. The title therefore matches whether the section is open or
                // closed. "toggle all" also reaches headers hidden for the current clip, as
                // click() works on hidden buttons.
                if (step == QLatin1String("toggle all") || step == QStringLiteral("toggle ") + header->text().mid(3))
                    header->click();
            }
            // Lets the layout settle after each step. Without it the changes would pile up and
            // only the final arrangement would be laid out, skipping the states in between.
            QApplication::processEvents();
        }

        auto *form = qobject_cast<QFormLayout *>(panel->layout());
        QVERIFY(form);
        int checked = 0;
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row has either a label and a field or one item across both columns, so some of
            // these roles come back null and are skipped.
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem *item = form->itemAt(row, role);
                QWidget *widget = item ? item->widget() : nullptr;
                // Asks whether the widget would show within the panel. Rows hidden by a collapsed
                // section or by the kind of clip have no height to check.
                if (!widget || !widget->isVisibleTo(panel))
                    continue;
                QVERIFY2(widget->height() > 0, qPrintable(QStringLiteral("row %1 (%2) is %3 px high")
                                                              .arg(row)
                                                              .arg(widget->objectName())
                                                              .arg(widget->height())));
                ++checked;
            }
        }
        // Guards against a pass in which nearly every row was hidden and hardly any height was
        // measured.
        QVERIFY(checked > 10);
    }

    void colorDialogs_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("alpha");
        // The text colour is chosen without transparency, while the background and the outline
        // offer an alpha channel.
        QTest::newRow("text") << "文字色" << "文字色を選択" << false;
        QTest::newRow("background") << "背景色" << "背景色を選択" << true;
        QTest::newRow("outline") << "縁取りの色" << "縁取りの色を選択" << true;
    }

    // The dialog is the toolkit's own everywhere; accepting it is one undo
    // step named by its title, cancelling it changes nothing.
    void colorDialogs()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(bool, alpha);
        InspectorFixture f;
        const QUuid id = f.place(f.titleTrack, 0, 0, Second);
        f.panel->setClip(id);
        auto *form = qobject_cast<QFormLayout *>(f.panel->layout());
        QPushButton *button = nullptr;
        // The button shows the colour itself, so it can't be found by a fixed text. The label in
        // the same form row identifies it.
        for (int i = 0; i < form->rowCount() && !button; ++i) {
            auto *label = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)
                                                     ? form->itemAt(i, QFormLayout::LabelRole)->widget()
                                                     : nullptr);
            if (label && label->text() == row)
                button = qobject_cast<QPushButton *>(form->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        QVERIFY(button);
        const Clip before = f.clip(id);

        ColorDialogAnswer cancel;
        cancel.accept = false;
        cancel.arm();
        // The click returns only after the armed timer has answered the dialog, so the results can
        // be read on the next line.
        button->click();
        QVERIFY(cancel.seen);
        QCOMPARE(f.clip(id), before);
        QCOMPARE(f.undoStack.count(), 0);

        ColorDialogAnswer answer;
        // The alpha is 128 where the dialog offers it and opaque otherwise. The button reads
        // #123456 in both cases, as its text leaves the alpha out.
        answer.color = QColor(0x12, 0x34, 0x56, alpha ? 128 : 255);
        answer.arm();
        const QString shownBefore = button->text();
        button->click();
        QVERIFY(answer.seen);
        QCOMPARE(answer.alpha, alpha);
        QVERIFY(!answer.native);
        QCOMPARE(answer.title, title);
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(f.undoStack.text(0), title);
        QCOMPARE(button->text(), QStringLiteral("#123456"));
        // Shows that accepting the dialog changed the text, and that the button did not read
        // #123456 from the start.
        QVERIFY(button->text() != shownBefore);
    }

    void swatchNamesTheColor_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        // Full transparency is named by a word, and the colour values 10, 20 and 30 beneath it are
        // not shown. At half alpha the code appears as it does for the opaque colour.
        QTest::newRow("transparent") << QColor(10, 20, 30, 0) << "なし";
        QTest::newRow("half") << QColor(0xab, 0xcd, 0xef, 128) << "#ABCDEF";
        QTest::newRow("opaque") << QColor(0xab, 0xcd, 0xef) << "#ABCDEF";
    }

    void swatchNamesTheColor()
    {
        QFETCH(QColor, color);
        QFETCH(QString, text);
        InspectorFixture f;
        const QUuid id = f.place(f.titleTrack, 0, 0, Second);
        f.clip(id).backgroundColor = color;
        f.panel->setClip(id);
        QVERIFY(f.withText<QPushButton>(text));
    }

    void signalButtonsNeedAClip()
    {
        InspectorFixture f;
        QSignalSpy stabilize(f.panel.get(), &InspectorWidget::stabilizationRequested);
        QSignalSpy color(f.panel.get(), &InspectorWidget::autoColorRequested);
        QSignalSpy cleared(f.panel.get(), &InspectorWidget::maskCleared);
        // The lambda looks the buttons up again on each call and clicks them whether they are
        // visible or not. This matters for the last one, which is hidden unless the clip has a
        // drawn mask.
        const auto clickAll = [&f] {
            f.withText<QPushButton>(QStringLiteral("手ぶれを解析"))->click();
            f.withText<QPushButton>(QStringLiteral("自動で色を補正"))->click();
            f.withText<QPushButton>(QStringLiteral("描いた点を消す"))->click();
        };
        clickAll();
        QCOMPARE(stabilize.count() + color.count() + cleared.count(), 0);

        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.panel->setClip(id);
        clickAll();
        // value(0) gives an empty entry if no signal came, so a missing signal fails as a null id
        // instead of reading past the end of the list.
        QCOMPARE(stabilize.value(0).value(0).toUuid(), id);
        QCOMPARE(color.value(0).value(0).toUuid(), id);
        QCOMPARE(cleared.value(0).value(0).toUuid(), id);
    }
};

QTEST_MAIN(TestInspectorForm)
#include "tst_inspectorform.moc"
