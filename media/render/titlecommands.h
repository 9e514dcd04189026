#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vvs {

// drawtext options as key and raw value, in the order they are written.
using TextOptions = QList<QPair<QString, QString>>;

// One text a drawtext shows from `from` up to, not including, `to` (canvas
// seconds; each lies half a frame before a frame, so that rounding never
// decides which frame is the first or the last).
struct TimedText
{
    TextOptions options;
    QString text;
    double from = 0;
    double to = 0;
};

// The instant half a frame before the first frame of `rate` at or after
// `seconds`: a bound that frame times never come near.
double frameBound(double seconds, double rate);

// The commands of a sendcmd that lets the drawtext named `target` show the
// texts one after another: at each one's start the options that differ from
// the one before and the text are set again ("reinit") and the filter is
// switched on; it is switched off when the text's time is over. The texts
// are in time order and do not overlap. The result is one option value
// still to be escaped for the graph.
QString textCommands(const QString &target, const QList<TimedText> &texts);

} // namespace vvs
