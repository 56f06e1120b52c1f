#include "core/print/rawsession.h"

#include "core/common/coreerror.h"

#include <chrono>
#include <optional>

namespace tarnvel::print {

namespace {

    using SteadyClock = std::chrono::steady_clock;

    int msLeft(SteadyClock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // Reads until `enough` says the answer is whole or the wait is over.
    template<typename Enough>
    Result<std::string> readAnswer(RawLink& link, int waitMs, Enough enough)
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
        std::string answer;
        while (!enough(answer)) {
            const int left = msLeft(deadline);
            if (left <= 0)
                break;
            Result<std::string> got = link.read(left);
            if (!got)
                return got.error();
            if (got->empty())
                break;
            answer += *got;
        }
        return answer;
    }

    // The answer to a one-byte status request: its byte, or none when the printer said nothing or
    // something that is not such an answer. ESC/POS answers carry fixed bits, and a late answer
    // to an earlier request may come first (the last byte is this request's); a TSPL answer is
    // exactly one byte.
    Result<std::optional<std::uint8_t>> oneByte(RawLink& link, RawLanguage language, std::string_view request, int waitMs)
    {
        if (Result<void> sent = link.write(request); !sent)
            return sent.error();
        Result<std::string> answer = readAnswer(link, waitMs, [](const std::string& a) { return !a.empty(); });
        if (!answer)
            return answer.error();
        const std::string& bytes = *answer;
        if (bytes.empty())
            return std::optional<std::uint8_t>();
        if (language == RawLanguage::EscPos) {
            for (const char c : bytes)
                if (!isEscposStatusByte(static_cast<std::uint8_t>(c)))
                    return std::optional<std::uint8_t>();
        } else if (bytes.size() != 1) {
            return std::optional<std::uint8_t>();
        }
        return std::optional<std::uint8_t>(static_cast<std::uint8_t>(bytes.back()));
    }

} // namespace

Result<RawStatus> queryStatus(RawLink& link, RawLanguage language, int waitMs)
{
    if (!link.answers())
        return RawStatus {};
    switch (language) {
    case RawLanguage::EscPos: {
        std::uint8_t bytes[3] = { 0x12, 0x12, 0x12 };
        const char requests[3] = { 1, 2, 4 };
        for (int i = 0; i < 3; ++i) {
            Result<std::optional<std::uint8_t>> b
                = oneByte(link, language, std::string { '\x10', '\x04', requests[i] }, waitMs);
            if (!b)
                return b.error();
            if (!*b) {
                if (i == 0)
                    return RawStatus {};
                continue; // a printer that answers only some requests: the others count as fine
            }
            bytes[i] = **b;
        }
        return RawStatus { escposCondition(bytes[0], bytes[1], bytes[2]) };
    }
    case RawLanguage::Tspl: {
        Result<std::optional<std::uint8_t>> b = oneByte(link, language, "\x1b!?", waitMs);
        if (!b)
            return b.error();
        return *b ? RawStatus { tsplCondition(**b) } : RawStatus {};
    }
    case RawLanguage::Zpl: {
        if (Result<void> sent = link.write("~HS"); !sent)
            return sent.error();
        std::optional<PrinterCondition> condition;
        Result<std::string> answer = readAnswer(link, waitMs, [&](const std::string& a) {
            // All three lines, or at least the two that say anything, when the wait ends.
            std::size_t etx = 0;
            for (const char c : a)
                etx += c == '\x03';
            condition = zplCondition(a);
            return etx >= 3;
        });
        if (!answer)
            return answer.error();
        return condition ? RawStatus { *condition } : RawStatus {};
    }
    }
    return RawStatus {};
}

RawSession::RawSession(RawLink& link, const PrinterAddress& address, unsigned processId, int statusWaitMs,
    RawPrinterTraits* traits)
    : m_link(link)
    , m_address(address)
    , m_processId(processId)
    , m_statusWaitMs(statusWaitMs)
    , m_traits(traits)
{
}

Error RawSession::withAddress(Error error) const
{
    error.where = m_address.text;
    return error;
}

Result<void> RawSession::begin()
{
    using Status = RawPrinterTraits::Status;
    if (!m_link.answers() || (m_traits && m_traits->status == Status::Silent))
        return {};
    Result<RawStatus> status = queryStatus(m_link, m_address.language, m_statusWaitMs);
    if (!status)
        return withAddress(status.error());
    m_answers = status->answered();
    if (!m_answers) {
        // Taking it for a printer without status would count bytes it never prints as printed.
        if (m_traits && m_traits->status == Status::Answers)
            return makeError(CoreError::PrinterOffline, "the printer answered its status before and is silent now",
                m_address.text);
        return {};
    }
    if (m_traits)
        m_traits->status = Status::Answers;
    if (const std::optional<CoreError> code = conditionErrorCode(status->condition))
        return makeError(*code, std::string(conditionWords(status->condition)), m_address.text);
    return {};
}

Result<void> RawSession::write(std::string_view bytes)
{
    // Written in pieces, so that a link that breaks is found while the document goes.
    constexpr std::size_t Piece = 16 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += Piece) {
        if (Result<void> sent = m_link.write(bytes.substr(at, Piece)); !sent) {
            Error error = withAddress(sent.error());
            error.code = CoreError::LinkBroken;
            return error;
        }
    }
    return {};
}

