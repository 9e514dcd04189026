#include "app/text/translation.h"

#include <QCoreApplication>
#include <QTest>

class TranslationTest : public QObject
{
    Q_OBJECT
private slots:
    void untranslatedLiteralComesBack()
    {
        QCOMPARE(vvs::tr("no such phrase at all"), QStringLiteral("no such phrase at all"));
        QCOMPARE(vvs::tr("中止"), QStringLiteral("中止"));
    }
};

QTEST_GUILESS_MAIN(TranslationTest)
#include "tst_translation.moc"
