// The system's side of File on Windows.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/file_system.h"
#include "platform/wide_text.h"

namespace proxysort {

namespace {

// Tries at a free name for the new file before giving up.
constexpr int kStagingAttempts = 100;
// The longest name of one file, in UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;
// The longest path Windows takes, in UTF-16 units.
constexpr std::size_t kMaxPathUnits = 32768;

// What a replaced list keeps of its attributes: not read-only, which a list
// that is replaced cannot have.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Others may go on reading and writing the file meanwhile, as on POSIX.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::intptr_t createFile(const std::wstring& name, DWORD access,
                         DWORD disposition) {
  const HANDLE file = CreateFileW(name.c_str(), access, kShareAll, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoFile
                                      : reinterpret_cast<std::intptr_t>(file);
}

// The new file's name: the list's own first, so that a person who finds one
// left by a run killed outright sees whose it is; cut short where the list's
// name is near the longest a file may have.
std::wstring stagedName(const std::wstring& target, int attempt) {
  std::wstring suffix = L".proxysort-" + std::to_wstring(GetCurrentProcessId());
  if (attempt > 0) suffix += L"-" + std::to_wstring(attempt);
  const std::size_t slash = target.find_last_of(L"/\\:");
  const std::size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
  const std::size_t room = kMaxNameUnits - suffix.size();
  return target.substr(0, nameAt + std::min(target.size() - nameAt, room)) +
         suffix;
}

// The file an open handle leads to, through any symbolic link; `name` where
// the system cannot tell.
std::wstring finalName(std::intptr_t file, const std::wstring& name) {
  static wchar_t path[kMaxPathUnits];
  const DWORD size = GetFinalPathNameByHandleW(
      handleOf(file), path, kMaxPathUnits, FILE_NAME_NORMALIZED);
  if (size == 0 || size >= kMaxPathUnits) return name;
  return std::wstring(path, size);
}

bool sameFile(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return GetFileInformationByHandle(one, &a) &&
         GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The new file's name while it may exist, for Ctrl+C and the console's
// close to remove it before the process ends. Set before the handler is,
// and never changed while it is: the handler runs on a thread of its own.
wchar_t gStaged[kMaxPathUnits];

BOOL WINAPI removeStaged(DWORD) {
  DeleteFileW(gStaged);
  return FALSE;  // the process ends as it would have
}

void unguardStaged() { SetConsoleCtrlHandler(removeStaged, FALSE); }

// While the list is overwritten in place, Ctrl+C and the console's close
// wait for it to be whole, then end the process as they would have.
volatile bool gHeld = false;

BOOL WINAPI waitWhileHeld(DWORD) {
  while (gHeld) Sleep(10);
  return FALSE;
}

// The line that names a kept new file, for Ctrl+C and the console's close.
char gNote[kMaxPathUnits];
DWORD gNoteSize = 0;

BOOL WINAPI writeNote(DWORD) {
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), gNote, gNoteSize, &put, nullptr);
  return FALSE;
}

enum class Made { kYes, kRefused, kFailed };

// Makes the new file beside `target`, guarded from before it exists;
// kRefused where the folder refuses this user a new file.
Made makeStaged(const std::wstring& target, Replacement* replacement) {
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    const std::wstring staged = stagedName(target, attempt);
    if (staged.size() >= kMaxPathUnits) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return Made::kFailed;
    }
    unguardStaged();
    std::wmemcpy(gStaged, staged.c_str(), staged.size() + 1);
    SetConsoleCtrlHandler(removeStaged, TRUE);
    const std::intptr_t file = createFile(staged, GENERIC_WRITE, CREATE_NEW);
    if (file != kNoFile) {
      *replacement = {file, narrowed(staged), narrowed(target), false, false};
      return Made::kYes;
    }
    const DWORD reason = GetLastError();
    unguardStaged();
    SetLastError(reason);
    if (reason == ERROR_FILE_EXISTS) continue;
    return reason == ERROR_ACCESS_DENIED ? Made::kRefused : Made::kFailed;
  }
  return Made::kFailed;
}

bool openInPlace(const std::wstring& target, Replacement* replacement) {
  const std::intptr_t file = createFile(target, GENERIC_WRITE, OPEN_ALWAYS);
  if (file == kNoFile) return false;
  *replacement = {file, "", narrowed(target), true, false};
  return true;
}

}  // namespace

std::intptr_t openForReading(const std::string& name, bool create) {
  return createFile(widened(name), GENERIC_READ,
                    create ? OPEN_ALWAYS : OPEN_EXISTING);
}