Result<bool> RawSession::awaitProcessId()
{
    const std::string answer = processIdAnswer(m_processId);
    if (Result<void> sent = m_link.write(processIdRequest(m_processId)); !sent)
        return sent.error();
    Result<std::string> got = readAnswer(m_link, m_address.pidWaitMs,
        [&](const std::string& a) { return a.find(answer) != std::string::npos; });
    if (!got)
        return got.error();
    return got->find(answer) != std::string::npos;
}

Result<void> RawSession::finish()
{
    const auto broken = [&](Error error) {
        error = withAddress(std::move(error));
        error.code = CoreError::LinkBroken;
        return error;
    };
    const auto tell = [&] {
        if (m_taken)
            m_taken();
    };
    // Bytes that are still in this side's buffers or on the way were not printed, whatever the
    // printer says of itself.
    if (Result<void> taken = m_link.flush(); !taken)
        return broken(taken.error());
    // The printer has every byte of the document: paper may be out from here on.
    if (m_link.answers())
        tell();
    const bool skipProcessId = m_traits && m_traits->processIdUnanswered;
    if (m_answers && m_address.language == RawLanguage::EscPos && m_address.pidWaitMs > 0 && !skipProcessId) {
        m_askedProcessId = true;
        Result<bool> confirmed = awaitProcessId();
        if (!confirmed)
            return broken(confirmed.error());
        m_confirmed = *confirmed;
        if (!m_confirmed && m_traits)
            m_traits->processIdUnanswered = true;
    }
    if (m_answers && !m_confirmed) {
        Result<RawStatus> status = queryStatus(m_link, m_address.language, m_statusWaitMs);
        if (!status)
            return broken(status.error());
        if (const std::optional<CoreError> code = conditionErrorCode(status->condition))
            return makeError(*code, std::string(conditionWords(status->condition)), m_address.text);
    }
    if (!m_answers && m_link.answers()) {
        // A printer that answers nothing still says when it drops the connection: a job whose
        // last bytes met a closed connection did not come out whole.
        if (Result<std::string> closing = m_link.read(100); !closing)
            return broken(closing.error());
    }
    if (Result<void> closed = m_link.close(); !closed) {
        Error error = withAddress(closed.error());
        return error;
    }
    if (!m_link.answers())
        tell(); // the spooler holds the job
    // Only a job that went through tells that the silence was the printer's way, not a fault.
    if (m_traits && !m_answers && m_link.answers() && m_traits->status == RawPrinterTraits::Status::Unknown)
        m_traits->status = RawPrinterTraits::Status::Silent;
    return {};
}

} // namespace tarnvel::print
