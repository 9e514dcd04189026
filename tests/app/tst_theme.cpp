/*
 * Checks how a theme chooses its palette, fills its style sheet and follows the desktop's colour
 * preference. A preference travels from a colour-scheme source through vvs::Theme into its tokens
 * and sheet, and on to the widgets. FakeColorScheme replaces that source with one switched by
 * hand, while PrivatePortalBus runs a real D-Bus daemon with a fake portal behind the real source.
 * The tests share one stored setting, themeKey, which init clears before each of them. The tests
 * about the application's own sheet use the shared Theme::instance, and main creates the
 * application they need.
 */
#include "app/application.h"
#include "app/systemcolorscheme.h"
#include "app/systemcolorschemeportal.h"
#include "app/theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStandardPaths>
#include <QTest>
#include <QSpinBox>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <memory>

namespace {

// Must be the same key that vvs::Theme reads and writes, since the tests both prepare the theme's
// stored mode and check it through this name.
const QString themeKey = QStringLiteral("ui/theme");

// A desktop whose preference the test switches by hand.
class FakeColorScheme : public vvs::SystemColorScheme
{
    Q_OBJECT
public:
    explicit FakeColorScheme(vvs::ColorScheme scheme)
        : m_scheme(scheme)
    {
    }

    vvs::ColorScheme colorScheme() const override { return m_scheme; }

    // The field changes before the signal goes out, so a listener that calls colorScheme() from
    // its slot gets the new value. The signal is sent even when the scheme stays the same.
    void switchTo(vvs::ColorScheme scheme)
    {
        m_scheme = scheme;
        emit colorSchemeChanged(scheme);
    }

private:
    vvs::ColorScheme m_scheme;
};

// Each channel may be off by up to 8 and alpha is ignored. Against #24405c a red of 0x2c still
// matches, but 0x2d does not.
bool near(QRgb pixel, const QColor &colour)
{
    return qAbs(qRed(pixel) - colour.red()) <= 8 && qAbs(qGreen(pixel) - colour.green()) <= 8
        && qAbs(qBlue(pixel) - colour.blue()) <= 8;
}

// How many pixels of `area` in the widget's picture have `colour`.
int pixelsOf(QWidget &widget, const QRect &area, const QColor &colour)
{
    // grab() renders the widget even if it was never shown. The area is read in picture pixels,
    // which equal widget coordinates at a device pixel ratio of 1.
    const QImage picture = widget.grab().toImage();
    int count = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, so the loops
    // include them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(picture.pixel(x, y), colour) ? 1 : 0;
    }
    return count;
}

// Puts a palette's style sheet on the application for one test and the
// running one back afterwards.
class AppliedSheet
{
public:
    explicit AppliedSheet(bool light)
        : m_previous(qApp->styleSheet())
        , m_theme(new FakeColorScheme(light ? vvs::ColorScheme::Light : vvs::ColorScheme::Dark))
    {
        QSettings().setValue(themeKey, QStringLiteral("system"));
        qApp->setStyleSheet(m_theme.styleSheet());
    }
    ~AppliedSheet()
    {
        // Being in the destructor, this also runs when a failed check returns early from the test,
        // so the sheet does not leak into later tests.
        qApp->setStyleSheet(m_previous);
        QSettings().remove(themeKey);
    }
    const vvs::ThemeTokens &tokens() const { return m_theme.tokens(); }

private:
    QString m_previous;
    vvs::Theme m_theme;
};

// palettes and defaultTokensHaveOnlySizes see only the colours listed here, so a new colour token
// needs an entry and a larger array size. If the size grows without an entry, the spare element is
// an invalid colour and palettes fails.
std::array<QColor, 29> colours(const vvs::ThemeTokens &t)
{
    return {t.canvas, t.panel, t.surface, t.surfaceHover, t.surfaceActive, t.border, t.divider,
            t.textPrimary, t.textSecondary, t.textDisabled, t.textOnAccent, t.accent,
            t.accentHover, t.accentPressed, t.accentSoft, t.success, t.warning, t.danger, t.info,
            t.kindVideo, t.kindAudio, t.kindTitle, t.kindSubtitle, t.kindImage, t.previewWell,
            t.playheadLine, t.scopeRed, t.scopeGreen, t.scopeBlue};
}

