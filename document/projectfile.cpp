/*
 * Turns a project into JSON and back, and moves that JSON to and from disk. One template,
 * writeProject, describes the layout for both a byte writer, used for compact text, and a tree
 * writer, used for saving, so the two outputs cannot drift apart. Reading goes through readJson,
 * which checks format and version before it clears anything, rebuilds the lists with signals
 * blocked, then reindexes and tells listeners. Loading and restoring a snapshot differ only in
 * where the clips come from, how replaced cache pictures are treated and whether errors are
 * reported.
 */
#include "document/projectfile.h"

#include "app/text/translation.h"
#include "document/clipjson.h"
#include "document/durablewrite.h"
#include "document/project.h"
#include "document/projectfilejson.h"
#include "document/projectpath.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr QLatin1StringView formatId("velm-video-project");
// readJson accepts 1 up to this number and refuses anything higher, so raising it makes newly
// saved files unreadable to builds with a lower value.
constexpr int currentVersion = 3;

// An invalid time becomes an empty string, which readJson parses back to an invalid time, so an
// unset date survives a save and load.
QString dateTimeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Written only when known, so records from before they were read keep
// their old text and older versions read the file as they did.
template <typename Json>
void writeColourDescription(Json &out, const MediaAsset &asset)
{
    // These keys sort before displayName, so this function has to run first inside each asset
    // object. An omitted bitDepth is read back as 0 and an omitted tag as an empty string, the
    // same values that caused them to be skipped.
    if (asset.bitDepth > 0) {
        out.key("bitDepth"_L1);
        out.integer(asset.bitDepth);
    }
    const std::pair<QLatin1StringView, const QString *> tags[] = {{"colorMatrix"_L1, &asset.colorMatrix},
                                                                 {"colorPrimaries"_L1, &asset.colorPrimaries},
                                                                 {"colorRange"_L1, &asset.colorRange},
                                                                 {"colorTransfer"_L1, &asset.colorTransfer}};
    for (const auto &[key, value] : tags) {
        if (value->isEmpty())
            continue;
        out.key(key);
        out.string(*value);
    }
}

