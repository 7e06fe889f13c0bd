#!/usr/bin/env python3
"""Inspects oprava-kit.exe as the kit ships it: PE32 for i386 (PE32+ for the twin), console
subsystem, stripped, and only functions that Windows XP SP3 has imported, from kernel32 and msvcrt.

usage: check_tool.py EXE [--machine i386|amd64]
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_product import Checks, Pe, take_machine  # noqa: E402

# Each is in Windows XP SP3's kernel32.dll or msvcrt.dll (and in XP x64's, for the twin).
ALLOWED_IMPORTS = {
    "kernel32.dll": """
        CloseHandle CreateDirectoryW CreateFileW CreateSemaphoreW DeleteCriticalSection DeleteFileW
        EnterCriticalSection FormatMessageA FormatMessageW FreeLibrary GetConsoleMode RaiseException
        GetConsoleProcessList GetCurrentThreadId GetFileAttributesW GetFileInformationByHandle
        GetFileSizeEx GetFileType
        GetLastError GetModuleFileNameW GetModuleHandleA GetModuleHandleW GetProcAddress
        GetStartupInfoW GetStdHandle InitializeCriticalSection IsDBCSLeadByteEx
        LeaveCriticalSection LoadLibraryA LoadLibraryW LocalFree MoveFileExW MultiByteToWideChar
        ReadFile ReleaseSemaphore SetLastError SetUnhandledExceptionFilter Sleep TlsAlloc TlsFree
        TlsGetValue TlsSetValue VirtualProtect VirtualQuery WaitForSingleObject
        WideCharToMultiByte WriteConsoleW WriteFile
        RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind __C_specific_handler
    """,
    "msvcrt.dll": """
        __getmainargs __wgetmainargs __initenv __winitenv __iob_func __mb_cur_max
        ___mb_cur_max_func ___lc_codepage_func _wcmdln __p__commode
        __p__fmode __p__wcmdln __set_app_type __setusermatherr _amsg_exit _cexit _close _commode
        _errno _fmode _initterm _iob _onexit _read abort atoi calloc exit fprintf fputc fputs free
        fwrite iswctype localeconv malloc memchr memcmp memcpy memmove memset realloc setlocale
        signal strchr strcmp strcoll strerror strftime strlen strncmp strxfrm towlower towupper
        vfprintf wcscoll wcsftime wcslen wcsxfrm
    """,
}
ALLOWED_IMPORTS = {dll: set(names.split()) for dll, names in ALLOWED_IMPORTS.items()}
CONSOLE = 3


def main():
    args = sys.argv[1:]
    machine = take_machine(args)
    (exe,) = args
    pe = Pe(open(exe, "rb").read())
    check = Checks()
    check.header(pe, machine, CONSOLE, "console")
    check.imports(pe, ALLOWED_IMPORTS, "kernel32 and msvcrt")
    check.no_symbols(pe)
    return check.result(exe)


if __name__ == "__main__":
    sys.exit(main())
