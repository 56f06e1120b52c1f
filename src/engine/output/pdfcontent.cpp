/*
 * Writes a graphics operator only when its value differs from the one remembered for the page.
 * beginPage must run before each page's first setter. Setters belong outside q/Q pairs: Q restores
 * the viewer's state but not the remembered one, so a needed operator would be skipped.
 */
#include "engine/output/pdfcontent.h"

#include "engine/output/pdfsyntax.h"

namespace tarnvel::engine::pdf {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb rgb(std::uint32_t argb)
{
    return Rgb { ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0 };
}

} // namespace

void PdfContent::beginPage()
{
    ops.clear();
    m_fillColor = 0;
    m_strokeColor = 0;
    m_fillAlpha = 255;
    m_strokeAlpha = 255;
    // -1 equals no real width or style, so a page's first setLine writes each value it is given.
    m_lineWidth = -1;
    m_cap = -1;
    m_join = -1;
    m_textMode = 0;
}

void PdfContent::setFill(std::uint32_t argb)
{
    // Opacity, the top byte, goes separately: 0x80FF0000 writes red and passes 128 to setAlpha.
    if ((argb & 0xFFFFFF) != (m_fillColor & 0xFFFFFF)) {
        const Rgb c = rgb(argb);
        appendOp(ops, "rg", c.r, c.g, c.b);
    }
    m_fillColor = argb;
    setAlpha(static_cast<int>(argb >> 24), m_strokeAlpha);
}

void PdfContent::setStroke(std::uint32_t argb)
{
    if ((argb & 0xFFFFFF) != (m_strokeColor & 0xFFFFFF)) {
        const Rgb c = rgb(argb);
        appendOp(ops, "RG", c.r, c.g, c.b);
    }
    m_strokeColor = argb;
    setAlpha(m_fillAlpha, static_cast<int>(argb >> 24));
}

void PdfContent::setAlpha(int fill, int stroke)
{
    if (fill == m_fillAlpha && stroke == m_strokeAlpha)
        return;
    // A known pair keeps its number, a new one takes the next from 1. Fill 128 with stroke 255 has
    // key 33023.
    auto [it, added] = m_alphaStates.emplace((fill << 8) | stroke, static_cast<int>(m_alphaStates.size()) + 1);
    ops += "/GS" + std::to_string(it->second) + " gs\n";
    m_fillAlpha = fill;
    m_strokeAlpha = stroke;
}

void PdfContent::setLine(double width, int capStyle, int joinStyle)
{
    if (width != m_lineWidth)
        appendOp(ops, "w", width);
    if (capStyle >= 0 && capStyle != m_cap)
        appendOp(ops, "J", capStyle);
    if (joinStyle >= 0 && joinStyle != m_join)
        appendOp(ops, "j", joinStyle);
    m_lineWidth = width;
    m_cap = capStyle >= 0 ? capStyle : m_cap;
    m_join = joinStyle >= 0 ? joinStyle : m_join;
}

void PdfContent::setTextMode(int mode)
{
    if (mode == m_textMode)
        return;
    ops += std::to_string(mode) + " Tr\n";
    m_textMode = mode;
}

} // namespace tarnvel::engine::pdf