// Keys in sorted order at every level, see writeClip.
template <typename Json>
void writeProject(Json &out, const Project &p, ModifiedTime modifiedTime, bool renderedOnly = false)
{
    // The order of the calls below is the order of the text. A new key has to go in at its sorted
    // place, because the byte writer is driven in sequence, while a QJsonObject sorts its keys by
    // itself. A new key also needs a matching read in readJson or its helpers, or it is lost on
    // the next load.
    out.beginObject();
    out.key("application"_L1);
    out.string("DizuVadad Studio"_L1);

    QSet<QUuid> used;
    // Collected from every track, including hidden and muted ones, so an asset is left out only
    // when no clip at all refers to it.
    if (renderedOnly) {
        for (const Track &track : p.tracks)
            for (const Clip &clip : track.clips)
                used.insert(clip.assetId);
    }
    out.key("assets"_L1);
    out.beginArray();
    for (const MediaAsset &asset : p.assets) {
        if (renderedOnly && !used.contains(asset.id))
            continue;
        out.beginObject();
        writeColourDescription(out, asset);
        out.key("displayName"_L1);
        out.string(asset.displayName);
        out.key("duration"_L1);
        out.tick(asset.duration);
        out.key("frameRate"_L1);
        out.number(asset.frameRate);
        out.key("hasAudio"_L1);
        out.boolean(asset.hasAudio);
        out.key("height"_L1);
        out.integer(asset.height);
        out.key("id"_L1);
        out.id(asset.id);
        // Written only when set, so progressive sources keep their old text.
        if (asset.interlaced) {
            out.key("interlaced"_L1);
            out.boolean(true);
        }
        out.key("kind"_L1);
        out.string(mediaKindName(asset.kind));
        out.key("path"_L1);
        out.string(asset.path);
        // Proxies, thumbnails and waveforms are left out of the rendered form, so making or
        // replacing one of these files does not change that text.
        if (!renderedOnly) {
            out.key("proxyPath"_L1);
            out.string(asset.proxyPath);
            out.key("thumbnailPath"_L1);
            out.string(asset.thumbnailPath);
            out.key("waveformPath"_L1);
            out.string(asset.waveformPath);
        }
        out.key("width"_L1);
        out.integer(asset.width);
        out.endObject();
    }
    out.endArray();

    out.key("format"_L1);
    out.string(formatId);

    out.key("markers"_L1);
    out.beginArray();
    for (const Marker &marker : p.markers)
        writeMarker(out, marker, "time"_L1);
    out.endArray();

    out.key("project"_L1);
    out.beginObject();
    out.key("audioSampleRate"_L1);
    out.integer(p.audioSampleRate);
    out.key("createdUtc"_L1);
    out.string(dateTimeText(p.createdUtc));
    out.key("frameRate"_L1);
    out.number(p.frameRate);
    out.key("height"_L1);
    out.integer(p.height);
    // Leaving this out lets two texts compare equal when only the modification time differs.
    if (modifiedTime == ModifiedTime::Include) {
        out.key("modifiedUtc"_L1);
        out.string(dateTimeText(p.modifiedUtc));
    }
    out.key("name"_L1);
    out.string(p.name);
    out.key("watermarkCorner"_L1);
    out.string(p.watermarkCorner);
    out.key("watermarkMargin"_L1);
    out.number(p.watermarkMargin);
    out.key("watermarkOpacity"_L1);
    out.number(p.watermarkOpacity);
    out.key("watermarkPath"_L1);
    out.string(p.watermarkPath);
    out.key("watermarkScale"_L1);
    out.number(p.watermarkScale);
    out.key("width"_L1);
    out.integer(p.width);
    out.endObject();

    out.key("tracks"_L1);
    out.beginArray();
    for (const Track &track : p.tracks) {
        out.beginObject();
        out.key("clips"_L1);
        out.beginArray();
        for (const Clip &clip : track.clips)
            writeClip(out, clip);
        out.endArray();
        out.key("height"_L1);
        out.integer(track.height);
        out.key("id"_L1);
        out.id(track.id);
        out.key("kind"_L1);
        out.string(trackKindName(track.kind));
        out.key("locked"_L1);
        out.boolean(track.locked);
        out.key("muted"_L1);
        out.boolean(track.muted);
        out.key("name"_L1);
        out.string(track.name);
        out.key("solo"_L1);
        out.boolean(track.solo);
        out.key("visible"_L1);
        out.boolean(track.visible);
        out.endObject();
    }
    out.endArray();

    out.key("version"_L1);
    out.integer(currentVersion);
    out.endObject();
}

MediaAsset assetFromJson(const QJsonObject &o)
{
    MediaAsset asset;
    asset.id = uuidFromJson(o.value("id"_L1));
    asset.path = o.value("path"_L1).toString();
    asset.displayName = o.value("displayName"_L1).toString();
    asset.kind = mediaKindFromName(o.value("kind"_L1).toString());
    asset.duration = tickFromJson(o.value("duration"_L1));
    asset.width = o.value("width"_L1).toInt(0);
    asset.height = o.value("height"_L1).toInt(0);
    asset.frameRate = o.value("frameRate"_L1).toDouble(0.0);
    asset.hasAudio = o.value("hasAudio"_L1).toBool(false);
    asset.interlaced = o.value("interlaced"_L1).toBool(false);
    asset.colorMatrix = o.value("colorMatrix"_L1).toString();
    asset.colorPrimaries = o.value("colorPrimaries"_L1).toString();
    asset.colorTransfer = o.value("colorTransfer"_L1).toString();
    asset.colorRange = o.value("colorRange"_L1).toString();
    // Keeps a damaged file from bringing in an impossible depth: -1 becomes 0, which the writer
    // treats as unknown, and 40 becomes 32.
    asset.bitDepth = std::clamp(o.value("bitDepth"_L1).toInt(0), 0, 32);
    asset.proxyPath = o.value("proxyPath"_L1).toString();
    asset.waveformPath = o.value("waveformPath"_L1).toString();
    asset.thumbnailPath = o.value("thumbnailPath"_L1).toString();
    // Not stored in the file but checked anew on each read, so an asset whose media has been moved
    // or deleted since the save is marked here. An empty path also counts as missing.
    asset.missing = !QFileInfo::exists(asset.path);
    return asset;
}

