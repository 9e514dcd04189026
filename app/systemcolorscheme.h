#pragma once

#include <QObject>

namespace vvs {

// The desktop's light/dark preference, as far as it can be known.
enum class ColorScheme {
    Unknown,
    Light,
    Dark,
};

// Where the "follow the system" theme mode gets the desktop's preference.
// Qt 6.4 has no colour-scheme query of its own, so the theme asks one of
// these; tests give it a source they can switch by hand.
class SystemColorScheme : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;

signals:
    void colorSchemeChanged(vvs::ColorScheme scheme);
};

} // namespace vvs
