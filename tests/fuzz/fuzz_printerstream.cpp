// What a raw printer port receives: any bytes, through each of the three decoders, whole and cut
// into chunks, must give events and bounded pages, never a crash, a hang or an exception.

#include "tools/printersim/decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::printersim;
    if (size == 0)
        return 0;
    // The first byte picks the chunk size (1..64, or whole at 0); the rest is the stream.
    const std::size_t chunk = data[0] % 65;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    for (Protocol protocol : { Protocol::EscPos, Protocol::Tspl, Protocol::Zpl }) {
        auto decoder = makeDecoder(protocol, { .dots = 384, .dpi = 203, .maxPageRows = 2000 });
        const std::size_t step = chunk == 0 ? stream.size() + 1 : chunk;
        for (std::size_t at = 0; at < stream.size(); at += step)
            for (const Event& e : decoder->feed(stream.substr(at, step)))
                if (const auto* page = std::get_if<PageEvent>(&e))
                    if (page->image.width() > MaxLabelDots || page->image.height() > MaxLabelDots)
                        std::abort(); // a page beyond the bounds the decoders promise
        (void)decoder->finish();
    }
    return 0;
}