Track trackFromJson(const QJsonObject &o, double projectFrameRate, const QList<Clip> *givenClips)
{
    Track track;
    track.id = uuidFromJson(o.value("id"_L1));
    track.name = o.value("name"_L1).toString();
    track.kind = trackKindFromName(o.value("kind"_L1).toString());
    track.locked = o.value("locked"_L1).toBool(false);
    track.visible = o.value("visible"_L1).toBool(true);
    track.muted = o.value("muted"_L1).toBool(false);
    track.solo = o.value("solo"_L1).toBool(false);
    track.height = o.value("height"_L1).toInt(58);
    // Given clips replace the ones in the JSON completely, even when the list is empty; the
    // track's other settings still come from the JSON. This also spares parsing each clip again.
    if (givenClips) {
        track.clips = *givenClips;
        return track;
    }
    const QJsonArray clips = o.value("clips"_L1).toArray();
    track.clips.reserve(clips.size());
    for (const QJsonValue &clip : clips)
        track.clips.append(clipFromJson(clip.toObject(), projectFrameRate));
    return track;
}

// Shared by load, for a document that is not an object, and readJson, for a wrong format or a
// version below 1, so both cases read the same to the user.
QString unsupportedFormatMessage()
{
    return vvs::tr("対応していないプロジェクト形式またはバージョンです");
}

} // namespace

QByteArray compactProjectJson(const Project &project, ModifiedTime modifiedTime)
{
    // Kept between calls: every edit step writes a text of about the same size.
    thread_local QByteArray buffer;
    JsonByteWriter out(buffer);
    writeProject(out, project, modifiedTime);
    return out.text();
}

// Describes only what bears on the result: used assets, no cache paths and no modification time.
// It has its own buffer, separate from the one in compactProjectJson, and each thread has its own
// copy.
QByteArray renderedProjectJson(const Project &project)
{
    thread_local QByteArray buffer;
    JsonByteWriter out(buffer);
    writeProject(out, project, ModifiedTime::Leave, true);
    return out.text();
}

QJsonObject Project::toJson() const
{
    // Builds a tree instead of text because save needs a QJsonDocument to write the indented form.
    JsonTreeWriter out;
    writeProject(out, *this, ModifiedTime::Include);
    return out.takeObject();
}

bool Project::fromJson(const QJsonObject &object, QString *error)
{
    return readJson(object, error, nullptr);
}

// Restores a snapshot whose clips are already in memory, matched to the tracks by position. There
// is no error text; a refusal shows only in the return value.
bool Project::fromJson(const QJsonObject &object, const QList<QList<Clip>> &clipsByTrack)
{
    return readJson(object, nullptr, &clipsByTrack);
}

