// Saves and renames when the host fails part-way: every host call the DOS
// layer makes is failed in turn, and each time the old file must stay whole
// and the failure must be reported, never passed off as success.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "platform/hostcalls.h"
#include "tests/reader_home.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;
using platform::FileChannel;
using test::hostRead;
using test::hostWrite;

// One host call of a run: its kind and how many of that kind came before.
struct Step {
  std::string call;
  int occurrence = 0;  // 1-based
};

// Replaces the layer's host calls with ones that count what they are asked
// and fail one chosen step with an I/O error (or a full disk for writes).
class HostFaults {
 public:
  explicit HostFaults(std::optional<Step> fail = std::nullopt, bool noUnnamedFiles = false)
      : fail_(std::move(fail)), noUnnamedFiles_(noUnnamedFiles) {
    platform::HostCalls& c = platform::hostCalls();
    wrap(c.open, "open", -1);
    wrap(c.close, "close", -1);
    wrap(c.pread, "pread", ssize_t{-1});
    wrap(c.pwrite, "pwrite", ssize_t{-1});
    wrap(c.fsync, "fsync", -1);
    wrap(c.fstat, "fstat", -1);
    wrap(c.fchmod, "fchmod", -1);
    wrap(c.stat, "stat", -1);
    wrap(c.lstat, "lstat", -1);
    wrap(c.rename, "rename", -1);
    wrap(c.renameNoReplace, "renameNoReplace", -1);
    wrap(c.linkat, "linkat", -1);
    wrap(c.unlink, "unlink", -1);
    wrap(c.mkdir, "mkdir", -1);
    wrap(c.rmdir, "rmdir", -1);
    wrap(c.opendir, "opendir", static_cast<DIR*>(nullptr));
    wrap(c.readdir, "readdir", static_cast<dirent*>(nullptr));
    if (noUnnamedFiles_) {
      // A host without unnamed files, as some file systems are.
      c.open = [open = c.open](const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
          errno = EOPNOTSUPP;
          return -1;
        }
        return open(path, flags, mode);
      };
    }
  }
  ~HostFaults() { platform::hostCalls() = platform::realHostCalls(); }
  HostFaults(const HostFaults&) = delete;
  HostFaults& operator=(const HostFaults&) = delete;

  const std::vector<Step>& steps() const { return steps_; }
  bool failed() const { return failedOnce_; }

 private:
  template <typename R, typename... A>
  void wrap(std::function<R(A...)>& slot, const char* name, R failure) {
    slot = [this, real = slot, name, failure](A... arguments) -> R {
      const Step step{name, ++counts_[name]};
      steps_.push_back(step);
      if (fail_ && fail_->call == step.call && fail_->occurrence == step.occurrence) {
        failedOnce_ = true;
        errno = step.call == "pwrite" ? ENOSPC : EIO;
        return failure;
      }
      return real(arguments...);
    };
  }

  std::optional<Step> fail_;
  bool noUnnamedFiles_;
  std::map<std::string, int> counts_;
  std::vector<Step> steps_;
  bool failedOnce_ = false;
};

// Host calls whose failure loses the new contents: a save that meets one
// must fail. Others (a stat, a directory read) can be worked around.
bool mustFailTheSave(const std::string& call) {
  for (const char* c : {"pwrite", "fsync", "fchmod", "rename", "linkat", "close"})
    if (call == c) return true;
  return false;
}

const std::string kOld = "old contents of the options\r\n";
// Larger than the channel's buffer, written in pieces: several host writes.
std::string newContents() {
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + " of the new file\r\n";
  return text;
}

struct Outcome {
  bool reported = false;  // the save said it succeeded
  std::string contents;   // of the target afterwards; "-" when it is missing
  std::vector<std::string> names;  // host names in its directory afterwards
  std::int64_t listedLength = -1;  // as the DOS layer lists it afterwards
};

// Saves through an output channel, in pieces, the way the program's writers do.
bool save(const std::string& dosPath, const std::string& contents) {
  FileChannel ch;
  if (!ch.openOutput(dosPath)) return false;
  bool written = true;
  for (std::size_t at = 0; at < contents.size(); at += 7000) {
    const std::string piece = contents.substr(at, 7000);
    written = ch.write(piece.data(), static_cast<std::int32_t>(piece.size())) && written;
  }
  return ch.close() && written;
}

std::int64_t listedLength(const std::string& dosPath) {
  platform::FindState found;
  return platform::findFirst(dosPath, 0, found) ? static_cast<std::int64_t>(found.size) : -1;
}

struct Scenario {
  const char* label;
  bool replacing;        // the target exists before the save
  bool noUnnamedFiles;   // the host offers no unnamed files
};

