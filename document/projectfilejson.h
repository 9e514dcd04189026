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
// Decimal text of a string value; anything else gives 0.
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
class JsonByteWriter
{
public:
    explicit JsonByteWriter(qsizetype expectedSize = 0);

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

    // The text, trimmed to its length so a stored copy holds no slack.
    QByteArray take();

private:
    void separate();
    void appendEscaped(QStringView text);

    QByteArray m_out;
    // One flag per open container: whether an element was written yet.
    QList<bool> m_hasElement;
    bool m_afterKey = false;
};

} // namespace vvs
