/*
 * Translates protocols to and from their short names, gives status queries a readable form and
 * picks the decoder class for a protocol. The switches have no default case, and a value outside
 * the enum falls through to an empty string or a null pointer.
 */
#include "tools/printersim/decoder.h"

#include "tools/printersim/escposdecoder.h"
#include "tools/printersim/tspldecoder.h"
#include "tools/printersim/zpldecoder.h"

namespace tarnvel::printersim {

std::string protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::EscPos:
        return "escpos";
    case Protocol::Tspl:
        return "tspl";
    case Protocol::Zpl:
        return "zpl";
    }
    return {};
}

std::optional<Protocol> protocolFromName(std::string_view name)
{
    // Comparing against protocolName() keeps both directions in step. The match is exact and
    // case-sensitive, and a protocol absent from this list cannot be found by name.
    for (Protocol p : { Protocol::EscPos, Protocol::Tspl, Protocol::Zpl })
        if (protocolName(p) == name)
            return p;
    return std::nullopt;
}

std::string statusQueryName(StatusQuery query)
{
    switch (query) {
    case StatusQuery::PrinterStatus:
        return "DLE EOT 1";
    case StatusQuery::OfflineCause:
        return "DLE EOT 2";
    case StatusQuery::ErrorCause:
        return "DLE EOT 3";
    case StatusQuery::PaperSensor:
        return "DLE EOT 4";
    case StatusQuery::TsplStatus:
        return "<ESC>!?";
    case StatusQuery::ZplHostStatus:
        return "~HS";
    }
    return {};
}

std::unique_ptr<Decoder> makeDecoder(Protocol protocol, const DecoderOptions& options)
{
    switch (protocol) {
    case Protocol::EscPos:
        return std::make_unique<EscPosDecoder>(options);
    case Protocol::Tspl:
        return std::make_unique<TsplDecoder>(options);
    case Protocol::Zpl:
        return std::make_unique<ZplDecoder>(options);
    }
    return nullptr;
}

} // namespace tarnvel::printersim
