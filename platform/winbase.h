// Kernel functions of the windows-style platform: profile files, plain files, last error,
// text formatting, the millisecond timer, thread priority and run-time module loading.
//
// Usage: as on the platform, ANSI forms only; texts are Windows-1251 bytes and are never
// transcoded. File names are taken relative to the current directory, with '\' read as '/'
// (".\\rm.ini" is ./rm.ini). One thread; nothing here locks.
#pragma once

#include <cstdarg>

#include "platform/wintypes.h"

#define WINAPIV

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Access rights, share modes, dispositions and attributes of CreateFileA.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;

// Codes GetLastError reports.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// Thread priorities of SetThreadPriority.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_MODE_BACKGROUND_BEGIN = 0x00010000;
constexpr int THREAD_MODE_BACKGROUND_END = 0x00020000;

// The value of `key` in section `app` of the INI file, cut to size - 1 characters and
// terminated; returns the characters copied. Names match ASCII case-insensitively; blanks
// around the value and one pair of enclosing quotes are dropped. A missing file, section or
// key copies `defaultValue` (NULL = "") without its trailing blanks. A NULL app or key lists
// nothing: the buffer is left empty and 0 returned. The file is read whole on every call;
// a UTF-8 byte-order mark is skipped, a UTF-16 file is not read (as if missing).
DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                                      LPCSTR fileName);
// Sets `key` of section `app` to `value`, creating the file (not its folder), the section and
// the key when missing; value NULL deletes the key, key NULL the section. Every other byte of
// the file is kept, a UTF-8 byte-order mark included; a UTF-16 file is refused
// (ERROR_INVALID_DATA) and a read-only one too (ERROR_ACCESS_DENIED), both left untouched.
// A symbolic link is written through to its target. The new text goes to "<file>.tmp"
// beside the target, which is then renamed over it with the old mode and, where the
// process may, the old owner; a temporary left by a killed process is taken over by the
// next save. A file with several hard links, one whose owner cannot be kept, or one in a
// folder that takes no temporary file is rewritten in place instead. Nonzero on success.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Opens or creates a file. Share modes are enforced among this process's handles only (an
// open the share mode forbids fails with ERROR_SHARING_VIOLATION); no OS locks are taken.
// FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link at the name is not followed and the open
// fails (ERROR_ACCESS_DENIED) rather than acting on the link itself. Security attributes,
// other attributes and flags, and the template are ignored. After success GetLastError is
// ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS met an existing file, else 0.
// Failure: INVALID_HANDLE_VALUE.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Writes `count` bytes at the file position and advances it; no newline translation, no
// flush. Overlapped writes are not supported (ERROR_INVALID_PARAMETER).
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Reads up to `count` bytes from the file position; 0 bytes read with TRUE is the end of file.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
// Closes a file handle; the pseudo-handle of GetCurrentThread needs no closing and is
// accepted. 0 with ERROR_INVALID_HANDLE for anything else.
BOOL WINAPI CloseHandle(HANDLE object);

// The calling thread's last-error code, set by the functions above on failure.
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// Formats into `out` by the platform's rules: %[-][#][0][width][.precision]type with types
// c C d i u x X s S p and prefixes h, l, I; no floating point, no '*'. Plain and l sizes are
// 32 bits (LONG), I is pointer-sized, %p prints 16 upper-case hex digits, wide text (%S, %ls,
// %C) is 16-bit units turned into 1251 ('?' where it has no byte), a NULL %s prints "(null)".
// At most 1023 characters and a terminator are written, whatever the caller's buffer:
// a smaller buffer needs wvnsprintfA. Returns the characters written, terminator excluded.
int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);
int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
// The same rules into a buffer of `capacity` bytes: at most capacity - 1 characters (and
// never more than 1023) and a terminator. Returns the characters written. On the platform it
// lives in the shell helper library; here beside its unbounded sibling.
int WINAPI wvnsprintfA(LPSTR out, int capacity, LPCSTR format, va_list args);

// Milliseconds from a monotonic clock, cut to 32 bits: wraps every 2^32 ms, so use
// differences only.
DWORD WINAPI timeGetTime();

// A pseudo-handle for the calling thread; needs no closing.
HANDLE WINAPI GetCurrentThread();
// Remembers the priority and returns TRUE; the OS priority is left alone, since a loop that
// never sleeps at real-time priority would starve the desktop. An unknown priority or a
// handle other than the current thread's gives 0 with ERROR_INVALID_PARAMETER or
// ERROR_INVALID_HANDLE.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);

// Modules are a fixed table: "DDRAW.DLL" (any case, ".dll" optional) is a pseudo module whose
// exports are this platform's entry points, looked up by exact name ("DirectDrawCreateEx").
// Anything else: NULL with ERROR_MOD_NOT_FOUND.
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// The export's address, or NULL with ERROR_PROC_NOT_FOUND; ordinals are not supported.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Nonzero for a module of the table; the pseudo modules are never unloaded.
BOOL WINAPI FreeLibrary(HMODULE module);

// Suspends the thread for at least `milliseconds`; 0 just yields.
void WINAPI Sleep(DWORD milliseconds);
