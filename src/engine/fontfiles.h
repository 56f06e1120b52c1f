#pragma once

#include "engine/sfntface.h"

#include <QRawFont>

#include <memory>

namespace tarnvel::engine {

// The TrueType face a font of Qt's was loaded from, for embedding it ourselves: found among the
// system's font files by family and style and taken only when its header tables are the very
// ones Qt reads. Null where there is none (no font configuration on this system, a face without
// TrueType outlines). Faces are opened once per process and shared.
std::shared_ptr<SfntFace> faceOfFont(const QRawFont& raw);

} // namespace tarnvel::engine
