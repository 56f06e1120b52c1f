#pragma once

#include "tools/printersim/events.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tarnvel::printersim {

// The printer a decoder stands in for.
struct DecoderOptions {
    // Printable width in dots: the roll of an ESC/POS printer (576 for 80 mm, 384 for 58 mm),
    // the label width a TSPL or ZPL label takes when its commands set none.
    int dots = 576;
    int dpi = 203;
    // A continuous page longer than this is handed over as a page and goes on as the next one,
    // as the roll goes on, so that no stream can grow a page without bound.
    int maxPageRows = 40000;
};

// Largest label, in dots either way, and the longest command text (a ZPL graphic field's hex
// included) a decoder keeps; longer input is skipped with an UnknownEvent.
inline constexpr int MaxLabelDots = 8192;
inline constexpr std::size_t MaxCommandBytes = 8u << 20;

// Decodes one printer command set. The stream may come in chunks cut anywhere (a network read
// ends where it ends): feed() keeps what it cannot finish yet and returns the events the bytes
// completed, in order. Malformed input never throws and never allocates beyond the bounds above.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual std::vector<Event> feed(std::string_view bytes) = 0;
    // The end of the stream: a page printed but not yet cut or ended, and a command left
    // incomplete (as an UnknownEvent).
    virtual std::vector<Event> finish() = 0;
};

std::unique_ptr<Decoder> makeDecoder(Protocol protocol, const DecoderOptions& options = {});

} // namespace tarnvel::printersim
