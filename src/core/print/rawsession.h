#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawstatus.h"

#include <functional>
#include <string>
#include <string_view>

namespace tarnvel::print {

// A connection to a raw printer: a socket, a device file or a raw spooler job. Every call is
// bounded in time, so a printer that is switched off or stops reading never holds the queue for
// long; a write that does not complete within the link's limit is an error.
class RawLink {
public:
    virtual ~RawLink() = default;
    // Writes every byte, or fails (CoreError::LinkBroken, or PrinterOffline when nothing
    // could be written at all).
    virtual Result<void> write(std::string_view bytes) = 0;
    // What the printer has sent, waiting at most `timeoutMs` for the first byte; empty when it
    // said nothing. A connection the printer closed is an error.
    virtual Result<std::string> read(int timeoutMs) = 0;
    // Waits until the printer has taken every byte written so far: over TCP, until the peer
    // acknowledged them all, since bytes that only reached the socket's buffers may never be
    // printed. Fails with CoreError::LinkBroken when the printer stops taking them for the link's
    // write limit. A link that cannot tell (a spooler's queue, a device without a count) returns
    // at once.
    virtual Result<void> flush() { return {}; }
    // Whether the printer can answer at all (a spooler's raw queue cannot).
    virtual bool answers() const { return true; }
    // Ends the document: a spooler's job is submitted here. Errors as write.
    virtual Result<void> close() { return {}; }
};

// What came of the status request before a document.
struct RawStatus {
    PrinterCondition condition = PrinterCondition::NoAnswer;
    bool answered() const { return condition != PrinterCondition::NoAnswer; }
};

// Asks the printer's status in its language and waits at most `waitMs` for each answer. A
// printer that says nothing is NoAnswer, and so is one whose answer is not a status in the
// language's fixed form (noise is never read as a fault); a link that breaks is an error.
Result<RawStatus> queryStatus(RawLink& link, RawLanguage language, int waitMs);

// What earlier jobs taught about one printer, kept by the caller for as long as it runs, one
// per printer (printerKey), so that what a printer lacks costs its wait once and not on every job.
struct RawPrinterTraits {
    enum class Status {
        Unknown, // not asked yet, or no job went through since it stayed silent
        Answers, // it answered a status request: silence from it now means it is not ready
        Silent,  // it printed a job without ever answering: it is no longer asked
    };
    Status status = Status::Unknown;
    bool processIdUnanswered = false; // a process-ID request was waited for in vain
};

// One document to a raw printer, with the checks that decide whether it came out:
//   begin()  asks the status; a printer that reports paper out, an open cover, offline or a jam
//            fails with that condition's error before a byte of the document is sent, and so
//            does one that answered before (traits) and is silent now (PrinterOffline). A
//            printer known to answer nothing is not asked.
//   write()  the document's bytes; a link that breaks fails the job.
//   finish() waits until the printer took every byte (RawLink::flush); then, where the printer
//            answered the status, asks for the process-ID (ESC/POS, waiting at most the
//            address's pidwait, unless the printer is known not to answer it) and the status
//            again: a printer that reports a fault then, without having confirmed the document,
//            fails it. A printer that answers no status counts as printed once it took every byte.
// `traits`, when given, is read and updated with what this job found out. Errors carry the
// address as where. The taken handler hears the moment the printer took the document's last
// byte: once finish() found every byte taken over a link to the printer itself, after the job
// was submitted over a spooler's raw queue.
class RawSession {
public:
    RawSession(RawLink& link, const PrinterAddress& address, unsigned processId, int statusWaitMs = 1500,
        RawPrinterTraits* traits = nullptr);

    Result<void> begin();
    Result<void> write(std::string_view bytes);
    Result<void> finish();

    // Called once, from finish(), the moment every byte of the document was taken.
    void setTakenHandler(std::function<void()> taken) { m_taken = std::move(taken); }

    // Whether the printer confirmed through the process-ID that everything was printed.
    bool confirmed() const { return m_confirmed; }
    bool answersStatus() const { return m_answers; }
    // Whether finish() asked for the process-ID and waited its whole time for nothing: a
    // printer that does not know the request, not worth waiting for again.
    bool processIdUnanswered() const { return m_askedProcessId && !m_confirmed; }

private:
    Error withAddress(Error error) const;
    Result<bool> awaitProcessId();

    RawLink& m_link;
    PrinterAddress m_address;
    unsigned m_processId;
    int m_statusWaitMs;
    bool m_answers = false;
    bool m_confirmed = false;
    bool m_askedProcessId = false;
    RawPrinterTraits* m_traits;
    std::function<void()> m_taken;
};

} // namespace tarnvel::print
