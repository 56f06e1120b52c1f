// The Windows spooler behind WindowsSpooler: winspool's printer and job information.

#include "engine/output/winjobwatch.h"

#include "core/common/widetext_win.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace tarnvel::engine {

namespace {

    // An open printer, closed with its scope.
    class OpenPrinter {
    public:
        explicit OpenPrinter(const std::string& name)
        {
            // A local, writable copy, because OpenPrinterW takes a non-const name.
            std::wstring w = wideOfUtf8(name);
            // Use access is enough to query a printer and its jobs, and doesn't ask for
            // administrator rights.
            PRINTER_DEFAULTSW defaults { nullptr, nullptr, PRINTER_ACCESS_USE };
            if (!::OpenPrinterW(w.data(), &m_handle, &defaults)) {
                // Read at once, before another call can replace the thread's last error.
                m_error = ::GetLastError();
                m_handle = nullptr;
            }
        }
        ~OpenPrinter()
        {
            if (m_handle)
                ::ClosePrinter(m_handle);
        }
        // A copy would close the same handle twice.
        OpenPrinter(const OpenPrinter&) = delete;
        OpenPrinter& operator=(const OpenPrinter&) = delete;
        HANDLE handle() const { return m_handle; }
        // Meaningful only after a failed open: otherwise m_error is still 0, which would read as
        // Failed.
        WindowsSpooler::Lookup failure() const
        {
            return m_error == ERROR_INVALID_PRINTER_NAME ? WindowsSpooler::Lookup::NoPrinter : WindowsSpooler::Lookup::Failed;
        }

    private:
        HANDLE m_handle = nullptr;
        DWORD m_error = 0;
    };

    // Queries on a printer open it anew, so no handle is kept between calls. Winspool is called
    // twice, first with no buffer to learn the size, then with a buffer of that size. The
    // structures hold pointers into that buffer, so their strings are converted to UTF-8 before it
    // goes.
    class SystemSpooler final : public WindowsSpooler {
    public:
        Lookup printer(const std::string& name, Printer& out) override
        {
            OpenPrinter printer(name);
            if (!printer.handle())
                return printer.failure();
            DWORD size = 0;
            ::GetPrinterW(printer.handle(), 2, nullptr, 0, &size);
            std::vector<std::uint8_t> buffer(size ? size : 1);
            // A size of 0 means the first call named no size; the test then stops there, so the
            // one-byte buffer is never passed on.
            if (!size || !::GetPrinterW(printer.handle(), 2, buffer.data(), size, &size))
                return Lookup::Failed;
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
            out = Printer { info->Status, info->Attributes, static_cast<int>(info->cJobs) };
            return Lookup::Found;
        }

        Lookup job(const std::string& printerName, int id, Job& out) override
        {
            OpenPrinter printer(printerName);
            if (!printer.handle())
                return printer.failure();
            DWORD size = 0;
            ::GetJobW(printer.handle(), static_cast<DWORD>(id), 1, nullptr, 0, &size);
            if (size == 0) {
                const DWORD error = ::GetLastError();
                // The spooler no longer has the job.
                return error == ERROR_INVALID_PARAMETER || error == ERROR_INSUFFICIENT_BUFFER ? Lookup::NoJob : Lookup::Failed;
            }
            std::vector<std::uint8_t> buffer(size);
            // The job can leave the queue between the two calls, so a missing job is recognised
            // here as well.
            if (!::GetJobW(printer.handle(), static_cast<DWORD>(id), 1, buffer.data(), size, &size))
                return ::GetLastError() == ERROR_INVALID_PARAMETER ? Lookup::NoJob : Lookup::Failed;
            const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
            out = Job { static_cast<int>(info->JobId), info->Status, utf8OfWide(info->pDocument) };
            return Lookup::Found;
        }

        Lookup jobs(const std::string& printerName, std::vector<Job>& out) override
        {
            OpenPrinter printer(printerName);
            if (!printer.handle())
                return printer.failure();
            // Asks from the first position for up to 0xffff jobs, at level 1 to match the
            // JOB_INFO_1W cast below.
            DWORD size = 0;
            DWORD count = 0;
            ::EnumJobsW(printer.handle(), 0, 0xffff, 1, nullptr, 0, &size, &count);
            // Cleared before the early return, so that an empty queue doesn't leave a caller's old
            // jobs in place.
            out.clear();
            if (size == 0)
                return Lookup::Found; // no jobs
            std::vector<std::uint8_t> buffer(size);
            // If the queue grew since the size was asked, the buffer can be too small and the call
            // fails; out then stays empty.
            if (!::EnumJobsW(printer.handle(), 0, 0xffff, 1, buffer.data(), size, &size, &count))
                return Lookup::Failed;
            const auto* infos = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                out.push_back(Job { static_cast<int>(infos[i].JobId), infos[i].Status, utf8OfWide(infos[i].pDocument) });
            return Lookup::Found;
        }

        std::vector<std::string> printers() override
        {
            std::vector<std::string> names;
            DWORD size = 0;
            DWORD count = 0;
            // Covers printers installed locally and the user's connections to shared ones. The
            // level passed with these flags, 4, must match the PRINTER_INFO_4W cast below.
            const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
            ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &size, &count);
            if (size == 0)
                return names;
            std::vector<std::uint8_t> buffer(size);
            if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), size, &size, &count))
                return names;
            const auto* infos = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                names.push_back(utf8OfWide(infos[i].pPrinterName));
            return names;
        }
    };

} // namespace

std::unique_ptr<WindowsSpooler> makeWindowsSpooler()
{
    // Returned as the interface, so that callers need no winspool headers.
    return std::make_unique<SystemSpooler>();
}

} // namespace tarnvel::engine
