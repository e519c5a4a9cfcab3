#include "diag/error_log.h"

#include <cstdarg>
#include <cstring>

#include "diag/error_text.h"
#include "platform/cp1251.h"
#include "platform/winbase.h"

static char LogMessage[256];
static HANDLE LogFile = INVALID_HANDLE_VALUE;

void WriteLog(const char* format, ...) {
  std::memset(LogMessage, 0, sizeof LogMessage);
  // Bounded by the buffer: wvsprintfA alone would run past it on a long message.
  va_list args;
  va_start(args, format);
  wvnsprintfA(LogMessage, sizeof LogMessage, format, args);
  va_end(args);

  if (LogFile == INVALID_HANDLE_VALUE) {
    // A link at the name is refused: followed, it would empty whatever file it points to.
    LogFile = CreateFileA("debug.lst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (LogFile == INVALID_HANDLE_VALUE) return;
  }
  DWORD written = 0;
  WriteFile(LogFile, LogMessage, static_cast<DWORD>(std::strlen(LogMessage)), &written, nullptr);
}

const char* CloseLog() {
  if (LogFile != INVALID_HANDLE_VALUE) {
    CloseHandle(LogFile);
    LogFile = INVALID_HANDLE_VALUE;
  }
  return LogMessage[0] ? LogMessage : nullptr;
}

void LogFailure(const char* modulePath, int line, HRESULT result) {
  WriteLog(CP1251("Файл - \"%s\" Линия - %d\r\nОшибка - %s\r\n"), modulePath, line, ErrorText(result));
}
