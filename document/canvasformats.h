#pragma once

#include <QList>
#include <QString>

namespace vvs {

struct Clip;

struct CanvasFormat
{
    QString id;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
};

// The fixed table of canvas formats ("fhd", "vertical", ...).
const QList<CanvasFormat> &canvasFormats();

// The format whose id equals `id` exactly, or nullptr.
const CanvasFormat *findCanvasFormat(const QString &id);

// Keeps a clip's placement proportional when the canvas is resized: the x
// channel (base value and keys) times fx, the y channel times fy.
void scaleClipPosition(Clip &clip, double fx, double fy);

} // namespace vvs
