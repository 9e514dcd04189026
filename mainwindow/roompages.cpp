/*
 * Builds the searchable tile pages of the rooms and maps a tile's text back to the id it stands
 * for. The translated text is the key throughout: the text functions produce it, buildRoomPage
 * puts it on the tiles, and a drag or a lookup compares it with freshly translated table rows.
 * Audio presets, placements and masks use one table for both directions, so a new row gets its
 * tile and its id at once. Tiles outside those tables rely on each lookup's fallback id.
 */
#include "mainwindow/roompages.h"

#include "app/roomicons.h"
#include "app/text/translation.h"
#include "document/looks.h"
#include "document/transitionpresets.h"
#include "views/timeline/timelinedragpayloads.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QVBoxLayout>

namespace vvs {

namespace {

// The text is the untranslated source string and has to pass through tr before it is shown or
// compared; the id is plain Latin-1 and is never translated.
struct TextId
{
    const char *text;
    const char *id;
};

// Text lists below are compared after translating again, so a tile is
// recognised in either language.
constexpr TextId kAudioPresets[] = {
    {"フェードイン 1秒", "fade-in"},    {"フェードアウト 1秒", "fade-out"},
    {"フェードイン／アウト", "fade-both"}, {"左チャンネル", "pan-left"},
    {"中央", "pan-center"},             {"右チャンネル", "pan-right"},
    {"音量を正規化", "normalize"},      {"声を明瞭に", "voice-clear"},
    {"低音強調", "bass-boost"},         {"ノイズ低減", "denoise"},
    {"コンプレッサー", "compressor"},   {"3バンドコンプレッサー", "multiband-compressor"},
    {"リミッター", "limiter"},          {"音声処理を解除", "effects-off"},
};

constexpr TextId kPlacements[] = {
    {"中央小窓", "center"},      {"左上", "top-left"},      {"右上", "top-right"}, {"左下", "bottom-left"},
    {"右下", "bottom-right"}, {"左半分", "left-half"}, {"右半分", "right-half"},
};

constexpr TextId kMasks[] = {
    {"矩形マスク", "rectangle"},
    {"楕円マスク", "ellipse"},
    {"円形マスク", "circle"},
};

// The array reference lets the compiler deduce N, so the loop follows the table when rows are
// added. The first match wins, and a text found nowhere gives the fallback.
template <size_t N>
QString idForText(const TextId (&table)[N], const QString &text, const char *fallback)
{
    for (const TextId &row : table) {
        if (text == tr(row.text))
            return QLatin1String(row.id);
    }
    return QLatin1String(fallback);
}

const QString kUhdTemplate = QStringLiteral("4K 16:9"); // a product term, shown as written

// Qt calls mimeData when a drag starts and takes over the returned object. Only the first dragged
// item counts; without items the data is empty and carries no format.
class TransitionListWidget : public QListWidget
{
protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return new QMimeData;
        const QString text = items.first()->text();
        return makePresetDragData(TransitionMimeType, transitionIdForLabel(text), text);
    }
};

// One list mixes two kinds of payload, told apart by the tile text. The mask test has to come
// first, because placementIdForText answers "full" for anything it doesn't know: "円形マスク" would
// otherwise be dragged as a full-screen placement instead of the mask "circle". "マスク解除" passes the
// mask test, is in no table and so becomes "none", while "全画面" fails it and becomes "full".
class OverlayListWidget : public QListWidget
{
protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return new QMimeData;
        const QString text = items.first()->text();
        if (isMaskTileText(text))
            return makePresetDragData(MaskPresetMimeType, maskShapeIdForText(text), text);
        return makePresetDragData(OverlayPresetMimeType, placementIdForText(text), text);
    }
};

class AudioPresetListWidget : public QListWidget
{
protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return new QMimeData;
        const QString text = items.first()->text();
        return makePresetDragData(AudioPresetMimeType, audioPresetIdForText(text), text);
    }
};

// The enum has a fixed underlying type, so casting any int is well defined; a number outside the
// four kinds matches no case and gives a plain list.
QListWidget *makeList(int listKind)
{
    switch (RoomListKind(listKind)) {
    case RoomListKind::Transition: return new TransitionListWidget;
    case RoomListKind::Overlay: return new OverlayListWidget;
    case RoomListKind::AudioPreset: return new AudioPresetListWidget;
    case RoomListKind::Plain: break;
    }
    return new QListWidget;
}

} // namespace

