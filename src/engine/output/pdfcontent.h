#pragma once

#include <cstdint>
#include <map>
#include <string>

// A page's content stream as the PDF writer fills it: the operators, and the graphics state they
// have set, so that a colour, an opacity or a line style is written only when it changes.
namespace tarnvel::engine::pdf {

class PdfContent {
public:
    // The operators of the page being written.
    std::string ops;

    // Empties the stream and forgets the state: a new page starts from the PDF's defaults.
    void beginPage();

    void setFill(std::uint32_t argb);
    void setStroke(std::uint32_t argb);
    // The fill's and the stroke's opacity (0-255), through an ExtGState of the document's.
    void setAlpha(int fill, int stroke);
    // The stroke's width, cap and join; -1 leaves a style as it is.
    void setLine(double width, int capStyle, int joinStyle);
    // 0 fills glyphs, 2 fills and strokes them (a bold the face does not have); inside a text object.
    void setTextMode(int mode);

    int strokeAlpha() const { return m_strokeAlpha; }
    // Every opacity pair any page used: (fill alpha << 8 | stroke alpha) -> its /GS number.
    const std::map<int, int>& alphaStates() const { return m_alphaStates; }

private:
    std::uint32_t m_fillColor = 0;
    std::uint32_t m_strokeColor = 0;
    int m_fillAlpha = 255;
    int m_strokeAlpha = 255;
    double m_lineWidth = -1;
    int m_cap = -1;
    int m_join = -1;
    int m_textMode = 0;
    std::map<int, int> m_alphaStates; // kept over pages: the document's resources list them
};

} // namespace tarnvel::engine::pdf
