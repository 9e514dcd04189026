/*
 * Tests how a main window keeps a user's work: autosave recovery, saving, opening, the recent
 * list, locks between two editors, and closing. The tests build real windows, call their methods
 * directly, and compare the result with the files on disk, the stored settings and the window's
 * own state. A modal dialog blocks the call that opened it, so a ModalAnswers object has to exist
 * beforehand; its timer answers from inside the dialog's event loop. The recovery folder and the
 * settings are shared by the whole process, so init() empties both before each test.
 */
#include "mainwindow/mainwindow.h"

#include "views/timeline/timelinewidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QAudioOutput>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers the modal dialogs that come up, in order, each by its handler.
// Records the title of every message box it answered.
class ModalAnswers : public QObject
{
public:
    // Polling begins here, so the object must be built before the call that opens the first
    // dialog. Its answers end with its scope, which is why some tests put it in a block of its
    // own.
    explicit ModalAnswers(QList<std::function<void(QWidget *)>> handlers)
        : m_handlers(std::move(handlers))
    {
        // The blocked call under test does not return until its dialog closes, but the dialog runs
        // a nested event loop, and this timer keeps firing there.
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswers::poll);
        m_poll.start(5);
    }

    // Builds a handler that presses a standard button. The box must offer that button, since
    // QMessageBox::button() returns null for one it lacks.
    static std::function<void(QWidget *)> button(QMessageBox::StandardButton which)
    {
        return [which](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            // On failure the macro records the error and returns from this lambda, not from the
            // test function.
            QVERIFY2(box, "expected a message box");
            box->button(which)->click();
        };
    }

    // Builds a handler that picks a path in a file dialog. The path need not exist, so it also
    // serves for save dialogs where a new name is typed.
    static std::function<void(QWidget *)> fileName(const QString &path)
    {
        return [path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY2(dialog, "expected a file dialog");
            dialog->selectFile(path);
            // accept() is virtual, so the call through QDialog still runs QFileDialog's own
            // version.
            static_cast<QDialog *>(dialog)->accept(); // public through the base
        };
    }

    // A button the question added itself, by its text.
    static std::function<void(QWidget *)> buttonText(const QString &text)
    {
        // The text is captured by value because the handler runs later, from the timer. It must
        // match the whole label, including case and trailing dots.
        return [text](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY2(box, "expected a message box");
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == text) {
                    button->click();
                    // Leaves at the first match, so the failure below is reached only when no
                    // button carries the text.
                    return;
                }
            }
            QFAIL(qPrintable(u"no button \"%1\""_s.arg(text)));
        };
    }

    static std::function<void(QWidget *)> cancel()
    {
        // reject() comes from QDialog, so the same handler cancels both message boxes and file
        // dialogs.
        return [](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); };
    }

    // Window titles in the order the dialogs were answered. A dialog that comes up when no handler
    // is left is neither answered nor added here.
    QStringList titles;
    // Turns true as soon as the last handler has been taken from the list. It tells that the
    // expected dialogs came up, while their kind and order are checked through titles.
    bool allAnswered() const { return m_handlers.isEmpty(); }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog may still be the active one at the next tick, 5 ms later. Without the
        // comparison with m_last it would use up the handler meant for the dialog after it.
        if (!modal || modal == m_last || m_handlers.isEmpty())
            return;
        m_last = modal;
        titles << modal->windowTitle();
        // The handler is removed before it runs, so allAnswered() is already true when the last
        // dialog closes and the blocked call goes on.
        m_handlers.takeFirst()(modal);
    }

    QTimer m_poll;
    QList<std::function<void(QWidget *)>> m_handlers;
    // A QPointer turns null when its dialog is destroyed, so a later dialog that happens to get
    // the same address is not taken for one already answered.
    QPointer<QWidget> m_last;
};

// The location depends on the organization and application names, so it is right only after
// initTestCase() has set them.
QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s;
}

// Process 4321 gives "session-4321". All windows of this program share one process id and
// therefore this one name.
QString ownBase()
{
    return u"session-%1"_s.arg(QCoreApplication::applicationPid());
}

// Spells out the path a window is expected to choose for its autosave; startsCleanWithItsFrame()
// compares it with the window's own autosavePath.
QString ownAutosave()
{
    return recoveryFolder() + u'/' + ownBase() + u".autosave.vvp"_s;
}

// A project whose one timeline marker tells where it came from.
void writeProject(const QString &path, const QString &markerName)
{
    vvs::Project project;
    project.addMarker(1000000, markerName);
    // A failed save fails the running test, but the macro returns only from this helper.
    QVERIFY(project.save(path));
}

