#include "core/print/rawsession.h"

#include "core/common/coreerror.h"
#include "core/print/rawanswer.h"
#include "core/print/rawlanguage.h"

#include <optional>

namespace tarnvel::print {

Result<RawStatus> queryStatus(RawLink& link, RawLanguage language, int waitMs)
{
    if (!link.answers())
        return RawStatus {};
    return rawLanguage(language).queryStatus(link, waitMs);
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
    if (!m_link.answers() || !m_address.askStatus || (m_traits && m_traits->status == Status::Silent))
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
    Result<std::string> got = rawanswer::readUntil(m_link, m_address.pidWaitMs,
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
    if (m_answers && rawLanguage(m_address.language).processId && m_address.pidWaitMs > 0 && !skipProcessId) {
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
