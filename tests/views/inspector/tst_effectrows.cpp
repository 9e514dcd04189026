// The effect rows of the inspector: one header per effect, its editors and
// one spin box per parameter, each change one undo step.

#include "inspectorfixture.h"

#include "document/effectfactories.h"
#include "views/inspector/colorwheels.h"
#include "views/inspector/curveeditor.h"
#include "views/inspector/effectparameters.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vvs;
using namespace vvs::testing;

namespace {

// The type doubles as the name, so a test can recognise an effect by its header text. Keys left
// out stay absent from the effect and are not filled with defaults.
Effect effectOf(const char *type, std::initializer_list<std::pair<const char *, double>> parameters)
{
    Effect effect;
    effect.type = QString::fromLatin1(type);
    effect.name = effect.type;
    for (const auto &[key, value] : parameters)
        effect.parameters.insert(QString::fromLatin1(key), AnimatedValue(value));
    return effect;
}

// The labelled rows of the effect form, label text to field widget, in order.
QList<std::pair<QString, QWidget *>> effectRows(InspectorFixture &f)
{
    // The container has no name to search for, so it is reached from the first header's title: the
    // title's parent is the header, and the header's parent holds the form. Without effects there
    // is no title and the result is an empty list. A change in how deeply the title is nested
    // breaks the tests that use this.
    QWidget *container = f.panel->findChild<QLabel *>(QStringLiteral("effectTitle"))
                             ? f.panel->findChild<QLabel *>(QStringLiteral("effectTitle"))->parentWidget()->parentWidget()
                             : nullptr;
    QList<std::pair<QString, QWidget *>> rows;
    if (!container)
        return rows;
    auto *form = qobject_cast<QFormLayout *>(container->layout());
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem *label = form->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem *field = form->itemAt(i, QFormLayout::FieldRole);
        // A row that spans both columns has no label item. Skipping it leaves the labelled rows
        // alone and keeps a null label from being dereferenced.
        if (label && field)
            rows.append({qobject_cast<QLabel *>(label->widget())->text(), field->widget()});
    }
    return rows;
}

// Returns the first row with this label, so with two effects of one type it finds the upper one.
// The result is null when no row has the label or its field is not a spin box.
QDoubleSpinBox *parameterSpin(InspectorFixture &f, const QString &label)
{
    for (const auto &[text, widget] : effectRows(f)) {
        if (text == label)
            return qobject_cast<QDoubleSpinBox *>(widget);
    }
    return nullptr;
}

// The panel is not shown on screen, so isVisible() would be false for its buttons. isVisibleTo
// asks instead whether a button would appear together with the panel, which still leaves out
// hidden ones.
QList<QPushButton *> buttons(InspectorFixture &f, const QString &text)
{
    QList<QPushButton *> found;
    for (QPushButton *button : f.panel->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(f.panel.get()))
            found << button;
    }
    return found;
}

// Deletes what was handed to deleteLater. No event loop runs between the lines of a test, so
// without this call findChildren would still return the old rows after a rebuild.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The tests put effects straight on the clip and only then call setClip. The undo stack therefore
// counts what the panel's own controls do, and the rows are built from the finished effect list.
class TestEffectRows : public QObject
{
    Q_OBJECT

private slots:
    void noEffectsShowsOneLine()
    {
        InspectorFixture f;
        // A null id means no clip. The panel shows the same line for it as for a clip without
        // effects, which the second half checks.
        f.panel->setClip(QUuid());
        QVERIFY(f.withText<QLabel>(QStringLiteral("適用されたエフェクトはありません")));
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.panel->setClip(id);
        settle();
        QCOMPARE(f.panel->findChildren<QLabel *>(QStringLiteral("effectTitle")).size(), 0);
        QVERIFY(f.withText<QLabel>(QStringLiteral("適用されたエフェクトはありません")));
    }