// No marker and several markers both give an empty string, so comparing with a name also proves
// that nothing else was left in the project or merged into it.
QString onlyMarker(const vvs::Project &project)
{
    return project.markers.size() == 1 ? project.markers.first().name : QString();
}

// Reads into a fresh project, so the windows under test are not touched. A file that is missing or
// unreadable gives the same empty string as one without exactly one marker.
QString markerInFile(const QString &path)
{
    vvs::Project project;
    return project.load(path) ? onlyMarker(project) : QString();
}

// Gives the names in stored order. A missing file gives an empty list, which
// saveOverAFileChangedOnDiskAsks() uses to show that no copy was written.
QStringList markersInFile(const QString &path)
{
    vvs::Project project;
    QStringList names;
    if (project.load(path)) {
        for (const vvs::Marker &marker : project.markers)
            names << marker.name;
    }
    return names;
}

// Searches all descendants of the window, so a menu entry is found without opening its menu.
// Returns the first exact match, or null; callers that use the result directly rely on the entry
// being there.
QAction *actionWithText(QWidget *window, const QString &text)
{
    const QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

namespace vvs {

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once per row.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(). The names decide which settings QSettings() opens and
    // where recoveryFolder() points, so both must be set before either is used.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    // Runs before each test and also before each data row, so rows cannot see each other's files
    // or settings.
    void init()
    {
        // An autosave left by an earlier test would make the next window ask about recovery while
        // it is being constructed, with no handler there to answer.
        QDir(recoveryFolder()).removeRecursively();
        // The folder is made again at once because some tests put files into it before any window
        // exists.
        QVERIFY(QDir().mkpath(recoveryFolder()));
        QSettings().clear();
    }

    // No handler is set up here: with an empty recovery folder the constructor has to finish
    // without asking anything.
    void startsCleanWithItsFrame()
    {
        MainWindow window;
        QCOMPARE(window.size(), QSize(1440, 900));
        QCOMPARE(window.windowTitle(), window.project.name + u" — DizuVadad Studio"_s);
        // QCOMPARE compares floats approximately, so a volume that went through a conversion still
        // matches.
        QCOMPARE(window.audioOutput->volume(), 0.8f);
        QVERIFY(window.autosaveTimer->isActive());
        // In milliseconds: 180000 is three minutes.
        QCOMPARE(window.autosaveTimer->interval(), 180000);
        QCOMPARE(window.autosavePath, ownAutosave());
        for (const QString &text : {u"New"_s, u"Open..."_s, u"Save"_s, u"Save As..."_s})
            QVERIFY2(actionWithText(&window, text), qPrintable(text));
        QVERIFY(window.recentMenu);
    }

    // Hides the external programs by pointing PATH at a folder that does not exist before the
    // window is built.
    void missingFfmpegIsReported()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        MainWindow window;
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Ok)});
        // The answers are created after the window, so the report has to come from the event loop
        // and not from the constructor. QTRY_VERIFY runs that loop until the box has been
        // answered.
        QTRY_VERIFY(answers.allAnswered());
        // The environment belongs to the whole process, so the old value has to be back for the
        // tests that follow.
        qputenv("PATH", path);
        QCOMPARE(answers.titles, QStringList{u"FFmpeg が見つかりません"_s});
    }

    // An orphaned autosave: offered when its lock is free, loaded on Yes,
    // deleted on No, kept when it cannot be read; never offered while
    // another session holds its lock.
    void recoveryOffer_data()
    {
        QTest::addColumn<bool>("lockHeld");
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<bool>("orphanRemains");
        QTest::newRow("free lock, Yes") << false << false << int(QMessageBox::Yes) << true << false;
        QTest::newRow("free lock, No") << false << false << int(QMessageBox::No) << false << false;
        QTest::newRow("held lock") << true << false << 0 << false << true;
        // Yes on an unreadable file brings up two boxes, the offer and then the error, so this row
        // needs two handlers and expects two titles.
        QTest::newRow("unreadable, Yes") << false << true << int(QMessageBox::Yes) << false << true;
    }

    // The questions come up inside the MainWindow constructor. Files, lock and handlers must
    // therefore all be in place before the window is declared.
    void recoveryOffer()
    {
        QFETCH(bool, lockHeld);
        QFETCH(bool, corrupt);
        QFETCH(int, answer);
        QFETCH(bool, recovered);
        QFETCH(bool, orphanRemains);

        // The number stands for another session's process id, so the file does not carry this
        // session's own name.
        const QString orphan = recoveryFolder() + u"/session-999999.autosave.vvp"_s;
        if (corrupt) {
            QFile file(orphan);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Not valid JSON, so loading fails after the user has already said Yes.
            file.write("{ not json");
        } else {
            writeProject(orphan, u"orphan"_s);
        }
        // Built in every row but locked only when the row asks for it. It is declared before the
        // window and so outlives it, which keeps the lock held during the whole test.
        QLockFile otherSession(recoveryFolder() + u"/session-999999.lock"_s);
        if (lockHeld)
            QVERIFY(otherSession.tryLock(0));

        QList<std::function<void(QWidget *)>> handlers;
        // Zero means no question is expected, so no handler is queued and no title is expected for
        // it further down.
        if (answer)
            handlers << ModalAnswers::button(QMessageBox::StandardButton(answer));
        if (corrupt)
            handlers << ModalAnswers::button(QMessageBox::Ok);
        ModalAnswers answers(handlers);
        MainWindow window;

        // The constructor has returned by now, so no more waiting is needed: each dialog it opened
        // has been closed.
        QVERIFY(answers.allAnswered());
        QStringList expectedTitles;
        if (answer)
            expectedTitles << u"Recovery available"_s;
        if (corrupt)
            expectedTitles << u"Recovery error"_s;
        QCOMPARE(answers.titles, expectedTitles);
        QCOMPARE(QFile::exists(orphan), orphanRemains);
        if (recovered) {
            QCOMPARE(onlyMarker(window.project), u"orphan"_s);
            // A recovered project belongs to no file yet, although it was read from one; otherwise
            // a plain save would write back to the orphan's path.
            QVERIFY(window.project.filePath.isEmpty());
            QCOMPARE(window.windowTitle(), u"*Recovered project — DizuVadad Studio"_s);
            // Continued under this session's own autosave name.
            QCOMPARE(markerInFile(ownAutosave()), u"orphan"_s);
        } else {
            // Declined, unreadable and locked orphans all leave the same state: an empty project
            // with nothing unsaved.
            QVERIFY(window.project.markers.isEmpty());
            QVERIFY(!window.dirty);
        }
    }

    // Process ids repeat: an autosave and a lock under this session's own
    // names come from an earlier process and must not be lost or block us.
    void repeatedProcessIdLosesNothing()
    {
        // Uses the name this session will want for its own autosave, so the window must read the
        // old work before it writes anything there.
        writeProject(ownAutosave(), u"earlier run"_s);
        const QString ownLock = recoveryFolder() + u'/' + ownBase() + u".lock"_s;
        {
            // The block closes the file and so flushes it before the window looks at it.
            QFile lock(ownLock);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // Process id, program name and host name, one per line, is the layout QLockFile
            // writes. With this process's own values the lock looks as if a running program held
            // it, so it cannot be dismissed as stale by its process id.
            lock.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                       + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                       + QSysInfo::machineHostName().toUtf8() + '\n');
        }

        {
            ModalAnswers answers({ModalAnswers::button(QMessageBox::Yes)});
            MainWindow window;
            QCOMPARE(answers.titles, QStringList{u"Recovery available"_s});
            QCOMPARE(onlyMarker(window.project), u"earlier run"_s);
            // The recovered work is on disk again under the same name, so a crash right after the
            // recovery would not lose it.
            QCOMPARE(markerInFile(ownAutosave()), u"earlier run"_s);
            // Only this session's files are left.
            QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Files, QDir::Name),
                     QStringList({ownBase() + u".autosave.vvp"_s, ownBase() + u".lock"_s}));
        }
        // The window held the lock (so its destruction released it) instead
        // of failing on the earlier process's file.
        QVERIFY(!QFile::exists(ownLock));
    }

    void autosaveWritesOnlyUnsavedWork()
    {
        MainWindow window;
        // Nothing has been changed yet, so the call must not leave a file that the next start
        // would offer for recovery.
        window.autosave();
        QVERIFY(!QFile::exists(ownAutosave()));

        window.project.addMarker(0, u"edit"_s);
        // No call tells the window about the edit; changing the project is enough to mark it as
        // unsaved.
        QVERIFY(window.dirty);
        QCOMPARE(window.windowTitle(), u"*"_s + window.project.name + u" — DizuVadad Studio"_s);
        QDir(recoveryFolder()).removeRecursively(); // gone while running
        window.autosave();
        // The folder was removed a moment ago, so autosave() has to create it again before
        // writing.
        QCOMPARE(markerInFile(ownAutosave()), u"edit"_s);
        // An autosave is no save: the user must still be asked about the work later.
        QVERIFY(window.dirty);
    }

    void saveQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("autosaveRemains");
        // A false result tells the caller to stop what it was about to do, so the autosave must
        // stay as well.
        QTest::newRow("Cancel keeps everything") << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("Discard drops the autosave") << int(QMessageBox::Discard) << true << false;
    }

    void saveQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(bool, autosaveRemains);
        MainWindow window;
        // No ModalAnswers object exists yet, so a question here would leave the test waiting.
        QVERIFY(window.maybeSave()); // nothing unsaved: no question

        window.project.addMarker(0, u"edit"_s);
        window.autosave();
        ModalAnswers answers({ModalAnswers::button(QMessageBox::StandardButton(answer))});
        QCOMPARE(window.maybeSave(), result);
        QCOMPARE(answers.titles, QStringList{u"Unsaved changes"_s});
        QCOMPARE(QFile::exists(ownAutosave()), autosaveRemains);
        // True in both rows. Even after Discard, maybeSave() only lets the caller go on and leaves
        // the project marked as changed.
        QVERIFY(window.dirty);
    }

    void saveAsNamesTheProject_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << u"clip"_s << u"clip.vvp"_s;
        // The check for the extension ignores case, so nothing is appended here and the typed
        // spelling is kept.
        QTest::newRow("upper-case extension kept") << u"clip.VVP"_s << u"clip.VVP"_s;
        // Only the last suffix counts. The name contains ".vvp" but ends in ".bak", so the
        // extension is added once more.
        QTest::newRow("other extension") << u"clip.vvp.bak"_s << u"clip.vvp.bak.vvp"_s;
    }

    void saveAsNamesTheProject()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir folder;
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);
        window.autosave();

        ModalAnswers answers({ModalAnswers::fileName(folder.filePath(typed))});
        // With true the save asks for a name; with false it asks only when the project has no
        // usable file of its own.
        QVERIFY(window.saveProject(true));
        const QString path = folder.filePath(written);
        QCOMPARE(markerInFile(path), u"edit"_s);
        QCOMPARE(window.project.filePath, path);
        // completeBaseName() drops only the last suffix: "clip.vvp.bak.vvp" is shown as
        // "clip.vvp.bak".
        QCOMPARE(window.windowTitle(), QFileInfo(path).completeBaseName() + u" — DizuVadad Studio"_s);
        QVERIFY(!window.dirty);
        // The work is now in the project file, so the autosave written above must be gone.
        QVERIFY(!QFile::exists(ownAutosave()));
        QCOMPARE(QSettings().value(u"io/recentProjects"_s).toStringList(), QStringList{path});
    }

    // "x.bak" is written as "x.bak.vvp": the replace question must name that
    // file, and only a yes replaces it.
    void saveAsAsksBeforeReplacingTheWrittenFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void saveAsAsksBeforeReplacingTheWrittenFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QTemporaryDir folder;
        const QString existing = folder.filePath(u"x.bak.vvp"_s);
        writeProject(existing, u"old"_s);
        // The file's bytes before the save, so that the "no" row can prove it was left untouched
        // byte for byte.
        const QByteArray before = [&] {
            QFile file(existing);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);

        QString question;
        // Two dialogs are expected. The file dialog gets "x.bak", which does not exist, so the
        // question about "x.bak.vvp" has to come afterwards, when the extension has been added.
        ModalAnswers answers({ModalAnswers::fileName(folder.filePath(u"x.bak"_s)),
                              [&question, answer](QWidget *modal) {
                                  auto *box = qobject_cast<QMessageBox *>(modal);
                                  QVERIFY2(box, "expected a message box");
                                  // Read before the click, since the box may be gone once it is
                                  // answered.
                                  question = box->text();
                                  box->button(QMessageBox::StandardButton(answer))->click();
                              }});
        QCOMPARE(window.saveProject(true), replaced);
        QVERIFY(answers.allAnswered());
        // value(1) gives an empty string when there was no second dialog, so the comparison fails
        // instead of reading past the end of the list.
        QCOMPARE(answers.titles.value(1), u"Save project"_s);
        QVERIFY2(question.contains(u"x.bak.vvp"_s), qPrintable(question));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (replaced) {
            QCOMPARE(markerInFile(existing), u"edit"_s);
            QCOMPARE(window.project.filePath, existing);
        } else {
            QCOMPARE(file.readAll(), before);
            QVERIFY(window.dirty);
            // A refused replacement must not leave the project pointing at the file it did not
            // write.
            QVERIFY(window.project.filePath.isEmpty());
        }
        // No "x.bak" and no temporary file may remain. The filter leaves out hidden files, so a
        // lock file beside the project, whose name begins with a dot, would not be counted.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"x.bak.vvp"_s});
    }

    void saveCancelledOrFailedChangesNothing()
    {
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);
        // Set by hand to show that a failed save does not rename the project after the file it
        // could not write.
        window.project.name = u"before"_s;
        {
            ModalAnswers answers({ModalAnswers::cancel()});
            QVERIFY(!window.saveProject(false)); // never saved: asks where
            QVERIFY(answers.allAnswered());
        }
        // A path is set now, so the save does not ask for one. It goes straight to writing and
        // fails because the folder does not exist.
        window.project.filePath = u"/no/such/folder/film.vvp"_s;
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Ok)});
        QVERIFY(!window.saveProject(false));
        QCOMPARE(answers.titles, QStringList{u"Save error"_s});
        QCOMPARE(window.project.name, u"before"_s);
        QCOMPARE(window.project.filePath, u"/no/such/folder/film.vvp"_s);
        QVERIFY(window.dirty);
        // A path that could not be written must not enter the recent list.
        QVERIFY(!QSettings().contains(u"io/recentProjects"_s));
    }

    void openReplacesTheSession()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"film.vvp"_s);
        writeProject(path, u"film"_s);
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);
        // An empty step is enough to give the undo stack something that opening has to clear.
        window.undoStack->push(new QUndoCommand(u"step"_s));
        window.timeline->setPlayhead(500000);
        window.timeline->setInPoint(0);
        QVERIFY(window.timeline->setOutPoint(vvs::TicksPerSecond));

        // The window has unsaved work, yet no handler is set up: openProject() with a path does
        // not ask about it, so that question is left to its callers.
        window.openProject(path);
        // A tick of -1 means that the point is not set.
        QCOMPARE(window.timeline->inPoint(), vvs::Tick(-1));
        QCOMPARE(window.timeline->outPoint(), vvs::Tick(-1));
        QCOMPARE(onlyMarker(window.project), u"film"_s);
        // The name follows the file name, since writeProject() never sets one.
        QCOMPARE(window.project.name, u"film"_s);
        QCOMPARE(window.project.filePath, path);
        QCOMPARE(window.undoStack->count(), 0);
        QCOMPARE(window.windowTitle(), u"film — DizuVadad Studio"_s);
        QCOMPARE(QSettings().value(u"io/recentProjects"_s).toStringList(), QStringList{path});
    }

    void openFailureKeepsTheSession_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer"); // to the missing-file question
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("stillRecent");
        // Yes removes the entry from the recent list and ends there, so a single box comes up.
        QTest::newRow("missing, Yes") << false << int(QMessageBox::Yes) << QStringList{u"Open error"_s} << false;
        // No keeps the entry, and a second box with the same title follows.
        QTest::newRow("missing, No") << false << int(QMessageBox::No)
                                     << QStringList{u"Open error"_s, u"Open error"_s} << true;
        QTest::newRow("unreadable") << true << 0 << QStringList{u"Open error"_s} << true;
    }

    void openFailureKeepsTheSession()
    {
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(QStringList, titles);
        QFETCH(bool, stillRecent);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"gone.vvp"_s);
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Valid JSON, but an array, so the file can be parsed and still is no project.
            file.write("[]");
        }
        MainWindow window;
        // Puts the path on the recent list first, so the test can tell whether the failure removed
        // or kept it.
        window.addRecentProject(path);
        window.project.addMarker(0, u"mine"_s);

        QList<std::function<void(QWidget *)>> handlers;
        if (answer)
            handlers << ModalAnswers::button(QMessageBox::StandardButton(answer));
        // Adds an OK for an error box that follows the question or stands alone. "No" has one
        // handler for two titles and "unreadable" none for one, so both get it; "Yes" already has
        // one for one.
        if (titles.size() > handlers.size())
            handlers << ModalAnswers::button(QMessageBox::Ok);
        ModalAnswers answers(handlers);
        window.openProject(path);

        QCOMPARE(answers.titles, titles);
        QCOMPARE(onlyMarker(window.project), u"mine"_s);
        QVERIFY(window.dirty);
        QCOMPARE(QSettings().value(u"io/recentProjects"_s).toStringList().contains(path), stillRecent);
    }

    void newAsksThenClears()
    {
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);
        window.project.watermarkPath = u"/logo.png"_s;
        window.timeline->setInPoint(0);
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Discard)});
        // Goes through the menu entry, as the question about unsaved work belongs to that path.
        // Discard lets it continue.
        actionWithText(&window, u"New"_s)->activate(QAction::Trigger);
        QCOMPARE(window.timeline->inPoint(), vvs::Tick(-1));
        QVERIFY(window.project.markers.isEmpty());
        // The watermark is carried over into the new project, unlike the markers and the in point.
        QCOMPARE(window.project.watermarkPath, u"/logo.png"_s);
        QVERIFY(!window.dirty);
        QCOMPARE(window.windowTitle(), window.project.name + u" — DizuVadad Studio"_s);
    }

    void recentProjectsList()
    {
        QTemporaryDir folder;
        MainWindow window;
        // An empty list still shows one entry, a disabled placeholder, so the menu never opens
        // blank.
        QCOMPARE(window.recentMenu->actions().size(), 1);
        QVERIFY(!window.recentMenu->actions().first()->isEnabled());

        QStringList paths;
        // Adds eleven projects, one more than the list keeps, so the oldest, p0, has to drop out.
        for (int i = 0; i < 11; ++i) {
            paths << folder.filePath(u"p%1.vvp"_s.arg(i));
            writeProject(paths.last(), u"p%1"_s.arg(i));
            window.addRecentProject(paths.last());
        }
        // The newest comes first: taking away p0 and reversing the rest gives p10 down to p1.
        QStringList expected = paths.mid(1);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(QSettings().value(u"io/recentProjects"_s).toStringList(), expected);
        QCOMPARE(window.recentProjectFolder(), folder.path());

        // An entry opens its project (and rebuilds the very menu it is in).
        const QString entry = u"p3.vvp   —   %1"_s.arg(folder.path());
        QAction *p3 = actionWithText(&window, entry);
        QVERIFY(p3);
        p3->activate(QAction::Trigger);
        QCOMPARE(onlyMarker(window.project), u"p3"_s);
        // Opening an entry moves it to the front, so p3 now stands before p10.
        QCOMPARE(QSettings().value(u"io/recentProjects"_s).toStringList().first(), paths.at(3));
        // Carries out any pending deleteLater() now, so the search below cannot find an action
        // that is only waiting to be deleted. The pointer p3 must not be used from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        actionWithText(&window, u"一覧を空にする"_s)->activate(QAction::Trigger);
        // Emptying the list removes the key itself instead of storing an empty list.
        QVERIFY(!QSettings().contains(u"io/recentProjects"_s));
        QCOMPARE(window.recentMenu->actions().size(), 1);
        QCOMPARE(window.recentMenu->actions().first()->text(), u"まだありません"_s);
        QVERIFY(!window.recentMenu->actions().first()->isEnabled());
    }

    // Another editor has the file open: the second is told and chooses.
    void secondEditorIsToldAtOpen_data()
    {
        QTest::addColumn<QString>("answer"); // empty: Cancel
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << u"Open read-only"_s << true << true;
        QTest::newRow("anyway") << u"Open anyway"_s << true << false;
        QTest::newRow("cancel") << QString() << false << false;
    }

    // Both editors are windows of this one process, so the lock has to tell windows apart and not
    // only processes.
    void secondEditorIsToldAtOpen()
    {
        QFETCH(QString, answer);
        QFETCH(bool, opened);
        QFETCH(bool, readOnly);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"shared.vvp"_s);
        writeProject(path, u"on disk"_s);
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        MainWindow first;
        first.openProject(path);
        QCOMPARE(onlyMarker(first.project), u"on disk"_s);

        MainWindow second;
        QString question;
        // The handler captures locals by reference and runs during second.openProject(), while
        // they are all still alive.
        ModalAnswers answers({[&](QWidget *modal) {
            question = qobject_cast<QMessageBox *>(modal)->text();
            // Cancel is a standard button and is found by its role; the other two choices were
            // added by the question and are found by their text.
            if (answer.isEmpty())
                ModalAnswers::button(QMessageBox::Cancel)(modal);
            else
                ModalAnswers::buttonText(answer)(modal);
        }});
        second.openProject(path);
        QCOMPARE(answers.titles, QStringList{u"Project in use"_s});
        // The question names the file and the process that holds it, which here is the test
        // program itself.
        QVERIFY2(question.contains(u"shared.vvp"_s) && question.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(question));
        // After Cancel the second window keeps its empty project.
        QCOMPARE(onlyMarker(second.project), opened ? u"on disk"_s : QString());
        QCOMPARE(second.windowTitle().contains(u"(read-only)"_s), readOnly);
        if (!readOnly)
            return;
        // Save on a read-only project asks where, and never writes the file.
        second.project.addMarker(0, u"second"_s);
        // The earlier object still polls but has no handlers left, so it ignores this dialog and
        // the new one answers it.
        ModalAnswers where({ModalAnswers::cancel()});
        QVERIFY(!second.saveProject(false));
        QVERIFY(where.allAnswered());
        QCOMPARE(where.titles, QStringList{u"Save project"_s});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares all bytes with the copy taken at the start, so even a rewrite that keeps the
        // markers would be noticed if it changed the content.
        QCOMPARE(file.readAll(), before);
    }

    // A lock whose editor was killed is no one's: no question, and it is
    // this editor's now.
    void lockOfAGoneEditorIsTakenOver()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"film.vvp"_s);
        writeProject(path, u"film"_s);
        {
            // The lock lies beside the project as a hidden file: a dot, the full file name, then
            // ".vvs-lock".
            QFile lock(folder.filePath(u".film.vvp.vvs-lock"_s));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // The process id is taken to belong to no running process. The host name is this
            // machine's, so the id can be checked here; a lock from another host could not be
            // judged that way.
            lock.write("999999\ndizuvadad-studio\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        }
        MainWindow window;
        window.openProject(path);
        QCOMPARE(onlyMarker(window.project), u"film"_s);
        QVERIFY(!window.windowTitle().contains(u"(read-only)"_s));
        // A second window proves that the first really took the lock over and did not merely
        // ignore the old file.
        MainWindow second;
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Cancel)});
        second.openProject(path);
        QCOMPARE(answers.titles, QStringList{u"Project in use"_s});
    }

    // One file reached by two names (a link to the file, or a linked folder)
    // has one lock: the second editor is asked whichever name it uses, and
    // the first reopening it by the other name is not asked about itself.
    void lockFollowsTheFileNotTheName_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("secondName");
        QTest::newRow("real, then a link to the file") << u"real/film.vvp"_s << u"link.vvp"_s;
        QTest::newRow("a link to the file, then real") << u"link.vvp"_s << u"real/film.vvp"_s;
        QTest::newRow("real, then through a linked folder") << u"real/film.vvp"_s << u"folder/film.vvp"_s;
    }

    // Builds one real file with two other ways to reach it: a link to the file and a link to its
    // folder.
    void lockFollowsTheFileNotTheName()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, secondName);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(u"real"_s));
        const QString real = root.filePath(u"real/film.vvp"_s);
        writeProject(real, u"film"_s);
        QVERIFY(QFile::link(real, root.filePath(u"link.vvp"_s)));
        QVERIFY(QFile::link(root.filePath(u"real"_s), root.filePath(u"folder"_s)));

        MainWindow first;
        first.openProject(root.filePath(firstName));
        QCOMPARE(onlyMarker(first.project), u"film"_s);
        MainWindow second;
        {
            ModalAnswers answers({ModalAnswers::button(QMessageBox::Cancel)});
            second.openProject(root.filePath(secondName));
            QCOMPARE(answers.titles, QStringList{u"Project in use"_s});
        }
        // The second window was cancelled, so nothing was loaded into it.
        QCOMPARE(onlyMarker(second.project), QString());
        // A lock named after the link would lie in the root folder, and two editors using
        // different names would then miss each other. Hidden entries must be asked for, since the
        // name begins with a dot.
        QCOMPARE(QDir(root.path()).entryList({u".*.vvs-lock"_s}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(root.filePath(u"real"_s)).entryList({u".*.vvs-lock"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u".film.vvp.vvs-lock"_s});

        // The first editor, opening and saving by the other name, keeps its
        // own lock and asks nothing.
        {
            // Expects no dialog, yet holds one handler. With an empty list a question would be
            // neither recorded nor closed, and the test would hang instead of failing.
            ModalAnswers none({ModalAnswers::cancel()});
            first.openProject(root.filePath(secondName));
            first.project.addMarker(1000000, u"again"_s);
            QVERIFY(first.saveProject(false));
            QCOMPARE(none.titles, QStringList());
        }
        // A save by way of the link must write to the file behind it, not replace the link with a
        // file of its own.
        QVERIFY(QFileInfo(root.filePath(u"link.vvp"_s)).isSymLink());
        // A third window shows that the first still holds the lock after reopening and saving
        // under the other name.
        MainWindow third;
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Cancel)});
        third.openProject(real);
        QCOMPARE(answers.titles, QStringList{u"Project in use"_s});
    }

    // Editor A saves; editor B, which read the file earlier, saves after
    // it: B is asked, and only "Overwrite" replaces A's save.
    void saveOverAFileChangedOnDiskAsks_data()
    {
        QTest::addColumn<QString>("answer"); // empty: Cancel
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("inCopy");
        // The file as A leaves it. B never sees "by A", so B's version holds "c0" and "by B" and
        // replaces A's marker instead of joining it.
        const QStringList first{u"c0"_s, u"by A"_s};
        const QStringList second{u"c0"_s, u"by B"_s};
        QTest::newRow("cancel") << QString() << first << QStringList();
        QTest::newRow("overwrite") << u"Overwrite"_s << second << QStringList();
        QTest::newRow("save as a copy") << u"Save as a copy..."_s << first << second;
    }

    // A opens first and holds the lock, and B opens anyway. Both have read the same content, so
    // whoever saves second works from an outdated copy.
    void saveOverAFileChangedOnDiskAsks()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, inCopy);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"shared.vvp"_s);
        const QString copy = folder.filePath(u"copy.vvp"_s);
        writeProject(path, u"c0"_s);
        MainWindow a;
        a.openProject(path);
        MainWindow b;
        {
            ModalAnswers anyway({ModalAnswers::buttonText(u"Open anyway"_s)});
            b.openProject(path);
            QVERIFY(anyway.allAnswered());
        }
        a.project.addMarker(2000000, u"by A"_s);
        // A's own save must not count as a foreign change, and no handler is there to answer a
        // question.
        QVERIFY(a.saveProject(false)); // nothing changed under A: no question
        b.project.addMarker(2000000, u"by B"_s);

        QList<std::function<void(QWidget *)>> handlers;
        handlers << (answer.isEmpty() ? ModalAnswers::button(QMessageBox::Cancel) : ModalAnswers::buttonText(answer));
        // Only the copy row brings up a second dialog, the one that asks for the copy's name.
        if (!inCopy.isEmpty())
            handlers << ModalAnswers::fileName(copy);
        ModalAnswers answers(handlers);
        // Saving as a copy counts as a successful save, so only Cancel returns false.
        QCOMPARE(b.saveProject(false), answer.isEmpty() ? false : true);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles.value(0), u"Project changed on disk"_s);
        QCOMPARE(markersInFile(path), onDisk);
        // In the rows without a copy the file does not exist and reads as an empty list, which
        // matches the empty column.
        QCOMPARE(markersInFile(copy), inCopy);
        QCOMPARE(b.dirty, answer.isEmpty());
    }

    void closeSequence()
    {
        MainWindow window;
        window.project.addMarker(0, u"edit"_s);
        window.autosave();
        {
            ModalAnswers answers({ModalAnswers::button(QMessageBox::Cancel)});
            // Events start out as accepted, so the check below passes only if closeEvent() refuses
            // the event itself.
            QCloseEvent refused;
            // Called directly, so the window stays alive in either case and can be asked a second
            // time below.
            window.closeEvent(&refused);
            QVERIFY(!refused.isAccepted());
            QVERIFY(QFile::exists(ownAutosave()));
            // The layout is stored only once the close goes ahead, not when the user cancels.
            QVERIFY(!QSettings().contains(u"ui/windowGeometry"_s));
        }
        ModalAnswers answers({ModalAnswers::button(QMessageBox::Discard)});
        QCloseEvent accepted;
        window.closeEvent(&accepted);
        QVERIFY(accepted.isAccepted());
        QVERIFY(!QFile::exists(ownAutosave()));
        // The lock is released by the close itself, as the window object still exists here.
        QVERIFY(!QFile::exists(recoveryFolder() + u'/' + ownBase() + u".lock"_s));
        const QSettings settings;
        QVERIFY(settings.contains(u"ui/windowGeometry"_s));
        QVERIFY(settings.contains(u"ui/windowState"_s));
        QVERIFY(settings.contains(u"ui/workspaceSplitter"_s));
    }
};

} // namespace vvs

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(vvs::MainWindowTest)
#include "tst_mainwindowsession.moc"
