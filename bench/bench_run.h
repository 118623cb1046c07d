// Running a program from a benchmark: the time it took, its peak size and
// its exit status; the median of repeated timings; a file written whole;
// and message text made of words.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune::bench {

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs argv with the environment given added, its output thrown away or
// written to the file named. (GNU grep stops at the first match when its
// output is /dev/null.)
inline Run runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                      const char* output = "/dev/null") {
  Run run;
  // What the parent has buffered is printed once, not again by the child.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen(output, "w", stdout);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The part of a floor that a load keeping one file per area cannot go
// under: creating `count` files of `bytes` bytes each in an empty
// directory (open with O_CREAT | O_EXCL, write, close), reading them back
// and removing them.
struct FileFloor {
  double createSeconds = 0;
  double readSeconds = 0;
  double removeSeconds = 0;
};

inline FileFloor fileFloor(const std::filesystem::path& dir, int count, std::size_t bytes) {
  using Clock = std::chrono::steady_clock;
  FileFloor floor;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string data(bytes, 'x');
  std::vector<std::string> paths;
  for (int n = 0; n < count; ++n) paths.push_back((dir / (std::to_string(n) + ".DAT")).string());
  const auto start = Clock::now();
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (!data.empty() && ::write(fd, data.data(), data.size()) < 0) std::perror(path.c_str());
    ::close(fd);
  }
  const auto created = Clock::now();
  std::vector<char> buffer(bytes + 1);
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  const auto read = Clock::now();
  for (const std::string& path : paths) ::unlink(path.c_str());
  floor.createSeconds = std::chrono::duration<double>(created - start).count();
  floor.readSeconds = std::chrono::duration<double>(read - created).count();
  floor.removeSeconds = std::chrono::duration<double>(Clock::now() - read).count();
  std::filesystem::remove_all(dir);
  return floor;
}

// How many times a benchmark times each run: KESTRUNE_BENCH_ROUNDS, else 3.
inline int benchRounds() {
  const char* rounds = std::getenv("KESTRUNE_BENCH_ROUNDS");
  const int n = rounds ? std::atoi(rounds) : 0;
  return n > 0 ? n : 3;
}

// KESTRUNE_BENCH_KEEP set: the packets and homes stay, to look at or to
// profile a run by hand.
inline void removeBenchDirectory(const std::filesystem::path& root) {
  if (const char* keep = std::getenv("KESTRUNE_BENCH_KEEP"); keep && *keep) {
    std::printf("kept:                 %s\n", root.c_str());
    return;
  }
  std::filesystem::remove_all(root);
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Text of about 1.2 KB after start, in lines of up to 70 characters, the
// words drawn from the list by a generator seeded with seed.
inline std::string wordsText(const char* const* words, std::uint32_t count, std::uint32_t seed, std::string text = "") {
  std::string line;
  while (text.size() < 1200) {
    seed = seed * 1103515245u + 12345u;
    const std::string word = words[(seed >> 16) % count];
    if (line.size() + 1 + word.size() > 70) {
      text += line + "\r";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line;
}

}  // namespace kestrune::bench
