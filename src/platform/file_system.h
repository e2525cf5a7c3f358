#ifndef PROXYSORT_PLATFORM_FILE_SYSTEM_H_
#define PROXYSORT_PLATFORM_FILE_SYSTEM_H_

// The system's side of File, one source a system (file_posix.cc,
// file_windows.cc). Each call that fails leaves its reason for
// lastSystemError.

#include <cstddef>
#include <cstdint>
#include <string>

namespace proxysort {

// A descriptor, or a Windows handle; kNoFile for none.
inline constexpr std::intptr_t kNoFile = -1;

// Where a list named for writing goes.
struct Replacement {
  std::intptr_t file = kNoFile;
  // A new file beside the list that takes its name once whole; empty where
  // the list is written directly (a device, a FIFO) or in place.
  std::string staged;
  std::string target;  // the file that the new one replaces
  // Written in place: over the old bytes, then cut to the new list's size.
  bool inPlace = false;
  // The name is standard output's own file (/dev/stdout): written as that.
  bool standardOutput = false;
};

// Opens `name` for reading; `create` makes a missing file, empty.
std::intptr_t openForReading(const std::string& name, bool create);

// Decides how the list `name` is written and opens what it is written to.
// False, nothing made and the old list as it was, when that cannot be done.
// While the new file exists, a signal or console event that ends the run
// removes it first.
bool openReplacement(const std::string& name, Replacement* replacement);

// Standard input, or standard output; kNoFile when there is none.
std::intptr_t standardFile(bool output);

// Where the next byte written to standard output goes, when a failed write
// may cut the file back to there without losing bytes this run did not
// write; -1 when nothing may be cut.
std::int64_t cutPoint(std::intptr_t file);

// As POSIX read and write: the bytes moved, or -1.
long long readFile(std::intptr_t file, char* buffer, std::size_t size);
long long writeFile(std::intptr_t file, const char* bytes, std::size_t size);
// Whether the last failed call was interrupted and may be tried again.
bool interrupted();
// Cuts the file to `size` bytes; false when the system refuses.
bool cutFile(std::intptr_t file, std::uint64_t size);
// Makes the bytes written reach the disk: a power cut then cannot lose them.
bool syncFile(std::intptr_t file);
bool closeFile(std::intptr_t file);
// Whether the open `file` is a regular file: false for a device, a pipe, a
// folder, and where the system cannot tell.
bool isRegularFile(std::intptr_t file);

// Claims room on the disk for the file's first `size` bytes without
// changing its size or its bytes, so that writing them cannot find the disk
// full. True, claiming nothing, where the file system cannot claim ahead.
bool claimSpace(std::intptr_t file, std::uint64_t size);
// Holds back the signals and console events that end the run until
// letEndingSignalsGo(the value returned): a list being overwritten is never
// left half old, half new by them. Those the caller ignores stay ignored.
// Holds nest: the value says which were held already.
std::uint32_t holdEndingSignals();
// Lets go those that holdEndingSignals() held and were not held before it;
// any that came meanwhile then act. `before` must be that call's value.
void letEndingSignalsGo(std::uint32_t before);

// Holds the ending signals while it lives.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() : before_(holdEndingSignals()) {}
  ~EndingSignalsHeld() { letEndingSignalsGo(before_); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  std::uint32_t before_;
};

// Gives the closed new file `staged` the name `target`, lasting through a
// power cut. Where the system refuses the new name but `target` may be
// written, its bytes are copied over `target` instead: room for them is
// claimed first, and the ending signals are held while they are copied.
// False when `target` did not get the list; `kept` is then set where the
// copy failed after touching `target`: the new file stays, whole, under its
// own name, and the ending signals stay held, `held` their value, until the
// caller has named it (noteKeptStaged()) and lets them go. Otherwise the
// new file is gone after, either way, and nothing stays held.
bool putInPlace(const std::string& staged, const std::string& target,
                bool* kept, std::uint32_t* held);
// Removes the new file of a run that fails.
void dropStaged(const std::string& staged);
// For the new file that putInPlace() kept, the only whole list: a signal or
// console event that ends the run from now on writes `note` (the line that
// names the file) to standard error first, as the run would have. Called
// while putInPlace() holds the ending signals, none ends the run unnamed.
// A `note` too long for the handler's memory is cut short.
void noteKeptStaged(const std::string& note);

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_FILE_SYSTEM_H_
