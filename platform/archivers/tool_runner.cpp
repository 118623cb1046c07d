/*
 * Finds a host program on the search path and runs it as a child process, turning its end into a
 * status number. What the child needs is prepared before the fork: argument vector, /dev/null,
 * paths and, where a writable root is given, a Landlock ruleset. The child takes these on,
 * restricts itself and becomes the tool, while the parent waits. The running child's process id is
 * shared with the signal handler, which passes an ending signal on to it. The handler works only
 * once passEndingSignalsToTools has installed it.
 */
#include "platform/archivers/tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
// Says only that the build had the header; whether the running kernel has Landlock is asked in
// makeWriteFence.
#define KESTRUNE_HAVE_LANDLOCK 1
// Rights newer than some installed headers; the kernel ABI fixes the bits.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#endif

namespace fs = std::filesystem;

namespace kestrune::archivers {

namespace {

// The tool running now, for the ending signal to reach it.
volatile sig_atomic_t runningTool = 0;

// Owns one descriptor and closes it on every way out of a scope; -1 stands for none. Copying is
// deleted, since two owners would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The regular-file test is needed because X_OK also succeeds for a directory that may be searched.
// stat follows symbolic links, so a link to a program counts.
bool isExecutableFile(const fs::path& candidate) {
  struct stat st {};
  return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(candidate.c_str(), X_OK) == 0;
}

// Builds a Landlock ruleset that handles every kind of write and allows them
// only beneath `root`. Returns -1 where the kernel lacks Landlock, so the
// caller's own checks remain the only guard there.
int makeWriteFence(const fs::path& root) {
#ifdef KESTRUNE_HAVE_LANDLOCK
  // With no attributes and the version flag, this call returns the kernel's Landlock ABI number
  // instead of a ruleset, or a negative value.
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0,
                             LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return -1;
  __u64 writes = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                 LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                 LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  // A kernel refuses a ruleset naming rights it does not know, so the newer bits are added only
  // from the ABI that brought them.
  if (abi >= 2) writes |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) writes |= LANDLOCK_ACCESS_FS_TRUNCATE;
  struct landlock_ruleset_attr attr {};
  attr.handled_access_fs = writes;
  const int ruleset = static_cast<int>(
      ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return -1;
  FileDescriptor dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct landlock_path_beneath_attr beneath {};
  beneath.allowed_access = writes;
  beneath.parent_fd = dir.get();
  // dir closes itself, but ruleset is a plain int here and must be closed by hand. On success it
  // passes to the caller, which owns it from then on.
  if (dir.get() < 0 ||
      ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) {
    ::close(ruleset);
    return -1;
  }
  return ruleset;
#else
  (void)root;
  return -1;
#endif
}

}  // namespace

std::optional<fs::path> findTool(std::string_view name) {
  const char* env = std::getenv("PATH");
  std::string_view dirs = (env && *env) ? env : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // Relative and empty entries are skipped: with "bin::/usr/bin" only /usr/bin is searched.
    if (!dir.empty() && dir.front() == '/') {
      fs::path candidate = fs::path(std::string(dir)) / std::string(name);
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

void endOnSignal(int signal) {
  // Copied once, so that the test and the kill use the same process id even if the variable
  // changes between them.
  const pid_t tool = runningTool;
  if (tool > 0) {
    // The tool has a session of its own and would go on without this.
    ::kill(tool, signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void passEndingSignalsToTools() {
  // Zeroed flags leave SA_RESTART off, so a signal makes waitpid in runTool return early with
  // EINTR; the loop there waits again.
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

ToolResult runTool(const fs::path& tool, const std::vector<std::string>& arguments,
                   const ToolRun& how) {
  ToolResult result;
  std::vector<char*> argv;
  std::string program = tool.filename().string();
  argv.push_back(program.data());
  // execv wants pointers to non-const characters, hence the copy. argv points into program and
  // args, so neither may change or go before the fork.
  std::vector<std::string> args(arguments);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  FileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.get() < 0) {
    result.problem = std::string("cannot open /dev/null: ") + std::strerror(errno);
    return result;
  }
  FileDescriptor fence(how.writableRoot.empty() ? -1 : makeWriteFence(how.writableRoot));
  // Built before the fork, since the child must not allocate memory.
  const std::string toolPath = tool.string();
  const std::string cwd = how.workingDirectory.string();

  const pid_t pid = ::fork();
  if (pid < 0) {
    result.problem = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here to exec.
    if (::dup2(devNull.get(), 0) < 0 || ::dup2(devNull.get(), 1) < 0 ||
        ::dup2(devNull.get(), 2) < 0)
      ::_exit(127);
    // A session of its own has no terminal: unzip would wait there for ever
    // for the password of a locked entry.
    if (::setsid() < 0) ::_exit(127);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
#ifdef KESTRUNE_HAVE_LANDLOCK
    // Landlock checks rights when a file is opened, so the /dev/null already open stays writable.
    // An unprivileged process must give up gaining privileges first, or the kernel refuses the
    // restriction. If either step fails the tool is not run.
    if (fence.get() >= 0) {
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          ::syscall(SYS_landlock_restrict_self, fence.get(), 0) != 0)
        ::_exit(126);
    }
#endif
    ::execv(toolPath.c_str(), argv.data());
    ::_exit(127);
  }

  runningTool = pid;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // Cleared once the child is reaped: its number may then go to another process, which a later
  // signal must not hit.
  runningTool = 0;
  if (waited < 0) {
    result.problem = std::string("lost track of ") + program + ": " + std::strerror(errno);
    return result;
  }
  // Set even if exec failed, as the parent sees that only as exit status 127, or 126 for the
  // fence.
  result.started = true;
  // A tool killed by signal 9 gives 128 + 9 = 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : 255;
  return result;
}

}  // namespace kestrune::archivers
