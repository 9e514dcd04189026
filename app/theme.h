#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace vvs {

class SystemColorScheme;

// Stored in "ui/theme" by name (see Theme::modeName).
enum class ThemeMode {
    System = 0,
    Dark = 1,
    Light = 2,
};

// One palette: the named colours the style sheet and the hand-painted
// widgets use, and the spacing sizes in pixels.
struct ThemeTokens
{
    QColor canvas;
    QColor panel;
    QColor surface;
    QColor surfaceHover;
    QColor surfaceActive;
    QColor border;
    QColor divider;
    QColor textPrimary;
    QColor textSecondary;
    QColor textDisabled;
    QColor textOnAccent;
    QColor accent;
    QColor accentHover;
    QColor accentPressed;
    QColor accentSoft;
    QColor success;
    QColor warning;
    QColor danger;
    QColor info;
    QColor kindVideo;
    QColor kindAudio;
    QColor kindTitle;
    QColor kindSubtitle;
    QColor kindImage;
    QColor previewWell;
    QColor playheadLine;
    QColor scopeRed;
    QColor scopeGreen;
    QColor scopeBlue;

    qint32 unit = 8;
    qint32 radius = 4;
    qint32 radiusSmall = 2;
};

// The process-wide appearance: the chosen mode, the palette in force and the
// application style sheet filled from it.
class Theme : public QObject
{
    Q_OBJECT
public:
    // The one theme of the process, following the desktop's settings portal.
    static Theme &instance();

    // systemScheme answers for System mode (the theme takes it as a child);
    // without one, System mode uses the dark palette.
    explicit Theme(SystemColorScheme *systemScheme = nullptr, QObject *parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    const ThemeTokens &tokens() const { return m_tokens; }
    void setMode(ThemeMode mode);

    // ":/style.qss" with the palette in force filled in; null if the
    // resource is missing.
    QString styleSheet() const;

    static ThemeMode modeFromString(const QString &text);
    static QString modeName(ThemeMode mode);
    static ThemeTokens darkTokens();
    static ThemeTokens lightTokens();

    // Replaces every "@name" of a known token with its value from tokens.
    static QString fillTokens(QString sheet, const ThemeTokens &tokens);

signals:
    void changed();

private:
    void apply();
    void onColorSchemeChanged();

    ThemeMode m_mode = ThemeMode::Dark;
    ThemeTokens m_tokens;
    SystemColorScheme *m_systemScheme = nullptr;
};

} // namespace vvs
