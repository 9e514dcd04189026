// Writes a project file that places the given media files on the timeline.
//
//   vvs-sample-project OUT.vvp [--clips N] [--seconds S] MEDIA...
//
// Each file is probed once and becomes one asset. N clips (default: one per
// file) of at most S seconds (default 4) take the files in turn: pictures and
// videos go one after another on the first video track, sounds on the first
// audio track. Exit code 0 when the project was written.

#include "document/project.h"
#include "media/services/mediaprobe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace {

QUuid firstTrack(const vvs::Project &project, vvs::TrackKind kind)
{
    for (const vvs::Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    // Takes "--name VALUE" out of the arguments; empty when it is not there.
    const auto takeOption = [&args](const QString &name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const QString clipsOption = takeOption(QStringLiteral("--clips"));
    const QString secondsOption = takeOption(QStringLiteral("--seconds"));
    int clipCount = clipsOption.isEmpty() ? -1 : clipsOption.toInt();
    const double seconds = secondsOption.isEmpty() ? 4.0 : secondsOption.toDouble();
    if (args.size() < 2) {
        err << "usage: vvs-sample-project OUT.vvp [--clips N] [--seconds S] MEDIA...\n";
        return 2;
    }
    const QString out = args.takeFirst();

    vvs::Project project;
    QList<vvs::MediaAsset> assets;
    for (const QString &path : std::as_const(args)) {
        vvs::MediaAsset asset = vvs::MediaProbe::probeFile(QFileInfo(path).absoluteFilePath());
        if (asset.kind == vvs::MediaKind::Unknown) {
            err << "cannot read " << path << '\n';
            return 1;
        }
        project.addAsset(asset);
        assets << asset;
    }
    if (clipCount < 0)
        clipCount = int(assets.size());

    const vvs::Tick longest = vvs::Tick(seconds * vvs::TicksPerSecond);
    vvs::Tick videoAt = 0;
    vvs::Tick audioAt = 0;
    for (int i = 0; i < clipCount; ++i) {
        const vvs::MediaAsset &asset = assets.at(i % assets.size());
        const bool sound = asset.kind == vvs::MediaKind::Audio;
        vvs::Tick &at = sound ? audioAt : videoAt;
        const QUuid track = firstTrack(project, sound ? vvs::TrackKind::Audio : vvs::TrackKind::Video);
        vvs::Clip *clip = project.findClip(project.addClip(track, asset.id, at));
        if (!clip)
            continue;
        clip->sourceOut = std::min(clip->sourceOut, clip->sourceIn + longest);
        at += clip->sourceOut - clip->sourceIn;
    }
    project.name = QFileInfo(out).completeBaseName();
    QString error;
    if (!project.save(out, &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
