#pragma once

#include "engine/layout/objectdrawing.h"
#include "engine/layout/pages.h"
#include "engine/model/model.h"
#include "engine/output/pagerenderer.h"

#include <memory>

class QPainter;

namespace tarnvel::designer {

// What every picture of one view shares: the engine's drawing of single objects with its
// measurements.
using PictureContext = engine::ObjectDrawing;

// An object drawn the way the engine prints it (see engine::ObjectDrawing), drawn by the engine's
// page renderer. Built once per change of the object and kept until the next.
class ObjectPicture {
public:
    ObjectPicture();
    ~ObjectPicture();

    // Lays the object out at (0, 0); `report` supplies embedded images.
    void build(const engine::ReportObject& object, const engine::Report& report, PictureContext& context);
    // Draws at the painter's origin; the painter's unit is one millimetre.
    void paint(QPainter& painter);

    const engine::PreparedReport& primitives() const { return *m_prepared; }

private:
    std::unique_ptr<engine::PreparedReport> m_prepared;
    std::unique_ptr<engine::PageRenderer> m_renderer;
};

} // namespace tarnvel::designer
