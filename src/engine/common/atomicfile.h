#pragma once

#include "core/common/result.h"

#include <memory>
#include <string>

class QIODevice;

namespace tarnvel::engine {

// A file that appears whole or not at all. It is written under a temporary name beside `path`;
// commit() flushes it, syncs it to the disk and renames it over the old file in one step. Until
// then a file of that name stays as it was, and a file given up (by abandon(), a failed commit or
// the destructor) leaves nothing behind, not even the temporary file.
//
// Every write is checked, including the short writes and buffer flushes that QSaveFile lets pass
// (it renames a file whose last flush failed, which published empty PDFs on a full disk): the
// first failure is kept and every later write fails. A failure for want of space or quota is
// CoreError::DiskFull; any other is `code`. Messages name the file as `what` ("the PDF file").
class AtomicFile {
public:
    AtomicFile(std::string path, ErrorCode code, std::string what);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    Result<void> open();
    // Where the contents are written; open after open() succeeded.
    QIODevice& device();
    // Writes all of `bytes`; a shortcut for a file made in one piece.
    Result<void> write(const std::string& bytes);
    // Makes the file appear, or gives it up and says why.
    Result<void> commit();
    // Gives the file up because the writer failed with `reason`. When a write to the disk failed
    // meanwhile, that is the cause and is returned instead.
    Error abandon(Error reason);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tarnvel::engine