// One save in a fresh drive, with the step failed (or none).
Outcome runSave(const Scenario& scenario, std::optional<Step> fail, std::vector<Step>* steps) {
  test::PacketSandbox sandbox;
  const fs::path target = sandbox.c / "WORK" / "SYSTEMS" / "OPTIONS.DAT";
  if (scenario.replacing) {
    hostWrite(target, kOld);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  }
  // A kept listing of the directory, as the program has after start-up.
  listedLength("C:\\WORK\\SYSTEMS\\OPTIONS.DAT");
  Outcome out;
  {
    HostFaults faults(fail, scenario.noUnnamedFiles);
    out.reported = save("C:\\WORK\\SYSTEMS\\OPTIONS.DAT", newContents());
    if (steps) *steps = faults.steps();
    if (fail) {
      EXPECT_TRUE(faults.failed()) << "the step was not reached";
    }
  }
  out.contents = fs::exists(target) ? hostRead(target) : "-";
  out.names = test::hostFileNames(target.parent_path());
  for (const auto& e : fs::directory_iterator(target.parent_path()))
    if (!e.is_regular_file()) out.names.push_back(e.path().filename().string());
  out.listedLength = listedLength("C:\\WORK\\SYSTEMS\\OPTIONS.DAT");
  if (scenario.replacing && out.reported) {
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  return out;
}

TEST(DosFaults, AFailureAtAnyStepOfASaveLeavesTheOldFileAndIsReported) {
  const Scenario scenarios[] = {
      {"replacing a file", true, false},
      {"a new file, linked in", false, false},
      {"a new file, renamed in", false, true},
  };
  const std::string fresh = newContents();
  for (const Scenario& scenario : scenarios) {
    std::vector<Step> steps;
    const Outcome clean = runSave(scenario, std::nullopt, &steps);
    ASSERT_TRUE(clean.reported) << scenario.label;
    ASSERT_EQ(clean.contents, fresh) << scenario.label;
    const std::vector<std::string> expectedNames{"OPTIONS.DAT"};
    EXPECT_EQ(clean.names, expectedNames) << scenario.label;
    // The run must take the road it is meant to test.
    auto made = [&](const char* call) {
      return std::any_of(steps.begin(), steps.end(), [&](const Step& s) { return s.call == call; });
    };
    EXPECT_GE(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.call == "pwrite"; }), 3)
        << scenario.label;
    EXPECT_EQ(made("fsync"), scenario.replacing) << scenario.label;
    EXPECT_EQ(made("linkat"), !scenario.replacing && !scenario.noUnnamedFiles) << scenario.label;
    EXPECT_EQ(made("rename"), scenario.replacing || scenario.noUnnamedFiles) << scenario.label;

    const std::string before = scenario.replacing ? kOld : "-";
    const std::vector<std::string> namesBefore =
        scenario.replacing ? expectedNames : std::vector<std::string>{};
    for (const Step& step : steps) {
      const std::string where = std::string(scenario.label) + ", failing " + step.call + " #" +
                                std::to_string(step.occurrence);
      const Outcome out = runSave(scenario, step, nullptr);
      if (mustFailTheSave(step.call)) {
        EXPECT_FALSE(out.reported) << where;
      }
      // Either the whole new file and success, or the old one and failure.
      EXPECT_EQ(out.contents, out.reported ? fresh : before) << where;
      EXPECT_EQ(out.names, out.reported ? expectedNames : namesBefore) << where;
      EXPECT_EQ(out.listedLength, static_cast<std::int64_t>(out.reported ? fresh.size()
                                                            : scenario.replacing ? kOld.size() : -1))
          << where;
    }
  }
}

TEST(DosFaults, AFailedRenameLeavesTheFileWhereItWas) {
  const auto run = [](std::optional<Step> fail, std::vector<Step>* steps) {
    test::PacketSandbox sandbox;
    hostWrite(sandbox.c / "WORK" / "REPLY.DAT", kOld);
    std::pair<bool, std::vector<std::string>> out;
    {
      HostFaults faults(fail);
      out.first = platform::renameFile("C:\\WORK\\REPLY.DAT", "C:\\WORK\\REPLY.BAK");
      if (steps) *steps = faults.steps();
    }
    out.second = test::hostFileNames(sandbox.c / "WORK");
    EXPECT_EQ(hostRead(sandbox.c / "WORK" / (out.second.empty() ? "-" : out.second.front())), kOld);
    // The DOS layer's own view agrees with the host's.
    EXPECT_EQ(listedLength("C:\\WORK\\REPLY.DAT"), out.first ? -1 : static_cast<std::int64_t>(kOld.size()));
    EXPECT_EQ(listedLength("C:\\WORK\\REPLY.BAK"), out.first ? static_cast<std::int64_t>(kOld.size()) : -1);
    return out;
  };
  std::vector<Step> steps;
  ASSERT_TRUE(run(std::nullopt, &steps).first);
  ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.call == "renameNoReplace"; }));
  for (const Step& step : steps) {
    const auto [renamed, names] = run(step, nullptr);
    const std::string where = "failing " + step.call + " #" + std::to_string(step.occurrence);
    if (step.call == "renameNoReplace") {
      EXPECT_FALSE(renamed) << where;
    }
    EXPECT_EQ(names, std::vector<std::string>{renamed ? "REPLY.BAK" : "REPLY.DAT"}) << where;
  }
}

