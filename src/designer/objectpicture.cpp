#include "designer/objectpicture.h"

#include <QPainter>

namespace tarnvel::designer {

namespace {

// The scale at which pictures are drawn: the renderer sizes glyphs for this many dots per mm and
// the painter is scaled back to millimetres.
constexpr double DotsPerMm = 96.0 / 25.4;

} // namespace

ObjectPicture::ObjectPicture() = default;
ObjectPicture::~ObjectPicture() = default;

void ObjectPicture::build(const engine::ReportObject& object, const engine::Report& report, PictureContext& context)
{
    m_renderer.reset();
    m_prepared = std::make_unique<engine::PreparedReport>(context.draw(object, report));
    m_renderer = std::make_unique<engine::PageRenderer>(*m_prepared);
}

void ObjectPicture::paint(QPainter& painter)
{
    if (!m_renderer)
        return;
    painter.save();
    // Undoes the renderer's scale: 10 mm become about 37.8 units in the renderer and 10 again
    // here.
    painter.scale(1 / DotsPerMm, 1 / DotsPerMm);
    m_renderer->render(painter, 0, DotsPerMm);
    painter.restore();
}

} // namespace tarnvel::designer
