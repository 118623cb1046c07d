// Creating and opening many files in one directory through the DOS layer,
// next to the same loops written straight on POSIX calls.
//
//   bench-dosfs_bench [count] [directory for the scratch files]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dosfs.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;

// Runs the loop once and gives its wall time on the steady clock, which changes to the system time
// don't move. A loop that gives up early still yields a time, so the figure only counts when ok is
// true; main looks at all the flags together at the end.
double secondsOf(const std::function<bool()>& loop, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = loop();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Eight upper-case hex digits and an extension: 255 gives "000000FF.DAT". That is 12 characters
// and a terminating zero, so 16 bytes are enough for any int.
std::string name83(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X.DAT", static_cast<unsigned>(i));
  return buffer;
}

void report(const char* what, int count, double layer, double posix) {
  std::printf("%-34s %9.2f us/op  posix %9.2f us/op  ratio %.2f\n", what, layer * 1e6 / count, posix * 1e6 / count,
              layer / posix);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  // mkdtemp replaces the X's in place, so the template has to be a writable string; afterwards
  // tmpl holds the name of the directory made.
  std::string tmpl = (base / "kestrune-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path scratch = tmpl;
  fs::create_directories(scratch / "c");
  fs::create_directories(scratch / "posix");
  // Set before initDrives, since everything below counts on C:\WORK being scratch/c/WORK: the
  // long-named files are put there by host path and looked up through drive C.
  setenv("KESTRUNE_HOME", (scratch / "c").c_str(), 1);
  platform::initDrives();
  if (!platform::makeDirectory("C:\\WORK")) {
    std::fprintf(stderr, "cannot make C:\\WORK\n");
    return 1;
  }
  // Fifteen characters and the terminating zero make exactly the 16 bytes each file gets.
  const char record[16] = "0123456789ABCDE";
  std::vector<std::string> names;
  // Built ahead of the loops, so that formatting the names is not part of any timing.
  for (int i = 0; i < count; ++i) names.push_back(name83(i));

  bool ok1, ok2, ok3, ok4, ok5;
  const double layerCreate = secondsOf(
      [&] {
        for (const auto& n : names) {
          platform::FileChannel ch;
          if (!ch.openOutput("C:\\WORK\\" + n) || !ch.write(record, 16) || !ch.close()) return false;
        }
        return true;
      },
      ok1);
  const std::string posixDir = (scratch / "posix").string() + "/";
  const double posixCreate = secondsOf(
      [&] {
        for (const auto& n : names) {
          const int fd = ::open((posixDir + n).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
          if (fd < 0 || ::write(fd, record, 16) != 16 || ::close(fd) != 0) return false;
        }
        return true;
      },
      ok2);
  char buffer[16];
  // Reads back what the create loop left, so it has to come after it; a read of fewer than 16
  // bytes ends the loop as a failure.
  const double layerOpen = secondsOf(
      [&] {
        for (const auto& n : names) {
          platform::FileChannel ch;
          if (!ch.openInput("C:\\WORK\\" + n) || ch.read(buffer, 16) != 16 || !ch.close()) return false;
        }
        return true;
      },
      ok3);
  const double posixOpen = secondsOf(
      [&] {
        for (const auto& n : names) {
          const int fd = ::open((posixDir + n).c_str(), O_RDONLY | O_CLOEXEC);
          if (fd < 0 || ::read(fd, buffer, 16) != 16 || ::close(fd) != 0) return false;
        }
        return true;
      },
      ok4);
  // The same files asked for in lower case: one more stat each.
  const double layerLower = secondsOf(
      [&] {
        for (const auto& n : names) {
          std::string lower = "c:\\work\\" + n;
          // Lowers the directory and the hex letters too, giving "c:\work\000000ff.dat" for file
          // 255. The cast to unsigned char keeps tolower within the values it is defined for.
          for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          platform::FileChannel ch;
          if (!ch.openInput(lower) || ch.read(buffer, 16) != 16 || !ch.close()) return false;
        }
        return true;
      },
      ok5);

  std::printf("%d files in one directory\n", count);
  report("create (open output, write, close)", count, layerCreate, posixCreate);
  report("open by name (input, read, close)", count, layerOpen, posixOpen);
  // The POSIX figure is the one from the exact-name loop, as there is no lower-case loop on that
  // side.
  report("open by lower-case name", count, layerLower, posixOpen);

  // Aliases: the first lookup reads the directory, the rest use the listing.
  const int longCount = std::min(count, 10000);
  // Made by host path and not through the layer, because names like "a long name number 7.text"
  // don't fit 8.3 and can be reached there only by an alias.
  for (int i = 0; i < longCount; ++i) {
    const fs::path p = scratch / "c" / "WORK" / ("a long name number " + std::to_string(i) + ".text");
    std::fclose(std::fopen(p.c_str(), "w"));
  }
  std::vector<std::string> aliases;
  platform::FindState s;
  // The pattern picks the long-named files by their three-letter extension and passes over the
  // .DAT files in the same directory. The aliases are gathered before the timed loop starts.
  for (bool more = platform::findFirst("C:\\WORK\\*.TEX", 0, s); more; more = platform::findNext(s))
    aliases.push_back(s.name);
  bool ok6;
  // Opens and closes only; these files are empty, so there is nothing to read.
  const double layerAlias = secondsOf(
      [&] {
        for (const auto& a : aliases) {
          platform::FileChannel ch;
          if (!ch.openInput("C:\\WORK\\" + a) || !ch.close()) return false;
        }
        return true;
      },
      ok6);
  std::printf("%-34s %9.2f us/op  (%zu aliases among %d names)\n", "open by alias", layerAlias * 1e6 / aliases.size(),
              aliases.size(), count + longCount);

  std::error_code ec;
  // The error_code form doesn't throw, so a failed clean-up leaves the result of the run as it
  // was.
  fs::remove_all(scratch, ec);
  // The alias count is checked as well: a long file that the search didn't list would otherwise
  // just make the last loop shorter.
  const bool ok = ok1 && ok2 && ok3 && ok4 && ok5 && ok6 && static_cast<int>(aliases.size()) == longCount;
  if (!ok) std::fprintf(stderr, "a loop failed\n");
  return ok ? 0 : 1;
}
