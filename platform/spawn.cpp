#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include <dirent.h>

#include "platform/archivers/scratch_names.h"
#include "platform/dosfs.h"
#include "platform/program.h"

extern char** environ;

namespace kestrune::platform {

namespace {

// The length test leaves d at 0 for short words, so word[1] and word[2] are read only when they
// exist. C:\A passes, C:A does not.
bool isDosPath(const std::string& word) {
  const char d = word.size() >= 3 ? word[0] : 0;
  return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && word[1] == ':' && word[2] == '\\';
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool ready = false;

  // outputFd: the child's standard output, or -1 for /dev/null.
  explicit SpawnSetup(int outputFd = -1) {
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    if (posix_spawnattr_init(&attributes) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return;
    }
    ready = true;
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd) {
      if (fd == 1 && outputFd >= 0) {
        // The duplicate made in the child does not carry close-on-exec, so a pipe opened with
        // O_CLOEXEC still reaches the program as descriptor 1.
        ok = ok && posix_spawn_file_actions_adddup2(&actions, outputFd, 1) == 0;
      } else {
        ok = ok && posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
      }
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened by libraries without close-on-exec stay ours.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
#endif
    // The child starts with default signal handling and nothing blocked,
    // whatever the window library set up for this process.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ok = ok && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    ok = ok && posix_spawnattr_setsigmask(&attributes, &none) == 0;
    ok = ok && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    ready = ok;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::int64_t monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads what the child writes until it closes its end or the time is up.
void collectOutput(int fd, std::int64_t deadline, std::string& output) {
  constexpr std::size_t kMaxOutput = 65536;
  char buffer[4096];
  while (monotonicMs() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits of 50 ms let the loop look at the deadline again even when a child stays silent with
    // its end open.
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // Reading goes on after the cap and the bytes are dropped, since a child facing a full pipe
    // would block and never end.
    if (output.size() < kMaxOutput) output.append(buffer, static_cast<std::size_t>(n));
  }
}

const char* const kArchiverNames[] = {"PKUNZIP.EXE", "PKZIP.EXE", "WINZIP.EXE", "LHA.EXE"};

// A stand-in that ends on its own takes this long at most after being told.
constexpr int kEndingWaitMs = 2000;

// The process id in a stand-in's scratch directory name; 0 when the name is
// none.
pid_t scratchOwner(std::string_view name) {
  for (const std::string_view prefix : {archivers::kUnpackScratchPrefix, archivers::kPackScratchPrefix}) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    // At most nine digits are taken, so the value stays below 1000000000 and cannot overflow
    // pid_t. After a prefix, 123-7 gives 123, while -7 and 123 alone give 0.
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    pid_t pid = 0;
    for (const char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9') return 0;
      pid = pid * 10 + (c - '0');
    }
    return pid;
  }
  return 0;
}

}  // namespace

bool commandArguments(const std::string& commandLine, std::vector<std::string>& arguments) {
  arguments.clear();
  std::size_t at = 0;
  while (at < commandLine.size()) {
    const std::size_t start = commandLine.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = commandLine.find(' ', start);
    if (end == std::string::npos) end = commandLine.size();
    std::string word = commandLine.substr(start, end - start);
    // The first word is converted even without a drive, as it names the program. In
    // C:\TOOLS\LHA.EXE e D:\X.LZH the first and third words go through hostPathOf and e passes
    // unchanged.
    if (arguments.empty() || isDosPath(word)) {
      word = hostPathOf(word);
      if (word.empty()) return false;
    }
    arguments.push_back(std::move(word));
    at = end;
  }
  return !arguments.empty();
}

int startProgram(const std::string& commandLine) {
  std::vector<std::string> arguments;
  if (!commandArguments(commandLine, arguments)) return 0;
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  SpawnSetup setup;
  if (!setup.ready) return 0;
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0) return 0;
  return child > 0 ? static_cast<int>(child) : 0;
}

bool programRunning(int handle, int* exitStatus) {
  if (exitStatus) *exitStatus = kNotStarted;
  if (handle <= 0) return false;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(static_cast<pid_t>(handle), &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return false;  // not ours to wait for
  if (done > 0) {
    // The wait has also reaped the child, so a later call with the same handle normally finds
    // nothing and reports kNotStarted. An exit with 3 gives 3; death by signal 9 gives 137.
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  const timespec pause{0, 1000000};
  ::nanosleep(&pause, nullptr);
  return true;
}

void endProgram(int handle) {
  if (handle <= 0) return;
  const auto pid = static_cast<pid_t>(handle);
  if (::kill(pid, SIGTERM) != 0) {
    programRunning(handle);  // gone already: only its status is left to take
    return;
  }
  // Time to end its tool and remove its scratch directory, then no more.
  for (int waited = 0; waited < kEndingWaitMs; ++waited) {
    // Each turn pauses about 1 ms inside programRunning, so 2000 turns give roughly two seconds.
    // Until the child is reaped its process id cannot be reused, which keeps the SIGKILL below
    // from hitting another process.
    if (!programRunning(handle)) return;
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void removeStaleArchiverScratch(const std::string& dosDirectory) {
  const std::string host = hostPathOf(dosDirectory);
  DIR* dir = host.empty() ? nullptr : ::opendir(host.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = scratchOwner(entry->d_name);
    // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means it
    // lives under another user, so its directory stays.
    if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const std::filesystem::path path = std::filesystem::path(host) / name;
    std::error_code ec;
    // Only a real directory: a link of that name is removed, never followed.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) std::filesystem::remove_all(path, ec);
  }
}

int runHostProgram(const std::vector<std::string>& arguments, int timeoutMs, std::string* output) {
  if (arguments.empty() || arguments[0].empty()) return kNotStarted;
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return kNotStarted;
  pid_t child = 0;
  int started = -1;
  {
    SpawnSetup setup(pipeFds[1]);
    if (setup.ready) started = posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
  }
  // The parent's copy of the write end must go before reading, or end of file would never come and
  // collectOutput would sit until the deadline.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  // One deadline covers both output and exit: with 5000 ms allowed and 3000 spent reading, 2000
  // remain for the wait.
  const std::int64_t deadline = monotonicMs() + timeoutMs;
  if (started == 0 && output) collectOutput(pipeFds[0], deadline, *output);
  if (pipeFds[0] >= 0) ::close(pipeFds[0]);
  if (started != 0 || child <= 0) return kNotStarted;
  int status = kNotStarted;
  while (programRunning(static_cast<int>(child), &status)) {
    // The status is asked for before the clock, so a program that has already ended gives its real
    // status even past the deadline.
    if (monotonicMs() < deadline) continue;
    // Ours, started above: stopped and reaped so that nothing is left behind.
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return kStillRunning;
  }
  return status;
}

bool isExecutableFile(const std::string& dosPath) {
  const std::string host = hostPathOf(dosPath);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

void installArchiverLinks() {
  installArchiverLinks(shippedFilePath("kestrune-archiver"));
}

void installArchiverLinks(const std::string& standInHostPath) {
  struct stat st;
  // A relative target would be resolved from the link's own directory, so only an absolute path is
  // accepted.
  if (standInHostPath.empty() || standInHostPath[0] != '/' || ::stat(standInHostPath.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return;
  if (!isDirectory("C:\\TOOLS")) makeDirectory("C:\\TOOLS");
  for (const char* name : kArchiverNames) {
    const std::string host = hostPathOf(std::string("C:\\TOOLS\\") + name);
    if (host.empty() || ::stat(host.c_str(), &st) == 0) continue;
    if (::lstat(host.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) continue;
      ::unlink(host.c_str());
    }
    ::symlink(standInHostPath.c_str(), host.c_str());
  }
}

}  // namespace kestrune::platform