// A failure records the DOS code of its cause on the channel and as the
// layer's last error: the host's errno translated, or the DOS rule broken.
TEST(DosFaults, AFailureRecordsTheDosCodeOfItsCause) {
  struct HostCase {
    int hostError;
    int dosError;
    const char* text;
  } hostCases[] = {
      {ENOSPC, platform::DosErrorDiskFull, "the disk is full"},
      {EDQUOT, platform::DosErrorDiskFull, "the disk is full"},
      {EACCES, platform::DosErrorAccessDenied, "access is denied"},
      {EPERM, platform::DosErrorAccessDenied, "access is denied"},
      {EROFS, platform::DosErrorAccessDenied, "access is denied"},
      {EIO, platform::DosErrorWriteFault, "the disk could not be written"},
  };
  for (const HostCase& c : hostCases) {
    test::PacketSandbox sandbox;
    platform::clearLastError();
    FileChannel out;
    ASSERT_TRUE(out.openOutput("C:\\WORK\\REPLY.DAT"));
    const int hostError = c.hostError;
    platform::hostCalls().pwrite = [hostError](int, const void*, std::size_t, off_t) -> ssize_t {
      errno = hostError;
      return -1;
    };
    out.write(kOld.data(), static_cast<std::int32_t>(kOld.size()));
    EXPECT_FALSE(out.close()) << c.text;
    platform::hostCalls() = platform::realHostCalls();
    EXPECT_EQ(out.error(), c.dosError) << c.text;
    EXPECT_EQ(platform::lastError(), c.dosError) << c.text;
    EXPECT_EQ(platform::errorText(out.error()), c.text);
  }

  test::PacketSandbox sandbox;
  hostWrite(sandbox.c / "WORK" / "REPLY.DAT", kOld);
  fs::permissions(sandbox.c / "WORK" / "REPLY.DAT", fs::perms::owner_read);
  struct RuleCase {
    const char* what;
    std::function<bool()> call;
    int dosError;
  } ruleCases[] = {
      {"a missing file", [] { return FileChannel().openInput("C:\\WORK\\NONE.DAT"); }, platform::DosErrorFileNotFound},
      {"a missing directory", [] { return FileChannel().openOutput("C:\\NONE\\A.DAT"); },
       platform::DosErrorPathNotFound},
      {"no 8.3 name", [] { return FileChannel().openOutput("C:\\WORK\\TOOLONGNAME.DAT"); },
       platform::DosErrorPathNotFound},
      {"an unmapped drive", [] { return FileChannel().openInput("O:\\A.DAT"); }, platform::DosErrorInvalidDrive},
      {"a read-only file", [] { return FileChannel().openUpdate("C:\\WORK\\REPLY.DAT"); },
       platform::DosErrorAccessDenied},
      {"a directory", [] { return FileChannel().openInput("C:\\WORK"); }, platform::DosErrorAccessDenied},
      {"removing a missing file", [] { return platform::removeFile("C:\\WORK\\NONE.DAT"); },
       platform::DosErrorFileNotFound},
      {"removing a read-only file", [] { return platform::removeFile("C:\\WORK\\REPLY.DAT"); },
       platform::DosErrorAccessDenied},
      {"a directory that exists", [] { return platform::makeDirectory("C:\\WORK"); }, platform::DosErrorAccessDenied},
  };
  for (const RuleCase& c : ruleCases) {
    platform::clearLastError();
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(platform::lastError(), c.dosError) << c.what;
  }
  FileChannel channel;
  EXPECT_FALSE(channel.openInput("C:\\WORK\\NONE.DAT"));
  EXPECT_EQ(channel.error(), platform::DosErrorFileNotFound);
  fs::permissions(sandbox.c / "WORK" / "REPLY.DAT", fs::perms::owner_all);
}

}  // namespace
