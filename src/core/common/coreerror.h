#pragma once

#include "core/common/errorcode.h"

#include <string>
#include <string_view>

namespace tarnvel {

// The error codes of the print service's logic. The spellings are written into the print
// history and shown by `telvarix-cli history`; they stay as they are.
enum class CoreError {
    // Small files read and replaced whole; where: the file.
    FileUnreadable, // missing, or cannot be opened or read
    FileTooLarge, // more bytes than the reader takes
    DiskFull, // no room on the disk or in the quota (also an output's file)
    FileUnwritable, // any other failure to write or rename
    // The settings file; where: the file.
    SettingsUnreadable,
    SettingsTooLarge,
    SettingsDiskFull,
    SettingsUnwritable,
    // A report's output, as the engine reports it through ReportOutput.
    PrinterMissing, // where: the printer's name
    PrinterRejects, // the queue does not accept jobs
    SpoolFailed, // the spooler did not take the job
    TooManyPages, // a runaway layout, refused
    // Receipt and label printers spoken to in their own command set; where: the printer's
    // address as the template writes it.
    BadPrinterAddress, // the address does not read
    PaperOut, // paper end, or stopped by it
    CoverOpen, // cover or print head open
    PrinterOffline, // paused, switched off, not reached
    PaperJam, // paper jam or cutter error
    RibbonOut, // labels: the ribbon ran out
    PrinterFault, // any other error the printer reports
    LinkBroken, // the connection broke mid-document
    NotADevice, // a printer address names a file that is not a character device
    NoPermission, // the printer's device may not be opened by this user
    NoSerialPermission, // the same for a serial port
    // Print jobs and the print journal.
    JournalUnreadable,
    JournalTooLarge, // only the journal's end was read
    JobData, // a job ended before its output: its data at fault
    JobEnded, // a job ended before its output: refused by the server, no template
    Transport, // the server was not reached
    // Reading the cloud's JSON; where: the key.
    MissingKey,
    NotInteger,
    BadQuantity,
    BadNumber,
    BadAmount,
    BadDate,
    NotArray,
    BadRows,
    BadRow,
    TooDeep,
    NotText,
    TooManyRows,
    NotJson,
    NotObject,
    // The request envelope and the transport.
    BadCharset,
    BadForm,
    BadBase64,
    BadKey,
    BadData,
    BadBareValue,
    // The deployment configuration; where: the line or the setting.
    BadLine,
    DuplicateKey,
    BadValue,
    TooLarge,
    NoFile,
    // Memory tables; where: the field or the table.
    MemtableConvert,
    MemtableState,
    MemtableField,
    // Design-session samples.
    DesignSample,
};

std::string_view errorSpelling(CoreError code);

// The words a user sees for a fault of a job's data (a key missing, a value of the wrong kind),
// naming `where`; empty for any other code.
std::string dataFaultText(CoreError code, std::string_view where);

// The words a user sees for an output that failed (the printer, the spooler, the disk), naming
// `where` when there is one; empty for any other code.
std::string outputFaultText(CoreError code, std::string_view where = {});

} // namespace tarnvel
