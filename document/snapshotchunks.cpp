/*
 * Stores a project's compact JSON as a skeleton, with "{}" where each clip stood, and the clips'
 * texts by track, so that successive snapshots share unchanged bytes. split() cuts the text and
 * takes equal pieces from a neighbouring snapshot, text() joins them again, and restoreInto()
 * fills a project, copying clips it already holds instead of parsing them. Cutting and joining use
 * the same scanner and depend on it finding the placeholders in the order of the clips they
 * replaced.
 */
#include "document/snapshotchunks.h"

#include "document/clipjson.h"
#include "document/project.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <functional>

namespace vvs {

namespace {

using namespace Qt::StringLiterals;

// Has to be an object itself: the scanner then reports it as a clip, and the skeleton still parses
// as JSON.
constexpr QByteArrayView placeholder("{}");

// Walks compact JSON text and reports every object that sits directly in a
// "clips" array of an object of the root's "tracks" array, with the index
// of that track object. Strings are skipped whole, so no text inside them
// is taken for structure.
void scanClipObjects(QByteArrayView text, const std::function<void(qsizetype track, qsizetype begin, qsizetype end)> &onClip,
                     const std::function<void()> &onTrack)
{
    // The key each open container was entered under, by depth: the root is 1, the tracks array 2,
    // a track 3, its clips array 4 and a clip 5. Deeper containers are counted, but from depth 8
    // on their keys are not kept.
    QByteArrayView keys[8];
    QByteArrayView key;
    QByteArrayView lastString;
    int depth = 0;
    qsizetype clipBegin = -1;
    qsizetype track = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Most of the text is strings: jump from quote to quote.
            const qsizetype start = i + 1;
            qsizetype end = start;
            for (;;) {
                const void *quote = std::memchr(text.data() + end, '"', size_t(text.size() - end));
                if (!quote) {
                    // An unterminated string takes up the rest of the text and ends the scan.
                    end = text.size();
                    break;
                }
                end = static_cast<const char *>(quote) - text.data();
                // An even run of backslashes escapes itself, so the quote closes the string; after
                // an odd run the quote is part of it. The count stops at the string's start.
                qsizetype backslashes = 0;
                while (end - backslashes > start && text[end - backslashes - 1] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0)
                    break;
                // Step past the escaped quote, or the next search would find it again.
                ++end;
            }
            lastString = text.sliced(start, end - start);
            i = end;
            continue;
        }
        switch (c) {
        case ':':
            // A string is known to be a key only once its colon comes; the comma clears it, so
            // array elements have none.
            key = lastString;
            break;
        case ',':
            key = {};
            break;
        case '{':
        case '[':
            ++depth;
            if (depth < 8)
                keys[depth] = key;
            key = {};
            if (c == '{' && depth == 3 && keys[2] == "tracks") {
                ++track;
                onTrack();
            } else if (c == '{' && depth == 5 && track >= 0 && keys[4] == "clips" && keys[2] == "tracks") {
                clipBegin = i;
            }
            break;
        case '}':
        case ']':
            // The depth is lowered further down, so a clip's own closing brace still sees 5, while
            // braces of objects inside it see more.
            if (c == '}' && depth == 5 && clipBegin >= 0) {
                onClip(track, clipBegin, i + 1);
                clipBegin = -1;
            }
            --depth;
            key = {};
            break;
        default:
            break;
        }
    }
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Pieces shared by split() have the same address, which spares comparing their bytes.
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

constexpr qsizetype listEntryBytes = qsizetype(sizeof(QByteArray));

} // namespace

