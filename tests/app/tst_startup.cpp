/*
 * Checks the decisions made at start-up: which argument is opened as a project, whether the
 * welcome window shows, how long the splash stays, and how the screenshot size, actions and delay
 * are read. Apart from productPictures, each test is driven by a table: a slot ending in _data
 * fills the rows, and the slot with the same name runs once per row. initTestCase runs before them
 * all and sets up what they share, namely the settings names, a folder of sample files and the
 * current directory.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The QSettings made without arguments in decideWelcome finds its store through these two
        // names, so they are set before any test runs.
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
        QVERIFY(m_folder.isValid());
        // The files stay empty, as the rows in projectToOpen_data depend on names and existence
        // alone. Opening for writing is what creates each one.
        for (const QString &name : {u"a.txt"_s, u"B.VVP"_s, u"c.vvp"_s, u"x.vvp"_s, u"c.vvp.bak"_s}) {
            QFile file(m_folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(m_folder.path()).mkdir(u"dir.vvp"_s));
        // Relative arguments are taken relative to the working folder.
        QVERIFY(QDir::setCurrent(m_folder.path()));
    }

    void projectToOpen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // "a.txt" exists but has the wrong suffix, and "c.vvp" would qualify but comes after
        // "B.VVP".
        QTest::newRow("first project wins, any case") << QStringList{u"a.txt"_s, u"B.VVP"_s, u"c.vvp"_s} << u"B.VVP"_s;
        // "y.vvp" is never created, so a fitting suffix is not enough without a file behind it.
        QTest::newRow("missing file is passed over") << QStringList{u"y.vvp"_s, u"x.vvp"_s} << u"x.vvp"_s;
        QTest::newRow("a folder named .vvp qualifies") << QStringList{u"dir.vvp"_s} << u"dir.vvp"_s;
        QTest::newRow("suffix must end the name") << QStringList{u"c.vvp.bak"_s} << QString();
        QTest::newRow("nothing that qualifies") << QStringList{u"a.txt"_s, u"--verbose"_s} << QString();
        QTest::newRow("no arguments") << QStringList{} << QString();
        // absoluteFilePath returns a path that is already absolute unchanged, so this row can
        // share the comparison in projectToOpen.
        const QString absolute = m_folder.filePath(u"c.vvp"_s);
        QTest::newRow("absolute path") << QStringList{absolute} << absolute;
    }

    void projectToOpen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // Rows hold bare names, while the result must be absolute: "x.vvp" is expected as the
        // folder's path plus "/x.vvp". The empty case is kept apart because resolving an empty
        // name would give the folder itself.
        QCOMPARE(vvs::projectToOpen(arguments),
                 expected.isEmpty() ? QString() : QDir(m_folder.path()).absoluteFilePath(expected));
    }

    void decideWelcome_data()
    {
        QTest::addColumn<QVariant>("hasRun");      // invalid: key missing
        QTest::addColumn<QVariant>("showWelcome"); // invalid: key missing
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("firstRun");
        const QVariant missing;
        QTest::newRow("first run") << missing << missing << false << true << true;
        // On a first run an open project does not hold back the welcome window. On a later run it
        // does, even with showWelcome stored as true, as the last row shows.
        QTest::newRow("first run with a project") << missing << missing << true << true << true;
        QTest::newRow("first run ignores showWelcome") << missing << QVariant(false) << false << true << true;
        // A stored false counts as a first run just like a missing key, and again overrides
        // showWelcome.
        QTest::newRow("hasRun stored false") << QVariant(false) << QVariant(false) << true << true << true;
        QTest::newRow("later run, default") << QVariant(true) << missing << false << true << false;
        QTest::newRow("later run, switched off") << QVariant(true) << QVariant(false) << false << false << false;
        QTest::newRow("later run with a project") << QVariant(true) << QVariant(true) << true << false << false;
    }

    void decideWelcome()
    {
        QFETCH(QVariant, hasRun);
        QFETCH(QVariant, showWelcome);
        QFETCH(bool, opened);
        QFETCH(bool, show);
        QFETCH(bool, firstRun);
        QSettings settings;
        // The store outlives a single row, so without this a key written by one row would still be
        // there for a row that needs it missing.
        settings.clear();
        // An invalid variant means the key must be absent. Storing it would create the key, and
        // the contains check at the end would then fail.
        if (hasRun.isValid())
            settings.setValue(u"ui/hasRun"_s, hasRun);
        if (showWelcome.isValid())
            settings.setValue(u"ui/showWelcome"_s, showWelcome);

        const vvs::WelcomeDecision decision = vvs::decideWelcome(settings, opened);
        QCOMPARE(decision.show, show);
        QCOMPARE(decision.firstRun, firstRun);
        // Deciding writes nothing.
        QCOMPARE(settings.contains(u"ui/hasRun"_s), hasRun.isValid());
    }

    void remainingSplashMs_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("remaining");
        QTest::newRow("just shown") << qint64(0) << 1200;
        // The expected value is 1200 minus the elapsed time, but not below zero: 500 leaves 700,
        // while 5000 gives 0 and not -3800.
        QTest::newRow("part way") << qint64(500) << 700;
        QTest::newRow("exactly the minimum") << qint64(1200) << 0;
        QTest::newRow("slow start") << qint64(5000) << 0;
    }

    void remainingSplashMs()
    {
        QFETCH(qint64, elapsed);
        QFETCH(int, remaining);
        QCOMPARE(vvs::remainingSplashMs(elapsed), remaining);
    }

    void parseScreenshotSize_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QSize>("size");
        QTest::newRow("width x height") << "1280x720"_ba << true << QSize(1280, 720);
        // Only the split at a small "x" decides validity: two parts are accepted, and a part that
        // is empty or not a number becomes 0. "abcxdef" passes because it holds exactly one "x",
        // while "1x2x3" fails with three parts.
        QTest::newRow("missing height reads 0") << "1280x"_ba << true << QSize(1280, 0);
        QTest::newRow("not numbers read 0") << "abcxdef"_ba << true << QSize(0, 0);
        QTest::newRow("capital X") << "1280X720"_ba << false << QSize();
        QTest::newRow("other separator") << "1280*720"_ba << false << QSize();
        QTest::newRow("three parts") << "1x2x3"_ba << false << QSize();
        QTest::newRow("unset") << QByteArray() << false << QSize();
    }

    void parseScreenshotSize()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        QFETCH(QSize, size);
        const std::optional<QSize> parsed = vvs::parseScreenshotSize(value);
        QCOMPARE(parsed.has_value(), valid);
        // An empty optional must not be dereferenced, so the size is compared only in rows that
        // expect one.
        if (valid)
            QCOMPARE(*parsed, size);
    }

    void screenshotActions_data()
    {
        QTest::addColumn<QByteArray>("actions");
        QTest::addColumn<int>("requestedDelay");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("delay");
        // An empty action string gives no delay at all, whatever was requested. Any other string
        // waits at least 600, so 100 is raised to 600 and 2500 stays.
        QTest::newRow("no actions, no wait") << QByteArray() << 5000 << QStringList{} << 0;
        QTest::newRow("unreadable delay") << "New"_ba << 0 << QStringList{u"New"_s} << 600;
        QTest::newRow("short delay raised") << "New"_ba << 100 << QStringList{u"New"_s} << 600;
        QTest::newRow("long delay kept") << "New;Save As..."_ba << 2500 << QStringList{u"New"_s, u"Save As..."_s}
                                         << 2500;
        // The delay looks at the raw string and not at the parsed names: ";;" yields no names but
        // is not empty, so the minimum still applies.
        QTest::newRow("separators only still wait") << ";;"_ba << 0 << QStringList{} << 600;
        // The empty part between the two semicolons is dropped, while the leading space and the
        // "&" survive.
        QTest::newRow("names are not trimmed") << " New;;&File"_ba << 0 << QStringList{u" New"_s, u"&File"_s} << 600;
    }

    void screenshotActions()
    {
        QFETCH(QByteArray, actions);
        QFETCH(int, requestedDelay);
        QFETCH(QStringList, names);
        QFETCH(int, delay);
        QCOMPARE(vvs::screenshotActionNames(actions), names);
        QCOMPARE(vvs::screenshotDelayMs(actions, requestedDelay), delay);
    }

    // The splash and the icon are compiled in with the sizes the shell expects.
    void productPictures()
    {
        const QImage splash(u":/splash.png"_s);
        QCOMPARE(splash.size(), QSize(1000, 620));
        // This looks at the image format and not at its pixels, so a fully opaque picture saved
        // with an alpha channel fails too.
        QVERIFY(!splash.hasAlphaChannel());

        QImageReader icon(u":/icons/app.ico"_s);
        QCOMPARE(icon.imageCount(), 7);
        QList<int> sizes;
        for (int i = 0; i < icon.imageCount(); ++i) {
            QVERIFY(icon.jumpToImage(i));
            const QImage image = icon.read();
            QCOMPARE(image.width(), image.height());
            QVERIFY(image.hasAlphaChannel());
            sizes << image.width();
        }
        // The comparison includes the order, so the pictures inside the icon must be stored from
        // smallest to largest.
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    }

private:
    // Created with the test object, so it exists before initTestCase fills it, and removed from
    // disk with its contents when the object is destroyed.
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
