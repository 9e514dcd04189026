#include "document/clipjson.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "extremetimesfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vvs;

// Times in a project file may be any 64-bit number. The reader keeps them
// within +-TickLimit (or the key's own tighter bound), so that every length
// and end computed from them is exact, and leaves ordinary values alone.
class TestExtremeTimes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QJsonObject &object, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void extremeTimesLoadBoundedAndRoundTrip_data() { extremetimes::addRows(); }
    void extremeTimesLoadBoundedAndRoundTrip()
    {
        QFETCH(QString, place);
        QFETCH(QString, stored);
        QFETCH(Tick, read);

        const QJsonObject file = extremetimes::projectFile(QStringLiteral("/nonexistent/clip.mp4"), place, stored);
        Project project;
        QString error;
        QVERIFY2(project.load(write(file, QStringLiteral("extreme.vvp")), &error), qPrintable(error));

        for (int i = 0; i < 2; ++i) {
            QCOMPARE(extremetimes::readTime(project, place, i), extremetimes::expectedTime(project, place, i, read));
            // Lengths and ends are far from the 64-bit limits: nothing saturated.
            const Clip &clip = project.tracks.at(0).clips.at(i);
            QVERIFY(clipDuration(clip) >= 0);
            QVERIFY(clipDuration(clip) <= 11 * 2 * TickLimit);
            QCOMPARE(clipEnd(clip) - clip.timelineStart, clipDuration(clip));
        }
        QCOMPARE(project.duration(), std::max({clipEnd(project.tracks[0].clips[0]), clipEnd(project.tracks[0].clips[1]),
                                               clipEnd(project.tracks[0].clips[2]), Tick(0)}));

        // The ordinary clip and marker read exactly as stored.
        const QJsonArray clips = file.value(QStringLiteral("tracks")).toArray().at(0).toObject()
                                     .value(QStringLiteral("clips")).toArray();
        QCOMPARE(clipToJson(project.tracks.at(0).clips.at(2)), clips.at(2).toObject());
        QCOMPARE(project.markers.at(1).time, Tick(2000000));
        QCOMPARE(project.assets.at(0).frameRate, extremetimes::FrameRate);

        // Saving and loading again changes nothing.
        QVERIFY2(project.save(m_dir.filePath(QStringLiteral("again.vvp")), &error), qPrintable(error));
        Project again;
        QVERIFY2(again.load(m_dir.filePath(QStringLiteral("again.vvp")), &error), qPrintable(error));
        QCOMPARE(projectSnapshot(again), projectSnapshot(project));
    }
};

QTEST_GUILESS_MAIN(TestExtremeTimes)
#include "tst_extremetimes.moc"
