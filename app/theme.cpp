/*
 * Keeps the palette in force in step with the chosen mode and turns it into style sheet text. The
 * stored mode is read once, at construction; after that setMode and the desktop's colour scheme
 * signal both lead to apply, which replaces the whole token set, and then to changed(), so
 * listeners already find the new palette. styleSheet fills the sheet from the current tokens on
 * each call, which means a sheet taken earlier keeps its old colours.
 */
#include "app/theme.h"

#include "app/systemcolorscheme.h"
#include "app/systemcolorschemeportal.h"

#include <QFile>
#include <QSettings>

#include <utility>

namespace vvs {

namespace {

const QString themeKey = QStringLiteral("ui/theme");

QColor hex(const char *text)
{
    return QColor(QString::fromLatin1(text));
}

} // namespace

Theme &Theme::instance()
{
    // The first call does the real work: it reads the settings, so the application's organization
    // and name must be set by then, and it may block for up to a second while the portal is asked.
    // The scheme source is created without a parent because the constructor adopts it.
    static Theme theme(new PortalColorScheme);
    return theme;
}

Theme::Theme(SystemColorScheme *systemScheme, QObject *parent)
    : QObject(parent)
    , m_systemScheme(systemScheme)
{
    m_mode = modeFromString(QSettings().value(themeKey, QStringLiteral("dark")).toString());
    if (m_systemScheme) {
        m_systemScheme->setParent(this);
        connect(m_systemScheme, &SystemColorScheme::colorSchemeChanged, this,
                &Theme::onColorSchemeChanged);
    }
    // No changed() here, since nobody can be connected yet.
    apply();
}

void Theme::setMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Stored before the signal, so a listener that reads the setting sees the new mode.
    QSettings().setValue(themeKey, modeName(mode));
    apply();
    // Sent even if the colours stay the same, as when going from System on a dark desktop to Dark.
    emit changed();
}

void Theme::apply()
{
    bool light = m_mode == ThemeMode::Light;
    // Only a reported Light gives the light palette; Unknown, Dark and a missing source all end up
    // dark.
    if (m_mode == ThemeMode::System)
        light = m_systemScheme && m_systemScheme->colorScheme() == ColorScheme::Light;
    m_tokens = light ? lightTokens() : darkTokens();
}

void Theme::onColorSchemeChanged()
{
    // A change ignored in a fixed mode is not lost: apply asks the source again when the mode
    // becomes System.
    if (m_mode != ThemeMode::System)
        return;
    apply();
    emit changed();
}

ThemeMode Theme::modeFromString(const QString &text)
{
    if (text == QLatin1String("light"))
        return ThemeMode::Light;
    if (text == QLatin1String("system"))
        return ThemeMode::System;
    // Missing, misspelt or differently cased names such as "Light" end here. The names must match
    // those modeName writes, or a stored mode would not survive a restart.
    return ThemeMode::Dark;
}

QString Theme::modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        break;
    }
    // Dark leaves the switch to get here, so a value outside the enum is named "dark" too.
    return QStringLiteral("dark");
}

ThemeTokens Theme::darkTokens()
{
    // Only colours are set; the spacing sizes keep the defaults of ThemeTokens and are thus equal
    // in both palettes. A new colour must be added to both functions, or it stays an invalid
    // QColor in one of them.
    ThemeTokens t;
    t.canvas = hex("#17181C");
    t.panel = hex("#1E2026");
    t.surface = hex("#272A31");
    t.surfaceHover = hex("#30343C");
    t.surfaceActive = hex("#3A3F49");
    t.border = hex("#3A3F49");
    t.divider = hex("#2C2F36");
    t.textPrimary = hex("#E8EAEE");
    t.textSecondary = hex("#A2A9B5");
    t.textDisabled = hex("#646B78");
    t.textOnAccent = hex("#0B1016");
    t.accent = hex("#4CA6FF");
    t.accentHover = hex("#6FB8FF");
    t.accentPressed = hex("#2F8CE8");
    t.accentSoft = hex("#24405C");
    t.success = hex("#4FB477");
    t.warning = hex("#E0A33E");
    t.danger = hex("#E2574C");
    t.info = hex("#4CA6FF");
    t.kindVideo = hex("#3D5A7A");
    t.kindAudio = hex("#3E6B55");
    t.kindTitle = hex("#6A4F7A");
    t.kindSubtitle = hex("#5A5A7A");
    t.kindImage = hex("#7A5C3D");
    t.previewWell = hex("#101216");
    t.playheadLine = hex("#FF5C5C");
    t.scopeRed = hex("#FF5454");
    t.scopeGreen = hex("#43EB76");
    t.scopeBlue = hex("#4A8FFF");
    return t;
}