bool openReplacement(const std::string& name, Replacement* replacement) {
  const std::wstring wide = widened(name);
  // A list that cannot be written in place (read-only, held by another
  // program) is not replaced either: this open says why.
  const std::intptr_t old = createFile(wide, GENERIC_WRITE, OPEN_EXISTING);
  if (old == kNoFile && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  std::wstring target = wide;
  if (old != kNoFile) {
    const DWORD type = GetFileType(handleOf(old));
    const bool standardOutput =
        sameFile(handleOf(old), GetStdHandle(STD_OUTPUT_HANDLE));
    if (type == FILE_TYPE_DISK) target = finalName(old, wide);
    CloseHandle(handleOf(old));
    if (standardOutput) {
      replacement->standardOutput = true;
      return true;
    }
    if (type != FILE_TYPE_DISK) {
      const std::intptr_t file = createFile(wide, GENERIC_WRITE, CREATE_ALWAYS);
      if (file == kNoFile) return false;
      *replacement = {file, "", name, false, false};
      return true;
    }
    // The open above refuses it already, but for an administrator's.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  switch (makeStaged(target, replacement)) {
    case Made::kYes:
      return true;
    case Made::kRefused:
      return openInPlace(target, replacement);
    case Made::kFailed:
      break;
  }
  return false;
}

std::intptr_t standardFile(bool output) {
  const HANDLE file =
      GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
  if (file == nullptr || file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kNoFile;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

std::int64_t cutPoint(std::intptr_t file) {
  LARGE_INTEGER at;
  LARGE_INTEGER size;
  const LARGE_INTEGER none{};
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK ||
      !SetFilePointerEx(handleOf(file), none, &at, FILE_CURRENT) ||
      !GetFileSizeEx(handleOf(file), &size)) {
    return -1;
  }
  // cmd's ">>" leaves the position at the end; anywhere else, the bytes past
  // this run's last line are not its own to cut.
  return at.QuadPart == size.QuadPart ? at.QuadPart : -1;
}

long long readFile(std::intptr_t file, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(handleOf(file), buffer, static_cast<DWORD>(size), &got,
               nullptr)) {
    return got;
  }
  // A pipe whose writer has closed it has simply ended.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

long long writeFile(std::intptr_t file, const char* bytes, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(handleOf(file), bytes, static_cast<DWORD>(size), &put,
                 nullptr)) {
    return -1;
  }
  if (put == 0) SetLastError(ERROR_WRITE_FAULT);
  return put;
}

bool interrupted() { return false; }

bool cutFile(std::intptr_t file, std::uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handleOf(file));
}

bool syncFile(std::intptr_t file) { return FlushFileBuffers(handleOf(file)); }

bool closeFile(std::intptr_t file) { return CloseHandle(handleOf(file)); }

// A folder opens only with backup semantics, which openForReading never
// asks: a file on a disk is a regular one.
bool isRegularFile(std::intptr_t file) {
  return GetFileType(handleOf(file)) == FILE_TYPE_DISK;
}

bool claimSpace(std::intptr_t file, std::uint64_t size) {
  // The allocation is claimed without moving the end of the file; a file
  // system that cannot is left to find a full disk when written. An
  // allocation below the end of the file cuts the file there, and the old
  // list, written in place, must stay whole until written over: the claim
  // is never below its end.
  LARGE_INTEGER end;
  if (!GetFileSizeEx(handleOf(file), &end)) return false;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart =
      std::max(static_cast<LONGLONG>(size), end.QuadPart);
  return SetFileInformationByHandle(handleOf(file), FileAllocationInfo,
                                    &allocation, sizeof allocation) ||
         GetLastError() != ERROR_DISK_FULL;
}

std::uint32_t holdEndingSignals() {
  if (gHeld) return 1;
  gHeld = true;
  SetConsoleCtrlHandler(waitWhileHeld, TRUE);
  return 0;
}

void letEndingSignalsGo(std::uint32_t before) {
  if (before != 0) return;
  gHeld = false;
  SetConsoleCtrlHandler(waitWhileHeld, FALSE);
}

bool putInPlace(const std::string& staged, const std::string& target,
                bool* kept, std::uint32_t* held) {
  // Windows replaces a file by name whatever else has it open: no copy.
  *kept = false;
  *held = 0;
  const std::wstring from = widened(staged);
  const std::wstring to = widened(target);
  // The old list's attributes (hidden, say) go to the new file first, as
  // not every ReplaceFileW carries them; ReplaceFileW keeps its ACL too. A
  // new list simply takes the name.
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(from.c_str(), attributes & kKeptAttributes);
  }
  const bool replaced =
      (attributes != INVALID_FILE_ATTRIBUTES &&
       ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
      MoveFileExW(from.c_str(), to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (replaced) {
    unguardStaged();
    return true;
  }
  const DWORD reason = GetLastError();
  dropStaged(staged);
  SetLastError(reason);
  return false;
}

void dropStaged(const std::string& staged) {
  DeleteFileW(widened(staged).c_str());
  unguardStaged();
}

void noteKeptStaged(const std::string& note) {
  // putInPlace() never keeps the new file here; this is for the contract.
  gNoteSize = static_cast<DWORD>(std::min(note.size(), sizeof gNote));
  std::memcpy(gNote, note.data(), gNoteSize);
  SetConsoleCtrlHandler(writeNote, TRUE);
}

}  // namespace proxysort
