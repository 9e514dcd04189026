// The main window's edit commands, track, range and marker commands and the
// effect, look, LUT and mask commands, driven as the user does: through the
// command with its dialogs answered, checking the status text, the project
// and the undo history.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "document/colormeasurement.h"
#include "document/snapshotundo.h"
#include "media/services/proxyservice.h"
#include "modalscript.h"
#include "views/preview/previewsurface.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QListWidgetItem>
#include <QMediaPlayer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr Tick S = TicksPerSecond;

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    // One window per test with a 10 s video asset (with sound) and two
    // touching clips on the first video track: A at 0..4 s from source
    // 2..6 s, B at 4..8 s from source 0..4 s. A is current, the playhead at 1 s.
    struct Session
    {
        MainWindow window;
        QUuid asset, video, audio, a, b;

        Session()
        {
            Project &p = window.project;
            MediaAsset media;
            media.path = u"/nowhere/clip.mp4"_s;
            media.kind = MediaKind::Video;
            media.duration = 10 * S;
            media.hasAudio = true;
            asset = media.id;
            p.addAsset(media);
            video = p.tracks.at(0).id;
            audio = p.tracks.at(1).id;
            a = p.addClip(video, asset, 0);
            p.findClip(a)->sourceIn = 2 * S;
            p.findClip(a)->sourceOut = 6 * S;
            b = p.addClip(video, asset, 4 * S);
            p.findClip(b)->sourceOut = 4 * S;
            emit p.structureChanged();
            window.undoStack->clear();
            window.timeline->selectClip(a);
            window.timeline->setPlayhead(1 * S);
        }
        QString status() const { return window.statusBar()->currentMessage(); }
        QByteArray snapshot() const { return projectSnapshot(window.project); }
        Clip *clip(const QUuid &id) { return window.project.findClip(id); }
        int undoSteps() const { return window.undoStack->count(); }
        void select(const QUuid &clipId) { window.timeline->selectClip(clipId); }
        // After a test writes fields directly, as the views do.
        void announce()
        {
            window.project.markModified();
            emit window.project.structureChanged();
        }
    };

    // Runs the command while the script answers its dialogs.
    static void withAnswers(QList<ModalScript::Handler> answers, const std::function<void()> &command)
    {
        ModalScript script(std::move(answers));
        command();
        QVERIFY2(script.allAnswered(), "a dialog was expected but did not come");
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    void init() { QDir(recoveryFolder()).removeRecursively(); }

    // ---- Clip edit commands -------------------------------------------------

    void refusalsWithoutAClip_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("status");
        QTest::newRow("split") << 0 << MainWindow::tr("Place the playhead inside a selected clip");
        QTest::newRow("slip") << 1 << vvs::tr("スリップ編集する動画または音声クリップを選択してください");
        QTest::newRow("slide") << 2 << vvs::tr("前後に切れ目なく接するクリップを選択してください");
        QTest::newRow("roll") << 3 << vvs::tr("ロール編集できる直後のクリップがありません");
        QTest::newRow("freeze") << 4 << vvs::tr("先に動画クリップを選択してください");
        QTest::newRow("ramp") << 5 << vvs::tr("先に動画または音声クリップを選択してください");
        QTest::newRow("detach") << 6 << vvs::tr("音声を持つ動画クリップを選択してください");
        QTest::newRow("clip marker") << 7 << vvs::tr("マーカーを追加するクリップを選択してください");
        QTest::newRow("effect") << 8 << vvs::tr("タイムラインでクリップを選択してください");
        QTest::newRow("look") << 9 << vvs::tr("タイムラインでクリップを選択してください");
        QTest::newRow("lut") << 10 << vvs::tr("タイムラインでクリップを選択してください");
    }
    void refusalsWithoutAClip()
    {
        QFETCH(int, command);
        QFETCH(QString, status);
        Session s;
        s.select(QUuid());
        const QByteArray before = s.snapshot();
        MainWindow &w = s.window;
        const std::function<void()> commands[] = {
            [&] { w.splitSelectedClip(); },   [&] { w.slipSelectedClip(); },
            [&] { w.slideSelectedClip(); },   [&] { w.rollSelectedClip(); },
            [&] { w.insertFreezeFrame(); },   [&] { w.applySpeedRamp(); },
            [&] { w.detachSelectedAudio(); }, [&] { w.addClipMarker(); },
            [&] { w.applyEffect(u"color.hue"_s, u"Hue"_s, {}); },
            [&] { w.applyLook(u"whatever"_s); }, [&] { w.applyLutFile(); },
        };
        commands[command]();
        QCOMPARE(s.status(), status);
        QCOMPARE(s.undoSteps(), 0);
        QCOMPARE(s.snapshot(), before);
    }

    void splitThroughItsActionAndUndo()
    {
        Session s;
        const QByteArray before = s.snapshot();
        s.window.splitAction->trigger();
        QCOMPARE(s.clip(s.a)->sourceOut, 3 * S);
        QCOMPARE(s.undoSteps(), 1);
        QCOMPARE(s.window.undoStack->text(0), vvs::tr("クリップを分割"));
        s.window.undoStack->undo();
        QCOMPARE(s.snapshot(), before);

        s.window.timeline->setPlayhead(0); // on the start: not strictly inside
        s.window.splitSelectedClip();
        QCOMPARE(s.status(), MainWindow::tr("Place the playhead inside a selected clip"));
    }

    void slipAmounts_data()
    {
        // The dialog keeps three decimals: 0.0005 s arrives as 0.001 s.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<Tick>("shift");
        QTest::newRow("below the least amount") << 0.0004 << Tick(0);
        QTest::newRow("least amount") << 0.0005 << Tick(1000);
        QTest::newRow("least amount back") << -0.0005 << Tick(-1000);
        QTest::newRow("a second back") << -1.0 << -S;
    }
    void slipAmounts()
    {
        QFETCH(double, seconds);
        QFETCH(Tick, shift);
        Session s;
        withAnswers({ModalScript::number(seconds)}, [&] { s.window.slipSelectedClip(); });
        QCOMPARE(s.clip(s.a)->sourceIn, 2 * S + shift);
        QCOMPARE(s.undoSteps(), shift != 0 ? 1 : 0);
        if (shift != 0)
            QCOMPARE(s.status(), vvs::tr("元素材の使用範囲を%1秒ずらしました").arg(double(shift) / S, 0, 'f', 3));
        else
            QVERIFY(s.status().isEmpty());
    }

    void slipRefusals()
    {
        Session s;
        s.clip(s.a)->sourceIn = 0;
        s.clip(s.a)->sourceOut = 10 * S;
        s.announce();
        s.window.slipSelectedClip(); // no dialog comes
        QCOMPARE(s.status(), vvs::tr("元素材の前後にずらせる余白がありません"));
        s.window.project.asset(s.asset)->kind = MediaKind::Image;
        s.announce();
        s.window.slipSelectedClip();
        QCOMPARE(s.status(), vvs::tr("スリップ編集する動画または音声クリップを選択してください"));
        QCOMPARE(s.undoSteps(), 0);
    }

    void rollAndSlide()
    {
        Session s;
        QSignalSpy selections(s.window.timeline, &TimelineWidget::selectionChanged);
        withAnswers({ModalScript::number(0.5)}, [&] { s.window.rollSelectedClip(); });
        QCOMPARE(s.clip(s.b)->timelineStart, 4 * S + S / 2);
        QCOMPARE(s.status(), vvs::tr("クリップ間の編集点を%1秒移動しました").arg(0.5, 0, 'f', 3));
        QCOMPARE(selections.size(), 1);
        QCOMPARE(s.window.timeline->currentClipId(), s.a);
        QCOMPARE(s.undoSteps(), 1);

        // A has no clip before it: a slide is refused before any dialog.
        s.window.slideSelectedClip();
        QCOMPARE(s.status(), vvs::tr("前後に切れ目なく接するクリップを選択してください"));
        s.select(s.b);
        s.window.rollSelectedClip();
        QCOMPARE(s.status(), vvs::tr("ロール編集できる直後のクリップがありません"));
        QCOMPARE(s.undoSteps(), 1);
    }

    void freezeFrame()
    {
        Session s;
        withAnswers({ModalScript::number(2.0)}, [&] { s.window.insertFreezeFrame(); });
        const QUuid still = s.window.timeline->currentClipId();
        QVERIFY(still != s.a);
        QVERIFY(s.clip(still)->freezeFrame);
        QCOMPARE(s.status(), vvs::tr("%1秒のフリーズフレームを挿入しました").arg(2.0, 0, 'f', 2));
        QCOMPARE(s.undoSteps(), 1);

        s.select(s.b);
        s.window.timeline->setPlayhead(s.clip(s.b)->timelineStart);
        withAnswers({ModalScript::number(2.0)}, [&] { s.window.insertFreezeFrame(); });
        QCOMPARE(s.status(), vvs::tr("再生ヘッドを選択クリップの内側に置いてください"));
        withAnswers({ModalScript::cancel()}, [&] { s.window.insertFreezeFrame(); });
        QCOMPARE(s.undoSteps(), 1);
    }

    void speedRamp()
    {
        Session s;
        const QString item = vvs::tr("徐々に加速（0.5→1→2倍）");
        withAnswers({ModalScript::text(item)}, [&] { s.window.applySpeedRamp(); });
        QCOMPARE(s.status(), vvs::tr("「%1」を適用し、3つの速度区間を作成しました").arg(item));
        QCOMPARE(s.clip(s.a)->speed, 0.5);
        QCOMPARE(s.undoSteps(), 1);

        s.select(s.b);
        s.clip(s.b)->transform.x.keyframes.append(Keyframe{0, 3.0});
        s.announce();
        const int steps = s.undoSteps();
        withAnswers({ModalScript::text(item)}, [&] { s.window.applySpeedRamp(); });
        QCOMPARE(s.status(), u"変形キーフレームのあるクリップには速度ランプを適用できません"_s);
        QCOMPARE(s.undoSteps(), steps);
    }

    void detachSound()
    {
        Session s;
        s.window.detachSelectedAudio();
        const QUuid sound = s.window.timeline->currentClipId();
        const Track *track = nullptr;
        QVERIFY(s.window.project.findClip(sound, &track));
        QCOMPARE(track->kind, TrackKind::Audio);
        QCOMPARE(s.status(), vvs::tr("音声を別レイヤーへ切り離しました"));
        QCOMPARE(s.undoSteps(), 1);
    }

    void assetGoesToTheFirstTrackOfItsKind()
    {
        Session s;
        MediaAsset sound;
        sound.path = u"/nowhere/song.wav"_s;
        sound.kind = MediaKind::Audio;
        sound.duration = 2 * S;
        s.window.project.addAsset(sound);
        s.window.timeline->setPlayhead(9 * S);
        s.window.addAssetToTimeline(sound.id);
        QCOMPARE(s.window.project.tracks.at(1).clips.size(), 1);
        QCOMPARE(s.window.project.tracks.at(1).clips.at(0).timelineStart, 9 * S);
        s.window.addAssetToTimeline(QUuid::createUuid()); // missing: silently nothing
        QCOMPARE(s.undoSteps(), 1);
    }

    void titlesAndSubtitles()
    {
        Session s;
        Project &p = s.window.project;
        withAnswers({ModalScript::text(u"Hello"_s)}, [&] { s.window.insertTitle(); });
        const Track &titles = p.tracks.last();
        QCOMPARE(titles.kind, TrackKind::Title);
        QCOMPARE(titles.clips.size(), 1);
        QCOMPARE(titles.clips.at(0).sourceOut - titles.clips.at(0).sourceIn, 5 * S);
        QCOMPARE(s.undoSteps(), 1);

        // A locked first title track takes nothing, even with another one free.
        p.tracks.last().locked = true;
        p.addTrack(TrackKind::Title);
        s.announce();
        s.window.undoStack->clear();
        const QByteArray before = s.snapshot();
        withAnswers({ModalScript::text(u"Again"_s)}, [&] { s.window.insertTitle(); });
        QCOMPARE(s.snapshot(), before);
        QCOMPARE(s.undoSteps(), 0);

        withAnswers({ModalScript::text(u"Line"_s)}, [&] { s.window.insertSubtitle(); });
        QCOMPARE(p.tracks.last().kind, TrackKind::Subtitle);
        QCOMPARE(p.tracks.last().clips.at(0).sourceOut - p.tracks.last().clips.at(0).sourceIn, 3 * S);
    }

    void titleRoomStyles()
    {
        Session s;
        QListWidgetItem lower(vvs::tr("下部テロップ"));
        withAnswers({ModalScript::text(lower.text())}, [&] { s.window.addTitleFromRoom(&lower); });
        const Clip &caption = s.window.project.tracks.last().clips.last();
        QCOMPARE(caption.transform.y.value, 324.0);
        QCOMPARE(caption.fontSize, 48.0);
        QListWidgetItem emphasis(vvs::tr("強調タイトル"));
        withAnswers({ModalScript::text(emphasis.text())}, [&] { s.window.addTitleFromRoom(&emphasis); });
        const Clip &strong = s.window.project.tracks.last().clips.last();
        QCOMPARE(strong.fontSize, 72.0);
        QCOMPARE(strong.textColor, Theme::instance().tokens().accent);
        QCOMPARE(s.undoSteps(), 2);
    }

    void editTextOfATitle()
    {
        Session s;
        Project &p = s.window.project;
        const QUuid track = p.addTrack(TrackKind::Title);
        const QUuid clip = p.addTextClip(track, 0, 5 * S, u"Old"_s);
        p.track(track)->locked = true; // the text edit does not look at the lock
        s.announce();
        s.window.undoStack->clear();
        withAnswers({ModalScript::text(u"Old"_s)}, [&] { s.window.editClipText(clip); });
        withAnswers({ModalScript::text(QString())}, [&] { s.window.editClipText(clip); });
        QCOMPARE(s.undoSteps(), 0);
        withAnswers({ModalScript::text(u"New"_s)}, [&] { s.window.editClipText(clip); });
        QCOMPARE(p.findClip(clip)->text, u"New"_s);
        QCOMPARE(s.undoSteps(), 1);
        QCOMPARE(s.window.undoStack->text(0), u"文字を直す"_s);
    }

    // The proxy plays when it is there and was made from the file as it is
    // now; a file of another origin at the proxy path never does.
    void sourcePreviewPrefersAnExistingProxy()
    {
        Session s;
        MediaAsset *media = s.window.project.asset(s.asset);
        media->path = m_dir.filePath(u"source.mp4"_s);
        QVERIFY(QFile(media->path).open(QIODevice::WriteOnly));
        const QString proxy = ProxyService::proxyPathFor(media->path, m_dir.path());
        media->proxyPath = proxy; // not there: the asset's own file plays
        s.window.previewAsset(s.asset);
        QCOMPARE(s.window.previewStack->currentIndex(), 0);
        QCOMPARE(s.window.player->source(), QUrl::fromLocalFile(media->path));
        const QString foreign = m_dir.filePath(u"proxy.mp4"_s);
        for (const QString &path : {proxy, foreign}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        s.window.previewAsset(s.asset);
        QCOMPARE(s.window.player->source(), QUrl::fromLocalFile(proxy));
        media->proxyPath = foreign;
        s.window.previewAsset(s.asset);
        QCOMPARE(s.window.player->source(), QUrl::fromLocalFile(media->path));
        media->proxyPath = proxy;
        media->missing = true;
        s.window.player->setSource(QUrl());
        s.window.previewAsset(s.asset);
        QVERIFY(s.window.player->source().isEmpty());
        s.window.player->stop();
    }

    // ---- Tracks, ranges and markers -----------------------------------------

    void trackCommands()
    {
        Session s;
        Project &p = s.window.project;
        s.window.addVideoTrack();
        const QUuid added = s.window.timeline->selectedTrackId();
        QVERIFY(p.track(added));
        QCOMPARE(p.track(added)->kind, TrackKind::Video);
        QCOMPARE(s.status(), vvs::tr("動画レイヤー「%1」を追加しました").arg(p.track(added)->name));

        withAnswers({ModalScript::text(u"  Main  "_s)}, [&] { s.window.renameTrack(); });
        QCOMPARE(p.track(added)->name, u"Main"_s);
        withAnswers({ModalScript::text(u"   "_s)}, [&] { s.window.renameTrack(); });
        QCOMPARE(p.track(added)->name, u"Main"_s);
        QCOMPARE(s.undoSteps(), 2);

        s.window.deleteTrack(); // empty: no question
        QVERIFY(!p.track(added));
        QVERIFY(s.window.timeline->selectedTrackId().isNull());
        QCOMPARE(s.undoSteps(), 3);

        // The last video track asks first (it holds clips), then is refused.
        s.window.timeline->selectTrack(s.video);
        const QByteArray before = s.snapshot();
        withAnswers({ModalScript::button(QMessageBox::Yes)}, [&] { s.window.deleteTrack(); });
        QCOMPARE(s.status(), vvs::tr("最後の動画・音声レイヤーは削除できません"));
        QCOMPARE(s.snapshot(), before);
        QCOMPARE(s.undoSteps(), 3);

        s.window.moveTrackBack();
        QCOMPARE(s.status(), vvs::tr("これ以上背面へ移動できません"));
        QCOMPARE(s.undoSteps(), 3);
    }

    void rangeFeedback()
    {
        Session s;
        s.window.timeline->setPlayhead(3 * S);
        s.window.setRangeStart(true);
        QCOMPARE(s.status(), vvs::tr("範囲の開始点を設定しました"));
        s.window.timeline->setPlayhead(1 * S);
        s.window.setRangeEnd(true);
        QCOMPARE(s.status(), vvs::tr("開始点より後ろへ再生ヘッドを移動してください"));
        s.window.setRangeEnd(false);
        QCOMPARE(s.status(), vvs::tr("開始点より後ろに終了点を設定してください"));
        s.window.clearRange(true);
        QCOMPARE(s.status(), vvs::tr("範囲選択を解除しました"));
        s.window.statusBar()->clearMessage();
        s.window.selectRange(false);
        QVERIFY(s.status().isEmpty());
        s.window.selectRange(true);
        QCOMPARE(s.status(), vvs::tr("有効な範囲とクリップがありません"));
        QCOMPARE(s.undoSteps(), 0);
    }

    void markers()
    {
        Session s;
        s.window.addTimelineMarker();
        QCOMPARE(s.window.project.markers.size(), 1);
        s.window.timeline->setPlayhead(4 * S); // A's end: accepted
        withAnswers({ModalScript::text(u"end"_s)}, [&] { s.window.addClipMarker(); });
        QCOMPARE(s.status(), vvs::tr("クリップマーカーを追加しました"));
        QCOMPARE(s.clip(s.a)->clipMarkers.size(), 1);
        QCOMPARE(s.undoSteps(), 2);

        // The marker list goes to the clip marker: selects A, moves the playhead.
        s.select(s.b);
        withAnswers({[](QWidget *modal) {
                        for (QPushButton *b : modal->findChildren<QPushButton *>())
                            if (b->text() == vvs::tr("位置へ移動"))
                                b->click();
                        qobject_cast<QDialog *>(modal)->accept();
                    }},
                    [&] { s.window.showMarkerManager(); });
        // Row 0 is the timeline marker at 1 s.
        QCOMPARE(s.window.timeline->playhead(), 1 * S);
        QCOMPARE(s.window.timeline->currentClipId(), s.b);
    }

    // ---- Effects, looks, LUTs and masks -------------------------------------

    void effectsMenuFollowsTheSelection()
    {
        Session s;
        s.select(QUuid());
        const QList<QAction *> entries = s.window.effectsMenu->actions();
        QCOMPARE(entries.size(), 14);
        for (QAction *entry : entries)
            QVERIFY(!entry->isEnabled());
        s.select(s.a);
        for (QAction *entry : entries)
            QVERIFY(entry->isEnabled());
    }

    void effectPresets()
    {
        Session s;
        for (const EffectPreset &preset : vvs::effectPresets()) {
            if (preset.isLut())
                continue;
            QListWidgetItem tile(vvs::tr(preset.tileText));
            s.window.sideTabs->setCurrentIndex(0);
            s.window.applyEffectsRoomItem(&tile);
            const Effect &effect = s.clip(s.a)->effects.last();
            QCOMPARE(effect.type, preset.type);
            QCOMPARE(effect.name, tile.text());
            QCOMPARE(effect.parameters.size(), preset.parameters.size());
            for (auto it = preset.parameters.cbegin(); it != preset.parameters.cend(); ++it)
                QCOMPARE(effect.parameters.value(it.key()).value, it.value());
            QCOMPARE(s.window.sideTabs->currentIndex(), 1);
            QCOMPARE(s.status(), vvs::tr("「%1」を適用しました").arg(tile.text()));
        }
        QCOMPARE(s.undoSteps(), 13);
        // A menu entry reaches the same preset.
        s.window.effectsMenu->actions().at(0)->trigger();
        QCOMPARE(s.clip(s.a)->effects.last().parameters.value(u"contrast"_s).value, 1.0);
        QListWidgetItem unknown(u"nothing like it"_s);
        s.window.applyEffectsRoomItem(&unknown);
        QCOMPARE(s.undoSteps(), 14);
    }

    void looks()
    {
        Session s;
        QListWidgetItem none(vvs::tr("ルック: ") + vvs::tr("なし（素のまま）"));
        s.window.applyEffectsRoomItem(&none);
        QCOMPARE(s.status(), vvs::tr("ルックを外しました"));
        s.window.statusBar()->clearMessage();
        s.window.applyLook(u"no such look"_s);
        QVERIFY(s.status().isEmpty());
    }

    void lutFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QByteArray cube = "LUT_3D_SIZE 2\n";
        for (int i = 0; i < 8; ++i)
            cube += QByteArray::number(i & 1) + ' ' + QByteArray::number((i >> 1) & 1) + ' '
                    + QByteArray::number(i >> 2) + '\n';
        QTest::newRow("valid") << cube << true;
        QTest::newRow("malformed") << QByteArray("LUT_3D_SIZE 2\n0 0\n1 1\n") << false;
        QTest::newRow("oversized") << QByteArray("LUT_3D_SIZE 3000000\n0 0 0\n") << false;
    }
    void lutFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        Session s;
        const QString path = m_dir.filePath(u"grade.v1.cube"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QList<ModalScript::Handler> answers{[path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        }};
        if (!accepted)
            answers << ModalScript::button(QMessageBox::Ok);
        withAnswers(answers, [&] { s.window.applyLutFile(); });
        QCOMPARE(s.undoSteps(), accepted ? 1 : 0);
        if (accepted) {
            const Effect &lut = s.clip(s.a)->effects.last();
            QCOMPARE(lut.type, u"color.lut"_s);
            QCOMPARE(lut.name, u"LUT: grade.v1"_s);
            QCOMPARE(lut.resourcePath, QFileInfo(path).absoluteFilePath());
            QCOMPARE(s.status(), vvs::tr("LUT「%1」を適用しました").arg(u"grade.v1.cube"_s));
        }
    }

    void autoColorThatChangesNothing()
    {
        Session s;
        ColorMeasurement neutral;
        neutral.low = 0;
        neutral.high = 255;
        neutral.average = 120;
        neutral.frames = 10;
        s.window.applyAutoColor(s.a, neutral);
        QCOMPARE(s.status(), vvs::tr("%1。直すところはありませんでした").arg(neutral.summary()));
        QCOMPARE(s.undoSteps(), 0);
    }

    void maskPoints()
    {
        Session s;
        Clip *clip = s.clip(s.a);
        clip->maskType = u"rectangle"_s;
        s.announce();
        s.window.onMaskPointAdded(QPointF(0.1, 0.1));
        QCOMPARE(clip->maskType, u"path"_s);
        QCOMPARE(clip->maskPath, QList<QPointF>{QPointF(0.1, 0.1)});
        s.window.onMaskPointAdded(QPointF(0.9, 0.1));
        s.window.onMaskPointAdded(QPointF(0.9, 0.9));
        QCOMPARE(s.undoSteps(), 3);
        for (int i = 0; i < 10; ++i)
            s.window.onMaskPointMoved(2, QPointF(0.9, 0.5 + i * 0.04));
        QCOMPARE(s.undoSteps(), 4);
        QCOMPARE(clip->maskPath.at(2), QPointF(0.9, 0.86));
        s.window.onMaskPointMoved(7, QPointF(0, 0)); // outside: nothing
        s.window.removeMaskPoint(7);
        QCOMPARE(s.undoSteps(), 4);
        s.window.removeMaskPoint(0);
        QCOMPARE(clip->maskType, u"path"_s);
        QCOMPARE(clip->maskPath.size(), 2);
        s.window.onMaskCleared(s.a);
        QVERIFY(clip->maskPath.isEmpty());
        QCOMPARE(clip->maskType, u"path"_s);
        QCOMPARE(s.undoSteps(), 6);
        s.window.undoStack->undo();
        QCOMPARE(s.clip(s.a)->maskPath.size(), 2);
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowTest)
#include "tst_mainwindowcommands.moc"

