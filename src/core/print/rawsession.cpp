#include "core/print/rawsession.h"

#include "core/common/coreerror.h"

#include <chrono>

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

    Result<std::uint8_t> oneByte(RawLink& link, std::string_view request, int waitMs, bool* answered)
    {
        if (Result<void> sent = link.write(request); !sent)
            return sent.error();
        Result<std::string> answer = readAnswer(link, waitMs, [](const std::string& a) { return !a.empty(); });
        if (!answer)
            return answer.error();
        *answered = !answer->empty();
        // A late answer to an earlier request may come first; the last byte is this request's.
        return *answered ? static_cast<std::uint8_t>(answer->back()) : std::uint8_t(0);
    }

} // namespace

Result<RawStatus> queryStatus(RawLink& link, RawLanguage language, int waitMs)
{
    if (!link.answers())
        return RawStatus {};
    bool answered = false;
    switch (language) {
    case RawLanguage::EscPos: {
        std::uint8_t bytes[3] = { 0x12, 0x12, 0x12 };
        const char requests[3] = { 1, 2, 4 };
        for (int i = 0; i < 3; ++i) {
            bool got = false;
            Result<std::uint8_t> b = oneByte(link, std::string { '\x10', '\x04', requests[i] }, waitMs, &got);
            if (!b)
                return b.error();
            if (!got) {
                if (i == 0)
                    return RawStatus {};
                continue; // a printer that answers only some requests: the others count as fine
            }
            answered = true;
            bytes[i] = *b;
        }
        (void)answered;
        return RawStatus { escposCondition(bytes[0], bytes[1], bytes[2]) };
    }
    case RawLanguage::Tspl: {
        Result<std::uint8_t> b = oneByte(link, "\x1b!?", waitMs, &answered);
        if (!b)
            return b.error();
        return answered ? RawStatus { tsplCondition(*b) } : RawStatus {};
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

RawSession::RawSession(RawLink& link, const PrinterAddress& address, unsigned processId, int statusWaitMs)
    : m_link(link)
    , m_address(address)
    , m_processId(processId)
    , m_statusWaitMs(statusWaitMs)
{
}

Error RawSession::withAddress(Error error) const
{
    error.where = m_address.text;
    return error;
}

Result<void> RawSession::begin()
{
    Result<RawStatus> status = queryStatus(m_link, m_address.language, m_statusWaitMs);
    if (!status)
        return withAddress(status.error());
    m_answers = status->answered();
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
    const auto taken = [&] {
        if (m_taken)
            m_taken();
    };
    // Every write of the document returned: the printer has all of it.
    if (m_link.answers())
        taken();
    if (m_answers && m_address.language == RawLanguage::EscPos && m_address.pidWaitMs > 0) {
        m_askedProcessId = true;
        Result<bool> confirmed = awaitProcessId();
        if (!confirmed)
            return broken(confirmed.error());
        m_confirmed = *confirmed;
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
        taken(); // the spooler holds the job
    return {};
}

} // namespace tarnvel::print
