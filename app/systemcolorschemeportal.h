#pragma once

#include "app/systemcolorscheme.h"

#include <QDBusConnection>

class QDBusVariant;

namespace vvs {

// Reads the preference from the desktop's settings portal and follows its
// change notifications. Without a bus or a portal the scheme stays Unknown.
class PortalColorScheme : public SystemColorScheme
{
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject *parent = nullptr);
    // For a bus other than the session bus (tests run a private one).
    explicit PortalColorScheme(const QDBusConnection &bus, QObject *parent = nullptr);

    ColorScheme colorScheme() const override;

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light.
    static ColorScheme schemeFromPortalValue(const QVariant &value);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    ColorScheme m_scheme = ColorScheme::Unknown;
};

} // namespace vvs
