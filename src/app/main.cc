// proxysort: reads "incoming.txt" in the working folder and writes the
// 8080, 80 and 3128 proxies it lists, highest address first, to
// "New_proxy_list.txt". Arguments are ignored.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/file_buf.h"
#include "app/proxy_list.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"
#include "intake/loader.h"

namespace proxysort {
namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

constexpr const char* kInputName = "incoming.txt";
constexpr const char* kOutputName = "New_proxy_list.txt";

// Why a run could not do its job, for the one line reported on stderr.
struct Failure {
  std::string_view file;
  std::string reason;
};
using Outcome = std::optional<Failure>;

// The system's reason for the last failed call, where it left one.
Failure systemFailure(std::string_view file, std::string_view fallback) {
  const int error = errno;
  if (error == 0) return {file, std::string(fallback)};
  return {file, std::generic_category().message(error)};
}

bool openFile(FileBuf& file, const char* name, const char* mode) {
  errno = 0;
  return file.open(name, mode);
}

// A missing input is created empty, so the folder shows where the list goes.
Outcome openInput(FileBuf& in) {
  if (openFile(in, kInputName, "r")) return std::nullopt;
  if (errno != ENOENT) return systemFailure(kInputName, "cannot open");
  FileBuf created;
  if (!openFile(created, kInputName, "a") || !created.close()) {
    return systemFailure(kInputName, "cannot create");
  }
  if (!openFile(in, kInputName, "r")) {
    return systemFailure(kInputName, "cannot open");
  }
  return std::nullopt;
}

Outcome loadInput(EntryTable& table, int& lastSlot) {
  FileBuf in;
  if (Outcome failure = openInput(in)) return failure;
  errno = 0;
  lastSlot = loadEntries(in, table);
  if (in.failed()) return systemFailure(kInputName, "read error");
  return std::nullopt;
}

Outcome writeOutput(EntryTable& table, int lastSlot, RecordTable& records) {
  FileBuf out;
  if (!openFile(out, kOutputName, "w")) {
    return systemFailure(kOutputName, "cannot create");
  }
  if (!writeProxyList(table, lastSlot, records, out)) {
    return systemFailure(kOutputName, "write error");
  }
  errno = 0;
  if (!out.close()) return systemFailure(kOutputName, "write error");
  return std::nullopt;
}

// Reading fewer tokens than the input held is reported, not hidden.
Outcome checkCapacity(const EntryTable& table) {
  if (table.tokenCount() <= static_cast<std::uint64_t>(kMaxTokens)) {
    return std::nullopt;
  }
  return Failure{kInputName, "holds " + std::to_string(table.tokenCount()) +
                                 " entries; only the first " +
                                 std::to_string(kMaxTokens) + " were read"};
}

Outcome run() {
  EntryTable table;
  RecordTable records;
  int lastSlot = 0;
  if (Outcome failure = loadInput(table, lastSlot)) return failure;
  if (Outcome failure = writeOutput(table, lastSlot, records)) return failure;
  return checkCapacity(table);
}

}  // namespace
}  // namespace proxysort

int main() {
  const proxysort::Outcome failure = proxysort::run();
  if (!failure) return proxysort::kExitSuccess;
  const std::string line = "proxysort: " + std::string(failure->file) + ": " +
                           failure->reason + "\n";
  std::fputs(line.c_str(), stderr);
  return proxysort::kExitFailure;
}