ChunkedSnapshot ChunkedSnapshot::split(const QByteArray &text, const ChunkedSnapshot *neighbour)
{
    ChunkedSnapshot result;
    const QList<QList<QByteArray>> noClips;
    // Without a neighbour this is an empty list, so the scan below finds nothing to share and
    // needs no null test.
    const QList<QList<QByteArray>> &theirs = neighbour ? neighbour->m_clips : noClips;
    struct Unmatched
    {
        qsizetype track;
        qsizetype index;
    };
    QList<Unmatched> unmatched; // pieces that differ from the neighbour's at their place

    QByteArray skeleton;
    skeleton.reserve(text.size() / 8 + 64);
    qsizetype copied = 0;
    scanClipObjects(
        text,
        [&](qsizetype track, qsizetype begin, qsizetype end) {
            // Copies what lies between the previous clip and this one: [{"a":1},{"b":2}] becomes
            // [{},{}].
            skeleton.append(QByteArrayView(text).sliced(copied, begin - copied)).append(placeholder);
            copied = end;
            const QByteArrayView piece = QByteArrayView(text).sliced(begin, end - begin);
            // The scanner reports a track before its clips, so its list is already there.
            QList<QByteArray> &clips = result.m_clips[track];
            const qsizetype index = clips.size();
            if (track < theirs.size() && index < theirs.at(track).size()
                && QByteArrayView(theirs.at(track).at(index)) == piece) {
                // Appends the neighbour's array, not the equal piece, so both snapshots refer to
                // one buffer.
                clips.append(theirs.at(track).at(index));
            } else {
                // A copy of its own, so that the snapshot does not depend on the whole project
                // text staying alive.
                clips.append(piece.toByteArray());
                unmatched.append({track, index});
            }
        },
        [&] { result.m_clips.append(QList<QByteArray>()); });
    skeleton.append(QByteArrayView(text).sliced(copied));

    // While the tracks keep their clip counts a differing piece is an edited
    // clip. Otherwise clips moved (added, removed, between tracks), and the
    // pieces are looked up among all of the neighbour's.
    bool shifted = neighbour && theirs.size() != result.m_clips.size();
    for (qsizetype t = 0; neighbour && !shifted && t < theirs.size(); ++t)
        shifted = theirs.at(t).size() != result.m_clips.at(t).size();
    QHash<QByteArrayView, QByteArray> neighbourPieces;
    if (shifted && !unmatched.isEmpty()) {
        // The keys are views into the neighbour's pieces, which outlive this table. Among equal
        // clips the last one inserted serves for all.
        for (const QList<QByteArray> &clips : theirs) {
            for (const QByteArray &clip : clips)
                neighbourPieces.insert(QByteArrayView(clip), clip);
        }
    }
    for (const Unmatched &at : unmatched) {
        QByteArray &piece = result.m_clips[at.track][at.index];
        // When nothing shifted the table is empty, and each differing piece counts as this
        // snapshot's own. A found piece is at least "{}", so null means not found.
        const QByteArray shared = neighbourPieces.value(QByteArrayView(piece));
        if (shared.isNull())
            result.m_ownBytes += piece.size();
        else
            piece = shared;
    }
    for (const QList<QByteArray> &clips : std::as_const(result.m_clips))
        result.m_ownBytes += clips.size() * listEntryBytes;

    // A track whose clips all came from the neighbour shares its whole list.
    for (qsizetype t = 0; t < result.m_clips.size(); ++t) {
        QList<QByteArray> &clips = result.m_clips[t];
        const QList<QByteArray> *theirs =
            neighbour && t < neighbour->m_clips.size() ? &neighbour->m_clips.at(t) : nullptr;
        // Comparing addresses is enough, as pieces taken from the neighbour share its buffers.
        const bool same = theirs && theirs->size() == clips.size()
                          && std::equal(clips.cbegin(), clips.cend(), theirs->cbegin(),
                                        [](const QByteArray &a, const QByteArray &b) {
                                            return a.constData() == b.constData();
                                        });
        if (same) {
            // Takes back the list entries added just above, since the storage is now the
            // neighbour's.
            result.m_ownBytes -= clips.size() * listEntryBytes;
            clips = *theirs;
        } else {
            clips.squeeze();
        }
    }
    // Editing a clip in place leaves the skeleton equal, so it can be shared as well.
    if (neighbour && neighbour->m_skeleton == skeleton) {
        result.m_skeleton = neighbour->m_skeleton;
    } else {
        skeleton.squeeze();
        result.m_skeleton = skeleton;
        result.m_ownBytes += skeleton.size();
    }
    return result;
}

