// The error log: one record per failed platform call, appended to debug.lst in the current
// directory, the last one kept for the message box shown when the main window goes.
//
// Usage, where a platform call fails:
//     LogFailure(__FILE__, __LINE__, result);
// The build maps source paths to the repository root (-fmacro-prefix-map), so __FILE__ is
// the module path as the record shows it, such as "rm/render_context.cpp".
#pragma once

#include "platform/wintypes.h"

// Formats one message by the wvsprintfA rules into the 256-byte message buffer (cut at 255
// characters) and writes it to debug.lst, which the first message creates (replacing an
// older file) and which then stays open. A file that cannot be created is tried again at
// the next message; the message stays in the buffer either way. A symbolic link named
// debug.lst counts as a file that cannot be created: its target is never touched.
void WriteLog(const char* format, ...);

// Closes debug.lst if open and yields the last message, or null when none was written.
const char* CloseLog();

// Writes the failure record: "Файл - "<modulePath>" Линия - <line>" and
// "Ошибка - <ErrorText(result)>", each line ending in CR LF, in Windows-1251.
void LogFailure(const char* modulePath, int line, HRESULT result);
