#include "fuzz/check_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace proxysort {
namespace {

namespace fs = std::filesystem;

// Every seed, and every input the fuzzer once broke the tool with, must
// keep passing the fuzzer's checks.
TEST(FuzzInputs, AllPassTheFuzzChecks) {
  const fs::path fuzz = fs::path(PROXYSORT_SOURCE_DIR) / "fuzz";
  int checked = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    if (!fs::exists(fuzz / folder)) continue;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fuzz / folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string input{std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>()};
      EXPECT_EQ(checkProxyList(input), "") << entry.path();
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace proxysort