// The page is returned without a parent, so the caller has to place it in a widget or delete it.
// The search field and list belong to the page.
RoomPage buildRoomPage(const QString &title, const QString &searchPlaceholder, const QStringList &texts,
                       int glyph, int listKind)
{
    RoomPage room;
    room.page = new QWidget;
    room.page->setObjectName(QStringLiteral("roomPage_") + title);
    auto *layout = new QVBoxLayout(room.page);
    layout->setContentsMargins(10, 8, 10, 8);

    auto *search = new QLineEdit(room.page);
    search->setPlaceholderText(searchPlaceholder);
    search->setClearButtonEnabled(true);
    layout->addWidget(search, 0);

    QListWidget *list = makeList(listKind);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // These numbers are the Transition, Overlay and AudioPreset values of RoomListKind. A new
    // draggable kind needs both this range and makeList extended.
    const bool draggable = listKind >= 1 && listKind <= 3;
    // Has to follow setMovement, since static movement switches dragging off. DragOnly then lets
    // tiles leave the list but nothing be dropped on it.
    list->setDragEnabled(draggable);
    list->setDragDropMode(draggable ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    list->setIconSize(QSize(72, 72));
    // A 72 pixel icon in a 116 pixel cell leaves at most 44 pixels for the text below it.
    list->setGridSize(QSize(150, 116));
    // Long names break between words onto a second line; what still does not
    // fit is elided, and the tool tip gives the whole name.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideRight);
    const QIcon icon = roomIcon(glyph);
    for (const QString &text : texts) {
        // Passing the list as parent appends the item to it, so tiles keep the order of texts.
        auto *item = new QListWidgetItem(icon, text, list);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setData(Qt::UserRole, text);
        item->setToolTip(text);
    }
    layout->addWidget(list, 1);

    // Filtering only hides tiles, so their indexes and order stay as they were and clearing the
    // field brings them all back. The match ignores case and may be anywhere in the text.
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString &needle) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            item->setHidden(!needle.isEmpty() && !item->text().contains(needle, Qt::CaseInsensitive));
        }
    });
    room.list = list;
    return room;
}

QStringList audioRoomTexts()
{
    // The leading tile is not in kAudioPresets; audioPresetIdForText resolves it through its
    // fallback "standard".
    QStringList texts{tr("標準")};
    for (const TextId &row : kAudioPresets)
        texts << tr(row.text);
    return texts;
}

QStringList titleRoomTexts()
{
    return {tr("シンプル"), tr("中央見出し"), tr("下部テロップ"), tr("章タイトル"), tr("強調タイトル"), tr("エンドカード")};
}

QStringList effectsRoomTexts()
{
    QStringList texts;
    for (const LookPreset &look : lookPresets())
        texts << tr("ルック: ") + look.label;
    texts << tr("明るさ／コントラスト") << tr("ガウスぼかし") << tr("クロマキー") << tr("色相") << tr("色温度")
          << tr("ガンマ") << tr("RGBカーブ") << tr("3-Wayカラー補正") << tr("LUTを読み込む…") << tr("シャープ")
          << tr("ビネット") << tr("ノイズ") << tr("白黒") << tr("セピア");
    return texts;
}

QStringList transitionRoomTexts()
{
    QStringList texts;
    // Labels are used unchanged because the drag hands this same text to transitionIdForLabel.
    for (const TransitionPreset &preset : transitionPresets())
        texts << preset.label;
    return texts;
}

QStringList overlayRoomTexts()
{
    // The first and last tiles are in neither table; they get their ids from the fallbacks of the
    // placement and mask lookups.
    QStringList texts{tr("全画面")};
    for (const TextId &row : kPlacements)
        texts << tr(row.text);
    for (const TextId &row : kMasks)
        texts << tr(row.text);
    texts << tr("マスク解除");
    return texts;
}

QStringList templateRoomTexts()
{
    return {tr("フルHD 16:9"), kUhdTemplate,       tr("縦動画 9:16"), tr("正方形 1:1"),
            tr("映画 24p"),    tr("フルHD 60p"), tr("2画面分割"),   tr("4画面グリッド")};
}

QString audioPresetIdForText(const QString &text)
{
    return idForText(kAudioPresets, text, "standard");
}

QString placementIdForText(const QString &text)
{
    return idForText(kPlacements, text, "full");
}

QString maskShapeIdForText(const QString &text)
{
    return idForText(kMasks, text, "none");
}

// Works by substring, so in each language the translation of this word has to occur in the
// translated mask names, including the tile that removes a mask. No placement name may contain it.
bool isMaskTileText(const QString &text)
{
    return text.contains(tr("マスク"), Qt::CaseInsensitive);
}

QString canvasFormatIdForText(const QString &text)
{
    // Compared without tr because its tile is shown untranslated too.
    if (text == kUhdTemplate)
        return QStringLiteral("uhd4k");
    const TextId formats[] = {{"フルHD 16:9", "fhd"},
                              {"縦動画 9:16", "vertical"},
                              {"正方形 1:1", "square"},
                              {"映画 24p", "cinema24"},
                              {"フルHD 60p", "fhd60"}};
    for (const TextId &row : formats) {
        if (text == tr(row.text))
            return QLatin1String(row.id);
    }
    return {};
}

// Meaningful only for a split-layout tile: every text other than the two-way one gives 4, even
// "フルHD 16:9".
int splitLayoutCount(const QString &text)
{
    return text == tr("2画面分割") ? 2 : 4;
}

// Any count but 2 yields the four grid ids, row by row from the top left. The two-way ids are the
// same ones kPlacements uses for the half-screen tiles.
QStringList splitLayoutIds(int count)
{
    if (count == 2)
        return {QStringLiteral("left-half"), QStringLiteral("right-half")};
    return {QStringLiteral("grid-top-left"), QStringLiteral("grid-top-right"), QStringLiteral("grid-bottom-left"),
            QStringLiteral("grid-bottom-right")};
}

} // namespace vvs
