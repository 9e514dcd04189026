/*
 * Drives the batch export dialog through its own buttons and reads the results from its table:
 * column 0 holds the name and, as user data, the project path, column 1 the destination box and
 * column 2 the state. The projects are saved once before the tests and all refer to one generated
 * 20 s clip. Modal file and message boxes are answered by helpers that are set up before the click
 * that opens them. The last tests run exports and check the signals, the states and the output
 * folder.
 */
#include "mainwindow/batchexportdialog.h"

#include "app/busybar.h"
#include "app/theme.h"
#include "document/project.h"

#include "../media/export/exportfixture.h"
#include "modaldriver.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace vvs;

namespace {
constexpr Tick Second = TicksPerSecond;
}

namespace {

// Matches the whole label, so a changed caption gives nullptr here. Callers use the result without
// a check and would crash instead of reporting a failure.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QComboBox *destination(QTableWidget *table, int row)
{
    return qobject_cast<QComboBox *>(table->cellWidget(row, 1));
}

// Adds rows to the selection model one by one, because selectRow would replace the earlier ones in
// the usual selection mode. Rows widens each index in column 0 to its full row. An empty list just
// clears the selection.
void selectRows(QTableWidget *table, const QList<int> &rows)
{
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// QVERIFY leaves just this helper when the file cannot be opened; the test is marked as failed,
// but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestBatchExportDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QString named;   // a project with a name
    QString blank;   // a project whose name is blank
    QString broken;  // not a project file
    QString longRun; // a project whose export takes a few seconds

    // Writes a project whose single clip uses the first `seconds` of the 20 s source, so that
    // value sets how long an export has to work. It may not exceed 20. The returned path is what
    // the dialog is given and what its rows carry.
    QString saveProject(const QString &file, const QString &name, int seconds)
    {
        Project project;
        project.name = name;
        project.width = 640;
        project.height = 360;
        MediaAsset asset;
        asset.path = media.filePath(QStringLiteral("clip.mp4"));
        asset.kind = MediaKind::Video;
        asset.duration = 20 * Second;
        asset.width = 640;
        asset.height = 360;
        asset.frameRate = 30;
        project.addAsset(asset);
        QUuid track;
        // Relies on a new project already having a video track and takes the first one; the isNull
        // test keeps later ones from replacing it.
        for (const Track &t : project.tracks)
            if (t.kind == TrackKind::Video && track.isNull())
                track = t.id;
        project.findClip(project.addClip(track, asset.id, 0))->sourceOut = seconds * Second;
        const QString path = media.filePath(file);
        project.save(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(media.isValid());
        QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "20", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                    media.filePath(QStringLiteral("clip.mp4"))}));
        // The spaces around the name are deliberate: the table has to show it trimmed.
        named = saveProject(QStringLiteral("named.vvp"), QStringLiteral("  Holiday  "), 1);
        blank = saveProject(QStringLiteral("nameless.vvp"), QStringLiteral("   "), 1);
        // Uses the whole source, so the export is still going when the tests close or destroy the
        // dialog.
        longRun = saveProject(QStringLiteral("long.vvp"), QStringLiteral("long"), 20);
        broken = media.filePath(QStringLiteral("broken.vvp"));
        writeFile(broken, "{ not a project");
    }

    void rowsNamesAndStates()
    {
        // A project path given to the constructor becomes the first row at once; an empty path, as
        // in buttons(), leaves the queue empty.
        BatchExportDialog dialog(nullptr, named, media.path());
        auto *table = dialog.findChild<QTableWidget *>();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Holiday"));
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toString(), named);

        // Set before the next project is added, so that the new row can be seen to take over this
        // choice.
        destination(table, 0)->setCurrentIndex(3);
        answerFileDialog(blank);
        button(dialog, QStringLiteral("プロジェクトを追加…"))->click();
        QTRY_COMPARE(table->rowCount(), 2);
        // A name of blanks counts as no name, and the row falls back to the file name without its
        // suffix: nameless.vvp gives "nameless".
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("nameless"));
        QCOMPARE(destination(table, 1)->currentIndex(), 3); // inherits the row above

        answerFileDialog(broken);
        button(dialog, QStringLiteral("プロジェクトを追加…"))->click();
        QTRY_COMPARE(table->rowCount(), 3);
        // An unreadable project still gets a row. Its state cell says that it cannot be opened,
        // and the tooltip carries further text.
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("開けません"));
        QVERIFY(!table->item(2, 2)->toolTip().isEmpty());
    }

    // The expected values follow two counts. Duplicating and removing need a selected row,
    // aligning needs at least two rows, and starting needs one. Page 0 of the stack belongs to the
    // empty queue and page 1 to the table.
    void buttons_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("align");
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("page");
        QTest::newRow("empty queue") << 0 << QList<int>{} << false << false << false << 0;
        QTest::newRow("one row, nothing selected") << 1 << QList<int>{} << false << false << true << 1;
        QTest::newRow("one row selected") << 1 << QList<int>{0} << true << false << true << 1;
        QTest::newRow("two rows") << 2 << QList<int>{1} << true << true << true << 1;
    }

    void buttons()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(bool, duplicate);
        QFETCH(bool, align);
        QFETCH(bool, start);
        QFETCH(int, page);
        BatchExportDialog dialog(nullptr, QString(), media.path());
        auto *table = dialog.findChild<QTableWidget *>();
        for (int i = 0; i < rows; ++i) {
            // The same file is added each time; the queue accepts repeated projects as separate
            // rows.
            answerFileDialog(named);
            button(dialog, QStringLiteral("プロジェクトを追加…"))->click();
        }
        QTRY_COMPARE(table->rowCount(), rows);
        // Runs for an empty list too, so the case with nothing selected holds even if adding a row
        // has selected it.
        selectRows(table, selected);
        QCOMPARE(button(dialog, QStringLiteral("複製"))->isEnabled(), duplicate);
        // Removing shares the `duplicate` column, since both buttons depend on the selection
        // alone.
        QCOMPARE(button(dialog, QStringLiteral("取り除く"))->isEnabled(), duplicate);
        QCOMPARE(button(dialog, QStringLiteral("書き出し先を揃える"))->isEnabled(), align);
        QCOMPARE(button(dialog, QStringLiteral("書き出しを始める"))->isEnabled(), start);
        QCOMPARE(dialog.findChild<QStackedWidget *>()->currentIndex(), page);
    }

    void duplicateRemoveAlign()
    {
        BatchExportDialog dialog(nullptr, named, media.path());
        auto *table = dialog.findChild<QTableWidget *>();
        for (const QString &path : {blank, broken}) {
            answerFileDialog(path);
            button(dialog, QStringLiteral("プロジェクトを追加…"))->click();
        }
        // Only row 2 is set to 5 here, which makes the source of the copies' destinations visible
        // below.
        destination(table, 2)->setCurrentIndex(5);

        // Selected in reverse on purpose. The copies are appended in table order, so row 3 repeats
        // row 0 and row 4 repeats row 2.
        selectRows(table, {2, 0});
        button(dialog, QStringLiteral("複製"))->click();
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->item(3, 0)->data(Qt::UserRole).toString(), named);
        QCOMPARE(table->item(4, 0)->data(Qt::UserRole).toString(), broken);
        // Row 3 is a copy of row 0, which was not set to 5, yet it shows 5: a copy takes the
        // destination of the row above it, as an added project does.
        QCOMPARE(destination(table, 3)->currentIndex(), 5);
        QCOMPARE(destination(table, 4)->currentIndex(), 5);

        // Taking rows 1 and 3 out of named, blank, broken, named, broken leaves named, broken,
        // broken. Removing by stale indexes after the first removal would leave a different list.
        selectRows(table, {1, 3});
        button(dialog, QStringLiteral("取り除く"))->click();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toString(), named);
        QCOMPARE(table->item(1, 0)->data(Qt::UserRole).toString(), broken);
        QCOMPARE(table->item(2, 0)->data(Qt::UserRole).toString(), broken);

        // The other two rows still stand at 5, so the 2 they show after aligning can only come
        // from row 0.
        destination(table, 0)->setCurrentIndex(2);
        button(dialog, QStringLiteral("書き出し先を揃える"))->click();
        QCOMPARE(destination(table, 1)->currentIndex(), 2);
        QCOMPARE(destination(table, 2)->currentIndex(), 2);
    }

    void failingProjectsAndRefusal()
    {
        QTemporaryDir out;
        BatchExportDialog dialog(nullptr, broken, out.path());
        // The checks on the busy bar, summary and folder button use isVisible, which needs a shown
        // window.
        dialog.show();
        auto *table = dialog.findChild<QTableWidget *>();
        answerFileDialog(broken);
        button(dialog, QStringLiteral("プロジェクトを追加…"))->click();
        QTRY_COMPARE(table->rowCount(), 2);
        QSignalSpy running(&dialog, &BatchExportDialog::runningChanged);
        button(dialog, QStringLiteral("書き出しを始める"))->click();
        QTRY_VERIFY(!dialog.findChild<BusyBar *>()->isVisible());
        // A run reports true once and false once, even when every project in it fails. Both rows
        // end as failed, so the first failure does not stop the batch.
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(table->item(row, 2)->text(), QStringLiteral("失敗"));
            QCOMPARE(table->item(row, 2)->foreground().color(), Theme::instance().tokens().danger);
        }
        auto *summary = dialog.findChildren<QLabel *>().last();
        QVERIFY(summary->isVisible());
        QVERIFY(summary->text().contains(QStringLiteral("2")));
        // With no file written there is nothing to open, so the folder button stays hidden.
        QVERIFY(!button(dialog, QStringLiteral("フォルダーを開く"))->isVisible());

        // No folder: the service refuses and the warning shows its reason.
        dialog.findChild<QLineEdit *>()->clear();
        QString warning;
        answerMessageBox(QMessageBox::Ok, &warning);
        button(dialog, QStringLiteral("書き出しを始める"))->click();
        // Checked without waiting: the box is modal, so it has been answered by the time click()
        // returns.
        QVERIFY(!warning.isEmpty());
        QVERIFY(!dialog.findChild<BusyBar *>()->isVisible());
        QCOMPARE(running.size(), 4); // a refused run ends as it starts
        QCOMPARE(running.last().at(0).toBool(), false);
    }

    // Closing while a batch runs ends the export before the dialog goes:
    // nothing is left in the folder and the queue is no longer running.
    void closeWhileRunning()
    {
        QTemporaryDir out;
        // Made on the heap so that the test can choose the moment of destruction and look at the
        // folder afterwards.
        auto *dialog = new BatchExportDialog(nullptr, longRun, out.path());
        dialog->show();
        auto *table = dialog->findChild<QTableWidget *>();
        QSignalSpy running(dialog, &BatchExportDialog::runningChanged);
        QSignalSpy closed(dialog, &QDialog::finished);
        button(*dialog, QStringLiteral("書き出しを始める"))->click();
        QTRY_COMPARE(table->item(0, 2)->text(), QStringLiteral("書き出し中"));
        // The close button is disabled during a run, so the test closes through reject(), the call
        // that Escape leads to in a QDialog.
        QVERIFY(!button(*dialog, QStringLiteral("閉じる"))->isEnabled());
        // Gives the export time to get under way; otherwise the folder could be empty just because
        // nothing had been written yet.
        QTest::qWait(300);

        QElapsedTimer timer;
        timer.start();
        dialog->reject();
        // The export's stop ends FFmpeg before it returns, so the dialog
        // mostly goes at once; otherwise it goes when the batch reports.
        if (closed.isEmpty())
            QVERIFY(closed.wait(20000));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        // The interrupted row counts as failed, and the run still reports its end exactly once.
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("失敗"));
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.last().at(0).toBool(), false);
        delete dialog;
        QVERIFY(timer.elapsed() < 15000);
        // Listed after the delete, so the check covers both the stop and the destructor: no
        // partial output may remain.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    // A dialog destroyed while its batch runs (its parent going away) ends
    // the export at once and leaves nothing in the folder.
    void destroyWhileRunning()
    {
        QTemporaryDir out;
        auto *dialog = new BatchExportDialog(nullptr, longRun, out.path());
        dialog->show();
        auto *table = dialog->findChild<QTableWidget *>();
        button(*dialog, QStringLiteral("書き出しを始める"))->click();
        QTRY_COMPARE(table->item(0, 2)->text(), QStringLiteral("書き出し中"));
        QTest::qWait(300);
        // No reject() comes first and no event loop runs afterwards, so the destructor itself has
        // to stop the export and clear its output before it returns.
        delete dialog;
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(TestBatchExportDialog)
#include "tst_batchexportdialog.moc"