    // Every effect type gets its header and the rows its parameters call for.
    void rowsOfEveryEffectType()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        Effect curve = makeRgbCurveEffect({{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}});
        // A midpoint gets a spin box next to the curve editor, while the keys of the curve points
        // get none.
        curve.parameters.insert(QStringLiteral("redMid"), AnimatedValue(0.5));
        Effect wheels = makeThreeWayColorEffect(0.1, 0, 0, 0, 0, 0, 0, 0, 0);
        // The handle position is stored with the effect but belongs to the wheel widget. The
        // expected list below has no row for it.
        wheels.parameters.insert(QStringLiteral("shadowWheelX"), AnimatedValue(0.1));
        wheels.parameters.insert(QStringLiteral("shadowWheelY"), AnimatedValue(0));
        Effect lut = effectOf("color.lut", {});
        lut.resourcePath = QStringLiteral("/nonexistent/looks/teal.cube");
        f.clip(id).effects = {
            makeBasicColorEffect(0, 1, 1), curve, wheels, lut,
            effectOf("style.grayscale", {}), effectOf("color.temperature", {{"kelvin", 6500}, {"preserve", 0.5}}),
        };
        f.panel->setClip(id);

        // Six effects, six headers: grayscale has no parameters and still gets one, though it adds
        // no labelled row.
        QCOMPARE(f.panel->findChildren<QLabel *>(QStringLiteral("effectTitle")).size(), 6);
        const QList<QWidget *> widgets = f.panel->findChildren<QWidget *>();
        // Counts by C++ type, so an editor that also appeared under another effect would show up
        // here as a second one.
        QCOMPARE(std::count_if(widgets.begin(), widgets.end(), [](QWidget *w) { return dynamic_cast<RgbCurveEditor *>(w); }), 1);
        QCOMPARE(std::count_if(widgets.begin(), widgets.end(), [](QWidget *w) { return dynamic_cast<ThreeWayColorWidget *>(w); }), 1);

        QStringList labels;
        for (const auto &[label, widget] : effectRows(f))
            labels << label;
        const QStringList expected = {
            "明るさ", "コントラスト", "彩度",                               // color.basic in key order
            "多点カーブ", "赤カーブ中間点",                                  // no spin box for curve keys
            "カラーホイール", "ハイライト 青", "ハイライト 緑", "ハイライト 赤", // highlightBlue first ...
            "中間調 青", "中間調 緑", "中間調 赤", "シャドウ 青", "シャドウ 緑", "シャドウ 赤", // ... shadowRed last
            "LUTファイル", "色温度", "明るさを保つ",
        };
        // Compares the complete list, so an extra row, a lost row or another order fails. Within
        // one effect the rows follow the sorted keys, and the effects follow their order on the
        // clip.
        QCOMPARE(labels, expected);

        QLabel *missing = f.panel->findChild<QLabel *>(QStringLiteral("errorText"));
        QVERIFY(missing);
        // The message carries the file name without its folder.
        QCOMPARE(missing->text(), QStringLiteral("見つかりません: teal.cube"));
        QCOMPARE(missing->textFormat(), Qt::PlainText);