// Answers the settings portal's Read like a desktop does: the value
// wrapped in a variant inside the reply's variant.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakeSettingsPortal(uint colorScheme)
        : m_colorScheme(colorScheme)
    {
    }

public slots:
    // The slot's name and its two string parameters form the D-Bus method that clients call, and
    // the class info above supplies its interface. Renaming the slot would break the call.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // Other settings get an empty string in the same double wrapping, not a D-Bus error.
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        // For a scheme of 2 the reply is a variant holding a variant holding the unsigned number
        // 2, the shape that the "wrapped twice" row of portalValues_data covers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
    }

private:
    // Never changes after construction, so the portal's thread can read it without a lock.
    // PrivatePortalBus::announce leaves it alone, so Read keeps answering with the starting value.
    const uint m_colorScheme;
};

// Here the value is wrapped in one variant, unlike the double wrapping of Read. The path,
// interface and member name together identify the signal to a listener.
QDBusMessage settingChanged(const QString &group, const QString &key, uint value)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    return signal;
}

// A private message bus with a fake settings portal on it. The portal runs
// on its own thread, since the colour-scheme source reads it blocking.
class PrivatePortalBus
{
public:
    // Returning early leaves both connections null, which isReady reports as false so that the
    // tests can skip.
    explicit PrivatePortalBus(uint colorScheme)
        : m_portal(colorScheme)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // With --nofork the daemon stays a direct child, so the destructor can kill it. With
        // --print-address=1 it writes the bus address to standard output, where it is read below.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        // The address exists only once the daemon is up, so both waits are needed before reading
        // the line. Each gives up after 5000 ms.
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        const QString address = QString::fromUtf8(m_daemon.readLine().trimmed());
        // Two named connections make the service and the client separate peers, so calls between
        // them really pass through the daemon. The destructor uses the same names to close them.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("vvs-portal-service")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("vvs-portal-client")));
        m_thread.start();
        // Read runs on the thread the portal object lives in, so the object moves before it is
        // registered and calls can reach it. On the test's own thread, a blocking read would wait
        // for a slot that the same thread has to run.
        m_portal.moveToThread(&m_thread);
        m_service->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        // Read is an ordinary slot without a scriptable mark, so all slots must be exported for
        // clients to reach it.
        m_service->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                  QDBusConnection::ExportAllSlots);
    }

    ~PrivatePortalBus()
    {
        // Qt keeps its own reference to each named connection, so a connection closes only when
        // the objects here are released and the names are disconnected as well. This happens while
        // the daemon is still running.
        m_client.reset();
        m_service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("vvs-portal-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vvs-portal-service"));
        // A QThread must not be destroyed while it runs, and the portal object must outlive any
        // slot still running on that thread. wait() returns at once if the thread was never
        // started.
        m_thread.quit();
        m_thread.wait();
        // The daemon may never have started, for instance when it is not installed. Waiting after
        // the kill lets the process end before its QProcess is destroyed.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // The constructor sets m_client last, so a non-null m_client means that m_service is set as
    // well and may be dereferenced.
    bool isReady() const { return m_client && m_client->isConnected() && m_service->isConnected(); }
    // Call only after isReady() has returned true, as the pointer is null otherwise. The returned
    // copy refers to the same connection.
    QDBusConnection client() const { return *m_client; }
    void announce(const QString &group, const QString &key, uint value)
    {
        // Sent from the connection that owns the portal's bus name, so the signal comes from the
        // service the client knows. send() does not wait for delivery, so callers have to wait for
        // the effect.
        m_service->send(settingChanged(group, key, value));
    }

