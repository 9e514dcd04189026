/*
 * Checks the window's menus, toolbars and shortcuts from the outside: a test builds its own
 * MainWindow, finds an entry by the text it shows, compares or triggers it, and reads the result
 * from the window's members. Lookups go through one pair of helpers, the second calling the first,
 * so a renamed title or entry shows up as a null action. Stored settings are the state that could
 * pass from one test to the next, so they are wiped before a test runs. Addresses meant for the
 * desktop are caught in a list instead of being opened.
 */
#include "mainwindow/mainwindow.h"

#include "app/text/phrasetable.h"
#include "app/theme.h"
#include "views/library/medialibrarywidget.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The match is on the exact text, mnemonic included: "&File" is found, "File" is not. The result
// is null when no title matches, and callers other than entry() use it without a check.
QMenu *menuTitled(QMainWindow *window, const QString &title)
{
    const QList<QAction *> menus = window->menuBar()->actions();
    for (QAction *action : menus) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The entries of a menu as texts, "-" for a separator.
QStringList entryTexts(const QMenu *menu)
{
    // Visibility and enabled state are not looked at, so a hidden or greyed entry is listed like
    // the rest.
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

// Looks at the menu's direct entries and takes the first exact match; submenus are not searched.
// Null means that either the menu or the entry is missing. The text is the one shown at the moment
// of the call, so an entry whose text changes must be fetched before it does.
QAction *entry(QMainWindow *window, const QString &menuTitle, const QString &text)
{
    QMenu *menu = menuTitled(window, menuTitle);
    if (!menu)
        return nullptr;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Receives the addresses the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The handler is process-wide and covers the "file" scheme alone. Qt finds the slot by the
    // name given as a string, so renaming open() without changing the string still compiles but
    // catches nothing.
    UrlCatcher() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    // Gives file addresses back to the desktop, so the redirection lasts only as long as the
    // catcher lives.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    // Kept in the order of the calls, which folderEntries() compares as well as the addresses.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// An asset filled in by hand, without a probe, for tests that only edit the project. The duration
// is in ticks, so 4 * TicksPerSecond is four seconds.
vvs::MediaAsset videoAsset()
{
    vvs::MediaAsset asset;
    asset.path = u"/media/a.mp4"_s;
    asset.displayName = u"a.mp4"_s;
    asset.kind = vvs::MediaKind::Video;
    asset.duration = 4 * vvs::TicksPerSecond;
    return asset;
}

} // namespace

namespace vvs {

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills a table, and its namesake then runs once per row with a new window.
class MainWindowMenusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both names must be set before the first QSettings() or window: the settings store and
        // the log folder that folderEntries() works out are derived from them.
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    // Runs before each test function and also before each data row, so a value such as the export
    // folder written by folderEntries() cannot reach another window.
    void init() { QSettings().clear(); }

    void menusInOrder()
    {
        MainWindow window;
        QStringList titles;
        const QList<QAction *> menus = window.menuBar()->actions();
        for (const QAction *menu : menus)
            titles << menu->text();
        QCOMPARE(titles, (QStringList{u"&File"_s, u"&Edit"_s, u"&Playback"_s, u"トラック(&T)"_s, u"&Insert"_s,
                                      u"&Effects"_s, u"&Tools"_s, u"表示(&V)"_s, u"&Help"_s}));

        // Whole lists are compared, so adding, moving or renaming an entry means changing this
        // table too. Three full stops and the single character "…" are different texts; both occur
        // here, and each has to match its entry.
        const QList<std::pair<QString, QStringList>> expected = {
            {u"&File"_s,
             {u"New"_s, u"Open..."_s, u"Save"_s, u"Save As..."_s, u"-"_s, u"Import files..."_s,
              u"Import folder..."_s, u"Import SRT subtitles..."_s, u"-"_s, u"動画を書き出し..."_s,
              u"音声だけを書き出し..."_s, u"現在のフレームを画像で保存..."_s, u"まとめて書き出し..."_s,
              u"Export SRT subtitles..."_s, u"最近使ったプロジェクト"_s, u"-"_s, u"プロジェクト設定..."_s}},
            {u"&Edit"_s,
             {u"Undo"_s, u"Redo"_s, u"-"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Duplicate"_s, u"Delete"_s,
              u"Select all clips"_s, u"範囲の開始点を設定"_s, u"範囲の終了点を設定"_s, u"範囲内のクリップを選択"_s,
              u"範囲選択を解除"_s, u"-"_s, u"Split at playhead"_s, u"スリップ編集…"_s, u"スライド編集…"_s,
              u"ロール編集…"_s, u"音声を切り離す"_s, u"フリーズフレームを挿入…"_s, u"3段階速度ランプ…"_s,
              u"Group"_s, u"Ungroup"_s}},
            {u"&Playback"_s,
             {u"Play / Pause"_s, u"逆方向に再生 (J)"_s, u"停止 (K)"_s, u"順方向に再生 (L)"_s, u"合成プレビューを再生"_s,
              u"合成プレビューを再レンダリング"_s, u"Go to start"_s, u"Go to end"_s, u"前のフレーム"_s,
              u"次のフレーム"_s, u"プレビューを全画面表示"_s}},
            {u"トラック(&T)"_s,
             {u"動画レイヤーを追加"_s, u"音声レイヤーを追加"_s, u"タイトルレイヤーを追加"_s, u"字幕レイヤーを追加"_s}},
            {u"&Insert"_s,
             {u"Title..."_s, u"Subtitle..."_s, u"Timeline marker"_s, u"クリップマーカー…"_s, u"マーカー一覧…"_s}},
            {u"&Effects"_s,
             {u"Brightness / Contrast"_s, u"Gaussian Blur"_s, u"Chroma Key"_s, u"色相"_s, u"色温度"_s, u"ガンマ"_s,
              u"RGBカーブ"_s, u"3-Wayカラー補正"_s, u"LUTファイルを適用…"_s, u"シャープ"_s, u"ビネット"_s,
              u"ノイズ"_s, u"白黒"_s, u"セピア"_s}},
            {u"&Tools"_s,
             {u"Generate 720p proxies"_s, u"Cancel proxy generation"_s, u"-"_s, u"アングル一覧を開く"_s,
              u"音でアングルを合わせる"_s, u"ここからこのクリップに切り替える"_s, u"-"_s, u"ナレーション録音を開始…"_s,
              u"Record the screen..."_s, u"-"_s, u"素材の情報を見る"_s, u"無音の部分を切り取る…"_s,
              u"場面の変わり目で分割"_s}},
            {u"表示(&V)"_s,
             {u"プレビューを表示"_s, u"プロパティを表示"_s, u"映像スコープを表示"_s, u"-"_s,
              u"編集後に合成プレビューを自動準備"_s, u"Timeline"_s, u"プレビューを別のウィンドウに出す"_s, u"-"_s,
              u"Reset the layout"_s, u"Settings..."_s}},
            {u"&Help"_s,
             {u"Getting started"_s, u"Keyboard shortcuts"_s, u"-"_s, u"Open the export folder"_s,
              u"Open the log folder"_s, u"-"_s, u"About"_s}},
        };
        // entryTexts() does not check for null. The title comparison above has already ended the
        // test if one of these menus is missing.
        for (const auto &[title, texts] : expected)
            QCOMPARE(entryTexts(menuTitled(&window, title)), texts);
        // Position 14 counts separators: New is 0, the first "-" is 4, the second is 8, and the
        // recent projects entry follows the SRT export at 13.
        QCOMPARE(menuTitled(&window, u"&File"_s)->actions().at(14)->menu(), window.recentMenu);
    }

    void shortcuts_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<int>("bindings");

        // Without an explicit count the number of bindings follows from the key: an empty sequence
        // expects 0, a set one expects 1. Redo is the row that passes its own count.
        const auto row = [](const QString &menu, const QString &text, const QKeySequence &key, int bindings = -1) {
            QTest::addRow("%s %s", qPrintable(menu), qPrintable(text))
                << menu << text << key << (bindings >= 0 ? bindings : key.isEmpty() ? 0 : 1);
        };
        // Standard keys keep their first binding only (Delete would also be
        // Ctrl+D under X11 and collide with Duplicate). Redo answers Ctrl+Y,
        // as the shortcut list says, and the platform's own redo key too.
        using K = QKeySequence;
        // A standard key is resolved for the platform the test runs on, while a literal such as
        // "Ctrl+I" is the same everywhere.
        row(u"&File"_s, u"New"_s, K(K::New));
        row(u"&File"_s, u"Open..."_s, K(K::Open));
        row(u"&File"_s, u"Save"_s, K(K::Save));
        row(u"&File"_s, u"Save As..."_s, K(K::SaveAs));
        row(u"&File"_s, u"Import files..."_s, K(u"Ctrl+I"_s));
        // An empty sequence is an expectation too: the row fails if the entry gains a shortcut.
        row(u"&File"_s, u"Import folder..."_s, K());
        row(u"&File"_s, u"動画を書き出し..."_s, K(u"Ctrl+E"_s));
        row(u"&File"_s, u"プロジェクト設定..."_s, K());
        row(u"&Edit"_s, u"Undo"_s, K(K::Undo));
        // Ctrl+Y has to come first on all platforms. Where the platform's redo is also Ctrl+Y, as
        // on Windows, one binding is left; where it is Ctrl+Shift+Z, there are two.
        row(u"&Edit"_s, u"Redo"_s, K(u"Ctrl+Y"_s), K(K::Redo) == K(u"Ctrl+Y"_s) ? 1 : 2);
        row(u"&Edit"_s, u"Cut"_s, K(K::Cut));
        row(u"&Edit"_s, u"Copy"_s, K(K::Copy));
        row(u"&Edit"_s, u"Paste"_s, K(K::Paste));
        row(u"&Edit"_s, u"Duplicate"_s, K(u"Ctrl+D"_s));
        row(u"&Edit"_s, u"Delete"_s, K(K::Delete));
        row(u"&Edit"_s, u"Select all clips"_s, K(K::SelectAll));
        row(u"&Edit"_s, u"範囲の開始点を設定"_s, K(u"I"_s));
        row(u"&Edit"_s, u"範囲の終了点を設定"_s, K(u"O"_s));
        row(u"&Edit"_s, u"範囲内のクリップを選択"_s, K(u"Ctrl+Alt+A"_s));
        row(u"&Edit"_s, u"範囲選択を解除"_s, K(u"Ctrl+Shift+X"_s));
        row(u"&Edit"_s, u"Split at playhead"_s, K(u"S"_s));
        row(u"&Edit"_s, u"スリップ編集…"_s, K(u"Alt+S"_s));
        row(u"&Edit"_s, u"スライド編集…"_s, K(u"Alt+L"_s));
        row(u"&Edit"_s, u"ロール編集…"_s, K(u"Alt+R"_s));
        row(u"&Edit"_s, u"音声を切り離す"_s, K(u"Ctrl+Shift+D"_s));
        row(u"&Edit"_s, u"フリーズフレームを挿入…"_s, K());
        row(u"&Edit"_s, u"Group"_s, K(u"Ctrl+G"_s));
        row(u"&Edit"_s, u"Ungroup"_s, K(u"Ctrl+Shift+G"_s));
        row(u"&Playback"_s, u"Play / Pause"_s, K(Qt::Key_Space));
        row(u"&Playback"_s, u"逆方向に再生 (J)"_s, K(Qt::Key_J));
        row(u"&Playback"_s, u"停止 (K)"_s, K(Qt::Key_K));
        row(u"&Playback"_s, u"順方向に再生 (L)"_s, K(Qt::Key_L));
        row(u"&Playback"_s, u"合成プレビューを再生"_s, K(u"Ctrl+Space"_s));
        row(u"&Playback"_s, u"合成プレビューを再レンダリング"_s, K());
        row(u"&Playback"_s, u"Go to start"_s, K(Qt::Key_Home));
        row(u"&Playback"_s, u"Go to end"_s, K(Qt::Key_End));
        row(u"&Playback"_s, u"前のフレーム"_s, K(Qt::Key_Left));
        row(u"&Playback"_s, u"次のフレーム"_s, K(Qt::Key_Right));
        row(u"&Playback"_s, u"プレビューを全画面表示"_s, K(Qt::Key_F11));
        row(u"トラック(&T)"_s, u"動画レイヤーを追加"_s, K());
        row(u"&Insert"_s, u"Title..."_s, K(u"Ctrl+T"_s));
        row(u"&Insert"_s, u"Subtitle..."_s, K(u"Ctrl+Shift+T"_s));
        row(u"&Insert"_s, u"Timeline marker"_s, K(u"M"_s));
        row(u"&Insert"_s, u"クリップマーカー…"_s, K(u"Ctrl+Shift+M"_s));
        row(u"&Insert"_s, u"マーカー一覧…"_s, K(u"Ctrl+Alt+M"_s));
        row(u"&Effects"_s, u"色相"_s, K());
        row(u"&Tools"_s, u"ここからこのクリップに切り替える"_s, K(u"Ctrl+Alt+V"_s));
        row(u"&Tools"_s, u"Record the screen..."_s, K());
        row(u"表示(&V)"_s, u"Reset the layout"_s, K());
        row(u"&Help"_s, u"Keyboard shortcuts"_s, K(K::HelpContents));
        row(u"&Help"_s, u"About"_s, K());
    }

    void shortcuts()
    {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(int, bindings);
        MainWindow window;
        // The window is new and nothing has been edited, so Undo and Redo still carry their bare
        // names and can be found by them.
        QAction *action = entry(&window, menu, text);
        QVERIFY(action);
        // shortcut() returns only the first binding, so the count below is what notices an extra
        // or a lost one.
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->shortcuts().size(), bindings);
    }

    // No two entries share a shortcut, so none is ambiguous and all fire.
    void shortcutsAreUnique()
    {
        MainWindow window;
        // Maps a key to the entry that took it, across all the menus, so a clash can name both
        // entries.
        QHash<QKeySequence, QString> seen;
        const QList<QAction *> menus = window.menuBar()->actions();
        for (const QAction *menu : menus) {
            const QList<QAction *> actions = menu->menu()->actions();
            for (const QAction *action : actions) {
                // Goes through all bindings and not just the first, so Redo's second key is
                // compared as well. An entry without a shortcut has an empty list and cannot
                // clash.
                for (const QKeySequence &key : action->shortcuts()) {
                    QVERIFY2(!seen.contains(key), qPrintable(action->text() + u" and "_s + seen.value(key)));
                    seen.insert(key, action->text());
                }
            }
        }
    }

    // Every key the keyboard-shortcut page names is bound to an entry.
    void shortcutPageNamesBoundKeys()
    {
        MainWindow window;
        QSet<QKeySequence> bound;
        // Searches the whole window and not just the menu bar, so a key bound by an action
        // elsewhere in it counts as well.
        const QList<QAction *> actions = window.findChildren<QAction *>();
        for (const QAction *action : actions) {
            for (const QKeySequence &key : action->shortcuts())
                bound.insert(key);
        }
        QString page;
        // The page is recognised by its opening heading. If that heading changes, the page stays
        // empty and the check after the loop fails.
        for (const Phrase &phrase : phraseTable()) {
            if (QString::fromUtf8(phrase.english).startsWith(u"<h3>File</h3>"_s))
                page = QString::fromUtf8(phrase.english);
        }
        QVERIFY(!page.isEmpty());
        static const QRegularExpression bold(u"<b>([^<]+)</b>"_s);
        QStringList named;
        for (auto it = bold.globalMatch(page); it.hasNext();) {
            const QString keys = it.next().captured(1);
            if (keys.contains(u"wheel"_s)) // the mouse wheel is the timeline's own
                continue;
            // "Ctrl+X/C/V" names three keys, "I / O" two.
            const QStringList parts = keys.split(u'/');
            // Everything up to the last "+" of the first part is kept, the "+" included: "Ctrl+X"
            // gives "Ctrl+", and a lone "I" gives an empty text.
            const QString modifiers = parts.first().trimmed().section(u'+', 0, -2, QString::SectionIncludeTrailingSep);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                QString key = parts.at(i).trimmed();
                if (i > 0 && !key.contains(u'+'))
                    key.prepend(modifiers);
                // The page draws the arrow keys as glyphs, but the portable key names parsed below
                // are words.
                key.replace(u"←"_s, u"Left"_s).replace(u"→"_s, u"Right"_s);
                named << key;
            }
        }
        // Shows that the parsing found something; with an empty list the loop below would pass
        // without checking a key.
        QVERIFY(named.contains(u"Ctrl+Y"_s));
        // Portable text is parsed the same way in any language, so the English page can be
        // compared with the bound keys.
        for (const QString &key : named)
            QVERIFY2(bound.contains(QKeySequence(key, QKeySequence::PortableText)), qPrintable(key));
    }

    // The edit entries reach the timeline's own commands; undo follows.
    void editEntriesDriveTheTimeline()
    {
        MainWindow window;
        const MediaAsset a = videoAsset();
        window.project.addAsset(a);
        const QUuid track = window.project.tracks.first().id;
        const QUuid clip = window.project.addClip(track, a.id, 0);
        QVERIFY(!clip.isNull());

        // Fetched before the first edit: afterwards the entry reads "Undo " plus the command's
        // name, and a lookup by "Undo" would miss it.
        QAction *undo = entry(&window, u"&Edit"_s, u"Undo"_s);
        // The clip was put straight into the project and not through a command, so there is
        // nothing to undo yet.
        QVERIFY(!undo->isEnabled());
        window.timeline->selectClip(clip);
        entry(&window, u"&Edit"_s, u"Duplicate"_s)->trigger();
        // The first two tracks are added up, so the copy may land on either of them.
        QCOMPARE(window.project.tracks.first().clips.size() + window.project.tracks.at(1).clips.size(), 2);
        QVERIFY(undo->isEnabled());
        QVERIFY(undo->text().startsWith(u"Undo "_s));

        entry(&window, u"&Edit"_s, u"Select all clips"_s)->trigger();
        QCOMPARE(window.timeline->selectedClipIds().size(), 2);
        entry(&window, u"&Edit"_s, u"Cut"_s)->trigger();
        QVERIFY(window.project.tracks.first().clips.isEmpty());
        entry(&window, u"&Edit"_s, u"Paste"_s)->trigger();
        QCOMPARE(window.project.tracks.first().clips.size(), 2);
        // Takes back the paste alone. The cut before it still stands, so the track is empty again
        // instead of holding the two clips.
        undo->trigger();
        QVERIFY(window.project.tracks.first().clips.isEmpty());
    }

    // Disabled until a clip is selected, the LUT entry included.
    void effectsFollowTheSelection()
    {
        MainWindow window;
        const QList<QAction *> entries = menuTitled(&window, u"&Effects"_s)->actions();
        QCOMPARE(entries.size(), 14);
        // Reads the live state of the actions at each call, so the same lambda serves before and
        // after a selection change.
        const auto enabledCount = [&entries] {
            return std::count_if(entries.begin(), entries.end(), [](const QAction *a) { return a->isEnabled(); });
        };
        QCOMPARE(enabledCount(), 0);
        // The signal is sent by hand with an id that belongs to no clip: the entries need only an
        // id that is not null. A null id, as below, means nothing is selected.
        emit window.timeline->selectionChanged(QUuid::createUuid());
        QCOMPARE(enabledCount(), 14);
        emit window.timeline->selectionChanged(QUuid());
        QCOMPARE(enabledCount(), 0);
    }

    void viewEntries()
    {
        MainWindow window;
        // The dock check further down needs this: a widget inside a window that is not shown never
        // counts as visible.
        window.show();
        // Each tab differs from the one before, so from the second step on an entry that did
        // nothing would leave the wrong tab current. The index into the texts is also the tab's
        // index.
        for (int tab : {2, 0, 1}) {
            const char *texts[] = {"プレビューを表示", "プロパティを表示", "映像スコープを表示"};
            entry(&window, u"表示(&V)"_s, QString::fromUtf8(texts[tab]))->trigger();
            QCOMPARE(window.sideTabs->currentIndex(), tab);
        }
        QAction *autoPrepare = entry(&window, u"表示(&V)"_s, u"編集後に合成プレビューを自動準備"_s);
        // With the settings cleared, this reads the default, which is on.
        QVERIFY(autoPrepare->isCheckable() && autoPrepare->isChecked());

        auto *dock = window.findChild<QDockWidget *>(u"timelineDock"_s);
        QAction *dockEntry = entry(&window, u"表示(&V)"_s, u"Timeline"_s);
        // The entry is the dock's own toggle action, so its check mark follows the dock even when
        // it is hidden by other means, as on the next line.
        QCOMPARE(dockEntry, dock->toggleViewAction());
        dock->hide();
        QVERIFY(!dockEntry->isChecked());
        dockEntry->trigger();
        QVERIFY(dock->isVisible());

        QCOMPARE(entry(&window, u"表示(&V)"_s, u"プレビューを別のウィンドウに出す"_s), window.previewInWindowAction);
        QVERIFY(window.previewInWindowAction->isCheckable());
    }

    // Position -> page: the bar follows the glyphs, the stack its own order.
    void roomBar_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        const QStringList texts = {u"メディア"_s, u"音声"_s,   u"タイトル"_s, u"トランジション"_s,
                                   u"エフェクト"_s, u"オーバーレイ"_s, u"字幕"_s, u"テンプレート"_s};
        // Indexed by position on the bar: the fourth button, position 3, opens page 5, while the
        // fifth, position 4, opens page 3.
        const int pages[] = {0, 1, 2, 5, 3, 6, 4, 7};
        for (int i = 0; i < 8; ++i)
            QTest::addRow("%d", i) << i << texts[i] << pages[i];
    }

    void roomBar()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, page);
        MainWindow window;
        // Enough pages for every room, whatever the room builder adds.
        while (window.roomStack->count() < 8)
            window.roomStack->addWidget(new QWidget);
        auto *bar = window.findChild<QToolBar *>(u"roomToolbar"_s);
        QVERIFY(bar && !bar->isMovable());
        QCOMPARE(bar->iconSize(), QSize(42, 42));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The bar's actions are the rooms and nothing else, as the count of 8 confirms, so a
        // position can be used directly as an index.
        const QList<QAction *> rooms = bar->actions();
        QCOMPARE(rooms.size(), 8);
        QVERIFY(rooms[0]->isChecked());

        QAction *chosen = rooms[position];
        QCOMPARE(chosen->text(), text);
        chosen->trigger();
        QCOMPARE(window.roomStack->currentIndex(), page);
        chosen->trigger(); // the checked one again: stays checked
        for (QAction *room : rooms)
            QCOMPARE(room->isChecked(), room == chosen);
    }

    void mediaRoomSelectsAllAndFocusesTheLibrary()
    {
        MainWindow window;
        window.show();
        // No widget has the keyboard focus until the window is active, so the focus check at the
        // end depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts from a different category and a different page, so both have to be reset by the
        // trigger and cannot be right by chance.
        window.categoryTree->setCurrentItem(window.categoryTree->topLevelItem(2));
        window.roomStack->addWidget(new QWidget);
        window.showRoom(1);
        window.findChild<QToolBar *>(u"roomToolbar"_s)->actions().first()->trigger();
        QCOMPARE(window.roomStack->currentIndex(), 0);
        QCOMPARE(window.categoryTree->currentItem(), window.categoryTree->topLevelItem(0));
        // Focus may arrive only after further events are handled, so this is retried instead of
        // compared once.
        QTRY_COMPARE(QApplication::focusWidget(), window.mediaLibrary);
    }

    void roomIconsFollowTheTheme()
    {
        MainWindow window;
        const QList<QAction *> rooms = window.findChild<QToolBar *>(u"roomToolbar"_s)->actions();
        // The cache key identifies an icon's contents, so a rebuilt icon is noticed without
        // comparing pixels.
        const qint64 before = rooms[3]->icon().cacheKey();
        // Only the signal is sent and the theme stays as it is, so the new icon must come from the
        // window's reaction to it.
        emit Theme::instance().changed();
        QVERIFY(rooms[3]->icon().cacheKey() != before);
        // The same action objects must remain: icons are replaced in place, which keeps the
        // connections and the checked room.
        QCOMPARE(window.findChild<QToolBar *>(u"roomToolbar"_s)->actions(), rooms);
    }

    // The main bar shows the menu entries themselves, with icon texts.
    void mainToolBarSharesTheEntries()
    {
        MainWindow window;
        QToolBar *main = nullptr;
        const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
        for (QToolBar *bar : bars) {
            if (bar->windowTitle() == u"Main"_s)
                main = bar;
        }
        // Named, so the window's saved layout keeps its state without a warning.
        QVERIFY(main && main->objectName() == u"mainToolbar"_s && !main->isMovable());
        // Must come before saveState(), which is where Qt warns about a toolbar or dock that has
        // no object name; from here on that warning fails the test.
        QTest::failOnWarning(QRegularExpression(u"objectName' not set"_s));
        QVERIFY(!window.saveState().isEmpty());
        QCOMPARE(window.toolBarArea(main), Qt::TopToolBarArea);
        const QList<QAction *> actions = main->actions();
        QCOMPARE(actions.size(), 4);
        // These comparisons are by pointer: the bar holds the menu's own action, so enabled state,
        // shortcut and handler cannot drift apart.
        QCOMPARE(actions[0], entry(&window, u"&File"_s, u"Import files..."_s));
        QCOMPARE(actions[1], entry(&window, u"&Edit"_s, u"Split at playhead"_s));
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3], entry(&window, u"&File"_s, u"動画を書き出し..."_s));
        // The button shows the short icon text, while text() stays the full one by which entry()
        // found the action in the menu.
        QCOMPARE(actions[0]->iconText(), u"取り込み"_s);
        QCOMPARE(actions[1]->iconText(), u"分割"_s);
        QCOMPARE(actions[3]->iconText(), u"書き出し"_s);
    }

    // Dialog entries open their dialog; a cancelled Settings says nothing.
    void dialogEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("settings") << u"Settings..."_s;
        QTest::newRow("shortcuts") << u"Keyboard shortcuts"_s;
        QTest::newRow("about") << u"About"_s;
    }

    void dialogEntries()
    {
        QFETCH(QString, text);
        MainWindow window;
        window.show();
        bool opened = false;
        // Has to be scheduled before the trigger, which does not return while a modal dialog is
        // open. The timer fires inside the dialog's own event loop and rejects it, which lets the
        // trigger finish.
        QTimer::singleShot(50, &window, [&opened] {
            QWidget *modal = QApplication::activeModalWidget();
            opened = modal != nullptr;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        // Settings is in the view menu; the other two rows are in Help.
        QAction *action = entry(&window, text == u"Settings..."_s ? u"表示(&V)"_s : u"&Help"_s, text);
        action->trigger();
        QVERIFY(opened);
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
    }

    // The log folder is made when missing; the export folder falls back to
    // the movies folder and is never made.
    void folderEntries()
    {
        MainWindow window;
        // In place before the first trigger, so no real file manager is opened by the test.
        UrlCatcher catcher;
        const QString logs = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/logs"_s;
        // Removed first, so the folder found after the trigger was made by the entry and is not
        // left from an earlier run.
        QDir(logs).removeRecursively();
        entry(&window, u"&Help"_s, u"Open the log folder"_s)->trigger();
        QVERIFY(QFileInfo(logs).isDir());

        // No export folder is stored at this point, so this call takes the fallback.
        entry(&window, u"&Help"_s, u"Open the export folder"_s)->trigger();
        // Written while the window is already open: the entry reads the setting when triggered.
        // The path does not exist and is still handed to the desktop unchanged.
        QSettings().setValue(u"io/exportFolder"_s, u"/no such/exports"_s);
        entry(&window, u"&Help"_s, u"Open the export folder"_s)->trigger();
        // Three triggers give three addresses in this order: the logs, the movies folder, then the
        // stored path.
        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(logs),
                              QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)),
                              QUrl::fromLocalFile(u"/no such/exports"_s)}));
        QVERIFY(!QFileInfo::exists(u"/no such"_s));
    }
};

} // namespace vvs

// Creates the QApplication that widgets need, then runs the slots. The moc file has to be included
// because the classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(vvs::MainWindowMenusTest)
#include "tst_mainwindowmenus.moc"
