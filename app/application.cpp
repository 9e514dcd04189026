#include "app/application.h"

#include "app/text/phraselookup.h"
#include "app/theme.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

namespace vvs {

namespace {

// Answers every translation from the phrase table, whatever the context, so
// vvs::tr, QObject::tr and Qt's own widgets all get the same text.
class PhraseTranslator : public QTranslator
{
public:
    PhraseTranslator(bool toJapanese, QObject *parent)
        : QTranslator(parent)
        , m_toJapanese(toJapanese)
    {
    }

    ~PhraseTranslator() override = default;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        const QString text = QString::fromUtf8(sourceText ? sourceText : "");
        QString answer = lookupPhrase(text, m_toJapanese);
        if (answer.isNull()) {
            const QString alias = standardButtonAlias(text);
            if (!alias.isNull())
                answer = lookupPhrase(alias, m_toJapanese);
        }
        return answer;
    }

private:
    // Desktop platform themes label some standard buttons in their own
    // words; these mean the same as rows the table already has.
    static QString standardButtonAlias(const QString &text)
    {
        if (text == QLatin1String("&Cancel"))
            return QStringLiteral("Cancel");
        if (text == QLatin1String("&Close"))
            return QStringLiteral("Close");
        if (text == QLatin1String("&Save"))
            return QStringLiteral("Save");
        if (text == QLatin1String("Close without Saving"))
            return QStringLiteral("Discard");
        return QString();
    }

    const bool m_toJapanese;
};

// Decided once per run, by the application object; before it exists the
// stored choice answers.
int g_interfaceJapanese = -1;

bool interfaceIsJapanese()
{
    if (g_interfaceJapanese < 0)
        return storedLanguage() != QLatin1String("en");
    return g_interfaceJapanese == 1;
}

// Qt's own dialogs (colour, file, font) carry texts the phrase table does not
// hold; the system's Qt translations give them in Japanese. Installed before
// the phrase translator, which is asked first and so keeps the last word on
// the texts it has. Without the package the dialogs stay in English.
void installQtTranslations(QCoreApplication *app)
{
    auto *qtbase = new QTranslator(app);
    if (qtbase->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtbase);
    else
        delete qtbase;
}

} // namespace

QString storedLanguage()
{
    const QString fallback = QLocale::system().language() == QLocale::Japanese
        ? QStringLiteral("ja")
        : QStringLiteral("en");
    return QSettings().value(QStringLiteral("ui/language"), fallback).toString();
}

QString formattedDataSize(qint64 bytes)
{
    const QLocale words(interfaceIsJapanese() ? QLocale::Japanese : QLocale::English);
    return words.formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("DizuVadad Studio"));
    setApplicationVersion(QStringLiteral("1.4.1"));
    setOrganizationName(QStringLiteral("DizuVadad"));
    setOrganizationDomain(QStringLiteral("dizuvadad.org"));

    // Without the icon resource the windows keep the platform's default.
    const QString iconPath = QStringLiteral(":/icons/app.ico");
    if (QFile::exists(iconPath))
        setWindowIcon(QIcon(iconPath));

    // The direction is fixed for the run; a new language takes effect at the
    // next start.
    const bool japanese = interfaceIsJapanese();
    g_interfaceJapanese = japanese ? 1 : 0;
    if (japanese)
        installQtTranslations(this);
    installTranslator(new PhraseTranslator(japanese, this));

    Theme &theme = Theme::instance();
    connect(&theme, &Theme::changed, this, [this] { setStyleSheet(Theme::instance().styleSheet()); });
    setStyleSheet(theme.styleSheet());

    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                  + QStringLiteral("/logs"));
}

Application::~Application() = default;

} // namespace vvs
