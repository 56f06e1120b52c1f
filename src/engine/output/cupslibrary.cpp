/*
 * Opens libcups at run time and fills one process-wide table of its function pointers. The first
 * call to cupsLibrary() runs load(), which looks up each entry through resolve(); later calls
 * return the same answer. A single missing name withholds the whole table, so a caller that gets a
 * pointer need not test its entries.
 */
#include "engine/output/cupslibrary.h"

#include <dlfcn.h>

namespace tarnvel::engine {

namespace {

#ifdef __APPLE__
    constexpr const char* LibraryName = "libcups.2.dylib";
#else
    // The 2 is part of the library's runtime name; plain libcups.so usually comes only with the
    // development package.
    constexpr const char* LibraryName = "libcups.so.2";
#endif

    // Function is deduced from the table's field, so the cast takes its signature from the CUPS
    // header. The compiler cannot check that the name matches the field: a wrong pair still
    // compiles.
    template <typename Function> bool resolve(void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }

    bool load(CupsLibrary& cups)
    {
        // Never closed: the process keeps talking to the spooler.
        void* library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        // Stops at the first missing name, leaving later entries null. A field added to
        // CupsLibrary needs its line here, or it stays null while load() reports success.
        return resolve(library, "cupsAddOption", cups.addOption)
            && resolve(library, "cupsCancelJob2", cups.cancelJob2)
            && resolve(library, "cupsCopyDestInfo", cups.copyDestInfo)
            && resolve(library, "cupsCreateJob", cups.createJob)
            && resolve(library, "cupsFindDestDefault", cups.findDestDefault)
            && resolve(library, "cupsFinishDocument", cups.finishDocument)
            && resolve(library, "cupsFreeDestInfo", cups.freeDestInfo)
            && resolve(library, "cupsFreeDests", cups.freeDests)
            && resolve(library, "cupsFreeJobs", cups.freeJobs)
            && resolve(library, "cupsFreeOptions", cups.freeOptions)
            && resolve(library, "cupsGetJobs2", cups.getJobs2)
            && resolve(library, "cupsGetNamedDest", cups.getNamedDest)
            && resolve(library, "cupsLastError", cups.lastError)
            && resolve(library, "cupsLastErrorString", cups.lastErrorString)
            && resolve(library, "cupsStartDocument", cups.startDocument)
            && resolve(library, "cupsWriteRequestData", cups.writeRequestData)
            && resolve(library, "ippGetResolution", cups.ippGetResolution)
            && resolve(library, "cupsDoRequest", cups.doRequest)
            && resolve(library, "httpAssembleURIf", cups.assembleUri)
            && resolve(library, "ippNewRequest", cups.newRequest)
            && resolve(library, "ippAddString", cups.addString)
            && resolve(library, "ippAddStrings", cups.addStrings)
            && resolve(library, "ippAddInteger", cups.addInteger)
            && resolve(library, "ippFindAttribute", cups.findAttribute)
            && resolve(library, "ippGetCount", cups.getCount)
            && resolve(library, "ippGetInteger", cups.getInteger)
            && resolve(library, "ippGetBoolean", cups.getBoolean)
            && resolve(library, "ippGetString", cups.getString)
            && resolve(library, "ippDelete", cups.deleteIpp);
    }

} // namespace

const CupsLibrary* cupsLibrary()
{
    static CupsLibrary cups {};
    // Runs once, even when threads race to the first call. A failure is kept too: libcups
    // installed later is not noticed until the process restarts.
    static const bool loaded = load(cups);
    return loaded ? &cups : nullptr;
}

} // namespace tarnvel::engine
