#include "engine/common/atomicfile.h"

#include "core/common/coreerror.h"
#include "core/print/reportoutput.h"

#include <QSaveFile>

#include <cerrno>
#include <string>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarnvel::engine {

namespace {

// Qt reports ENOSPC as a resource error; a full quota (EDQUOT) only by its text.
bool isOutOfSpace(QFileDevice::FileError error, const QString& text)
{
    if (error == QFileDevice::ResourceError)
        return true;
#ifdef EDQUOT
    return text == qt_error_string(EDQUOT);
#else
    (void)text;
    return false;
#endif
}

// Collects the writes and hands them to the file (opened unbuffered) in large pieces, each
// whole: a short write is retried until the system says why it failed, so that a full disk is
// told as such. The first failure is kept and nothing is written after it. QSaveFile's own
// buffer lets a short write pass without a cause and forgets a failed flush.
class CheckedDevice : public QIODevice {
public:
    explicit CheckedDevice(QSaveFile* file) : m_file(file) { }
    ~CheckedDevice() override { close(); }

    bool failed() const { return m_failed; }
    bool outOfSpace() const { return m_outOfSpace; }

    void fail(QFileDevice::FileError error, const QString& text)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_outOfSpace = isOutOfSpace(error, text);
    }

    // The file's own failure, as the last operation on it left it.
    void failFromFile()
    {
        fail(m_file->error() == QFileDevice::NoError ? QFileDevice::WriteError : m_file->error(), m_file->errorString());
    }

    // Hands what is collected to the file; false when that failed.
    bool drain()
    {
        const bool written = writeWhole(m_pending.data(), m_pending.size());
        m_pending.clear();
        return written;
    }

    // The file is gone: every later write fails.
    void detach()
    {
        close();
        m_pending.clear();
        m_file = nullptr;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failed || !m_file)
            return -1;
        const auto bytes = static_cast<std::size_t>(size);
        if (m_pending.size() + bytes < PieceBytes) {
            m_pending.append(data, bytes);
            return size;
        }
        if (!drain() || !writeWhole(data, bytes))
            return -1;
        return size;
    }

private:
    static constexpr std::size_t PieceBytes = 64 * 1024;

    bool writeWhole(const char* data, std::size_t size)
    {
        if (m_failed || !m_file)
            return false;
        std::size_t done = 0;
        while (done < size) {
            const qint64 n = m_file->write(data + done, static_cast<qint64>(size - done));
            if (n <= 0) {
                failFromFile();
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    QSaveFile* m_file;
    std::string m_pending;
    bool m_failed = false;
    bool m_outOfSpace = false;
};

} // namespace

struct AtomicFile::Impl {
    std::string path;
    ErrorCode code;
    std::string what;
    // Reset to remove the temporary file: QSaveFile removes it when destroyed uncommitted.
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<CheckedDevice> device;

    Impl(std::string p, ErrorCode c, std::string w)
        : path(std::move(p))
        , code(c)
        , what(std::move(w))
        , file(std::make_unique<QSaveFile>(QString::fromStdString(path)))
        , device(std::make_unique<CheckedDevice>(file.get()))
    {
    }

    Error failure() const
    {
        if (device->outOfSpace())
            return makeError(CoreError::DiskFull, "the disk is full: cannot write " + what, path);
        return makeError(code, "cannot write " + what, path);
    }

    // Gives the file up without syncing it first; the old file, if any, is left alone. The
    // device stays, detached, so that late writes fail and failure() still tells why.
    void discard()
    {
        device->detach();
        if (file && file->isOpen())
            file->cancelWriting();
        file.reset();
    }
};

AtomicFile::AtomicFile(std::string path, ErrorCode code, std::string what)
    : m(std::make_unique<Impl>(std::move(path), code, std::move(what)))
{
}

AtomicFile::~AtomicFile()
{
    if (m->file)
        m->discard();
}

Result<void> AtomicFile::open()
{
    if (!m->file || !m->file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (m->file)
            m->device->failFromFile();
        m->discard();
        return m->failure();
    }
    m->device->open(QIODevice::WriteOnly);
    return {};
}

QIODevice& AtomicFile::device() { return *m->device; }

Result<void> AtomicFile::write(const std::string& bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    if (m->device->write(bytes.data(), size) != size)
        return m->failure();
    return {};
}

Result<void> AtomicFile::commit()
{
    if (!m->file || !m->file->isOpen())
        return m->failure();
    QSaveFile& file = *m->file;
    CheckedDevice& device = *m->device;
    device.drain();
#ifdef Q_OS_UNIX
    // QSaveFile syncs too but ignores the answer; where space is only taken at write-back
    // (network file systems, some quotas) a full disk is told here.
    if (!device.failed() && ::fsync(file.handle()) != 0) {
        const int error = errno;
        device.fail(error == ENOSPC ? QFileDevice::ResourceError : QFileDevice::WriteError, qt_error_string(error));
    }
#endif
    if (device.failed()) {
        m->discard();
        return m->failure();
    }
    device.detach();
    const bool replaced = file.commit();
    m->file.reset();
    if (!replaced)
        return makeError(m->code, "cannot replace " + m->what, m->path);
    return {};
}

Error AtomicFile::abandon(Error reason)
{
    const bool writeFailed = m->device->failed();
    m->discard();
    if (writeFailed)
        return m->failure();
    return reason;
}

} // namespace tarnvel::engine