private:
    FakeSettingsPortal m_portal;
    QThread m_thread;
    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so each starts with no stored mode. It does not
    // reset Theme::instance, which keeps the mode an earlier test gave it.
    void init() { QSettings().remove(themeKey); }

    // Two other tests below call this for their own rows, so a row added here runs in those as
    // well.
    void palettes_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }

    void palettes()
    {
        QFETCH(bool, light);
        const vvs::ThemeTokens tokens = light ? vvs::Theme::lightTokens() : vvs::Theme::darkTokens();
        for (const QColor &colour : colours(tokens))
            QVERIFY(colour.isValid());
        // The sizes do not depend on the palette: defaultTokensHaveOnlySizes expects the same 8, 4
        // and 2 without one.
        QCOMPARE(tokens.unit, 8);
        QCOMPARE(tokens.radius, 4);
        QCOMPARE(tokens.radiusSmall, 2);
        // The picture is judged against the darkest surround in both palettes.
        QVERIFY(tokens.previewWell.lightness() < tokens.canvas.lightness());
        // The two palettes really differ where the interface's surfaces are.
        const vvs::ThemeTokens other = light ? vvs::Theme::darkTokens() : vvs::Theme::lightTokens();
        QVERIFY(tokens.canvas != other.canvas);
        QVERIFY(tokens.textPrimary != other.textPrimary);
    }

    // Because an unset colour is invalid and not black, a palette that forgets a token is caught
    // by the isValid check in palettes.
    void defaultTokensHaveOnlySizes()
    {
        const vvs::ThemeTokens tokens;
        for (const QColor &colour : colours(tokens))
            QVERIFY(!colour.isValid());
        QCOMPARE(tokens.unit, 8);
        QCOMPARE(tokens.radius, 4);
        QCOMPARE(tokens.radiusSmall, 2);
    }

    void fillTokens_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        // "@surface" is also the start of "@surfaceHover". Replacing the shorter name first would
        // leave "#272a31Hover" in the sheet.
        QTest::newRow("longer colour name first") << "a { background: @surfaceHover; }"
                                                  << "a { background: #30343c; }";
        QTest::newRow("shorter colour name") << "@surface @surfaceActive"
                                             << "#272a31 #3a3f49";
        QTest::newRow("accent family") << "@accent @accentSoft @accentHover @accentPressed"
                                       << "#4ca6ff #24405c #6fb8ff #2f8ce8";
        // With a unit of 8, half is 4 and double is 16. "@radius" likewise must not be replaced
        // inside "@radiusSmall", which would leave "4Small".
        QTest::newRow("sizes") << "@radiusSmall @radius @unit @halfUnit @doubleUnit"
                               << "2 4 8 4 16";
        // kindVideo is a real token, yet fillTokens leaves its name alone. A sheet that used it
        // would fail the left-over check in styleSheetIsCompletelyFilled.
        QTest::newRow("unknown name untouched") << "/* @kindVideo @nothing */ @panel"
                                                << "/* @kindVideo @nothing */ #1e2026";
        QTest::newRow("case sensitive") << "@Panel @panel" << "@Panel #1e2026";
        QTest::newRow("unused tokens filled") << "@success @warning @info @danger"
                                              << "#4fb477 #e0a33e #4ca6ff #e2574c";
    }

    void fillTokens()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        // The expected strings spell out the dark palette's values, so changing one of those
        // colours means changing the rows too.
        QCOMPARE(vvs::Theme::fillTokens(sheet, vvs::Theme::darkTokens()), expected);
    }

    void styleSheetIsCompletelyFilled_data() { palettes_data(); }

    void styleSheetIsCompletelyFilled()
    {
        QFETCH(bool, light);
        FakeColorScheme *platform =
            new FakeColorScheme(light ? vvs::ColorScheme::Light : vvs::ColorScheme::Dark);
        // Stored before the theme is built. With no stored mode the theme would be dark, and the
        // light row would get the wrong palette.
        QSettings().setValue(themeKey, QStringLiteral("system"));
        vvs::Theme theme(platform);
        const QString sheet = theme.styleSheet();
        QVERIFY(!sheet.isEmpty());
        // Any "@" followed by word characters is a name that fillTokens did not replace, and the
        // first one found appears in the failure message.
        const QRegularExpressionMatch leftOver = QRegularExpression(QStringLiteral("@\\w+")).match(sheet);
        QVERIFY2(!leftOver.hasMatch(), qPrintable(leftOver.captured()));
        QVERIFY(sheet.contains(theme.tokens().previewWell.name()));
        QVERIFY(sheet.contains(QStringLiteral("\"Noto Sans CJK JP\", sans-serif")));
        // Every picture the sheet names is built in; a missing one draws nothing.
        static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        int pictures = 0;
        // The loop step counts the pictures while next() in the body moves the iterator. The count
        // is checked at the end, since a sheet without any url would otherwise pass unnoticed.
        for (auto it = url.globalMatch(sheet); it.hasNext(); ++pictures) {
            // The capture is everything between the brackets, so a quoted path would keep its
            // quotes and fail the existence check.
            const QString path = it.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY2(path.contains(light ? QLatin1String("/light/") : QLatin1String("/dark/")), qPrintable(path));
        }
        QVERIFY(pictures > 0);
    }

    // Spin and combo boxes show their arrows, and a tool button that is on
    // looks different from one that is off, in both palettes.
    void controlsDrawTheirState_data() { palettes_data(); }

    void controlsDrawTheirState()
    {
        QFETCH(bool, light);
        const AppliedSheet sheet(light);
        const QColor arrow = sheet.tokens().textSecondary;

        QSpinBox spin;
        spin.setRange(0, 10);
        // A value strictly inside the range keeps both steps possible. At 0 or 10 one arrow would
        // be disabled and might be drawn in another colour.
        spin.setValue(5);
        spin.resize(120, 34);
        // At 120 by 34 the strip covers x from 100 to 119. Its upper half is y from 0 to 16 and
        // its lower half y from 17 to 33, so each arrow is counted by itself.
        const QRect rightStrip(spin.width() - 20, 0, 20, spin.height());
        const QRect upHalf(rightStrip.left(), 0, 20, spin.height() / 2);
        const QRect downHalf(rightStrip.left(), spin.height() / 2, 20, spin.height() / 2);
        QVERIFY2(pixelsOf(spin, upHalf, arrow) >= 6, "no up arrow");
        QVERIFY2(pixelsOf(spin, downHalf, arrow) >= 6, "no down arrow");

        QComboBox combo;
        combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
        combo.resize(140, 34);
        QVERIFY2(pixelsOf(combo, QRect(combo.width() - 26, 0, 26, combo.height()), arrow) >= 6, "no arrow");

        QToolBar bar;
        QAction *snap = bar.addAction(QStringLiteral("Snap"));
        snap->setCheckable(true);
        bar.resize(200, 44);
        // Showing the bar lays it out, which gives the button the size that the rectangles below
        // are taken from.
        bar.show();
        QWidget *button = bar.widgetForAction(snap);
        QVERIFY(button);
        // Leaves out a 2-pixel edge so that the border does not count towards the fill.
        const QRect inside = button->rect().adjusted(2, 2, -2, -2);
        const QColor on = sheet.tokens().accentSoft;
        QCOMPARE(pixelsOf(*button, inside, on), 0);
        snap->setChecked(true);
        // A third of the area is enough because the label is drawn over the fill. For an inside of
        // 56 by 26 pixels, that means more than 485 of 1456.
        QVERIFY2(pixelsOf(*button, inside, on) > inside.width() * inside.height() / 3, "checked looks unchecked");
        // Uses the full rectangle, as the accent colour may appear only in the edge that the inner
        // one leaves out.
        QVERIFY(pixelsOf(*button, button->rect(), sheet.tokens().accent) > 0);
    }

    void modeNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<vvs::ThemeMode>("mode");
        QTest::addColumn<QString>("storedAs");
        QTest::newRow("dark") << "dark" << vvs::ThemeMode::Dark << "dark";
        QTest::newRow("light") << "light" << vvs::ThemeMode::Light << "light";
        QTest::newRow("system") << "system" << vvs::ThemeMode::System << "system";
        // Names match exactly, so "Light" is unknown and falls back to dark. storedAs is the name
        // of the resulting mode, not the text that was read.
        QTest::newRow("capitals") << "Light" << vvs::ThemeMode::Dark << "dark";
        QTest::newRow("empty") << "" << vvs::ThemeMode::Dark << "dark";
        QTest::newRow("unknown") << "auto" << vvs::ThemeMode::Dark << "dark";
    }

    void modeNames()
    {
        QFETCH(QString, text);
        QFETCH(vvs::ThemeMode, mode);
        QFETCH(QString, storedAs);
        QCOMPARE(vvs::Theme::modeFromString(text), mode);
        QCOMPARE(vvs::Theme::modeName(mode), storedAs);
    }

    void constructionReadsButNeverWrites_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<vvs::ThemeMode>("mode");
        QTest::addColumn<bool>("light");
        QTest::newRow("absent") << QVariant() << vvs::ThemeMode::Dark << false;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << vvs::ThemeMode::Light << true;
        QTest::newRow("system on a light desktop") << QVariant(QStringLiteral("system"))
                                                   << vvs::ThemeMode::System << true;
        // Unrecognised text gives the dark mode but stays in the settings as it was, as the last
        // check of the test confirms.
        QTest::newRow("unrecognised") << QVariant(QStringLiteral("LIGHT")) << vvs::ThemeMode::Dark << false;
    }

    void constructionReadsButNeverWrites()
    {
        QFETCH(QVariant, stored);
        QFETCH(vvs::ThemeMode, mode);
        QFETCH(bool, light);
        if (stored.isValid())
            QSettings().setValue(themeKey, stored);

        // The desktop is light in every row, so a dark result can only come from the stored mode
        // or its fallback.
        vvs::Theme theme(new FakeColorScheme(vvs::ColorScheme::Light));
        QCOMPARE(theme.mode(), mode);
        QCOMPARE(theme.tokens().canvas,
                 (light ? vvs::Theme::lightTokens() : vvs::Theme::darkTokens()).canvas);
        // For the "absent" row both sides are invalid variants, which shows that the constructor
        // did not store its default.
        QCOMPARE(QSettings().value(themeKey), stored);
    }

    void systemModeFollowsTheDesktop()
    {
        QSettings().setValue(themeKey, QStringLiteral("system"));
        auto *platform = new FakeColorScheme(vvs::ColorScheme::Light);
        vvs::Theme theme(platform);
        // Connected after construction, so it counts only later changes. switchTo emits directly,
        // which lets the counts be read without running an event loop.
        QSignalSpy changed(&theme, &vvs::Theme::changed);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::lightTokens().canvas);

        platform->switchTo(vvs::ColorScheme::Dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::darkTokens().canvas);
        QVERIFY(theme.styleSheet().contains(vvs::Theme::darkTokens().canvas.name()));

        // An unknown preference counts as dark, and is still announced.
        platform->switchTo(vvs::ColorScheme::Unknown);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::darkTokens().canvas);

        platform->switchTo(vvs::ColorScheme::Light);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::lightTokens().canvas);
    }

    void fixedModesIgnoreTheDesktop_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << "dark" << false;
        QTest::newRow("light") << "light" << true;
    }

    void fixedModesIgnoreTheDesktop()
    {
        QFETCH(QString, stored);
        QFETCH(bool, light);
        QSettings().setValue(themeKey, stored);
        // The desktop starts on the opposite scheme to the stored mode and then switches there and
        // back, so a theme that wrongly followed it would show either in its colours or in the
        // signal count.
        auto *platform = new FakeColorScheme(light ? vvs::ColorScheme::Dark : vvs::ColorScheme::Light);
        vvs::Theme theme(platform);
        QSignalSpy changed(&theme, &vvs::Theme::changed);
        const QColor before = theme.tokens().canvas;

        platform->switchTo(light ? vvs::ColorScheme::Light : vvs::ColorScheme::Dark);
        platform->switchTo(light ? vvs::ColorScheme::Dark : vvs::ColorScheme::Light);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(theme.tokens().canvas, before);
    }

    void setMode()
    {
        // With no stored key the theme starts in the dark mode, which makes the first setMode call
        // below a request for the mode already in force.
        vvs::Theme theme(new FakeColorScheme(vvs::ColorScheme::Dark));
        QSignalSpy changed(&theme, &vvs::Theme::changed);

        // The mode in force: nothing written, nothing announced.
        theme.setMode(vvs::ThemeMode::Dark);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(themeKey));

        // Same colours on a dark desktop, but the choice is stored and announced.
        theme.setMode(vvs::ThemeMode::System);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QSettings().value(themeKey).toString(), QStringLiteral("system"));
        QCOMPARE(theme.tokens().canvas, vvs::Theme::darkTokens().canvas);

        theme.setMode(vvs::ThemeMode::Light);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(QSettings().value(themeKey).toString(), QStringLiteral("light"));
        QCOMPARE(theme.tokens().accent, vvs::Theme::lightTokens().accent);
    }

    void withoutDesktopSourceSystemIsDark()
    {
        QSettings().setValue(themeKey, QStringLiteral("system"));
        vvs::Theme theme;
        QCOMPARE(theme.mode(), vvs::ThemeMode::System);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::darkTokens().canvas);
    }

    // The application re-applies the sheet on every change, so open widgets
    // take the new colours at once.
    void applicationStyleSheetFollowsTheTheme()
    {
        // The application's sheet follows this shared instance, so the test switches it and not a
        // theme of its own. It is left in the dark mode for the tests after this one.
        vvs::Theme &theme = vvs::Theme::instance();
        QWidget window;
        auto *preview = new QWidget(&window);
        // Nothing here sets a colour on the widgets. The style sheet finds them by object name, so
        // these names must match its rules.
        preview->setObjectName(QStringLiteral("previewPanel"));
        auto *error = new QLabel(QStringLiteral("x"), &window);
        error->setObjectName(QStringLiteral("errorText"));
        window.show();

        theme.setMode(vvs::ThemeMode::Light);
        QCOMPARE(qApp->styleSheet(), theme.styleSheet());
        QCOMPARE(preview->palette().color(QPalette::Window), vvs::Theme::lightTokens().previewWell);
        QCOMPARE(error->palette().color(QPalette::WindowText), vvs::Theme::lightTokens().danger);

        theme.setMode(vvs::ThemeMode::Dark);
        QCOMPARE(qApp->styleSheet(), theme.styleSheet());
        QCOMPARE(preview->palette().color(QPalette::Window), vvs::Theme::darkTokens().previewWell);
        QCOMPARE(error->palette().color(QPalette::WindowText), vvs::Theme::darkTokens().danger);
    }

    // Japanese text must come out in Japanese glyph forms where the
    // Windows UI fonts are missing, before any generic fallback.
    void widgetsGetTheFontFamilyList()
    {
        QLabel label(QStringLiteral("x"));
        // Applies the style sheet's font without the label having to be shown.
        label.ensurePolished();
        const QStringList families = label.font().families();
        const qsizetype japanese = families.indexOf(QStringLiteral("Noto Sans CJK JP"));
        // indexOf gives -1 for a missing family and 0 for the first. The Japanese font must be
        // present, after "Yu Gothic UI" and before the closing "sans-serif".
        QVERIFY2(japanese > 0, qPrintable(families.join(u',')));
        QCOMPARE(families.constFirst(), QStringLiteral("Yu Gothic UI"));
        QCOMPARE(families.constLast(), QStringLiteral("sans-serif"));
        QVERIFY(japanese < families.size() - 1);
    }

    void dockTitleBarsDrawNoButtonIcons()
    {
        QDockWidget dock;
        dock.ensurePolished();
        // The dock is passed along so that style sheet rules for this very widget are taken into
        // account.
        QVERIFY(dock.style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, &dock).isNull());
        QVERIFY(dock.style()->standardIcon(QStyle::SP_TitleBarNormalButton, nullptr, &dock).isNull());
    }

    void styleSheetParsesWithoutWarnings()
    {
        // Set before any sheet is applied, because it only catches warnings that come later. The
        // optional space lets it match both "stylesheet" and "style sheet".
        QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
        // Clearing the sheet first makes the next call a real change and not a repeat of the sheet
        // already in place.
        qApp->setStyleSheet(QString());
        qApp->setStyleSheet(vvs::Theme::instance().styleSheet());
        // Showing a dock with content makes the rules apply to real widgets, where further
        // warnings could appear.
        QDockWidget dock;
        dock.setWidget(new QLabel(QStringLiteral("x")));
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<vvs::ColorScheme>("scheme");
        const auto wrapped = [](const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("dark") << QVariant(1u) << vvs::ColorScheme::Dark;
        QTest::newRow("light") << QVariant(2u) << vvs::ColorScheme::Light;
        QTest::newRow("no preference") << QVariant(0u) << vvs::ColorScheme::Unknown;
        // Only 1 and 2 carry a preference. Zero, other numbers and a missing value all end as
        // Unknown, which a theme treats as dark.
        QTest::newRow("out of range") << QVariant(7u) << vvs::ColorScheme::Unknown;
        // Both shapes must be understood: Read answers with two layers of variant, while the
        // change signal carries one.
        QTest::newRow("wrapped twice") << wrapped(wrapped(QVariant(2u))) << vvs::ColorScheme::Light;
        QTest::newRow("nothing") << QVariant() << vvs::ColorScheme::Unknown;
    }

    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(vvs::ColorScheme, scheme);
        QCOMPARE(vvs::PortalColorScheme::schemeFromPortalValue(value), scheme);
    }

    void portalWithoutBusIsUnknown()
    {
        // A connection made from a name that was never connected is simply not connected. The
        // source must then report Unknown.
        vvs::PortalColorScheme portal(QDBusConnection(QStringLiteral("no such bus")));
        QCOMPARE(portal.colorScheme(), vvs::ColorScheme::Unknown);
        // The test runner gives the session bus an address nobody listens on.
        vvs::PortalColorScheme session;
        QCOMPARE(session.colorScheme(), vvs::ColorScheme::Unknown);
    }

    void portalOnABus_data()
    {
        QTest::addColumn<uint>("initial");
        QTest::addColumn<vvs::ColorScheme>("scheme");
        QTest::newRow("light") << 2u << vvs::ColorScheme::Light;
        QTest::newRow("dark") << 1u << vvs::ColorScheme::Dark;
        QTest::newRow("no preference") << 0u << vvs::ColorScheme::Unknown;
    }

    void portalOnABus()
    {
        QFETCH(uint, initial);
        QFETCH(vvs::ColorScheme, scheme);
        PrivatePortalBus bus(initial);
        // QSKIP returns from the test, and the destructor of bus still cleans up whatever was
        // started.
        if (!bus.isReady())
            QSKIP("no dbus-daemon to run a private bus");
        vvs::PortalColorScheme portal(bus.client());
        QCOMPARE(portal.colorScheme(), scheme);
    }

    // The whole road: a desktop that turns light, then dark, recolours a
    // theme that follows the system.
    void themeFollowsThePortal()
    {
        PrivatePortalBus bus(2);
        if (!bus.isReady())
            QSKIP("no dbus-daemon to run a private bus");
        QSettings().setValue(themeKey, QStringLiteral("system"));
        // The plain pointer is kept so that the test can watch the source itself as well as the
        // theme that uses it.
        auto *portal = new vvs::PortalColorScheme(bus.client());
        vvs::Theme theme(portal);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::lightTokens().canvas);

        QSignalSpy portalChanged(portal, &vvs::SystemColorScheme::colorSchemeChanged);
        QSignalSpy changed(&theme, &vvs::Theme::changed);
        // Neither of the first two signals is the desktop's colour scheme: one has the right group
        // but another key, the other the right key but another group. Only the third matches both,
        // and its value of 1 means dark.
        bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
        bus.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
        bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        // The signal arrives through the event loop, which wait() runs until the source announces
        // a change or 5000 ms pass.
        QVERIFY(portalChanged.wait(5000));
        QCOMPARE(portalChanged.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(portal->colorScheme(), vvs::ColorScheme::Dark);
        QCOMPARE(theme.tokens().canvas, vvs::Theme::darkTokens().canvas);

        bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        QVERIFY(portalChanged.wait(5000));
        QCOMPARE(theme.tokens().canvas, vvs::Theme::lightTokens().canvas);
    }
};

// Written out by hand because the tests need vvs::Application, which keeps the theme's sheet
// applied. It is built first, since widgets and qApp require it, and the number of failures
// becomes the exit code.
int main(int argc, char **argv)
{
    vvs::Application app(argc, argv);
    ThemeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme.moc"
