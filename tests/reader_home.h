// A UI test with a reader home of its own as drive C:, WORK\SYSTEMS\ in it;
// the directories are the ones start-up derives, so C:\WORK\ and
// C:\WORK\SYSTEMS\.
#pragma once

#include <optional>
#include <string>

#include "app/directories.h"
#include "platform/dosfs.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"

namespace kestrune::test {

class ReaderHomeTest : public UiTest {
 protected:
  explicit ReaderHomeTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    home_ = freshTestDirectory(prefix_);
    fs::create_directories(home_ / "WORK" / "SYSTEMS");
    environment_.emplace();
    environment_->set("KESTRUNE_HOME", home_.string());
    platform::initDrives();
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    resetDirectories();
    environment_.reset();
    platform::initDrives();
    fs::remove_all(home_);
  }

  fs::path home_;
  std::optional<EnvironmentOverride> environment_;

 private:
  std::string prefix_;
};

}  // namespace kestrune::test
