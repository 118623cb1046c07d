// Opening a large area: loadArea (the file read whole, its records walked,
// the list sorted) next to reading the file alone, in this process; and the
// real program started on the area and quit, with its peak size, next to
// `cat` reading the file, each as a whole process.
//
//   bench-area_open_bench [MESSAGES]   (default 100000)
//
// The messages are of about 2 KB, their subjects threads that run through
// the area with cut subjects and case variants, their dates and times
// repeating (see bench_home.h).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/bench_run.h"
#include "config/directories.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"

namespace fs = std::filesystem;
using namespace kestrune;
using namespace kestrune::bench;

namespace {

template <typename Step>
double medianSeconds(Step step) {
  std::vector<double> seconds;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    step();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return median(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const std::string reader = argc > 2 ? argv[2] : KESTRUNE_READER;
  const fs::path root = fs::temp_directory_path() / ("kestrune-area-bench-" + std::to_string(getpid()));
  const fs::path home = root / "home";
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::string area;
  const std::string text = std::string(1900, 'x') + "\r" + std::string(70, 'y') + "\r";
  for (int n = 0; n < messages; ++n) {
    const BenchHeader h = benchHeader(n);
    area += messageRecord(h.subject, h.date, h.time, text);
  }
  writeFile(home / "WORK" / "1.DAT", area);
  writeFile(home / "WORK" / "SYSTEM.DAT", systemHeader() + areaRecord("Big Area", 1, messages));
  writeFile(root / "quit.krs", "key Home\n");
  const std::string file = (home / "WORK" / "1.DAT").string();

  std::vector<Run> readerRuns, catRuns;
  for (int round = 0; round < 5; ++round) {
    readerRuns.push_back(runProgram({reader, "--headless", "--script", (root / "quit.krs").string()},
                                    {"KESTRUNE_HOME=" + home.string(), "DISPLAY="}));
    catRuns.push_back(runProgram({"cat", file}, {}));
  }
  auto medianOf = [](const std::vector<Run>& runs) {
    std::vector<double> s;
    long peak = 0;
    for (const Run& r : runs) {
      s.push_back(r.seconds);
      peak = std::max(peak, r.peakKb);
    }
    return std::make_pair(median(s), peak);
  };

  setenv("KESTRUNE_HOME", home.c_str(), 1);
  platform::initDrives();
  workDirectory = "C:\\WORK\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  initMessageBase();
  loadSystem(AreasWithMessages);
  const double load = medianSeconds([] {
    messageBase.currentArea = 0;
    loadArea();
  });
  if (static_cast<int>(messageBase.messageList.size()) != messages) return std::printf("loading failed\n"), 1;
  std::vector<std::int32_t> fileOrder;
  for (std::int64_t at = 0; at < static_cast<std::int64_t>(area.size());) {
    fileOrder.push_back(static_cast<std::int32_t>(at));
    at += static_cast<unsigned char>(area[at]) | static_cast<unsigned char>(area[at + 1]) << 8 |
          static_cast<unsigned char>(area[at + 2]) << 16;
  }
  const double sort = medianSeconds([&] {
    messageBase.messageList = fileOrder;
    sortMessages();
  });
  // The file into a block of its own each time, as loadArea reads it.
  const double read = medianSeconds([] {
    MemBlock block;
    std::int32_t size = 0;
    readWholeFile("C:\\WORK\\1.DAT", block, size);
  });
  const auto [readerSeconds, readerPeak] = medianOf(readerRuns);
  const auto [catSeconds, catPeak] = medianOf(catRuns);
  const double fileMb = static_cast<double>(area.size()) / (1 << 20);
  std::printf("area of %d messages, file %.1f MB\n", messages, fileMb);
  std::printf("loadArea:                %.3f s (target 0.100); of it the sort %.3f s; the file read alone %.3f s\n", load,
              sort, read);
  std::printf("reader started and quit: %.3f s, peak %.1f MB (budget %.1f MB); cat of the file %.3f s\n", readerSeconds,
              readerPeak / 1024.0, 2 * fileMb + 16, catSeconds);
  resetMessageBase();
  kestrune::bench::removeBenchDirectory(root);
  return 0;
}
