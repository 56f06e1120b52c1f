/* envrun NAME=VALUE... -- PROGRAM ARGS...
 * Sets the variables, then runs PROGRAM with the rest of its own command line unchanged and
 * returns PROGRAM's exit code. Wine hands the Linux environment's QT_* variables to no Windows
 * program, so wine-run passes them through this. */
#include <windows.h>
#include <wchar.h>

static const wchar_t *skipArgument(const wchar_t *p)
{
    int quoted = 0;
    while (*p == L' ' || *p == L'\t')
        ++p;
    for (; *p; ++p) {
        if (*p == L'\\') {
            /* 2n backslashes and a quote: n backslashes and a quote that counts; 2n+1: a plain quote */
            const wchar_t *run = p;
            while (*p == L'\\')
                ++p;
            if (*p != L'"' || (p - run) % 2 == 0) {
                --p;
                continue;
            }
        } else if (*p == L'"') {
            quoted = !quoted;
        } else if (!quoted && (*p == L' ' || *p == L'\t')) {
            break;
        }
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

int wmain(int argc, wchar_t **argv)
{
    const wchar_t *rest = skipArgument(GetCommandLineW()); /* past envrun itself */
    int i = 1;
    for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
        wchar_t *eq = wcschr(argv[i], L'=');
        rest = skipArgument(rest);
        if (!eq)
            continue;
        *eq = 0;
        SetEnvironmentVariableW(argv[i], eq + 1);
    }
    if (i >= argc - 1)
        return 125;
    rest = skipArgument(rest); /* past "--" */
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    wchar_t *line = _wcsdup(rest);
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return 127;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    return (int)code;
}
