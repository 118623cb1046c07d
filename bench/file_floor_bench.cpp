// The floor under a load that keeps one file per area: what the host takes
// to create that many files in one directory, without the reader.
//
//   bench-file_floor_bench [FILES [BYTES]]   (default 3000 and 0)
//
// Creates FILES files of BYTES bytes each in a new directory beside the
// reader's benchmarks (open with O_CREAT | O_EXCL, write, close), then
// removes them, and says the time of each step and per file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 0;
  const fs::path root = fs::temp_directory_path() / ("kestrune-file-floor-" + std::to_string(getpid()));
  fs::create_directories(root);
  const std::string data(static_cast<std::size_t>(std::max(bytes, 0)), 'x');
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int n = 0; n < files; ++n) {
    const std::string path = (root / (std::to_string(n) + ".DAT")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || (bytes > 0 && ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) ||
        ::close(fd) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  const auto created = Clock::now();
  fs::remove_all(root);
  const auto removed = Clock::now();
  const double create = std::chrono::duration<double>(created - start).count();
  const double remove = std::chrono::duration<double>(removed - created).count();
  std::printf("%d files of %d bytes in one directory\n", files, bytes);
  std::printf("created:  %.3f s (%.1f us a file)\n", create, create * 1e6 / files);
  std::printf("removed:  %.3f s (%.1f us a file)\n", remove, remove * 1e6 / files);
  return 0;
}
