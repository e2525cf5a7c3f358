#ifndef PROXYSORT_PLATFORM_FILE_H_
#define PROXYSORT_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_sink.h"
#include "base/byte_source.h"
#include "platform/status.h"

namespace proxysort {

// A file, or a standard stream, of the system's, in binary: each read is
// one system call into the caller's buffer, each write reaches the system at
// once, whole, from the caller's bytes. The first failure is kept in
// status(), under the file's label; after it, every read and write fails.
class File : public ByteSource, public ByteSink {
 public:
  enum class Mode {
    kRead,          // for reading; a missing file is a failure
    kReadOrCreate,  // for reading; a missing file is created empty first
    // For writing. A list is written one of three ways, each leaving the
    // user one whole list whatever fails and whatever signal ends the run:
    // - a new file beside it ("NAME.proxysort-PID") takes its name at
    //   close(): the old list as it was, or the new one;
    // - where the system refuses that name at close() (a list mounted on
    //   its own), the new file is copied over the list, room claimed first
    //   and ending signals held until the copy is whole or the new file
    //   is kept and named: the old list as it was, or the new one, in the
    //   list or, where the copy failed midway, in the new file, which the
    //   failure names (a signal's end too);
    // - where the folder refuses a new file, in place: over the old bytes,
    //   room claimed first (reserve()) and ending signals held from the
    //   first write until the list is cut to the new size at close(): the
    //   old list as it was, or the new one, or after a failed write its
    //   whole lines. SIGKILL, which cannot be held, may leave it part new,
    //   part old.
    // Anything else (a device, a FIFO) is written directly, standard
    // output's own file (/dev/stdout) as standard output.
    kReplace,
  };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Closes the file; a new file that never took its place is removed.
  ~File() override;

  // Opens the file `name` (UTF-8), labelled by that name; false, with
  // status() saying why, when it cannot. kReplace follows a symbolic link to
  // the file it names, existing or not (the link stays), and fails on a file
  // the user may not write, and on a loop of links.
  bool open(const std::string& name, Mode mode);
  // Takes standard input (kRead) or standard output (kReplace), labelled
  // `label`; false, with status() saying why, when there is none.
  bool openStandard(Mode mode, const std::string& label);
  // Closes the file (a standard stream stays open: it may be named again).
  // A new file written by kReplace takes the old one's name, with its
  // permissions, only when every write succeeded; else it is removed and
  // the old file is as it was. False when that fails or an earlier call did.
  bool close();
  const Status& status() const { return status_; }

  // Whether the file is written in place, where reserve() claims room.
  bool wantsSize() const override { return inPlace_; }
  // Claims room for a list of `bytes`, before the first write; false, with
  // status() saying why, when the disk has none. Only in place.
  bool reserve(std::uint64_t bytes) override;

  // Up to `size` bytes; 0 at the end of the file or on a failure.
  std::size_t read(char* buffer, std::size_t size) override;
  // Writes all of `bytes` or, failing, cuts the file back to where this
  // write began, so that it holds only whole writes. What this run did not
  // write is never cut: standard output is cut back only where the run's
  // first byte went at its end, and no further than that.
  bool write(std::string_view bytes) override;

 private:
  void fail();
  // Puts the closed new file in the list's place, or removes it.
  void putStaged();
  // The copy over the list failed midway: the failure names the new file,
  // and so does a signal that ends the run from now on.
  void keepStaged();

  std::intptr_t file_ = -1;  // a descriptor, or a Windows handle
  bool standard_ = false;
  bool inPlace_ = false;          // over the old bytes; cut at close()
  bool holding_ = false;          // the ending signals are held
  std::uint32_t heldBefore_ = 0;  // which of them were held already
  std::string label_;
  std::string staged_;       // the new file, until close() puts it in place
  std::string target_;       // the name it then takes
  std::int64_t start_ = -1;  // where the first byte went; -1: never cut
  std::uint64_t size_ = 0;   // bytes written whole so far
  Status status_;
};

}  // namespace proxysort

#endif  // PROXYSORT_PLATFORM_FILE_H_
