#include "app/systemcolorschemeportal.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace vvs {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// A missing portal answers at once; a portal that has to be started first
// may take a moment, but start-up must not hang on it.
constexpr int readTimeoutMs = 1000;

} // namespace

PortalColorScheme::PortalColorScheme(QObject *parent)
    : PortalColorScheme(QDBusConnection::sessionBus(), parent)
{
}

PortalColorScheme::PortalColorScheme(const QDBusConnection &bus, QObject *parent)
    : SystemColorScheme(parent)
{
    if (!bus.isConnected())
        return;

    // Listen before reading, so a change in between is not lost.
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface,
                                 QStringLiteral("SettingChanged"), this,
                                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    const QDBusMessage reply = QDBusConnection(bus).call(read, QDBus::Block, readTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_scheme = schemeFromPortalValue(reply.arguments().constFirst());
}

ColorScheme PortalColorScheme::colorScheme() const
{
    return m_scheme;
}

ColorScheme PortalColorScheme::schemeFromPortalValue(const QVariant &value)
{
    // Read() wraps the value in one variant more than SettingChanged does.
    QVariant inner = value;
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();

    bool ok = false;
    const uint preference = inner.toUInt(&ok);
    if (!ok)
        return ColorScheme::Unknown;
    switch (preference) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return ColorScheme::Unknown;
    }
}

void PortalColorScheme::onSettingChanged(const QString &group, const QString &key,
                                         const QDBusVariant &value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    m_scheme = schemeFromPortalValue(value.variant());
    emit colorSchemeChanged(m_scheme);
}

} // namespace vvs
