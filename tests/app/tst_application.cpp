/*
 * Tests what vvs::Application sets up: names, logs folder, style sheet and the translation of
 * texts. The executable has two roles. Run normally it is the test program, with an English
 * interface; started with the probe variable set, it builds an Application, prints the texts it
 * sees as one JSON object and exits. runProbe joins the two: it stores the language setting,
 * starts the child under a chosen locale and parses its output, which the language tests then
 * compare by key.
 */
#include "app/application.h"
#include "app/text/phraselookup.h"
#include "app/text/translation.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace {

// The interface language is fixed once per process, so each language case
// runs in a child copy of this executable that reports what it saw.
const char probeVariable[] = "VVS_TEST_LANGUAGE_PROBE";

// button() gives null for a standard button the box does not have; the empty text then fails the
// comparison in the parent.
QString buttonText(QMessageBox &box, QMessageBox::StandardButton which)
{
    const QAbstractButton *button = box.button(which);
    return button ? button->text() : QString();
}

// The child's side of runProbe. The Application comes first because the message box and the
// translations need it. Standard output is parsed as JSON as a whole, so nothing else may be
// printed there. The keys must match those used in the test rows.
int runLanguageProbe(int argc, char **argv)
{
    vvs::Application app(argc, argv);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    QJsonObject report;
    // One English and one Japanese literal, because source texts come in both languages: in either
    // interface one of them has to be translated and the other kept.
    report[QStringLiteral("openError")] = vvs::tr("Open error");
    report[QStringLiteral("stopNow")] = vvs::tr("中止");
    report[QStringLiteral("yesButton")] = buttonText(box, QMessageBox::Yes);
    report[QStringLiteral("noButton")] = buttonText(box, QMessageBox::No);
    report[QStringLiteral("cancelButton")] = buttonText(box, QMessageBox::Cancel);
    // QGnomeTheme is the context in which Qt's GNOME platform theme looks up its button texts.
    // Asking for them directly tests those texts without running under that desktop.
    report[QStringLiteral("desktopCancel")] = QCoreApplication::translate("QGnomeTheme", "&Cancel");
    report[QStringLiteral("desktopClose")] = QCoreApplication::translate("QGnomeTheme", "&Close");
    report[QStringLiteral("desktopSave")] = QCoreApplication::translate("QGnomeTheme", "&Save");
    report[QStringLiteral("desktopDiscard")] =
        QCoreApplication::translate("QGnomeTheme", "Close without Saving");
    // Texts of Qt's own dialogs that the phrase table does not hold.
    report[QStringLiteral("basicColors")] = QCoreApplication::translate("QColorDialog", "&Basic colors");
    report[QStringLiteral("pickScreenColor")] =
        QCoreApplication::translate("QColorDialog", "&Pick Screen Color");
    report[QStringLiteral("fileType")] = QCoreApplication::translate("QFileDialog", "Files of type:");
    report[QStringLiteral("dataSize")] = vvs::formattedDataSize(0);
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

// Asks the phrase table itself for the Japanese text, so the result does not depend on the English
// interface of this process. An empty result is taken as a missing row by japaneseStandardButtons.
QString japanese(const char *english)
{
    return vvs::lookupPhrase(QString::fromUtf8(english), true);
}

} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT
private slots:
    // main sets none of these names, so they must come from the Application constructor. The
    // settings file is checked too, since its path is derived from them.
    void identity()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("DizuVadad Studio"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("DizuVadad"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.4.1"));
        QVERIFY(QSettings().fileName().contains(QStringLiteral("DizuVadad Studio")));
        // The icon comes from a resource that may not be built in yet.
        QCOMPARE(qApp->windowIcon().isNull(), !QFile::exists(QStringLiteral(":/icons/app.ico")));
    }

    // Nothing in the test creates the folder; it has to be there once the Application has been
    // built.
    void logsFolderExists()
    {
        const QString logs = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/logs");
        QVERIFY2(QDir(logs).exists(), qPrintable(logs));
    }

    void styleSheetIsApplied()
    {
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY(!qApp->styleSheet().contains(QLatin1Char('@')));
    }

    // This process runs without "ui/language" on an English system locale.
    void englishInterfaceTranslatesBothWays_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("japanese literal") << QStringLiteral("中止") << QStringLiteral("Stop now");
        QTest::newRow("english literal kept") << QStringLiteral("Open error")
                                              << QStringLiteral("Open error");
        QTest::newRow("no row") << QStringLiteral("no such phrase") << QStringLiteral("no such phrase");
        QTest::newRow("differs in a space") << QStringLiteral("中止 ") << QStringLiteral("中止 ");
        QTest::newRow("differs in case") << QStringLiteral("open error") << QStringLiteral("open error");
        QTest::newRow("empty") << QString() << QString();
    }

    // The lookup is exact: one more space or another case is a miss, and a miss gives back the
    // literal unchanged. Only the Japanese literal has another text in this interface.
    void englishInterfaceTranslatesBothWays()
    {
        QFETCH(QString, literal);
        QFETCH(QString, expected);
        // Kept in a variable because the calls below use pointers into it.
        const QByteArray utf8 = literal.toUtf8();
        QCOMPARE(vvs::tr(utf8.constData()), expected);
        // Every route into the translator gives the same answer.
        QCOMPARE(QObject::tr(utf8.constData()), expected);
        // The last argument is the plural count, -1 for none. Together with the next line this
        // shows that context, disambiguation and count have no influence on the answer.
        QCOMPARE(QObject::staticMetaObject.tr(utf8.constData(), nullptr, -1), expected);
        QCOMPARE(QCoreApplication::translate("AnyContext", utf8.constData(), "note", 3), expected);
    }

    void languageIsFixedForTheRun()
    {
        // Stores another language while the program runs; the texts must stay English, as chosen
        // at the start. The key is taken out afterwards because settings outlive the process.
        QSettings().setValue(QStringLiteral("ui/language"), QStringLiteral("ja"));
        QCOMPARE(vvs::tr("中止"), QStringLiteral("Stop now"));
        QCOMPARE(vvs::tr("Open error"), QStringLiteral("Open error"));
        QSettings().remove(QStringLiteral("ui/language"));
    }

    // A stored language wins over the system locale. Only the exact text "en" gives English; other
    // stored values, even an empty text or "EN", give Japanese. Without a stored value a Japanese
    // locale gives Japanese, and other locales give English.
    void languageChoice_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: the key is absent
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<bool>("japaneseInterface");
        QTest::newRow("ja") << QVariant(QStringLiteral("ja")) << "C.UTF-8" << true;
        QTest::newRow("en on a Japanese system") << QVariant(QStringLiteral("en")) << "ja_JP.UTF-8" << false;
        QTest::newRow("absent, Japanese system") << QVariant() << "ja_JP.UTF-8" << true;
        QTest::newRow("absent, German system") << QVariant() << "de_DE.UTF-8" << false;
        QTest::newRow("absent, C locale") << QVariant() << "C.UTF-8" << false;
        QTest::newRow("empty text") << QVariant(QString()) << "C.UTF-8" << true;
        QTest::newRow("EN in capitals") << QVariant(QStringLiteral("EN")) << "C.UTF-8" << true;
        QTest::newRow("other language") << QVariant(QStringLiteral("fr")) << "C.UTF-8" << true;
    }

    // Checks both literals in each case, so an interface that merely returned its input would fail
    // on one of them.
    void languageChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, systemLocale);
        QFETCH(bool, japaneseInterface);

        const QJsonObject report = runProbe(stored, systemLocale);
        if (japaneseInterface) {
            QCOMPARE(report.value(QStringLiteral("openError")).toString(),
                     QStringLiteral("開くときのエラー"));
            QCOMPARE(report.value(QStringLiteral("stopNow")).toString(), QStringLiteral("中止"));
        } else {
            QCOMPARE(report.value(QStringLiteral("openError")).toString(), QStringLiteral("Open error"));
            QCOMPARE(report.value(QStringLiteral("stopNow")).toString(), QStringLiteral("Stop now"));
        }
    }

    // The same Japanese words are expected from Qt's message box and from the desktop theme's
    // texts. Qt's "Close without Saving" has to come out as the table's row for "Discard".
    void japaneseStandardButtons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message box yes") << "yesButton" << QStringLiteral("はい(&Y)");
        QTest::newRow("message box no") << "noButton" << QStringLiteral("いいえ(&N)");
        QTest::newRow("message box cancel") << "cancelButton" << japanese("Cancel");
        QTest::newRow("desktop cancel") << "desktopCancel" << japanese("Cancel");
        QTest::newRow("desktop close") << "desktopClose" << japanese("Close");
        QTest::newRow("desktop save") << "desktopSave" << japanese("Save");
        QTest::newRow("desktop discard") << "desktopDiscard" << japanese("Discard");
    }

    void japaneseStandardButtons()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A missing phrase and a missing JSON key both give an empty string, so without this check
        // the comparison below could pass with nothing translated.
        QVERIFY2(!expected.isEmpty(), "the phrase table has no row for this button");
        // The C locale leaves the stored setting as the only source of Japanese.
        const QJsonObject report = runProbe(QStringLiteral("ja"), QStringLiteral("C.UTF-8"));
        QCOMPARE(report.value(key).toString(), expected);
    }

    // Qt's own dialogs follow the interface language through the system's
    // Qt translations, and the data sizes Qt writes follow it too, whatever
    // the system's locale; the English interface keeps Qt's own texts.
    void qtDialogTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::newRow("colour dialog") << "basicColors" << QStringLiteral("&Basic colors");
        QTest::newRow("screen colour picker") << "pickScreenColor" << QStringLiteral("&Pick Screen Color");
        QTest::newRow("file dialog") << "fileType" << QStringLiteral("Files of type:");
        QTest::newRow("data size") << "dataSize" << QStringLiteral("0 bytes");
    }

    void qtDialogTextsFollowTheLanguage()
    {
        QFETCH(QString, key);
        QFETCH(QString, english);
        // Covers hiragana, katakana and the common CJK ideographs. One such character is enough:
        // the exact wording belongs to the installed Qt translations and may differ between
        // systems.
        static const QRegularExpression kana(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
        const QString japaneseText =
            runProbe(QStringLiteral("ja"), QStringLiteral("C.UTF-8")).value(key).toString();
        QVERIFY2(japaneseText.contains(kana), qPrintable(japaneseText));
        // Language and system locale are set against each other in both runs, Japanese on C and
        // English on ja_JP, so following the locale by mistake shows up.
        QCOMPARE(runProbe(QStringLiteral("en"), QStringLiteral("ja_JP.UTF-8")).value(key).toString(), english);
    }

    // In English the desktop's texts stay exactly as Qt passes them, mnemonics included. "Close
    // without Saving" must not become the table's "Discard".
    void englishKeepsDesktopButtonTexts()
    {
        const QJsonObject report = runProbe(QStringLiteral("en"), QStringLiteral("C.UTF-8"));
        QCOMPARE(report.value(QStringLiteral("desktopCancel")).toString(), QStringLiteral("&Cancel"));
        QCOMPARE(report.value(QStringLiteral("desktopDiscard")).toString(),
                 QStringLiteral("Close without Saving"));
        QCOMPARE(report.value(QStringLiteral("yesButton")).toString(), QStringLiteral("&Yes"));
    }

private:
    // Runs this executable again as a probe and returns its report. An invalid stored value means
    // the key is absent. On failure the object is empty, so lookups give empty strings and the
    // callers' comparisons fail.
    static QJsonObject runProbe(const QVariant &stored, const QString &systemLocale)
    {
        {
            // The inner block ends the life of this object before the child starts; its destructor
            // writes the change to disk, where the child reads it.
            QSettings settings;
            if (stored.isValid())
                settings.setValue(QStringLiteral("ui/language"), stored);
            else
                settings.remove(QStringLiteral("ui/language"));
        }

        // Starts from a copy of the parent's environment, so that the child finds the same home
        // folder and with it the same settings file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(probeVariable), QStringLiteral("1"));
        // LC_ALL overrides LANG and the single LC_ variables, so a locale set on the test machine
        // cannot leak into the result.
        environment.insert(QStringLiteral("LC_ALL"), systemLocale);
        environment.insert(QStringLiteral("LANG"), systemLocale);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        // False after 30 seconds, and also when the child could not be started.
        const bool finished = child.waitForFinished(30000);
        // Done before the result is judged, so a failed probe leaves no language behind for the
        // next test either.
        QSettings().remove(QStringLiteral("ui/language"));
        if (!finished || child.exitCode() != 0) {
            qWarning() << "probe failed" << child.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    }
};

// The variable is checked before anything else: a child that went on to the tests would start
// children of its own. QTEST_MAIN is not used because the tests need a vvs::Application, built
// before qExec, in place of a plain QApplication.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(probeVariable))
        return runLanguageProbe(argc, argv);
    vvs::Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
