/*
 * Tests the settings, about and shortcuts dialogs, the emptying of the cache and the paths at
 * which file dialogs start. A dialog is driven by a callback handed to whenDialogShows before the
 * dialog function is called; the callback works the widgets, notes what it saw and presses a
 * button, and the checks follow once the call has returned. init resets theme, settings and cache
 * folder before each test and data row, so that none depends on an earlier one. The tests write to
 * and delete from the real standard locations of the user who runs them.
 */
#include "app/appdialogs.h"
#include "app/dialoghelpers.h"
#include "app/theme.h"

#include "whendialogshows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace {

// The location is built from the organization and application names, so it is right only after
// initTestCase has set them.
QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

// Makes the missing parent folders first. A failed QVERIFY returns from this helper alone: the
// test is marked as failed, but its caller goes on.
void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// The dialog texts are compared as whole strings, so this has to format as the program does: two
// decimals and IEC units. In an English locale 2048 bytes read "2.00 KiB".
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

// Finds a box by the data of one of its items, which does not change with the interface language
// or the layout. Data used here must occur in one box only, since the first match wins.
QComboBox *comboHolding(QDialog *dialog, const QString &data)
{
    const auto boxes = dialog->findChildren<QComboBox *>();
    for (QComboBox *box : boxes)
        if (box->findData(data) >= 0)
            return box;
    return nullptr;
}

// Expects a dialog with a button box that holds the given button. The click closes the dialog and
// so lets the blocked dialog call return.
void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

} // namespace

class AppDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // QSettings and the cache location both depend on these names, so they are set before the
    // first init. The about dialog's heading is also compared with the name and version given
    // here.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
        QCoreApplication::setApplicationVersion(u"1.4.1"_s);
    }

    // Settings are cleared after the mode is set, so ui/theme is absent at the start of each test
    // even if setMode stores it; okWritesLanguageAndFolder relies on that.
    void init()
    {
        vvs::Theme::instance().setMode(vvs::ThemeMode::Dark);
        QSettings().clear();
        QDir(cacheFolder()).removeRecursively();
    }

    void emptyingRemovesOnlyTheCacheFolders()
    {
        const QString cache = cacheFolder();
        const QStringList own = {u"Thumbnails"_s, u"Waveforms"_s, u"Proxies"_s, u"Preview"_s,
                                 u"Stabilize"_s,  u"Filmstrips"_s, u"Angles"_s};
        // Each folder gets a different total, from 1100 to 1700 bytes, so the sum also tells which
        // one was missed. All seven make 2800 + 7000 = 9800 bytes.
        qint64 ownBytes = 0;
        for (int i = 0; i < own.size(); ++i) {
            writeFile(cache + '/' + own.at(i) + u"/a.bin"_s, 100 * (i + 1));
            writeFile(cache + '/' + own.at(i) + u"/deeper/b.bin"_s, 1000);
            ownBytes += 100 * (i + 1) + 1000;
        }
        // These 3000 + 500 bytes are not in one of the program's cache folders. They count in the
        // measured size, 13300 in all, but must survive emptying and stay out of the freed amount
        // of 9800.
        writeFile(cache + u"/Recordings/take.wav"_s, 3000);
        writeFile(cache + u"/loose.bin"_s, 500);
        writeFile(cache + u"/Thumbnails/.hidden"_s, 7); // hidden: neither counted nor kept
        QCOMPARE(vvs::folderSize(cache), ownBytes + 3500);
        QCOMPARE(vvs::cacheUsageText(),
                 u"Thumbnails, waveforms, proxies and preview renders are using %1."_s.arg(
                     sizeText(ownBytes + 3500)));

        QCOMPARE(vvs::emptyCache(), u"Freed %1."_s.arg(sizeText(ownBytes)));
        for (const QString &name : own)
            QVERIFY2(!QDir(cache + '/' + name).exists(), qPrintable(name));
        QVERIFY(QFile::exists(cache + u"/Recordings/take.wav"_s));
        QVERIFY(QFile::exists(cache + u"/loose.bin"_s));
        QCOMPARE(vvs::folderSize(cache), qint64(3500));

        // Again, with nothing of its own left: zero bytes freed.
        QCOMPARE(vvs::emptyCache(), u"Freed %1."_s.arg(sizeText(0)));
    }

    // init has removed the cache folder, so both calls meet a path that does not exist and must
    // report zero rather than fail.
    void missingFolderMeasuresZero()
    {
        QCOMPARE(vvs::folderSize(cacheFolder() + u"/nowhere"_s), qint64(0));
        QCOMPARE(vvs::emptyCache(), u"Freed %1."_s.arg(sizeText(0)));
    }

    void cacheButtonEmptiesAndReports()
    {
        writeFile(cacheFolder() + u"/Proxies/p.mp4"_s, 2048);
        writeFile(cacheFolder() + u"/keep.bin"_s, 10);
        QString shown;
        // settingsDialog does not return until the dialog is closed, so the callback has to be in
        // place before the call.
        whenDialogShows([&](QDialog *dialog) {
            const auto buttons = dialog->findChildren<QPushButton *>();
            for (QPushButton *button : buttons)
                if (button->text() == u"Empty the cache"_s)
                    button->click();
            // Read after the click and before Cancel, while the labels still exist. The text must
            // give both numbers: 2048 bytes freed from Proxies and the 10 bytes of keep.bin that
            // remain.
            const auto labels = dialog->findChildren<QLabel *>();
            for (QLabel *label : labels)
                if (label->text().startsWith(u"Freed"_s))
                    shown = label->text();
            press(dialog, QDialogButtonBox::Cancel);
        });
        vvs::settingsDialog(nullptr);
        QCOMPARE(shown, u"Freed %1. Thumbnails, waveforms, proxies and preview renders are using %2."_s.arg(
                            sizeText(2048), sizeText(10)));
    }

    void themeIsPreviewedAndTakenBackOnCancel_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<vvs::ThemeMode>("expected");
        QTest::newRow("cancel") << false << vvs::ThemeMode::Dark;
        QTest::newRow("ok") << true << vvs::ThemeMode::Light;
    }

    // Choosing a theme takes effect at once, before any button is pressed. Cancel must bring back
    // the dark mode set by init, in the running theme as well as in the stored setting.
    void themeIsPreviewedAndTakenBackOnCancel()
    {
        QFETCH(bool, accept);
        QFETCH(vvs::ThemeMode, expected);
        // Both start values differ from what is expected later, so the checks fail if the callback
        // or the dialog never ran.
        vvs::ThemeMode during = vvs::ThemeMode::System;
        bool result = !accept;
        whenDialogShows([&](QDialog *dialog) {
            QComboBox *theme = comboHolding(dialog, u"light"_s);
            QCOMPARE(theme->currentData().toString(), u"dark"_s);
            theme->setCurrentIndex(theme->findData(u"light"_s));
            during = vvs::Theme::instance().mode();
            press(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        result = vvs::settingsDialog(nullptr);
        QCOMPARE(result, accept);
        QCOMPARE(during, vvs::ThemeMode::Light);
        QCOMPARE(vvs::Theme::instance().mode(), expected);
        QCOMPARE(QSettings().value(u"ui/theme"_s).toString(), vvs::Theme::modeName(expected));
        // Language and folder are written only on OK.
        QCOMPARE(QSettings().contains(u"ui/language"_s), accept);
    }

    // Null and empty strings mean different things in these columns: QString() leaves the field
    // alone or expects the movies folder, while u""_s clears the field and expects an empty
    // setting.
    void okWritesLanguageAndFolder_data()
    {
        QTest::addColumn<QVariant>("storedLanguage"); // invalid: not stored
        QTest::addColumn<QString>("shownLanguage");
        QTest::addColumn<QString>("typedFolder");    // null: left as shown
        QTest::addColumn<QString>("expectedFolder"); // null: the movies folder
        QTest::newRow("defaults") << QVariant() << u"en"_s << QString() << QString();
        QTest::newRow("stored ja, folder cleared") << QVariant(u"ja"_s) << u"ja"_s << u""_s << u""_s;
        // A stored language that is neither ja nor en is shown as Japanese, and OK then overwrites
        // it with ja. The spaces around the typed folder must be stored as typed.
        QTest::newRow("odd language shows Japanese")
            << QVariant(u"fr"_s) << u"ja"_s << u"  /tmp/out "_s << u"  /tmp/out "_s;
    }

    void okWritesLanguageAndFolder()
    {
        QFETCH(QVariant, storedLanguage);
        QFETCH(QString, shownLanguage);
        QFETCH(QString, typedFolder);
        QFETCH(QString, expectedFolder);
        // An invalid variant leaves the key absent, as on a first start; the dialog then shows
        // English in the defaults row.
        if (storedLanguage.isValid())
            QSettings().setValue(u"ui/language"_s, storedLanguage);
        QString shown;
        QString folderShown;
        whenDialogShows([&](QDialog *dialog) {
            shown = comboHolding(dialog, u"en"_s)->currentData().toString();
            auto *folder = dialog->findChild<QLineEdit *>();
            folderShown = folder->text();
            if (!typedFolder.isNull())
                folder->setText(typedFolder);
            press(dialog, QDialogButtonBox::Ok);
        });
        QVERIFY(vvs::settingsDialog(nullptr));

        const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QCOMPARE(shown, shownLanguage);
        // No row stores io/exportFolder beforehand, so the field starts with the movies folder
        // each time, whatever is typed afterwards.
        QCOMPARE(folderShown, movies);
        QSettings settings;
        QCOMPARE(settings.value(u"ui/language"_s).toString(), shownLanguage);
        QCOMPARE(settings.value(u"io/exportFolder"_s).toString(),
                 expectedFolder.isNull() ? movies : expectedFolder);
        QVERIFY(!settings.contains(u"ui/theme"_s)); // untouched theme: nothing written
    }

    void referenceDialogsShowTheirPagesAndClose_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pageText");
        QTest::newRow("about") << true << u"About DizuVadad Studio"_s << u"FFmpeg 5.1"_s;
        QTest::newRow("shortcuts") << false << u"Keyboard shortcuts"_s << u"split at the playhead"_s;
    }

    // One body serves both dialogs; the flag picks the function to call and whether a heading is
    // expected. The texts are copied inside the callback because the widgets may be gone once the
    // call returns.
    void referenceDialogsShowTheirPagesAndClose()
    {
        QFETCH(bool, about);
        QFETCH(QString, title);
        QFETCH(QString, pageText);
        QString shownTitle;
        QString page;
        QString heading;
        whenDialogShows([&](QDialog *dialog) {
            shownTitle = dialog->windowTitle();
            auto *browser = dialog->findChild<QTextBrowser *>();
            page = browser->toPlainText();
            if (auto *label = dialog->findChild<QLabel *>(u"roomHeading"_s))
                heading = label->text();
            // A link click must not replace the page or leave the program.
            QVERIFY(!browser->openLinks() && !browser->openExternalLinks());
            press(dialog, QDialogButtonBox::Close);
        });
        const int result = about ? vvs::aboutDialog(nullptr) : vvs::shortcutsDialog(nullptr);
        // Close has the reject role in a QDialogButtonBox, so the dialog ends as Rejected although
        // nothing was refused.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(shownTitle, title);
        QVERIFY2(page.contains(pageText), qPrintable(page));
        // The shortcuts dialog has no roomHeading label, so heading stays null there.
        QCOMPARE(heading, about ? u"DizuVadad Studio 1.4.1"_s : QString());
    }

    // A file dialog never starts in the program's working folder: a missing,
    // relative or empty start gives the videos folder when there is one,
    // else the home folder; a file name proposed there keeps its name.
    void fileDialogStart_data()
    {
        QTest::addColumn<QString>("given");   // "~" stands for the home folder
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("videosExist");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing folder") << u"~/work"_s << false << false << u"~/work"_s;
        QTest::newRow("empty, no videos folder") << QString() << false << false << u"~"_s;
        QTest::newRow("empty, videos folder") << QString() << false << true << u"~/Videos"_s;
        QTest::newRow("missing folder") << u"~/gone/away"_s << false << false << u"~"_s;
        QTest::newRow("relative folder") << u"work"_s << false << true << u"~/Videos"_s;
        QTest::newRow("file in an existing folder") << u"~/work/a.mp4"_s << true << true << u"~/work/a.mp4"_s;
        QTest::newRow("file in a missing folder") << u"~/Videos/a.mp4"_s << true << false << u"~/a.mp4"_s;
        QTest::newRow("bare file name") << u"Untitled.srt"_s << true << true << u"~/Videos/Untitled.srt"_s;
        QTest::newRow("no file at all") << QString() << true << false << u"~"_s;
    }

    // Each row builds its folders under the home folder, turns "~" into the real path and calls
    // the file or the folder variant. With a home of /tmp/h, "~/Videos/a.mp4" without a videos
    // folder must give /tmp/h/a.mp4.
    void fileDialogStart()
    {
        QFETCH(QString, given);
        QFETCH(bool, isFile);
        QFETCH(bool, videosExist);
        QFETCH(QString, expected);
        const QDir home = QDir::home();
        QVERIFY(home.mkpath(u"work"_s));
        // Relative names must not be found in the working folder either.
        QVERIFY(QDir::setCurrent(home.filePath(u"work"_s)));
        // Relative to the new working folder, so this makes ~/work/work. The "relative folder" row
        // therefore names a folder that does exist there and must still be turned down.
        QVERIFY(QDir().mkpath(u"work"_s));
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        // The expected paths in the rows spell the folder as ~/Videos, so the platform has to
        // report that same location.
        QCOMPARE(videos, home.filePath(u"Videos"_s));
        if (videosExist)
            QVERIFY(home.mkpath(videos));
        else
            QDir(videos).removeRecursively();
        given.replace(u"~"_s, QDir::homePath());
        expected.replace(u"~"_s, QDir::homePath());
        QCOMPARE(isFile ? vvs::dialogStartFile(given) : vvs::dialogStartFolder(given), expected);
    }
};

QTEST_MAIN(AppDialogsTest)
#include "tst_appdialogs.moc"
