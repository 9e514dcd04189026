/*
 * Draws the room icons and checks them pixel by pixel: their colours in each state, their place
 * inside the pixmap, unknown kinds and the shape of the audio glyph. The glyphs are designed on a
 * 100-unit square and drawn at 160 pixels, so design coordinates are multiplied by 1.6 throughout.
 * Colours come from the shared Theme, which the first test switches and then sets back to dark.
 */
#include "app/roomicons.h"
#include "app/theme.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// A point on the top bar of the letter T: (50, 28) in design units.
const QPoint kOnTitleStroke(80, 45);

QImage pixmapImage(const QIcon &icon, QIcon::Mode mode, QIcon::State state)
{
    return icon.pixmap(QSize(160, 160), mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Meant for square images: the width serves as the limit for both directions. A visible pixel on
// the border would suggest a glyph that is cut off.
bool edgesTransparent(const QImage &image)
{
    const int last = image.width() - 1;
    for (int i = 0; i <= last; ++i) {
        if (qAlpha(image.pixel(i, 0)) || qAlpha(image.pixel(i, last)) || qAlpha(image.pixel(0, i))
            || qAlpha(image.pixel(last, i)))
            return false;
    }
    return true;
}

} // namespace

class RoomIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void statesUseTheirTokensAndFollowTheThemeOnlyWhenRemade()
    {
        vvs::Theme &theme = vvs::Theme::instance();
        theme.setMode(vvs::ThemeMode::Dark);
        const vvs::ThemeTokens dark = theme.tokens();
        // Made under the dark theme but read only after the switch to light, which shows that an
        // existing icon keeps its colours.
        const QIcon before = vvs::roomIcon(int(vvs::RoomKind::Titles));

        theme.setMode(vvs::ThemeMode::Light);
        const vvs::ThemeTokens light = theme.tokens();
        // If both themes had the same accent, the comparisons for the On state would prove
        // nothing.
        QVERIFY(light.accent != dark.accent);
        const QIcon after = vvs::roomIcon(int(vvs::RoomKind::Titles));

        const struct
        {
            QIcon::Mode mode;
            QIcon::State state;
            // A pointer to member lets one row of the table read the same token from the dark and
            // the light set.
            QColor vvs::ThemeTokens::*token;
        } states[] = {
            {QIcon::Normal, QIcon::Off, &vvs::ThemeTokens::textSecondary},
            {QIcon::Normal, QIcon::On, &vvs::ThemeTokens::accent},
            {QIcon::Disabled, QIcon::Off, &vvs::ThemeTokens::textDisabled},
        };
        for (const auto &s : states) {
            // The sampled point is (50, 28) times 1.6, which is (80, 44.8), rounded to (80, 45).
            QCOMPARE(QColor(pixmapImage(before, s.mode, s.state).pixel(kOnTitleStroke)), dark.*s.token);
            QCOMPARE(QColor(pixmapImage(after, s.mode, s.state).pixel(kOnTitleStroke)), light.*s.token);
        }
        theme.setMode(vvs::ThemeMode::Dark);
    }

    void everyGlyphStaysInsideItsPixmap()
    {
        // The known kinds run from 0 to 7; the next test takes 8 as the first unknown one.
        for (int kind = 0; kind <= 7; ++kind) {
            const QImage image = vvs::roomPixmap(kind, Qt::white).toImage();
            QCOMPARE(image.size(), QSize(160, 160));
            QVERIFY2(!isTransparent(image), qPrintable(QString::number(kind)));
            QVERIFY2(edgesTransparent(image), qPrintable(QString::number(kind)));
        }
    }

    void unknownKindsDrawNothing()
    {
        for (int kind : {-1, 8, 100}) {
            const QIcon icon = vvs::roomIcon(kind);
            QVERIFY(isTransparent(pixmapImage(icon, QIcon::Normal, QIcon::Off)));
            QVERIFY(isTransparent(pixmapImage(icon, QIcon::Normal, QIcon::On)));
            QVERIFY(isTransparent(pixmapImage(icon, QIcon::Disabled, QIcon::Off)));
        }
    }

    void audioBarsRiseThenFall()
    {
        // The bars' heights in pixels, measured down the middle of each bar.
        const QImage image = vvs::roomPixmap(int(vvs::RoomKind::Audio), Qt::white).toImage();
        QList<int> heights;
        for (const int designX : {20, 35, 50, 65, 80}) {
            const int x = qRound(designX * 1.6);
            int opaque = 0;
            // Only fully opaque pixels count. The smoothed ends of a bar fall out, which is why
            // the check below allows 3 pixels either way.
            for (int y = 0; y < image.height(); ++y)
                opaque += qAlpha(image.pixel(x, y)) == 255;
            heights << opaque;
        }
        // Round caps add the pen width (10.4 px) to each 1.6-scaled height.
        const QList<int> design = {26, 54, 74, 46, 24};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(qAbs(heights.at(i) - (design.at(i) * 1.6 + 10.4)) <= 3.0,
                     qPrintable(QStringLiteral("bar %1: %2 px").arg(i).arg(heights.at(i))));
    }
};

// Pixmaps need a GUI application, so the main without one would not do here.
QTEST_MAIN(RoomIconsTest)
#include "tst_roomicons.moc"
