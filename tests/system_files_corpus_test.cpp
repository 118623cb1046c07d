// The kept corpus of the SYSTEM.DAT and area file fuzz target, replayed: each
// input loads, lists, sorts, marks, copies and restores with every promise
// of the loaders holding.
#include <gtest/gtest.h>

#include "fuzz/system_files_load.h"
#include "tests/message_base_fixture.h"

using namespace kestrune;
using namespace kestrune::test;

using SystemFilesCorpus = MessageBaseTest;

TEST_F(SystemFilesCorpus, EveryKeptInputHoldsThePromisesOfTheLoaders) {
  const fs::path corpus = fs::path(KESTRUNE_SOURCE_DIR) / "fuzz" / "corpus" / "system_files";
  std::size_t inputs = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string bytes = readHostFile(entry.path());
    const char* broken = fuzzing::loadSystemFiles(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(broken, nullptr) << entry.path().filename() << ": " << (broken ? broken : "");
    ++inputs;
  }
  EXPECT_GE(inputs, 10u);
}
