/*
 * Tests pages that pair a search field with a list of tiles, and the drag payloads those tiles
 * hand to the timeline. Each page is built by buildRoomPage from one of the room text lists, and
 * its last argument, the kind, decides whether tiles can be dragged and which MIME type they
 * carry. The data-driven tests tie a visible Japanese text to the stable id behind it, so
 * rewording a tile means changing its row here too.
 */
#include "mainwindow/roompages.h"

#include "views/timeline/timelinedragpayloads.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>

#include <memory>

using namespace vvs;

namespace {

// The list's own payload for its tile, as a drag would ask for it.
std::unique_ptr<QMimeData> payloadOf(QListWidget *list, const QString &text)
{
    // A missing text gives a null payload, which the caller must check before using it.
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty())
        return nullptr;
    // The payload is requested through the model because QListWidget's own mimeData is protected;
    // the caller owns the returned object, hence the unique_ptr.
    QAbstractItemModel *model = list->model();
    return std::unique_ptr<QMimeData>(model->mimeData({list->indexFromItem(items.first())}));
}

// Search hides rows instead of removing them, so count() stays the same and the hidden flag has to
// be read. Texts come back in row order.
QStringList visibleTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            texts << list->item(i)->text();
    return texts;
}

} // namespace

class TestRoomPages : public QObject
{
    Q_OBJECT

private slots:
    void tilesAndSearch()
    {
        const RoomPage room = buildRoomPage(QStringLiteral("音声"), QStringLiteral("音声を検索"), audioRoomTexts(), 1, 3);
        // Takes ownership before the first check, because a failing QCOMPARE returns from the test
        // at once and would otherwise leak the page.
        std::unique_ptr<QWidget> owner(room.page);
        QCOMPARE(room.page->objectName(), QStringLiteral("roomPage_音声"));
        QCOMPARE(room.list->count(), 15);
        QCOMPARE(room.list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("標準"));
        // A name too long for its tile is still readable in full.
        QVERIFY(room.list->wordWrap());
        QCOMPARE(room.list->item(12)->toolTip(), QStringLiteral("3バンドコンプレッサー"));
        QVERIFY(!room.list->item(0)->icon().isNull());
        auto *search = room.page->findChild<QLineEdit *>();
        QCOMPARE(search->placeholderText(), QStringLiteral("音声を検索"));

        // The filter matches part of a text: this word keeps three of the 15 tiles, in list order,
        // and clearing the field brings all 15 back.
        search->setText(QStringLiteral("フェード"));
        QCOMPARE(visibleTexts(room.list),
                 (QStringList{"フェードイン 1秒", "フェードアウト 1秒", "フェードイン／アウト"}));
        search->setText(QStringLiteral("3バンド"));
        QCOMPARE(visibleTexts(room.list), QStringList{"3バンドコンプレッサー"});
        search->clear();
        QCOMPARE(visibleTexts(room.list).size(), 15);
    }

    void roomContents()
    {
        QCOMPARE(titleRoomTexts().size(), 6);
        QCOMPARE(effectsRoomTexts().size(), 24);
        QVERIFY(effectsRoomTexts().first().startsWith(QStringLiteral("ルック: ")));
        QCOMPARE(transitionRoomTexts().size(), 15);
        QCOMPARE(overlayRoomTexts().size(), 12);
        QCOMPARE(templateRoomTexts().at(1), QStringLiteral("4K 16:9"));
    }

    void payloads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("id");
        // The number is the kind passed to buildRoomPage. Kind 2 appears with two MIME types,
        // since masks and overlay layouts share one list and the tile's text decides which payload
        // it gives.
        QTest::newRow("audio standard") << 3 << "標準" << AudioPresetMimeType << "standard";
        QTest::newRow("audio three-band") << 3 << "3バンドコンプレッサー" << AudioPresetMimeType
                                          << "multiband-compressor";
        QTest::newRow("audio clear") << 3 << "音声処理を解除" << AudioPresetMimeType << "effects-off";
        QTest::newRow("no mask") << 2 << "マスク解除" << MaskPresetMimeType << "none";
        QTest::newRow("ellipse mask") << 2 << "楕円マスク" << MaskPresetMimeType << "ellipse";
        QTest::newRow("full frame") << 2 << "全画面" << OverlayPresetMimeType << "full";
        QTest::newRow("right half") << 2 << "右半分" << OverlayPresetMimeType << "right-half";
        QTest::newRow("cross fade") << 1 << "クロスフェード" << TransitionMimeType << "crossfade";
        QTest::newRow("circle in") << 1 << "円形に閉じる" << TransitionMimeType << "iris-out";
    }

    void payloads()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, mime);
        QFETCH(QString, id);
        // Must agree with the kind column: 3 takes the audio texts, 2 the overlay texts, and other
        // values fall through to the transitions.
        const QStringList texts = kind == 3 ? audioRoomTexts() : kind == 2 ? overlayRoomTexts() : transitionRoomTexts();
        const RoomPage room = buildRoomPage(QStringLiteral("room"), QString(), texts, 1, kind);
        std::unique_ptr<QWidget> owner(room.page);
        QVERIFY(room.list->dragEnabled());
        const std::unique_ptr<QMimeData> data = payloadOf(room.list, text);
        QVERIFY(data);
        QCOMPARE(data->formats().contains(mime), true);
        QCOMPARE(QString::fromUtf8(data->data(mime)), id);
        QCOMPARE(data->text(), text);
        QVERIFY(offersTimelineDrop(*data));
    }

    void plainListsCannotBeDragged()
    {
        // Kind 0 yields a list without drag support, in contrast to kinds 1 to 3 above.
        const RoomPage room = buildRoomPage(QStringLiteral("テンプレート"), QString(), templateRoomTexts(), 7, 0);
        std::unique_ptr<QWidget> owner(room.page);
        QVERIFY(!room.list->dragEnabled());
        QCOMPARE(room.list->dragDropMode(), QAbstractItemView::NoDragDrop);
    }

    void templateRecognition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        // A split of 0 means the text names a canvas format; the split layouts expect an empty
        // format id instead.
        QTest::addColumn<int>("split");
        QTest::newRow("4K untranslated") << "4K 16:9" << "uhd4k" << 0;
        QTest::newRow("film") << "映画 24p" << "cinema24" << 0;
        QTest::newRow("two across") << "2画面分割" << "" << 2;
        QTest::newRow("four up") << "4画面グリッド" << "" << 4;
    }

    void templateRecognition()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(int, split);
        QCOMPARE(canvasFormatIdForText(text), format);
        // Rows with split 0 check the format id alone, so "映画 24p" never reaches splitLayoutCount
        // here.
        if (split)
            QCOMPARE(splitLayoutCount(text), split);
    }
};

QTEST_MAIN(TestRoomPages)
#include "tst_roompages.moc"
