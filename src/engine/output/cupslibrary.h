#pragma once

#include <cups/cups.h>

namespace tarnvel::engine {

// The part of libcups print jobs use, loaded the first time one goes to CUPS instead of linked:
// linked, every process that renders a report (a fresh `telvarix-cli render`, the note
// renderer) loaded libcups and the TLS, Kerberos and service-discovery libraries it needs, about
// 7 ms of CPU before its first page, whether it printed or not.
struct CupsLibrary {
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsCancelJob2) cancelJob2;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::cupsFinishDocument) finishDocument;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsFreeJobs) freeJobs;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsGetJobs2) getJobs2;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::ippGetResolution) ippGetResolution;
    // Asking the spooler how a job and its queue are doing.
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::httpAssembleURIf) assembleUri;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::ippAddInteger) addInteger;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetCount) getCount;
    decltype(&::ippGetInteger) getInteger;
    decltype(&::ippGetBoolean) getBoolean;
    decltype(&::ippGetString) getString;
    decltype(&::ippDelete) deleteIpp;
};

// libcups, loaded once; null when it is not installed or lacks a function above.
const CupsLibrary* cupsLibrary();

} // namespace tarnvel::engine
