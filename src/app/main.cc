// proxysort: reads "incoming.txt" in the working folder and writes the
// 8080, 80 and 3128 proxies it lists, highest address first, to
// "New_proxy_list.txt". Arguments are ignored.

#include <cerrno>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

// Unbuffered, the stream hands each read straight to the system, which fills
// the loader's own buffer.
void openInputFile(std::fstream& file, std::ios::openmode mode) {
  file.rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  file.open(kInputName, mode | std::ios::binary);
}

// A missing input is created empty, so the folder shows where the list goes.
Outcome openInput(std::fstream& in) {
  openInputFile(in, std::ios::in);
  if (in.is_open()) return std::nullopt;
  if (errno != ENOENT) return systemFailure(kInputName, "cannot open");
  std::fstream created;
  openInputFile(created, std::ios::out | std::ios::app);
  if (!created.is_open()) return systemFailure(kInputName, "cannot create");
  created.close();
  openInputFile(in, std::ios::in);
  if (!in.is_open()) return systemFailure(kInputName, "cannot open");
  return std::nullopt;
}

Outcome loadInput(EntryTable& table, int& lastSlot) {
  std::fstream in;
  if (Outcome failure = openInput(in)) return failure;
  errno = 0;
  lastSlot = loadEntries(in, table);
  if (in.bad()) return systemFailure(kInputName, "read error");
  return std::nullopt;
}

Outcome writeOutput(EntryTable& table, int lastSlot, RecordTable& records) {
  std::ofstream out;
  out.rdbuf()->pubsetbuf(nullptr,
                         0);  // each line reaches the file in one write
  errno = 0;
  out.open(kOutputName, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return systemFailure(kOutputName, "cannot create");
  writeProxyList(table, lastSlot, records, out);
  if (!out) return systemFailure(kOutputName, "write error");
  out.close();
  if (!out) return systemFailure(kOutputName, "write error");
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
  std::cerr << "proxysort: " << failure->file << ": " << failure->reason
            << '\n';
  return proxysort::kExitFailure;
}