        QDoubleSpinBox *kelvin = parameterSpin(f, QStringLiteral("色温度"));
        QCOMPARE(kelvin->text(), QStringLiteral("6500 K"));
    }

    void lutFileThatExistsShowsItsName()
    {
        QTemporaryDir dir;
        // A legal file name that looks like markup. A label that guesses its format could show it
        // in bold without the tags, so the test asks for plain text.
        const QString path = dir.filePath(QStringLiteral("<b>warm&amp;.cube"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough, because the row depends on whether the file exists and not on
        // what is in it.
        file.close();
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        Effect lut = effectOf("color.lut", {});
        // The effect's name comes from the project as well, so its header has to show tags as text
        // too.
        lut.name = QStringLiteral("<i>look</i>");
        lut.resourcePath = path;
        f.clip(id).effects = {lut};
        f.panel->setClip(id);
        QVERIFY(!f.panel->findChild<QLabel *>(QStringLiteral("errorText")));
        QLabel *name = f.withText<QLabel>(QStringLiteral("<b>warm&amp;.cube"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(f.panel->findChild<QLabel *>(QStringLiteral("effectTitle"))->textFormat(), Qt::PlainText);
    }

    void parameterRangesFollowTheFilter_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("step");
        QTest::newRow("chroma tolerance") << "key.chroma" << "tolerance" << 0.01 << 1.0 << 3 << 0.05;
        QTest::newRow("chroma feather") << "key.chroma" << "feather" << 0.0 << 1.0 << 3 << 0.05;
        QTest::newRow("colour balance") << "color.threeway" << "midtoneGreen" << -1.0 << 1.0 << 3 << 0.02;
        QTest::newRow("sharpen") << "detail.sharpen" << "amount" << -2.0 << 5.0 << 3 << 0.05;
        // Past about 100 the blur shows only the picture's average colour.
        QTest::newRow("blur") << "blur.gaussian" << "radius" << 0.0 << 100.0 << 1 << 1.0;
        QTest::newRow("noise") << "style.noise" << "amount" << 0.0 << 100.0 << 1 << 1.0;
        QTest::newRow("chroma key colour") << "key.chroma" << "keyGreen" << 0.0 << 255.0 << 0 << 1.0;
        QTest::newRow("saturation") << "color.basic" << "saturation" << 0.0 << 3.0 << 3 << 0.05;
        QTest::newRow("gamma") << "color.gamma" << "gamma" << 0.1 << 10.0 << 3 << 0.05;
        QTest::newRow("kelvin") << "color.temperature" << "kelvin" << 1000.0 << 40000.0 << 0 << 100.0;
        QTest::newRow("legacy midpoint") << "color.rgbcurve" << "greenMid" << 0.0 << 1.0 << 3 << 0.01;
        // An effect without limits of its own gets the wide range of 1000 either way, with the
        // general step and three decimals.
        QTest::newRow("hue is free") << "color.hue" << "degrees" << -1000.0 << 1000.0 << 3 << 0.05;
        QTest::newRow("vignette is free") << "style.vignette" << "strength" << -1000.0 << 1000.0 << 3 << 0.05;
    }

    void parameterRangesFollowTheFilter()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, decimals);
        QFETCH(double, step);
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        Effect effect;
        effect.type = type;
        // The effect holds this one parameter, so one spin box results. The value 0.5 lies outside
        // some of the ranges, as for kelvin, which does not matter because only the limits,
        // decimals and step are compared.
        effect.parameters.insert(key, AnimatedValue(0.5));
        f.clip(id).effects = {effect};
        f.panel->setClip(id);
        // parameterSpin searches by label, so a key without one has to fail here with a clear
        // message and not as a missing spin box.
        QVERIFY2(effectParameterLabels().contains(key), "every parameter has a label of its own");
        QDoubleSpinBox *spin = parameterSpin(f, effectParameterLabels().value(key));
        QVERIFY(spin);
        QCOMPARE(spin->singleStep(), step);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->decimals(), decimals);
    }

    // A stored value outside the range is shown clamped but left alone;
    // a change writes the value and keeps the parameter's keyframes.
    void parameterSpinWritesInPlace()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        Effect temperature = effectOf("color.temperature", {{"kelvin", 50000}, {"preserve", 0.5}});
        // A keyframe at the start of the clip. The spin box edits the plain value beside it, and
        // replacing the whole AnimatedValue would lose it.
        temperature.parameters[QStringLiteral("preserve")].keyframes = {{0, 0.2, Interpolation::Linear}};
        f.clip(id).effects = {temperature};
        f.panel->setClip(id);
        // The box stops at its maximum of 40000 while the clip keeps 50000. Merely showing a clip
        // must not write the clamped value back, so the undo stack is still empty.
        QCOMPARE(parameterSpin(f, QStringLiteral("色温度"))->value(), 40000.0);
        QCOMPARE(f.clip(id).effects[0].parameters[QStringLiteral("kelvin")].value, 50000.0);
        QCOMPARE(f.undoStack.count(), 0);

        QDoubleSpinBox *preserve = parameterSpin(f, QStringLiteral("明るさを保つ"));
        // Two changes of one parameter in a row join into one undo step that ends at 0.8, as when
        // a user holds down the arrow of the box.
        preserve->setValue(0.7);
        preserve->setValue(0.8);
        const AnimatedValue stored = f.clip(id).effects[0].parameters[QStringLiteral("preserve")];
        QCOMPARE(stored.value, 0.8);
        QCOMPARE(stored.keyframes.size(), 1);
        QCOMPARE(f.undoStack.count(), 1);
        QCOMPARE(f.undoStack.text(0), QStringLiteral("エフェクトを調整"));
    }

    void enableBoxIsOneStepEach()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.clip(id).effects = {makeGammaEffect(1.2)};
        f.panel->setClip(id);
        QCOMPARE(f.undoStack.count(), 0);
        // Starts from the title's parent, the header, so that a check box elsewhere in the panel
        // cannot be picked up.
        auto *enabled = f.panel->findChild<QLabel *>(QStringLiteral("effectTitle"))->parentWidget()->findChild<QCheckBox *>();
        QVERIFY(enabled->isChecked());
        enabled->setChecked(false);
        QVERIFY(!f.clip(id).effects[0].enabled);
        enabled->setChecked(true);
        // Unlike spin box changes, two toggles do not join: off and on again are two steps.
        QCOMPARE(f.undoStack.count(), 2);
        QCOMPARE(f.undoStack.text(0), QStringLiteral("エフェクトの有効/無効"));
    }

    void reorderAndRemoveRebuildTheRows()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        // Three different types, so that the order after a move can be read from the types and the
        // titles.
        f.clip(id).effects = {effectOf("style.sepia", {}), effectOf("style.grayscale", {}), effectOf("color.hue", {})};
        f.panel->setClip(id);

        // The buttons come in the order of the rows, so the first belongs to the first effect.
        // Whether such a button is disabled or ignores the click, no undo step may appear.
        buttons(f, QStringLiteral("↑")).first()->click(); // the first cannot move up
        QCOMPARE(f.undoStack.count(), 0);
        buttons(f, QStringLiteral("↓")).last()->click(); // nor the last down
        QCOMPARE(f.undoStack.count(), 0);

        // Sepia and grayscale change places. The rows are rebuilt, so buttons have to be looked up
        // afresh after settle(); pointers from before may be gone.
        buttons(f, QStringLiteral("↓")).first()->click();
        settle();
        QCOMPARE(f.clip(id).effects[0].type, QStringLiteral("style.grayscale"));
        QCOMPARE(f.undoStack.text(0), QStringLiteral("エフェクトの順序変更"));
        QList<QLabel *> titles = f.panel->findChildren<QLabel *>(QStringLiteral("effectTitle"));
        QCOMPARE(titles.size(), 3);
        QCOMPARE(titles.first()->text(), QStringLiteral("style.grayscale"));

        // Removes the hue effect at the end. The move is undo step 0, so the removal is step 1.
        buttons(f, QStringLiteral("×")).last()->click();
        settle();
        QCOMPARE(f.clip(id).effects.size(), 2);
        QCOMPARE(f.undoStack.text(1), QStringLiteral("エフェクトを削除"));
        QCOMPARE(f.panel->findChildren<QLabel *>(QStringLiteral("effectTitle")).size(), 2);
    }

    void handlersOfAGoneClipDoNothing()
    {
        InspectorFixture f;
        const QUuid id = f.place(f.videoTrack, 0, 0, Second);
        f.clip(id).effects = {makeGammaEffect(1.2)};
        f.panel->setClip(id);
        QDoubleSpinBox *gamma = parameterSpin(f, QStringLiteral("ガンマ"));
        // Takes the clip away without telling the panel, so its rows are still there. The change
        // below then reaches a handler whose clip id leads nowhere; it must neither crash nor push
        // an undo step.
        f.project.track(f.videoTrack)->clips.clear();
        gamma->setValue(2);
        QCOMPARE(f.undoStack.count(), 0);
    }
};

// Creates the QApplication that the panel and its widgets need.
QTEST_MAIN(TestEffectRows)
#include "tst_effectrows.moc"
