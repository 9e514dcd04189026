#pragma once

#include "document/model.h"

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

// Value encodings of the project file and the two writers the file and the
// undo snapshots are produced through. Both writers take the same calls, so
// one template per record writes the file object and the snapshot bytes.

namespace vvs {

// ---- Encodings --------------------------------------------------------------

// Braces accepted; missing, empty or unparsable text gives the null id.
QUuid uuidFromJson(const QJsonValue &value);
// Decimal text of a string value, kept within +-TickLimit; anything else gives 0.
Tick tickFromJson(const QJsonValue &value);
// "#rrggbb" for a set colour, the empty text for an unset one.
QString markerColorText(const QColor &color);
// Values outside the enumeration are named "linear".
QLatin1StringView interpolationName(Interpolation interpolation);
Interpolation interpolationFromName(const QString &name);

// A value above hi becomes hi, then a value below lo becomes lo.
double keepWithin(double value, double lo, double hi);

// ---- Writers ----------------------------------------------------------------

// Builds a QJsonObject tree; used for the project file.
class JsonTreeWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1StringView name);
    void key(const QString &name);

    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void string(const QString &value);
    void string(QLatin1StringView value);
    void id(const QUuid &value);
    void tick(Tick value);

    // The finished top-level object or array.
    QJsonObject takeObject();
    QJsonValue takeValue();

private:
    struct Level
    {
        bool isObject = true;
        QJsonObject object;
        QJsonArray array;
        QString pendingKey;
    };
    void add(QJsonValue value);

    QList<Level> m_levels;
    QJsonValue m_result;
};

// Writes compact JSON text directly, byte for byte what QJsonDocument's
// compact form gives for the same object as long as keys are written in
// sorted order. Snapshots of large projects go through here because
// building a QJsonObject tree first costs several times more.
//
// The text is built in a caller's buffer that keeps its capacity from one
// use to the next, so a large project's text does not make the system hand
// out and fault in fresh pages for every snapshot.
class JsonByteWriter
{
public:
    // Writes from the start of `buffer`, growing it as needed.
    explicit JsonByteWriter(QByteArray &buffer);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1StringView name);
    void key(const QString &name);

    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void string(const QString &value);
    void string(QLatin1StringView value);
    void id(const QUuid &value);
    void tick(Tick value);

    // A copy of the text of exactly its length.
    QByteArray text() const;

private:
    // Room for n more bytes at the cursor.
    char *room(qsizetype n);
    void put(char c) { *room(1) = c; ++m_size; }
    void put(const char *bytes, qsizetype n);
    void separate();
    void appendEscaped(QStringView text);

    QByteArray &m_buffer;
    qsizetype m_size = 0;
    // One flag per open container: whether an element was written yet.
    QList<bool> m_hasElement;
    bool m_afterKey = false;
};

} // namespace vvs