ThemeTokens Theme::lightTokens()
{
    // The accent darkens from normal to hover to pressed here, whereas the dark palette brightens
    // it for hover. previewWell stays dark in both.
    ThemeTokens t;
    t.canvas = hex("#E7E9ED");
    t.panel = hex("#F2F3F6");
    t.surface = hex("#FBFBFD");
    t.surfaceHover = hex("#ECEEF2");
    t.surfaceActive = hex("#DFE2E8");
    t.border = hex("#C3C8D1");
    t.divider = hex("#DCE0E6");
    t.textPrimary = hex("#1B1D22");
    t.textSecondary = hex("#555C68");
    t.textDisabled = hex("#9AA1AD");
    t.textOnAccent = hex("#FFFFFF");
    t.accent = hex("#1266C9");
    t.accentHover = hex("#0F58AE");
    t.accentPressed = hex("#0C4A93");
    t.accentSoft = hex("#D3E4F8");
    t.success = hex("#1E7A48");
    t.warning = hex("#9A6400");
    t.danger = hex("#B3261E");
    t.info = hex("#1266C9");
    t.kindVideo = hex("#7D9BBD");
    t.kindAudio = hex("#7FB096");
    t.kindTitle = hex("#A68BB5");
    t.kindSubtitle = hex("#9A9ABF");
    t.kindImage = hex("#C09A72");
    t.previewWell = hex("#1B1D22");
    t.playheadLine = hex("#C62828");
    t.scopeRed = hex("#C62828");
    t.scopeGreen = hex("#1E7A48");
    t.scopeBlue = hex("#1266C9");
    return t;
}

QString Theme::styleSheet() const
{
    QFile file(QStringLiteral(":/style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return fillTokens(QString::fromUtf8(file.readAll()), m_tokens);
}

QString Theme::fillTokens(QString sheet, const ThemeTokens &t)
{
    // Longer names come before the shorter names they start with, so
    // "@surfaceHover" is never filled as "@surface" plus "Hover".
    const std::pair<const char *, QString> values[] = {
        {"canvas", t.canvas.name()},
        {"panel", t.panel.name()},
        {"surfaceHover", t.surfaceHover.name()},
        {"surfaceActive", t.surfaceActive.name()},
        {"surface", t.surface.name()},
        {"border", t.border.name()},
        {"divider", t.divider.name()},
        {"textPrimary", t.textPrimary.name()},
        {"textSecondary", t.textSecondary.name()},
        {"textDisabled", t.textDisabled.name()},
        {"textOnAccent", t.textOnAccent.name()},
        {"accentHover", t.accentHover.name()},
        {"accentPressed", t.accentPressed.name()},
        {"accentSoft", t.accentSoft.name()},
        {"accent", t.accent.name()},
        {"success", t.success.name()},
        {"warning", t.warning.name()},
        {"danger", t.danger.name()},
        {"info", t.info.name()},
        {"previewWell", t.previewWell.name()},
        {"radiusSmall", QString::number(t.radiusSmall)},
        {"radius", QString::number(t.radius)},
        {"unit", QString::number(t.unit)},
        {"halfUnit", QString::number(t.unit / 2)},
        {"doubleUnit", QString::number(t.unit * 2)},
        // The arrow pictures drawn for a light or a dark palette.
        {"arrows", t.canvas.lightness() > 127 ? QStringLiteral(":/arrows/light") : QStringLiteral(":/arrows/dark")},
    };
    // Runs in list order over the whole sheet, which is why the order above matters. The inserted
    // values contain no "@", so none is filled a second time. With a unit of 8, "@halfUnit"
    // becomes 4 and "@doubleUnit" 16; the dark canvas has a lightness of 25 and the light one 234,
    // which picks the arrows. Names outside the list, such as the kind and scope colours, stay in
    // the sheet unfilled.
    for (const auto &[name, value] : values)
        sheet.replace(QLatin1Char('@') + QLatin1String(name), value, Qt::CaseSensitive);
    return sheet;
}

} // namespace vvs