bool Project::readJson(const QJsonObject &object, QString *error, const QList<QList<Clip>> *clipsByTrack)
{
    // A missing or non-numeric version reads as 0 and is refused below. The newer-version test
    // comes first, so version 4 gets the advice to update, while version 3 with a wrong format
    // name gets the general message.
    const int version = object.value("version"_L1).toInt(0);
    const bool knownFormat = object.value("format"_L1).toString() == formatId;
    if (version > currentVersion) {
        if (error) {
            *error = vvs::tr("このプロジェクトは新しいバージョン（形式 %1）で保存されています。DizuVadad Studioを更新してください。")
                         .arg(version);
        }
        return false;
    }
    if (!knownFormat || version < 1) {
        if (error)
            *error = unsupportedFormatMessage();
        return false;
    }

    // If this object is absent, each setting falls back to its default, giving an untitled 1920 by
    // 1080 project at 30 frames per second.
    const QJsonObject settings = object.value("project"_L1).toObject();
    // Listeners must not see the lists while they are empty or half filled. Both refusals above
    // return before this point, so a refused document leaves the project as it was and signals
    // unblocked.
    blockSignals(true);
    assets.clear();
    tracks.clear();
    markers.clear();

    name = settings.value("name"_L1).toString(u"Untitled"_s);
    width = settings.value("width"_L1).toInt(1920);
    height = settings.value("height"_L1).toInt(1080);
    // Has to be read before the tracks, since it is passed on to clipFromJson for each clip.
    frameRate = settings.value("frameRate"_L1).toDouble(30.0);
    watermarkPath = settings.value("watermarkPath"_L1).toString();
    watermarkCorner = settings.value("watermarkCorner"_L1).toString(u"bottom-right"_s);
    watermarkScale = keepWithin(settings.value("watermarkScale"_L1).toDouble(0.15), 0.01, 1.0);
    watermarkOpacity = keepWithin(settings.value("watermarkOpacity"_L1).toDouble(0.65), 0.0, 1.0);
    watermarkMargin = keepWithin(settings.value("watermarkMargin"_L1).toDouble(0.03), 0.0, 0.45);
    audioSampleRate = settings.value("audioSampleRate"_L1).toInt(48000);
    createdUtc = QDateTime::fromString(settings.value("createdUtc"_L1).toString(), Qt::ISODateWithMs);

    const QJsonArray assetArray = object.value("assets"_L1).toArray();
    assets.reserve(assetArray.size());
    for (const QJsonValue &asset : assetArray)
        assets.append(assetFromJson(asset.toObject()));

    const QJsonArray trackArray = object.value("tracks"_L1).toArray();
    tracks.reserve(trackArray.size());
    for (const QJsonValue &track : trackArray) {
        const qsizetype index = tracks.size();
        // The index is the position the new track is about to take. With two given lists and three
        // tracks, the third finds no list and reads its clips from the JSON.
        const QList<Clip> *given = clipsByTrack && index < clipsByTrack->size() ? &clipsByTrack->at(index) : nullptr;
        tracks.append(trackFromJson(track.toObject(), frameRate, given));
    }

    const QJsonArray markerArray = object.value("markers"_L1).toArray();
    markers.reserve(markerArray.size());
    for (const QJsonValue &marker : markerArray)
        markers.append(markerFromJson(marker.toObject()));

    // Set to the moment of reading; the stored modifiedUtc is not used.
    modifiedUtc = QDateTime::currentDateTimeUtc();
    // Runs once all the lists are filled, and before any listener can look something up.
    reindex();
    // A snapshot loaded back by undo may name cache pictures made again
    // since; another document starts with none replaced.
    QList<QUuid> picturesBroughtBack;
    // Given clips are the sign that this is a snapshot and not another document.
    if (clipsByTrack)
        picturesBroughtBack = bringBackReplacedPictures();
    else
        forgetReplacedPictures();
    blockSignals(false);
    // Sent only after signals are unblocked, or they would be dropped. The picture signals come
    // last, when listeners already know the new structure and its assets.
    emit structureChanged();
    emit changed();
    for (const QUuid &assetId : std::as_const(picturesBroughtBack))
        emit cachePicturesChanged(assetId);
    return true;
}

bool Project::load(const QString &path, QString *error)
{
    const QString pathProblem = projectPathProblem(path);
    if (!pathProblem.isEmpty()) {
        if (error)
            *error = pathProblem;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    // The whole file is read and parsed before the project is touched, so an unreadable or
    // malformed file costs nothing of what is open.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    // Parsed, but an array or a bare value: no project the reader knows.
    if (!document.isObject()) {
        if (error)
            *error = unsupportedFormatMessage();
        return false;
    }
    if (!fromJson(document.object(), error))
        return false;
    // Assigned only on success; after a failed load the project keeps its earlier path.
    filePath = path;
    return true;
}

bool Project::save(const QString &path, QString *error) const
{
    // The text is complete in memory before the target is opened, which also gives the exact size
    // to compare with the write count. Being const, save leaves filePath and the rest of the
    // project unchanged.
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    // The target is replaced in one step on commit; any failure before that
    // discards the temporary file and leaves the old project file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A full disk or a file size limit shows as a short count with no error
    // set; committing then would replace the project with a truncated one.
    if (file.write(text) != text.size()) {
        // When the short write left no error on the file, the message comes from the last system
        // error instead.
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string();
        return false;
    }
    // Small projects stay in Qt's write buffer until here; commit() would
    // ignore a failed flush or sync and still replace the project.
    if (!writeThroughToDisk(file, error))
        return false;
    // The new file takes the target's place only here, so a return before this line keeps the old
    // project.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace vvs
