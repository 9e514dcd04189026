// A machine without any usable font: every title build fails with a
// message that names what to install. fontconfig is pointed at an empty
// configuration before anything asks it for fonts.
#include "rendergraphfixture.h"

#include "media/render/titlefonts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

class TestTitlesNoFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleBuildFailsWithoutFonts();

private:
    QTemporaryDir m_dir;
};

void TestTitlesNoFont::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString config = m_dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" + m_dir.path().toUtf8()
               + "</cachedir>\n</fontconfig>\n");
    file.close();
    qputenv("FONTCONFIG_FILE", config.toLocal8Bit());
}

void TestTitlesNoFont::titleBuildFailsWithoutFonts()
{
    QVERIFY(availableTitleFonts().isEmpty());
    QVERIFY(resolveTitleFontFile(QStringLiteral("DejaVu Sans"), QStringLiteral("Hello")).isEmpty());

    Project project;
    const QUuid titles = project.addTrack(TrackKind::Title);
    project.addTextClip(titles, 0, TicksPerSecond, QStringLiteral("Hello"));
    bool ok = true;
    QString error;
    const RenderGraph graph = build(project, -1, false, false, &ok, &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("文字を描画できるフォントが見つかりません。メイリオまたは游ゴシックをインストールしてください。"));
    QVERIFY(graph.filterGraph.isEmpty());

    // Nothing to draw, nothing to fail: the same project without its title track.
    project.removeTrack(titles);
    build(project, 0, false, false, &ok);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestTitlesNoFont)
#include "tst_titles_nofont.moc"
