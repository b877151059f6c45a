// Prints the 8.3 short form the system gives each existing path named
// (GetShortPathNameW), one a line, for the Windows step's tries of a program
// started by its short path. Exits 1 when the system gives none.
#include <windows.h>

#include <cstdio>
#include <shellapi.h>
#include <string>

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return 1;
    int status = 0;
    for (int i = 1; i < count; ++i) {
        std::wstring shortPath(MAX_PATH, L'\0');
        const DWORD length = GetShortPathNameW(arguments[i], shortPath.data(), MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            status = 1;
            continue;
        }
        shortPath.resize(length);
        std::fwprintf(stdout, L"%ls\n", shortPath.c_str());
    }
    LocalFree(arguments);
    return status;
}
