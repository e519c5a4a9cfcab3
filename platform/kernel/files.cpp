// CreateFileA, WriteFile, ReadFile, CloseHandle over POSIX descriptors.
//
// Handles index a table of open files. Share modes are checked against the other handles of
// this process on the same file (same device and inode); nothing is locked in the OS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/instruments.h"
#include "platform/testing/kernel.h"
#include "platform/kernel/kernel.h"
#include "platform/winbase.h"

namespace kernel {
namespace {

// Win32 file calls are carried out on POSIX descriptors, with one process-wide table holding their
// state. CreateFileA turns the disposition into open flags, tests sharing against the records
// already held, opens the path and stores a record whose slot becomes the handle. WriteFile and
// ReadFile turn the handle back into its record through usableFile, which also checks the access
// asked for at opening, and CloseHandle empties the slot. Failures set the last error and come
// back as INVALID_HANDLE_VALUE or FALSE.
struct OpenFile {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  DWORD access = 0;
  DWORD share = 0;
};

// Slot i is handle value kFirstHandle + 4 * i: never NULL, never a pseudo-handle.
constexpr std::uintptr_t kFirstHandle = 0x1000;

std::vector<std::optional<OpenFile>>& table() {
  static std::vector<std::optional<OpenFile>> files;
  return files;
}

HANDLE handleOf(std::size_t slot) { return reinterpret_cast<HANDLE>(kFirstHandle + 4 * slot); }

// The slot comes from the value by arithmetic: 0x1008 gives (0x1008 - 0x1000) / 4 = 2. A value
// below the first handle, off the step of 4, past the table or on an emptied slot gives null. The
// result points into the vector, so it must not be kept across a CreateFileA, which may grow it.
OpenFile* lookup(HANDLE handle) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  if (value < kFirstHandle || (value - kFirstHandle) % 4 != 0) return nullptr;
  std::size_t slot = (value - kFirstHandle) / 4;
  auto& files = table();
  if (slot >= files.size() || !files[slot]) return nullptr;
  return &*files[slot];
}

// The open file behind a handle that a read or write with this access may use; otherwise
// null, with the reason as the last error.
OpenFile* usableFile(HANDLE handle, const void* buffer, DWORD count, const void* overlapped, DWORD access) {
  OpenFile* open = lookup(handle);
  if (!open) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Overlapped requests are refused, since transfers here are synchronous. A null buffer is
  // accepted when the count is zero.
  if (overlapped || (count && !buffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(open->access & access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return open;
}

// Sharing is tested both ways: the old share mode must allow the new access, and the new share
// mode the old access. A file held for writing with FILE_SHARE_READ refuses a reader that shares
// just FILE_SHARE_READ, by the last test, and admits it once it also shares FILE_SHARE_WRITE.
bool conflicts(const OpenFile& open, DWORD access, DWORD share) {
  DWORD reads = GENERIC_READ, writes = GENERIC_WRITE;
  if ((access & reads) && !(open.share & FILE_SHARE_READ)) return true;
  if ((access & writes) && !(open.share & FILE_SHARE_WRITE)) return true;
  if ((open.access & reads) && !(share & FILE_SHARE_READ)) return true;
  if ((open.access & writes) && !(share & FILE_SHARE_WRITE)) return true;
  return false;
}

bool sharingAllows(const struct stat& info, DWORD access, DWORD share) {
  for (const auto& open : table())
    if (open && open->device == info.st_dev && open->inode == info.st_ino && conflicts(*open, access, share))
      return false;
  return true;
}

HANDLE fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace kernel

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  using namespace kernel;
  if (!fileName || !*fileName) return fail(ERROR_PATH_NOT_FOUND);
  if (core::injectedFault("CreateFileA")) return fail(ERROR_ACCESS_DENIED);

  const bool followLink = !(flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT);
  int flags = O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  bool reads = desiredAccess & GENERIC_READ, writes = desiredAccess & GENERIC_WRITE;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!writes) return fail(ERROR_INVALID_PARAMETER);
      flags |= O_TRUNC;
      break;
    default:
      return fail(ERROR_INVALID_PARAMETER);
  }

  std::string path = hostPath(fileName);
  struct stat before;
  bool existed = (followLink ? stat(path.c_str(), &before) : lstat(path.c_str(), &before)) == 0;
  if (existed) {
    if (S_ISDIR(before.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // O_EXCL covers a file that appears between this test and the open: EEXIST then gives the same
    // code.
    if (creationDisposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
    // Checked before opening, so a refused open cannot truncate the file under its owner.
    if (!sharingAllows(before, desiredAccess, shareMode)) return fail(ERROR_SHARING_VIOLATION);
  }

  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    // A creating disposition would have made a missing file, so ENOENT here means a folder on the
    // way is missing.
    if (error == ENOENT && creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING)
      return fail(ERROR_PATH_NOT_FOUND);
    if (error == EISDIR) return fail(ERROR_ACCESS_DENIED);
    return fail(lastErrorFromErrno(error));
  }
  struct stat info;
  // Identity is read from the descriptor, so a file that was just created also has its device and
  // inode on record for later sharing checks.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return fail(ERROR_ACCESS_DENIED);
  }

  OpenFile record{fd, info.st_dev, info.st_ino, desiredAccess, shareMode};
  auto& files = table();
  // The first empty slot is reused, so the value of a closed handle can come back for another
  // file.
  std::size_t slot = 0;
  while (slot < files.size() && files[slot]) ++slot;
  if (slot == files.size())
    files.push_back(record);
  else
    files[slot] = record;
  // The call succeeds either way; the last error tells the caller whether the file was already
  // there, and is cleared otherwise.
  bool reported = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handleOf(slot);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  using namespace kernel;
  // Zeroed first, so a call refused by the checks below reports no bytes.
  if (written) *written = 0;
  OpenFile* open = usableFile(file, buffer, count, overlapped, GENERIC_WRITE);
  if (!open) return FALSE;
  if (core::injectedFault("WriteFile")) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  // One write may take fewer bytes than asked, so the rest is sent until all are out. A count of
  // zero succeeds without a write.
  while (done < count) {
    ssize_t n = write(open->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Bytes that went out before the failure are still reported.
      if (written) *written = done;
      SetLastError(n < 0 ? lastErrorFromErrno(errno) : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  using namespace kernel;
  if (read) *read = 0;
  OpenFile* open = usableFile(file, buffer, count, overlapped, GENERIC_READ);
  if (!open) return FALSE;
  ssize_t n;
  do {
    // A single read, repeated just when a signal interrupts it. Fewer bytes than asked is a
    // success, and end of file is TRUE with a count of 0. The `::` is needed because the parameter
    // `read` hides the function.
    n = ::read(open->fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  if (read) *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  using namespace kernel;
  if (isCurrentThreadPseudoHandle(object)) return TRUE;
  OpenFile* open = lookup(object);
  if (!open) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(open->fd);
  // The slot is emptied, not erased: erasing would shift later records and change what their
  // handles mean.
  table()[(reinterpret_cast<std::uintptr_t>(object) - kFirstHandle) / 4].reset();
  return TRUE;
}

namespace platform::testing {

int openFileHandles() {
  int count = 0;
  for (const auto& open : kernel::table())
    if (open) ++count;
  return count;
}

}  // namespace platform::testing
