// Private-profile (INI) files: GetPrivateProfileStringA and WritePrivateProfileStringA.
//
// The file is read whole on every call and kept as bytes (1251, never transcoded). Lines end
// at CR LF, LF or CR. A write changes only the lines it must and replaces the file through a
// temporary file beside it, so a failed write never loses the rest of the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/winbase.h"

namespace kernel {

std::string hostPath(const char* fileName) {
  std::string path = fileName ? fileName : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

unsigned long lastErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line of the file as byte offsets: [begin, contentEnd) is its text, [contentEnd, end)
// its line ending (empty on a last line without one).
struct Line {
  std::size_t begin;
  std::size_t contentEnd;
  std::size_t end;
  enum Kind { kOther, kSection, kKey } kind;
  std::string_view name;  // section or key name, blanks trimmed
  std::string_view value;  // after '=', blanks trimmed (key lines)
};

std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line{pos, pos, pos, Line::kOther, {}, {}};
    std::size_t stop = pos;
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
    line.contentEnd = stop;
    if (stop < text.size()) {
      stop += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
    }
    line.end = stop;
    std::string_view content = trimBlanks(std::string_view(text).substr(line.begin, line.contentEnd - line.begin));
    if (!content.empty() && content.front() == '[') {
      std::string_view name = content.substr(1);
      name = name.substr(0, name.find(']'));
      line.kind = Line::kSection;
      line.name = trimBlanks(name);
    } else if (!content.empty() && content.front() != ';') {
      std::size_t equals = content.find('=');
      if (equals != std::string_view::npos) {
        line.kind = Line::kKey;
        line.name = trimBlanks(content.substr(0, equals));
        line.value = trimBlanks(content.substr(equals + 1));
      }
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// Where a section and a key sit among the lines: first matching section, first matching key
// in a matching section.
struct Match {
  std::optional<std::size_t> section;  // header line of the first matching section
  std::optional<std::size_t> lastKeyOfSection;  // its last key line
  std::optional<std::size_t> sectionEnd;  // first line after that section
  std::optional<std::size_t> key;
};

Match find(const std::vector<Line>& lines, std::string_view app, const char* key) {
  Match match;
  bool inMatching = false;
  bool inFirst = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == Line::kSection) {
      if (inFirst) match.sectionEnd = i;
      inFirst = false;
      inMatching = sameName(line.name, app);
      if (inMatching && !match.section) {
        match.section = i;
        inFirst = true;
      }
    } else if (line.kind == Line::kKey && inMatching) {
      if (inFirst) match.lastKeyOfSection = i;
      if (key && !match.key && sameName(line.name, key)) match.key = i;
    }
  }
  if (inFirst) match.sectionEnd = lines.size();
  return match;
}

enum class ReadResult { kRead, kMissing, kFailed };

ReadResult readWhole(const std::string& path, std::string& text) {
  text.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? ReadResult::kFailed : ReadResult::kRead;
}

// Writes the whole text to a temporary file beside `path` and renames it over `path`.
bool replaceWhole(const std::string& path, const std::string& text, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    SetLastError(lastErrorFromErrno(errno));
    return false;
  }
  bool ok = fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    SetLastError(lastErrorFromErrno(error));
  }
  return ok;
}

mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

DWORD copyOut(std::string_view text, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

}  // namespace
}  // namespace kernel

DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                                      LPCSTR fileName) {
  using namespace kernel;
  if (!app || !key) return copyOut({}, returned, size);
  std::string text;
  ReadResult read = readWhole(hostPath(fileName), text);
  if (read == ReadResult::kRead) {
    std::vector<Line> lines = splitLines(text);
    Match match = find(lines, app, key);
    if (match.key) {
      std::string_view value = lines[*match.key].value;
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return copyOut(value, returned, size);
    }
  }
  std::string_view fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && isBlank(fallback.back())) fallback.remove_suffix(1);
  return copyOut(fallback, returned, size);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  using namespace kernel;
  if (!app || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = hostPath(fileName);
  std::string text;
  ReadResult read = readWhole(path, text);
  if (read == ReadResult::kFailed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  mode_t mode = newFileMode();
  struct stat info;
  if (read == ReadResult::kRead && stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;

  std::vector<Line> lines = splitLines(text);
  Match match = find(lines, app, key);
  std::string out;
  if (!key) {
    if (!match.section) return TRUE;
    std::size_t from = lines[*match.section].begin;
    std::size_t to = *match.sectionEnd < lines.size() ? lines[*match.sectionEnd].begin : text.size();
    out = text.substr(0, from) + text.substr(to);
  } else if (!value) {
    if (!match.key) return TRUE;
    const Line& line = lines[*match.key];
    out = text.substr(0, line.begin) + text.substr(line.end);
  } else if (match.key) {
    const Line& line = lines[*match.key];
    out = text.substr(0, line.begin) + key + "=" + value + text.substr(line.contentEnd);
  } else if (match.section) {
    const Line& after = lines[match.lastKeyOfSection ? *match.lastKeyOfSection : *match.section];
    std::string inserted = after.end == after.contentEnd ? "\r\n" : "";
    inserted += std::string(key) + "=" + value + "\r\n";
    out = text.substr(0, after.end) + inserted + text.substr(after.end);
  } else {
    out = text;
    if (!out.empty()) {
      if (out.back() != '\n' && out.back() != '\r') out += "\r\n";
      // One blank line before the new section, unless the file already ends with one.
      if (lines.back().begin != lines.back().contentEnd || out.size() != text.size()) out += "\r\n";
    }
    out += std::string("[") + app + "]\r\n" + key + "=" + value + "\r\n";
  }
  return replaceWhole(path, out, mode) ? TRUE : FALSE;
}
