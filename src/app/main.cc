// proxysort: reads "incoming.txt" in the working folder and writes the
// 8080, 80 and 3128 proxies it lists, highest address first, to
// "New_proxy_list.txt". Arguments are ignored.

#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/file.h"
#include "app/proxy_list.h"
#include "app/status.h"
#include "app/table_memory.h"
#include "grouping/record_table.h"
#include "intake/entry_table.h"
#include "intake/loader.h"

namespace proxysort {
namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

constexpr const char* kInputName = "incoming.txt";
constexpr const char* kOutputName = "New_proxy_list.txt";

// A missing input is created empty, so the folder shows where the list goes.
Status loadInput(EntryTable& table, int& lastSlot) {
  File in;
  if (!in.open(kInputName, File::Mode::kRead)) return in.status();
  lastSlot = loadEntries(in, table);
  in.close();
  return in.status();
}

// A failed write leaves the lines before it, whole.
Status writeOutput(EntryTable& table, int lastSlot, RecordTable& records) {
  File out;
  if (!out.open(kOutputName, File::Mode::kReplace)) return out.status();
  ListCounts counts;
  writeProxyList(table, lastSlot, records, out, &counts);
  out.close();
  return out.status();
}

// Reading fewer tokens than the input held is reported, not hidden.
Status checkCapacity(const EntryTable& table) {
  if (table.tokenCount() <= static_cast<std::uint64_t>(kMaxTokens)) return {};
  return Status::failure(
      kInputName, "holds " + std::to_string(table.tokenCount()) +
                      " entries; only the first " + std::to_string(kMaxTokens) +
                      " were read");
}

// Every problem of the run, in the order met; none when it did its job.
std::vector<Status> run() {
  // One block for both tables: the records go right after the text that
  // loading leaves, so a small input touches one short stretch of memory.
  TableMemory memory(EntryTable::kStorageBytes + RecordTable::kStorageBytes);
  if (memory.data() == nullptr) return {memory.status()};
  EntryTable table(memory.data());
  int lastSlot = 0;
  // Without its input the run stops, and the old list stays.
  if (Status loaded = loadInput(table, lastSlot); !loaded.ok()) return {loaded};
  RecordTable records(table.unusedStorage());
  std::vector<Status> problems;
  for (Status status :
       {writeOutput(table, lastSlot, records), checkCapacity(table)}) {
    if (!status.ok()) problems.push_back(std::move(status));
  }
  return problems;
}

}  // namespace
}  // namespace proxysort

int main() {
  const std::vector<proxysort::Status> problems = proxysort::run();
  if (problems.empty()) return proxysort::kExitSuccess;
  std::string text;
  for (const proxysort::Status& problem : problems) {
    text += "proxysort: " + problem.message() + "\n";
  }
  proxysort::showMessage(text);
  return proxysort::kExitFailure;
}
