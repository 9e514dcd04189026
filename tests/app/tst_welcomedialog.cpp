/*
 * Drives the welcome dialog from inside its own blocking call and checks what it leaves in the
 * settings. A data row seeds the ui/showWelcome key or leaves it out, whenDialogShows starts a
 * polling timer, and only then does welcomeDialog run. The handler reads the widgets, clicks the
 * check box if asked and closes the dialog. The checks afterwards use values the handler captured,
 * since the dialog may be gone by then.
 */
#include "app/welcomedialog.h"

#include "whendialogshows.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

class WelcomeDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A QSettings built without arguments finds its store by these two names, so they must be
        // set before the first one is made.
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    void storesChoiceHoweverClosed_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QVariant>("stored"); // invalid: key missing
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first run, OK") << true << QVariant() << false << u"ok"_s << u"Start editing"_s << true;
        QTest::newRow("untick then OK") << true << QVariant() << true << u"ok"_s << u"Start editing"_s << false;
        QTest::newRow("untick then Escape") << false << QVariant(true) << true << u"escape"_s << u"Close"_s << false;
        QTest::newRow("tick again, window closed") << false << QVariant(false) << true << u"close"_s << u"Close"_s
                                                   << true;
        QTest::newRow("kept off, Escape") << false << QVariant(false) << false << u"escape"_s << u"Close"_s << false;
    }

    void storesChoiceHoweverClosed()
    {
        QFETCH(bool, firstRun);
        QFETCH(QVariant, stored);
        QFETCH(bool, toggle);
        QFETCH(QString, closeBy);
        QFETCH(QString, buttonText);
        QFETCH(bool, expected);
        {
            // The inner block destroys this object before the dialog opens, so its pending changes
            // are written out by then.
            QSettings settings;
            settings.clear();
            if (stored.isValid())
                settings.setValue(u"ui/showWelcome"_s, stored);
        }

        // Turns null by itself when the dialog is destroyed, which the last check relies on.
        QPointer<QDialog> seen;
        QString shownButton;
        bool initiallyChecked = false;
        whenDialogShows([&](QDialog *dialog) {
            seen = dialog;
            auto *box = dialog->findChild<QCheckBox *>();
            initiallyChecked = box->isChecked();
            shownButton = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text();
            if (toggle)
                box->click();
            if (closeBy == u"ok"_s)
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            else if (closeBy == u"escape"_s)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        vvs::welcomeDialog(nullptr, firstRun);

        QCOMPARE(shownButton, buttonText);
        // Without a stored value the box must start ticked.
        QCOMPARE(initiallyChecked, stored.isValid() ? stored.toBool() : true);
        QCOMPARE(QSettings().value(u"ui/showWelcome"_s).toBool(), expected);
        // The dialog deletes itself once it has closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(seen.isNull());
    }
};

QTEST_MAIN(WelcomeDialogTest)
#include "tst_welcomedialog.moc"