QByteArray ChunkedSnapshot::text() const
{
    // The exact final length: a skeleton of 100 bytes with clips of 50 and 70 gives 100 + 48 + 68
    // = 216.
    qsizetype size = m_skeleton.size();
    for (const QList<QByteArray> &clips : m_clips) {
        for (const QByteArray &clip : clips)
            size += clip.size() - placeholder.size();
    }
    QByteArray text;
    text.reserve(size);
    qsizetype copied = 0;
    // The next clip to put back, by track.
    QList<qsizetype> taken(m_clips.size(), 0);
    scanClipObjects(
        m_skeleton,
        [&](qsizetype track, qsizetype begin, qsizetype end) {
            text.append(QByteArrayView(m_skeleton).sliced(copied, begin - copied));
            text.append(m_clips.value(track).value(taken[track]++));
            copied = end;
        },
        [] {});
    text.append(QByteArrayView(m_skeleton).sliced(copied));
    return text;
}

bool ChunkedSnapshot::restoreInto(Project &project, const ChunkedSnapshot *current) const
{
    const QJsonDocument skeleton = QJsonDocument::fromJson(m_skeleton);
    // Gives up before the project is touched.
    if (!skeleton.isObject())
        return false;
    const QJsonObject object = skeleton.object();
    // The rate clips are read with, as the project's own reader takes it.
    const double frameRate = object.value("project"_L1).toObject().value("frameRate"_L1).toDouble(30.0);

    // The project's clips stand for `current`'s texts only when they line up.
    bool currentMatches = current && current->m_clips.size() == project.tracks.size();
    // Only the counts are compared, so `current` has to be the snapshot of the project as it is
    // now; another one with equal counts would hand out the wrong clips.
    for (qsizetype t = 0; currentMatches && t < project.tracks.size(); ++t)
        currentMatches = current->m_clips.at(t).size() == project.tracks.at(t).clips.size();

    QHash<QByteArrayView, const Clip *> byText; // filled when positions stop matching
    bool shifted = !currentMatches || current->m_clips.size() != m_clips.size();
    for (qsizetype t = 0; !shifted && t < m_clips.size(); ++t)
        shifted = current->m_clips.at(t).size() != m_clips.at(t).size();
    // Finds a clip the project already holds for this text, first at the same place, then by text
    // if clips shifted. The pointers lead into the project's own lists and hold only while those
    // stay unchanged.
    const auto existing = [&](qsizetype track, qsizetype index, const QByteArray &text) -> const Clip * {
        if (!currentMatches)
            return nullptr;
        const QList<QList<QByteArray>> &theirs = current->m_clips;
        if (track < theirs.size() && index < theirs.at(track).size() && sameBytes(theirs.at(track).at(index), text))
            return &project.tracks.at(track).clips.at(index);
        if (!shifted)
            return nullptr; // an edited clip, as in split()
        // Built at the first miss, so a restore in which each clip matches in place does not pay
        // for it.
        if (byText.isEmpty()) {
            for (qsizetype t = 0; t < theirs.size(); ++t) {
                for (qsizetype c = 0; c < theirs.at(t).size(); ++c)
                    byText.insert(QByteArrayView(theirs.at(t).at(c)), &project.tracks.at(t).clips.at(c));
            }
        }
        return byText.value(QByteArrayView(text), nullptr);
    };

    QList<QList<Clip>> clipsByTrack;
    clipsByTrack.reserve(m_clips.size());
    for (qsizetype t = 0; t < m_clips.size(); ++t) {
        QList<Clip> clips;
        clips.reserve(m_clips.at(t).size());
        // A known clip is copied; the rest are parsed with the skeleton's frame rate, not the
        // project's present one.
        for (qsizetype c = 0; c < m_clips.at(t).size(); ++c) {
            const QByteArray &text = m_clips.at(t).at(c);
            if (const Clip *clip = existing(t, c, text))
                clips.append(*clip);
            else
                clips.append(clipFromJson(QJsonDocument::fromJson(text).object(), frameRate));
        }
        clipsByTrack.append(clips);
    }
    // Comes last, as the clips above were copied out of the project that is now overwritten. The
    // skeleton's clips are mere placeholders, so the real ones are passed beside it.
    return project.fromJson(object, clipsByTrack);
}

} // namespace vvs
