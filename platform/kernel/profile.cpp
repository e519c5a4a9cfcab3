// Private-profile (INI) files: GetPrivateProfileStringA and WritePrivateProfileStringA.
//
// The file is read whole on every call and kept as bytes (1251, never transcoded). Lines end
// at CR LF, LF or CR. A write changes only the lines it must and replaces the file through a
// temporary file beside it, so a failed write never loses the rest of the file; where a
// replacement would change the file's identity (links, owner) it is rewritten in place.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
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

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isUtf16(const std::string& text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

std::size_t markLength(const std::string& text) { return text.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0 ? 3 : 0; }

// The file a write must change: symbolic links are followed to their final target.
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) return path;
    std::string next(target, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;  // a loop of links: opening it fails, and so does the write
}

bool writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool fail(int error) {
  SetLastError(lastErrorFromErrno(error));
  return false;
}

// Rewrites the file itself, so its inode, links and owner stay; a process killed meanwhile
// may leave it part-written, which is why this is the fallback only.
bool rewriteInPlace(const std::string& path, const std::string& text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return fail(errno);
  bool ok = writeAll(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok || fail(error);
}

enum class Replaced { kDone, kFailed, kNotPossible };

// Writes the text to "<path>.tmp" and renames it over `path`. The name is fixed, so a
// temporary left by a killed process is taken over by the next save; a lock on it keeps two
// processes from writing it at once. kNotPossible when the folder takes no temporary file
// or the old owner cannot be given to it.
Replaced replaceThroughTemporary(const std::string& path, const std::string& text, mode_t mode,
                                 const struct stat* old) {
  const std::string temp = path + ".tmp";
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Replaced::kNotPossible;
    struct stat mine, there;
    // The lock is had once the holder is done; if it renamed the file away meanwhile, this
    // descriptor now holds the settings file itself, and the name is tried afresh.
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &mine) != 0 || lstat(temp.c_str(), &there) != 0 ||
        mine.st_dev != there.st_dev || mine.st_ino != there.st_ino) {
      close(fd);
      continue;
    }
    if (old && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0) {
      unlink(temp.c_str());
      close(fd);
      return Replaced::kNotPossible;
    }
    bool ok = ftruncate(fd, 0) == 0 && fchmod(fd, mode) == 0 && writeAll(fd, text) &&
              std::rename(temp.c_str(), path.c_str()) == 0;
    int error = errno;
    if (!ok) unlink(temp.c_str());
    close(fd);  // after the rename: nobody else may write the temporary before it is in place
    if (!ok) fail(error);
    return ok ? Replaced::kDone : Replaced::kFailed;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return Replaced::kFailed;
}

// Puts `text` in place of the file at `path` (already followed through links).
bool saveWhole(const std::string& path, const std::string& text, mode_t newMode) {
  struct stat old;
  const bool existed = stat(path.c_str(), &old) == 0;
  if (existed) {
    // No write bit at all is the read-only attribute: kept even for a process that could
    // write past it.
    if (!(old.st_mode & 0222) || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (old.st_nlink > 1) return rewriteInPlace(path, text, 0);
  }
  const mode_t mode = existed ? old.st_mode & 07777 : newMode;
  switch (replaceThroughTemporary(path, text, mode, existed ? &old : nullptr)) {
    case Replaced::kDone:
      return true;
    case Replaced::kFailed:
      return false;
    case Replaced::kNotPossible:
      break;
  }
  return rewriteInPlace(path, text, mode);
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
  if (read == ReadResult::kRead && !isUtf16(text)) {
    text.erase(0, markLength(text));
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
  std::string path = followLinks(hostPath(fileName));
  std::string text;
  ReadResult read = readWhole(path, text);
  if (read == ReadResult::kFailed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (isUtf16(text)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const std::string mark = text.substr(0, markLength(text));
  text.erase(0, mark.size());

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
  return saveWhole(path, mark + out, newFileMode()) ? TRUE : FALSE;
}
