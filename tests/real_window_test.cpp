// The real program in a real X window: a private Xvfb server, the default
// (SDL) backend, and a pixel-for-pixel comparison with the headless picture.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "tests/png_read.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Checks the reader's window from outside as a second X client, then tests the SDL backend inside
// the test process. RealWindow takes a headless reference picture, starts an X server and then the
// program, finds the window by title and process id, reads its pixels and closes it by message.
// SdlBackend opens the platform window itself, sends faked input through the server and compares
// the events polled. Xlib is reached through one table of loaded functions, whose error text must
// be empty before a call. Processes, directories and connections are released by destructors, so
// the order of members matters.
extern char** environ;

using namespace kestrune;
using kestrune::test::decodePng;
using kestrune::test::Picture;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Screens add their names after the product name ("Kestrune Reader - ...").
constexpr const char* kTitle = "Kestrune Reader";
// The size at scale 1, in pixels; a window at scale n is n times as wide and as high.
constexpr int kWidth = platform::kWindowWidth;
constexpr int kHeight = platform::kWindowHeight;
// Large enough for the window at scale 2 with a margin on all sides, so the centring can be
// checked there too.
constexpr int kScreenWidth = 1600, kScreenHeight = 1200;

// ---- small host helpers ----

std::string findInPath(const std::string& name) {
  // An unset PATH falls back to the usual system directories.
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory by convention; it is passed over here.
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  // Empty means not found; callers test for it to name the package to install or to skip.
  return {};
}

// A file that cannot be opened reads as an empty string, so the result can go straight into a
// failure message.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns a new directory for one test and removes it with its contents. An empty path means it could
// not be made, which users have to check first.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-window-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and path_ is set only on success.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The overload with an error code does not report failure by throwing, which in a destructor
    // would end the test program.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The current environment with some names removed or replaced.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Builds the list in two passes: entries whose name is in changes are dropped, then those with a
// value are added. A replaced variable thus occurs once, and nullopt removes it: {"DISPLAY",
// nullopt} leaves no DISPLAY at all.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    // Without an "=" find gives npos and the whole entry counts as the name.
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) result.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

// Takes the raw status from waitpid, not an exit code, so that a crash reads as a signal in the
// messages.
std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A child process that is always ended and reaped.
class Child {
 public:
  // Not copyable, since two objects with one process id would both signal and reap it.
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  // Standard output and error go to outputPath; descriptors without
  // close-on-exec are inherited.
  bool start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const fs::path& outputPath) {
    // By convention the first argument is the program's own name.
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These arrays point into the strings of argvText and envText. Both vectors must be complete
    // before the pointers are taken, because growing them could move the strings, and must live
    // until the spawn returns.
    std::vector<char*> argv, envp;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so the child cannot wait for or take input meant for the test run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending keeps what the file already holds; a caller that compares the whole output has to
    // begin with a new or removed file.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Both streams share one open file, so their messages stay in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does not search PATH, so program must be a path, such as findInPath returns.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn the id has no defined value; -1 makes running and stop do nothing.
    if (rc != 0) pid_ = -1;
    // Forgets the status of an earlier child. start does not stop one that still runs, so call it
    // only when none does.
    status_.reset();
    return rc == 0;
  }

  bool running() {
    // Once the status is stored the process has been reaped and its number may be given to another
    // process, so it must not be waited for again.
    if (pid_ < 0 || status_) return false;
    int status = 0;
    // WNOHANG asks without waiting. A child that has ended is reaped here and its status kept for
    // waitExit.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }

  // The wait status once the child has ended within the timeout.
  std::optional<int> waitExit(milliseconds timeout) {
    // Polls about every 20 ms. A timeout returns nullopt and leaves the child running, so the
    // caller can go on to report or stop it; for a child that ended earlier the stored status
    // comes back at once.
    const auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(20));
    return status_;
  }

  void stop() {
    // A child that was not started or has been reaped gets no signal, since its number might
    // belong to another process by now.
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gives the child 3 seconds to end by itself; only then comes SIGKILL, which a process
    // cannot catch, so the wait below may block.
    if (!waitExit(milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // Stored like a status from running, so a later stop or the destructor finds the child
      // already reaped.
      status_ = status;
    }
  }

  pid_t pid() const { return pid_; }

 private:
  // -1 stands for no child.
  pid_t pid_ = -1;
  // Holds a value from the moment the child has been reaped; running depends on this to tell the
  // two states apart.
  std::optional<int> status_;
};

// ---- pictures ----

// Compares a capture with the picture enlarged by scale; empty when equal.
std::string compareScaled(const Picture& capture, const Picture& reference, int scale) {
  // The sizes must match exactly before pixels are compared, since the loops use the capture's
  // size to index the reference.
  if (capture.width != reference.width * scale || capture.height != reference.height * scale) {
    return "capture is " + std::to_string(capture.width) + " x " + std::to_string(capture.height);
  }
  long mismatches = 0;
  std::string first;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      // Integer division maps each block of scale x scale pixels to one reference pixel: at scale
      // 2, columns 6 and 7 both compare with column 3.
      const std::uint32_t got = capture.at(x, y), want = reference.at(x / scale, y / scale);
      if (got == want) continue;
      // All differences are counted but only the first is described, which keeps the message short
      // for a wholly wrong picture.
      if (mismatches++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "first at (%d, %d): %06X instead of %06X", x, y, got, want);
        first = text;
      }
    }
  }
  if (mismatches == 0) return {};
  return std::to_string(mismatches) + " pixels differ, " + first;
}

// The headless picture of the start screen, as the script's shot writes it.
bool headlessPicture(const char* exe, Picture& picture, std::string& error) {
  // Declared before the child, so the child is stopped before its directory is removed.
  TempDir dir;
  // The comma form sets the message and returns false in one statement; the functions below report
  // failure in the same way.
  if (dir.path().empty()) return error = "no temporary directory", false;
  const fs::path shot = dir.path() / "headless.png";
  const fs::path script = dir.path() / "shot.krs";
  // The temporary stream is closed at the end of the statement, so the script is complete on disk
  // before the child reads it.
  std::ofstream(script) << "shot " << shot.string() << "\n";
  fs::create_directories(dir.path() / "home");
  Child child;
  // The display variables and the scale of the calling environment are taken out, so they cannot
  // affect the reference; the home is new and empty.
  const auto env = environmentWith({{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"KESTRUNE_SCALE", std::nullopt},
                                    {"KESTRUNE_HOME", (dir.path() / "home").string()}});
  if (!child.start(exe, {"--headless", "--script", script.string()}, env, dir.path() / "output.txt")) {
    return error = std::string("cannot start ") + exe, false;
  }
  const auto status = child.waitExit(milliseconds(30000));
  // Read before the status is judged, so that each failure below can show what the program wrote.
  const std::string output = readFile(dir.path() / "output.txt");
  if (!status) return error = "the headless run did not end; output:\n" + output, false;
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return error = "the headless run ended with " + describeStatus(*status) + "; output:\n" + output, false;
  }
  // A run that ended well but wrote no picture fails here, since the absent file reads as an empty
  // string.
  if (!decodePng(readFile(shot), picture, error)) return error = "headless shot: " + error, false;
  return true;
}

// ---- Xlib, loaded at run time so that the test binary links no X library ----
// (Xlib's function-like macros such as DefaultRootWindow read the Display
// directly and need no loading.)

// Opened for the rest of the run: unloading X libraries is not safe.
void* loadLibrary(const char* file, const char* package, std::string& error) {
  // RTLD_NOW resolves the library's symbols at loading, so an unusable library fails here and not
  // at some later call.
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = std::string("cannot load ") + file + " (Debian package " + package + ")";
  return handle;
}

// The one list of Xlib functions in use, without their leading X. It is expanded once to declare
// the pointers and once to load them, so a new function needs only an entry here.
#define KESTRUNE_XLIB_FUNCTIONS(F)                                                                          \
  F(OpenDisplay) F(CloseDisplay) F(QueryTree) F(Free) F(FetchName) F(GetWindowAttributes) F(GetImage)       \
  F(InternAtom) F(SendEvent) F(Flush) F(Sync) F(GetWindowProperty) F(GetWMProtocols) F(SetErrorHandler)     \
  F(CreateSimpleWindow) F(ChangeWindowAttributes) F(MapRaised) F(UnmapWindow) F(DestroyWindow)              \
  F(KeysymToKeycode) F(DisplayKeycodes) F(GetKeyboardMapping) F(ChangeKeyboardMapping) F(GetWMNormalHints)     \
  F(SetSelectionOwner) F(GetSelectionOwner) F(ConvertSelection) F(ChangeProperty) F(Pending) F(NextEvent)

// The loaded X functions as members, called like x.OpenDisplay(...). After a failed load pointers
// may be null, so error has to be checked before a call and testExtensionError before the fake
// input functions.
struct Xlib {
// The type comes from the declaration in Xlib.h. decltype does not evaluate its operand, so
// nothing here refers to the library at link time.
#define KESTRUNE_XLIB_MEMBER(name) decltype(&::X##name) name = nullptr;
  KESTRUNE_XLIB_FUNCTIONS(KESTRUNE_XLIB_MEMBER)
#undef KESTRUNE_XLIB_MEMBER
  std::string error;

  // The X test extension makes key and button events as a keyboard and a
  // mouse do; only the in-process backend tests need it.
  using FakeKey = int (*)(Display*, unsigned int keycode, int press, unsigned long delay);
  using FakeButton = int (*)(Display*, unsigned int button, int press, unsigned long delay);
  using FakeMotion = int (*)(Display*, int screen, int x, int y, unsigned long delay);
  FakeKey fakeKey = nullptr;
  FakeButton fakeButton = nullptr;
  FakeMotion fakeMotion = nullptr;
  // Kept apart from error, so that tests without faked input still run where libXtst is not
  // installed.
  std::string testExtensionError;

  static const Xlib& get() {
    // A static local is set up once, on the first call; all users share the table and its error
    // text.
    static const Xlib lib = [] {
      Xlib l;
      void* handle = loadLibrary("libX11.so.6", "libx11-6", l.error);
      if (!handle) return l;
// Only the first function not found is named; the others are still loaded.
#define KESTRUNE_XLIB_LOAD(name)                                            \
  l.name = reinterpret_cast<decltype(l.name)>(::dlsym(handle, "X" #name)); \
  if (!l.name && l.error.empty()) l.error = "libX11 lacks X" #name;
      KESTRUNE_XLIB_FUNCTIONS(KESTRUNE_XLIB_LOAD)
#undef KESTRUNE_XLIB_LOAD
      if (void* test = loadLibrary("libXtst.so.6", "libxtst6", l.testExtensionError)) {
        // Not part of the list above, because Xlib.h does not declare these; their types are the
        // aliases written out here.
        l.fakeKey = reinterpret_cast<FakeKey>(::dlsym(test, "XTestFakeKeyEvent"));
        l.fakeButton = reinterpret_cast<FakeButton>(::dlsym(test, "XTestFakeButtonEvent"));
        l.fakeMotion = reinterpret_cast<FakeMotion>(::dlsym(test, "XTestFakeMotionEvent"));
        if (!l.fakeKey || !l.fakeButton || !l.fakeMotion) l.testExtensionError = "libXtst lacks XTestFake*";
      }
      return l;
    }();
    return lib;
  }
};
#undef KESTRUNE_XLIB_FUNCTIONS

// A window that vanishes while it is looked at must not end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A private X server on a display number of its own choosing.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() {
    // The connection must close while the server still runs: Xlib answers a lost connection by
    // ending the whole process.
    if (display_) x().CloseDisplay(display_);
    server_.stop();
  }

  // Starts the server, learns its display number through a pipe and connects. On failure error
  // holds the reason and the destructor clears up whatever was reached.
  bool start(const fs::path& workDir, std::string& error, int width = kScreenWidth, int height = kScreenHeight) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) {
      return error = "Xvfb is not installed (Debian package xvfb); the real-window test needs it", false;
    }
    // Comes before the first X call, since the function pointers are null if the library did not
    // load.
    if (!x().error.empty()) return error = x().error, false;
    // The server gets the writing end by inheritance. The reading end is set to close on exec, and
    // the parent closes its own writing end after the spawn, so a server that dies shows as end of
    // file here.
    int fds[2];
    if (::pipe(fds) != 0) return error = "pipe failed", false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The server writes its display number to the pipe once it accepts
    // connections, so there is neither a guessed number nor a race.
    const bool started =
        server_.start(xvfb, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24"},
                      environmentWith({}), workDir / "xvfb.txt");
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + milliseconds(20000);
    // The number may arrive in pieces, so reading goes on until the newline; a number without it
    // could be cut short.
    while (started && Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
      pollfd p{fds[0], POLLIN, 0};
      // A quiet 100 ms only leads back to the check of the deadline.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      // Zero bytes mean the writing end is closed: the server ended without a complete number.
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!started || number.empty() || number.back() != '\n') {
      return error = "Xvfb did not start; its output:\n" + readFile(workDir / "xvfb.txt"), false;
    }
    // Without the newline the number becomes a display name, "7" giving ":7".
    number.pop_back();
    name_ = ":" + number;
    // The handler holds for the whole process. Xlib's default one ends the process on an error,
    // such as a request for a window that has just gone.
    x().SetErrorHandler(ignoreXError);
    display_ = x().OpenDisplay(name_.c_str());
    if (!display_) return error = "cannot connect to Xvfb at " + name_, false;
    return true;
  }

  static const Xlib& x() { return Xlib::get(); }
  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

 private:
  Child server_;
  std::string name_;
  // Null until the connection stands; the destructor depends on that after a failed start.
  Display* display_ = nullptr;
};

// Frees memory that Xlib allocated, with XFree as Xlib requires, at the end of the scope. Null is
// accepted, so it can wrap a result before that is checked.
class XFreeGuard {
 public:
  explicit XFreeGuard(void* data) : data_(data) {}
  XFreeGuard(const XFreeGuard&) = delete;
  XFreeGuard& operator=(const XFreeGuard&) = delete;
  ~XFreeGuard() {
    if (data_) XServer::x().Free(data_);
  }

 private:
  void* data_;
};

// Reads the process id a client puts on its window in _NET_WM_PID. Any other outcome gives -1,
// which equals no child's id: no property, another type or format, or a window that has gone.
long windowPid(Display* display, Window window) {
  const Xlib& x = XServer::x();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom pidAtom = x.InternAtom(display, "_NET_WM_PID", False);
  if (x.GetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
      Success) {
    return -1;
  }
  XFreeGuard guard(data);
  if (type != XA_CARDINAL || format != 32 || count != 1 || !data) return -1;
  // Xlib returns items of format 32 as an array of long, even where long has 64 bits, so this must
  // not be read as a 32-bit integer.
  return *reinterpret_cast<long*>(data);
}

// The viewable top-level window of process pid whose title starts with the
// product name.
Window findProgramWindow(Display* display, pid_t pid) {
  const Xlib& x = XServer::x();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // Only direct children of the root are looked at. That is enough here because no window manager
  // runs on this server to put frames around windows.
  if (!x.QueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  XFreeGuard guard(children);
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    // Windows without a name are passed over, as is one that vanished since the list was made.
    if (!x.FetchName(display, children[i], &name) || !name) continue;
    XFreeGuard nameGuard(name);
    XWindowAttributes attributes;
    // The process id tells the wanted window from another with the same title, and the map state
    // makes sure it can be captured.
    if (std::strncmp(name, kTitle, std::strlen(kTitle)) == 0 && windowPid(display, children[i]) == pid &&
        x.GetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      return children[i];
    }
  }
  // 0 is no valid window, so callers can poll with it until the window appears.
  return 0;
}

int channel(unsigned long pixel, unsigned long mask) {
  // A mask without a set bit would keep the loop below from ending.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // For pixel 0x0A141E and mask 0xFF00 the shift is 8 and the result 0x14, or 20.
  return static_cast<int>((pixel & mask) >> shift);
}

// Fills picture with three bytes a pixel in the order red, green, blue, as decodePng's pictures
// are compared. On failure error tells why; picture is changed only once the image has been
// fetched.
bool capture(Display* display, Window window, Picture& picture, std::string& error) {
  const Xlib& x = XServer::x();
  XWindowAttributes attributes;
  if (!x.GetWindowAttributes(display, window, &attributes)) return error = "window attributes unavailable", false;
  const Visual* visual = attributes.visual;
  // With exactly these masks each channel is already 0 to 255, and the values can be compared
  // without scaling.
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return error = "the X visual is not 8 bits per colour", false;
  }
  // Reads what the server shows in the window's area, so a window lying over it appears in the
  // image too.
  XImage* image = x.GetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return error = "XGetImage failed", false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    for (int px = 0; px < picture.width; ++px) {
      // XGetPixel, like XDestroyImage below, is a macro that calls through pointers in the image
      // itself, so neither needs an entry in the function list.
      const unsigned long pixel = XGetPixel(image, px, y);
      *out++ = static_cast<std::uint8_t>(channel(pixel, visual->red_mask));
      *out++ = static_cast<std::uint8_t>(channel(pixel, visual->green_mask));
      *out++ = static_cast<std::uint8_t>(channel(pixel, visual->blue_mask));
    }
  }
  XDestroyImage(image);
  return true;
}

// What a window manager sends when the user clicks the close box.
bool sendDeleteWindow(Display* display, Window window, std::string& error) {
  const Xlib& x = XServer::x();
  const Atom protocols = x.InternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = x.InternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* offered = nullptr;
  int count = 0;
  // The window has to list WM_DELETE_WINDOW among its protocols; the message is sent only if it
  // does.
  bool accepts = false;
  if (x.GetWMProtocols(display, window, &offered, &count)) {
    XFreeGuard guard(offered);
    for (int i = 0; i < count; ++i) accepts = accepts || offered[i] == deleteWindow;
  }
  // Without it a window manager would have to kill the client instead.
  if (!accepts) return error = "the window does not take part in WM_DELETE_WINDOW", false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  // Format 32 selects the data.l array; its first item names the protocol and the second is the
  // time.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  if (!x.SendEvent(display, window, False, NoEventMask, &event)) return error = "XSendEvent failed", false;
  // Xlib collects requests in a buffer; without a flush the message could stay there while the
  // caller waits for the program to end.
  x.Flush(display);
  return true;
}

// ---- the fixture: one server, one program ----

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty()) << "no temporary directory";
    std::string error;
    // The reference needs no X server, so a program that fails even headless is reported before a
    // server is started.
    ASSERT_TRUE(headlessPicture(KESTRUNE_READER_EXE, reference_, error)) << error;
    ASSERT_EQ(reference_.width, kWidth);
    ASSERT_EQ(reference_.height, kHeight);
    // Uses the members and not the constants, so a derived fixture can choose another screen.
    ASSERT_TRUE(server_.start(dir_.path(), error, screenWidth_, screenHeight_)) << error;
  }

  // Starts the program on the server and waits for its window.
  void startProgram(std::optional<std::string> scale) {
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home);
    startProgramOn(home, scale);
  }

  // Takes a home that a test has prepared, which need not be a directory. On success window_ is
  // set; the callers wrap it in ASSERT_NO_FATAL_FAILURE, since a failed ASSERT only leaves this
  // function.
  void startProgramOn(const fs::path& home, std::optional<std::string> scale) {
    window_ = 0;
    // Without WAYLAND_DISPLAY and with the x11 driver the window must open on the private server
    // and not on the desktop of whoever runs the test. A scale of nullopt removes the variable
    // instead of setting it.
    const auto env = environmentWith({{"DISPLAY", server_.name()},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"KESTRUNE_HOME", home.string()},
                                      {"KESTRUNE_SCALE", scale}});
    ASSERT_TRUE(program_.start(KESTRUNE_READER_EXE, {}, env, dir_.path() / "program.txt"))
        << "cannot start " << KESTRUNE_READER_EXE;
    const auto deadline = Clock::now() + milliseconds(20000);
    // Ends early when the program has ended, so a failed start does not cost the full 20 seconds.
    while (!window_ && program_.running() && Clock::now() < deadline) {
      window_ = findProgramWindow(server_.display(), program_.pid());
      if (!window_) std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(window_, 0u) << "no viewable window with a title starting \"" << kTitle << "\" appeared"
                           << (program_.running() ? "" : " (the program ended)") << "; program output:\n"
                           << programOutput();
  }

  // Captures until the window shows the reference enlarged by scale.
  void expectPicture(int scale, const char* when) {
    // Tries again until the pictures agree, because a window can be viewable before its first
    // frame is drawn. The last difference is kept for the message.
    Picture shown;
    std::string difference = "nothing captured";
    const auto deadline = Clock::now() + milliseconds(10000);
    do {
      std::string error;
      if (!capture(server_.display(), window_, shown, error)) {
        difference = error;
      } else {
        difference = compareScaled(shown, reference_, scale);
        if (difference.empty()) return;
      }
      std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < deadline);
    // Reached only after the time is up. Both pictures go to the build directory, since the test's
    // own directory is removed at its end.
    const fs::path saved = fs::path(KESTRUNE_BINARY_DIR) / "real-window";
    std::error_code ignored;
    fs::create_directories(saved, ignored);
    // Empty when no capture succeeded; then there is only the reference to save.
    if (!shown.rgb.empty()) {
      platform::writePng((saved / "capture.png").string(), shown.rgb.data(), shown.width, shown.height);
    }
    platform::writePng((saved / "headless.png").string(), reference_.rgb.data(), reference_.width, reference_.height);
    // Not fatal, so the caller still goes on to close the window and check the exit.
    ADD_FAILURE() << when << ": the window does not show the headless picture: " << difference << " (saved in "
                  << saved.string() << ")" << (program_.running() ? "" : "; the program has ended, output:\n")
                  << (program_.running() ? "" : programOutput());
  }

  // Also centred on the screen and of a fixed size.
  void expectClientArea(int width, int height) {
    const Xlib& x = XServer::x();
    XWindowAttributes attributes;
    ASSERT_TRUE(x.GetWindowAttributes(server_.display(), window_, &attributes));
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    // Without a window manager the parent is the root, so x and y are screen positions: at scale
    // 1, (1600 - 640) / 2 = 480 and (1200 - 460) / 2 = 370.
    EXPECT_EQ(attributes.x, (screenWidth_ - width) / 2);
    EXPECT_EQ(attributes.y, (screenHeight_ - height) / 2);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(x.GetWMNormalHints(server_.display(), window_, &hints, &supplied));
    // The size is fixed when both limits are given and equal; without the flags the fields below
    // would mean nothing.
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "the window manager may resize it";
    EXPECT_EQ(hints.min_width, width);
    EXPECT_EQ(hints.max_width, width);
    EXPECT_EQ(hints.min_height, height);
    EXPECT_EQ(hints.max_height, height);
  }

  // Closes the window as the user does and expects the program to end with
  // that status.
  void closeAndExpectExit(int wanted = 0) {
    std::string error;
    ASSERT_TRUE(sendDeleteWindow(server_.display(), window_, error)) << error;
    // Also reaps the program, so its output file is complete when a test compares it afterwards.
    const auto status = program_.waitExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "the program did not end within 5 s of the close request; output:\n"
                                    << programOutput();
    // Death by a signal fails as well, even if a shell would show it as a number.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == wanted)
        << "the program ended with " << describeStatus(*status) << "; output:\n"
        << programOutput();
  }

  std::string programOutput() const { return readFile(dir_.path() / "program.txt"); }

  int screenWidth_ = kScreenWidth, screenHeight_ = kScreenHeight;
  // Members are destroyed in reverse order, so the directory goes last, when the processes that
  // write into it have ended.
  TempDir dir_;
  Picture reference_;
  XServer server_;
  Child program_;  // declared after the server: it ends first
  Window window_ = 0;
};

TEST_F(RealWindow, ShowsTheHeadlessPictureAndEndsWhenClosed) {
  // A fatal failure in a helper only returns from the helper; this macro ends the test as well, so
  // the later steps do not work on window 0.
  ASSERT_NO_FATAL_FAILURE(startProgram(std::nullopt));
  ASSERT_NO_FATAL_FAILURE(expectClientArea(kWidth, kHeight));
  expectPicture(1, "after start");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

TEST_F(RealWindow, RepaintsWhatAnotherWindowCovered) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::nullopt));
  expectPicture(1, "after start");

  const Xlib& x = XServer::x();
  Display* display = server_.display();
  XWindowAttributes attributes;
  ASSERT_TRUE(x.GetWindowAttributes(display, window_, &attributes));
  const int screen = DefaultScreen(display);
  // A black window without a border over columns 100 to 399 and rows 100 to 299 of the program's
  // window.
  const Window cover = x.CreateSimpleWindow(display, DefaultRootWindow(display), attributes.x + 100,
                                            attributes.y + 100, 300, 200, 0, 0, BlackPixel(display, screen));
  ASSERT_NE(cover, 0u);
  // override_redirect asks any window manager to leave the window alone, so it appears exactly
  // where it was put.
  XSetWindowAttributes noManager{};
  noManager.override_redirect = True;
  x.ChangeWindowAttributes(display, cover, CWOverrideRedirect, &noManager);
  x.MapRaised(display, cover);
  // Sync waits until the server has handled the requests, so the cover is up before the capture.
  x.Sync(display, False);
  // The server keeps no copy of covered parts, so the cover shows in a capture.
  Picture covered;
  std::string error;
  ASSERT_TRUE(capture(display, window_, covered, error)) << error;
  // First proves that the cover hides part of the window. Without this and the next check, the
  // repaint could pass without having been needed.
  ASSERT_EQ(covered.at(150, 150), 0u) << "the covering window does not show";
  ASSERT_FALSE(compareScaled(covered, reference_, 1).empty());
  x.UnmapWindow(display, cover);
  x.DestroyWindow(display, cover);
  x.Sync(display, False);
  // The program gets no help here: the covered part can only come back if it redraws on the
  // server's expose event, for which expectPicture allows time.
  expectPicture(1, "after the covering window went away");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

TEST_F(RealWindow, ScaleTwoShowsEveryPixelAsATwoByTwoBlock) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::string("2")));
  // Checks the size before the pixels, so a window that ignored the scale fails with plain
  // numbers.
  ASSERT_NO_FATAL_FAILURE(expectClientArea(2 * kWidth, 2 * kHeight));
  expectPicture(2, "after start at scale 2");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

TEST_F(RealWindow, UnusableScaleFallsBackToOne) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::string("9")));
  ASSERT_NO_FATAL_FAILURE(expectClientArea(kWidth, kHeight));
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
  // Compared as a whole, so one line is expected and nothing else. Reading it after the exit makes
  // sure the output is complete.
  EXPECT_EQ(programOutput(), "kestrune-reader: KESTRUNE_SCALE=\"9\" is not a scale (1 to 4); using 1\n");
}

// A desktop of 1400 x 1000 holds the window at scale 2 (1280 x 920), not at 3.
class RealWindowOnASmallScreen : public RealWindow {
 protected:
  // Set in the constructor, since SetUp already starts the server with these sizes.
  RealWindowOnASmallScreen() {
    screenWidth_ = 1400;
    screenHeight_ = 1000;
  }
};

TEST_F(RealWindowOnASmallScreen, TooLargeAScaleBecomesTheLargestThatFits) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::string("3")));
  // At scale 3 the window would be 1920 x 1380; scale 2 needs 1280 x 920 and fits in both
  // directions.
  ASSERT_NO_FATAL_FAILURE(expectClientArea(2 * kWidth, 2 * kHeight));
  expectPicture(2, "after start at scale 3 on a small screen");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
  EXPECT_EQ(programOutput(), "kestrune-reader: KESTRUNE_SCALE=3 does not fit the desktop (1400 x 1000); using 2\n");
}

// A scripted run on a home: its exit status and output (nullopt: it did not end).
std::optional<int> runHeadless(const fs::path& dir, const fs::path& home, const std::string& script,
                               std::string& output) {
  const fs::path file = dir / "headless.krs", log = dir / "headless.txt";
  std::ofstream(file) << script;
  // The output file is opened for appending and a test may call this twice, so the text of the run
  // before has to go.
  fs::remove(log);
  Child child;
  const auto env = environmentWith({{"DISPLAY", std::nullopt}, {"KESTRUNE_HOME", home.string()}});
  if (!child.start(KESTRUNE_READER_EXE, {"--headless", "--script", file.string()}, env, log)) return std::nullopt;
  const auto status = child.waitExit(milliseconds(30000));
  output = readFile(log);
  // A run ended by a signal gives nullopt as well, so it cannot be taken for an exit status.
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
}

TEST_F(RealWindow, ASecondReaderIsRefusedWhileTheFirstRunsButNotAfterItCrashed) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::nullopt));
  // The home that startProgram uses, so both readers compete for the same one.
  const fs::path home = dir_.path() / "home";
  std::string output;
  // The refusal box closes with Enter; the refused run ends with status 3.
  EXPECT_EQ(runHeadless(dir_.path(), home, "key Enter\n", output), std::optional<int>(3)) << output;
  // The message must name the process id of the first reader, which shows that the refusal found
  // the actual holder.
  EXPECT_NE(output.find("kestrune-reader: another Kestrune Reader (process " + std::to_string(program_.pid()) +
                        ") is using the home " + home.string()),
            std::string::npos)
      << output;
  // The refused run must not have disturbed the first one.
  ASSERT_TRUE(program_.running()) << "the first reader ended; output:\n" << programOutput();

  // A crash ends the first reader without its shutdown; its lock goes with it.
  ::kill(program_.pid(), SIGKILL);
  // Waits for the killed reader and reaps it, so the next run cannot still find it alive.
  ASSERT_TRUE(program_.waitExit(milliseconds(5000)));
  // The lock file is still there, so the success of the next run proves that its mere existence
  // does not keep a reader out.
  ASSERT_TRUE(fs::exists(home / "KREADER.LCK"));
  EXPECT_EQ(runHeadless(dir_.path(), home, "expect-title Kestrune Reader - Systems Menu\n", output),
            std::optional<int>(0))
      << output;
}

TEST_F(RealWindow, AHomeThatIsAFileIsSaidInTheWindowAndTheRunFails) {
  const fs::path home = dir_.path() / "home-file";
  // A plain file where the home directory should be, so the reader cannot create its own
  // directories.
  std::ofstream(home) << "not a directory";
  ASSERT_NO_FATAL_FAILURE(startProgramOn(home, std::nullopt));
  // The window still opens and waits to be closed; the failure shows in exit status 1 after that.
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit(1));
  EXPECT_EQ(programOutput(), "kestrune-reader: the home " + home.string() +
                                 " cannot hold the reader's files: it is a file, not a directory\n");
}

// Another X client's clipboard: it owns the CLIPBOARD selection with a text
// and answers requests for it, or asks the owner for its text. One thread:
// requests are answered while serve runs.
class XClipboard {
 public:
  explicit XClipboard(Display* display) : d_(display) {
    const Xlib& x = XServer::x();
    // The window is not mapped. It only serves as the selection's owner and as the place where an
    // owner puts the text asked for.
    window_ = x.CreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = x.InternAtom(d_, "CLIPBOARD", False);
    utf8_ = x.InternAtom(d_, "UTF8_STRING", False);
    targets_ = x.InternAtom(d_, "TARGETS", False);
    property_ = x.InternAtom(d_, "KESTRUNE_TEST_PASTE", False);
  }
  XClipboard(const XClipboard&) = delete;
  XClipboard& operator=(const XClipboard&) = delete;
  // Destroying the window also gives up the selection if it still owns it. The connection is
  // borrowed and must outlive this object.
  ~XClipboard() { XServer::x().DestroyWindow(d_, window_); }

  // Only claims the selection. The text itself leaves when a request is answered, so serve has to
  // run after this for anybody to receive it.
  void own(const std::string& utf8) {
    text_ = utf8;
    XServer::x().SetSelectionOwner(d_, clipboard_, window_, CurrentTime);
    XServer::x().Flush(d_);
  }

  // Answers requests for the text for a while.
  void serve(milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline) {
      XEvent event;
      // NextEvent blocks when nothing is queued, so Pending is asked first to keep to the
      // deadline.
      while (XServer::x().Pending(d_)) {
        XServer::x().NextEvent(d_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  // The owner's text as UTF-8; nullopt when it gives none in time.
  std::optional<std::string> read(milliseconds timeout) {
    // Asks the owner to write its text into property_ on our window and waits for the notice that
    // it has. The owner has to be another client that handles events meanwhile, since this loop
    // answers no requests itself.
    const Xlib& x = XServer::x();
    x.ConvertSelection(d_, clipboard_, utf8_, property_, window_, CurrentTime);
    x.Flush(d_);
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      XEvent event;
      while (x.Pending(d_)) {
        x.NextEvent(d_, &event);
        if (event.type != SelectionNotify || event.xselection.requestor != window_) continue;
        // A notice without a property is the owner's refusal.
        if (event.xselection.property == 0) return std::nullopt;
        return property();
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  std::optional<std::string> property() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // True deletes the property once read, so the next read cannot see old text. The limit counts
    // units of 32 bits, so up to 4 MiB come back in one piece.
    if (XServer::x().GetWindowProperty(d_, window_, property_, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) != Success) {
      return std::nullopt;
    }
    XFreeGuard guard(data);
    return std::string(reinterpret_cast<const char*>(data), count);
  }

  void answer(const XSelectionRequestEvent& request) {
    const Xlib& x = XServer::x();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Old clients may name no property; the convention is then to use the target's name for it.
    reply.xselection.property = request.property ? request.property : request.target;
    // A request for TARGETS asks which formats are offered; many clients send it before they ask
    // for the text.
    if (request.target == targets_) {
      Atom offered[] = {targets_, utf8_, XA_STRING};
      x.ChangeProperty(d_, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<unsigned char*>(offered), 3);
    } else if (request.target == utf8_ || request.target == XA_STRING) {
      x.ChangeProperty(d_, request.requestor, reply.xselection.property, request.target, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
    } else {
      // Any other format is refused by answering without a property.
      reply.xselection.property = 0;
    }
    // Comes after the property is written, since the requestor reads it as soon as this notice
    // arrives.
    x.SendEvent(d_, request.requestor, False, NoEventMask, &reply);
    x.Flush(d_);
  }

  Display* d_;
  Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, targets_ = 0, property_ = 0;
  std::string text_;
};

// The real program's reply editor typed at through the X test extension.
class RealWindowEditor : public RealWindow {
 protected:
  void SetUp() override {
    RealWindow::SetUp();
    // Fails with the reason before a test calls one of the fake input functions, whose pointers
    // would be null.
    ASSERT_TRUE(XServer::x().testExtensionError.empty()) << XServer::x().testExtensionError;
  }

  // Faked input is given as key codes, so the symbol is looked up in the server's current keyboard
  // map first. The key goes to the server, which delivers it as it would a real one.
  void key(KeySym sym, bool press) {
    Display* d = server_.display();
    XServer::x().fakeKey(d, XServer::x().KeysymToKeycode(d, sym), press, 0);
    XServer::x().Flush(d);
  }
  // The pause lets the program take in one key before the next follows.
  void tap(KeySym sym) {
    key(sym, true);
    key(sym, false);
    std::this_thread::sleep_for(milliseconds(60));
  }
  // The modifier is down before the key and goes up after it, so the program sees it held for the
  // whole tap.
  void chord(KeySym modifier, KeySym sym) {
    key(modifier, true);
    tap(sym);
    key(modifier, false);
    std::this_thread::sleep_for(milliseconds(60));
  }
  // Takes positions within the window and adds its origin, since faked motion uses screen
  // coordinates. The origin is asked for anew each time.
  void pointAt(int x, int y) {
    XWindowAttributes attributes;
    XServer::x().GetWindowAttributes(server_.display(), window_, &attributes);
    XServer::x().fakeMotion(server_.display(), DefaultScreen(server_.display()), attributes.x + x, attributes.y + y, 0);
    XServer::x().Flush(server_.display());
  }
  void clickAt(int x, int y) {
    pointAt(x, y);
    // Lets the pointer arrive before the button goes down, so that the press counts at the new
    // position.
    std::this_thread::sleep_for(milliseconds(60));
    XServer::x().fakeButton(server_.display(), 1, True, 0);
    XServer::x().fakeButton(server_.display(), 1, False, 0);
    XServer::x().Flush(server_.display());
  }
  // Waits until the window is titled so; then a moment more, so that the
  // press of the button that led there is over.
  void expectTitle(const std::string& title) {
    std::string shown;
    const auto deadline = Clock::now() + milliseconds(10000);
    while (Clock::now() < deadline) {
      char* name = nullptr;
      // FetchName allocates the title, so each turn of the loop has to free it.
      if (XServer::x().FetchName(server_.display(), window_, &name) && name) {
        shown = name;
        XServer::x().Free(name);
      }
      if (shown == title) {
        std::this_thread::sleep_for(milliseconds(300));
        return;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    FAIL() << "the window is titled \"" << shown << "\", not \"" << title << "\"";
  }
};

TEST_F(RealWindowEditor, CtrlKeysReachTheEditorAndTheClipboardIsTheDesktops) {
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home / "WORK" / "SYSTEMS");
  // One reply to Amy, "one" CR "two", area 0, 24 March 1999 14:05.
  const std::string text = "one\rtwo";
  // Twelve bytes of header, then To, From and Subject with a length byte each: 12 + 4 + 2 + 2 =
  // 20, so the text starts at byte 20. The date word 0x2678 is 19 * 512 + 3 * 32 + 24, the time
  // word 0x0385 is 14 * 64 + 5. The literals are split because "\x03A" would be read as one longer
  // hex escape.
  std::string record = std::string("\0\0\0\0\0\0\0\0\x78\x26\x85\x03", 12) + "\x03" "Amy" "\x01" "J" "\x01" "S" + text;
  // The record has 20 + 7 = 27 bytes, so the low byte of its size is enough.
  record[0] = static_cast<char>(record.size());
  std::ofstream(home / "WORK" / "REPLY.DAT", std::ios::binary) << record;
  ASSERT_NO_FATAL_FAILURE(startProgramOn(home, std::nullopt));
  pointAt(320, 200);  // keys go to the window under the pointer
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Systems Menu"));
  tap(XK_r);
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Reply Menu"));
  tap(XK_Return);
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Reply Editor"));

  chord(XK_Control_L, XK_Return);  // "one two", the cursor at the start
  // Two steps to the right mark three characters, as the copied "one" shows: the one under the
  // cursor counts too.
  key(XK_Shift_L, true);
  tap(XK_Right);
  tap(XK_Right);
  key(XK_Shift_L, false);
  chord(XK_Control_L, XK_c);  // "one" on the clipboard
  XClipboard other(server_.display());
  // The program must still run for this, since an X clipboard is handed over by its owner on
  // request.
  EXPECT_EQ(other.read(milliseconds(5000)).value_or("(no answer)"), "one");
  tap(XK_End);
  chord(XK_Control_L, XK_v);  // "one twoone"
  // Another program's text, its lines ending in LF, one character outside ASCII.
  other.own("A\n\xC3\xA9");
  // The paste makes the program ask this process for the text, and nothing answers before serve
  // runs on the next line.
  chord(XK_Control_L, XK_v);
  other.serve(milliseconds(1500));
  chord(XK_Control_L, XK_space);  // the first line centred
  clickAt(520, 75);  // Send
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Reply Menu"));
  tap(XK_q);
  const auto status = program_.waitExit(milliseconds(10000));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << programOutput();

  const std::string stored = readFile(home / "WORK" / "REPLY.DAT");
  // Fatal, since the check below takes the text from byte 20 on.
  ASSERT_GT(stored.size(), 20u);
  // The second paste landed before the first "one", so the cursor had stayed in front of pasted
  // text. LF became the CR of stored lines and the accented letter its code page 437 byte 0x82.
  // The first line, "one twoA", has 35 blanks in front from the centring.
  EXPECT_EQ(stored.substr(20), std::string(35, ' ') + "one twoA\r\x82one");
}

TEST_F(RealWindowEditor, ADragBelowTheWindowMarksAndScrolls) {
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::string text;
  // Ten lines of 7 bytes and fifty of 8 make 470 bytes, more than one window of text, so the drag
  // has something to scroll.
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r";
  std::string record = std::string("\0\0\0\0\0\0\0\0\x78\x26\x85\x03", 12) + "\x03" "Amy" "\x01" "J" "\x01" "S" + text;
  // The size takes two bytes here, the low one first: 20 + 470 = 490 is 0x01EA, stored as EA 01.
  record[0] = static_cast<char>(record.size() & 0xFF);
  record[1] = static_cast<char>(record.size() >> 8);
  std::ofstream(home / "WORK" / "REPLY.DAT", std::ios::binary) << record;
  ASSERT_NO_FATAL_FAILURE(startProgramOn(home, std::nullopt));
  pointAt(320, 200);
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Systems Menu"));
  tap(XK_r);
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Reply Menu"));
  tap(XK_Return);
  ASSERT_NO_FATAL_FAILURE(expectTitle("Kestrune Reader - Reply Editor"));
  // The left edge of the first text row, so the marking begins at the very first character.
  pointAt(0, 95);
  std::this_thread::sleep_for(milliseconds(100));
  // Only the press; the release follows after the scrolling.
  XServer::x().fakeButton(server_.display(), 1, True, 0);
  XServer::x().Flush(server_.display());
  std::this_thread::sleep_for(milliseconds(400));
  // The window is 460 high, so this lies below it. X keeps sending pointer events to the window
  // where the button went down until it is released.
  pointAt(16, 500);  // below the window, the button still held
  // The pointer rests all this time, so the lines reached beyond the first screenful come from the
  // held button alone.
  std::this_thread::sleep_for(milliseconds(1500));
  XServer::x().fakeButton(server_.display(), 1, False, 0);
  XServer::x().Flush(server_.display());
  pointAt(320, 200);  // keys go to the window under the pointer
  std::this_thread::sleep_for(milliseconds(100));
  chord(XK_Control_L, XK_c);
  XClipboard other(server_.display());
  const std::string copied = other.read(milliseconds(5000)).value_or("(no answer)");
  // From the start of the text to column 2 of the last visible line, which
  // lies well below the first screenful.
  ASSERT_EQ(copied.rfind("line 0\nline 1\n", 0), 0u) << copied;
  EXPECT_GT(std::count(copied.begin(), copied.end(), '\n'), 30) << copied;
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

// Without a display the program says so at once instead of running unseen;
// only --headless runs without a window.
TEST(NoDisplay, TheProgramSaysSoInOneLineAndFails) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // A display by the path of its socket, where no server listens (a number
  // that another server might take meanwhile would not do).
  const std::string ended = (dir.path() / "no-server").string() + ":0";
  // Each case changes the same three variables, so a display in the caller's environment cannot
  // reach the program. The last one names a driver that draws unseen, which must be refused like
  // an absent display.
  const struct {
    EnvironmentChanges env;
    std::string line;
  } cases[] = {
      {{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
       "no display to open the window on (DISPLAY is not set)"},
      {{{"DISPLAY", ended}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
       "no display to open the window on (none answers at DISPLAY=" + ended + ")"},
      {{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "offscreen"}},
       "no display to open the window on (none answers at SDL_VIDEODRIVER=offscreen)"},
  };
  for (const auto& c : cases) {
    EnvironmentChanges env = c.env;
    // A home inside the test's directory, not created beforehand, so that the check for WORK below
    // shows whether the start got that far.
    env.push_back({"KESTRUNE_HOME", (dir.path() / "home").string()});
    Child program;
    const fs::path log = dir.path() / "program.txt";
    // Output is appended, so the line of the case before has to go before this one is compared.
    fs::remove(log);
    ASSERT_TRUE(program.start(KESTRUNE_READER_EXE, {}, environmentWith(env), log));
    const auto status = program.waitExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << c.line << ": still running after 5 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describeStatus(*status);
    EXPECT_EQ(readFile(log), "kestrune-reader: " + c.line + "\n");
    // Nothing was started in the home either.
    EXPECT_FALSE(fs::exists(dir.path() / "home" / "WORK"));
  }
}

// ---- the backend itself, in this process, fed by the server's input faking ----

class ScopedEnv {
 public:
  // Sets or, for nullopt, removes one variable of this process until the destructor puts the old
  // state back. Needed because the backend runs in the test process and reads the environment
  // there.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string, since the pointer from getenv may no longer hold the old value after
    // the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // A variable that did not exist before is removed again, not set to an empty text.
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Turns events into one line of text, such as "down 65, char 97, up 65", so that a single
// comparison checks kinds, order and values and a failure prints both sequences.
std::string describe(const std::vector<platform::Event>& events) {
  using platform::EventType;
  std::string text;
  for (const auto& e : events) {
    if (!text.empty()) text += ", ";
    switch (e.type) {
      case EventType::KeyDown: text += "down " + std::to_string(e.key); break;
      case EventType::KeyUp: text += "up " + std::to_string(e.key); break;
      case EventType::Char: text += "char " + std::to_string(e.ch); break;
      case EventType::MouseMove: text += "move " + std::to_string(e.x) + " " + std::to_string(e.y); break;
      case EventType::MouseDown:
      case EventType::MouseUp:
        text += (e.type == EventType::MouseDown ? "press " : "release ") + std::to_string(e.button) + " at " +
                std::to_string(e.x) + " " + std::to_string(e.y);
        break;
      case EventType::Close: text += "close"; break;
      case EventType::Paint: text += "paint"; break;
      default: text += "none"; break;
    }
  }
  return text;
}

// Leaves out mouse, paint and close events, which can arrive at any time between keys and would
// make the sequences unpredictable.
bool isKeyEvent(const platform::Event& e) {
  using platform::EventType;
  return e.type == EventType::KeyDown || e.type == EventType::KeyUp || e.type == EventType::Char;
}

class SdlBackend : public ::testing::Test {
 protected:
  using Event = platform::Event;
  using EventType = platform::EventType;

  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty()) << "no temporary directory";
    std::string error;
    ASSERT_TRUE(server_.start(dir_.path(), error)) << error;
    ASSERT_TRUE(XServer::x().testExtensionError.empty()) << XServer::x().testExtensionError;
  }

  void TearDown() override {
    // The window is closed here, before the members go, because its connection needs the server
    // running. opened_ skips this if open failed.
    if (opened_) platform::closeWindow();
  }

  void open(int scale) {
    // The variables must be set before openWindow, which chooses the display, driver and scale
    // from them.
    environment_.push_back(std::make_unique<ScopedEnv>("DISPLAY", server_.name()));
    environment_.push_back(std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", std::nullopt));
    environment_.push_back(std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11"));
    environment_.push_back(std::make_unique<ScopedEnv>("KESTRUNE_SCALE", std::to_string(scale)));
    ASSERT_TRUE(platform::openWindow(platform::Backend::Sdl, kTitle));
    // Set right after the window opens, so TearDown closes it even if a later step of this
    // function fails.
    opened_ = true;
    // All pixels have palette index 2, the colour 10, 20, 30; the other tests here look at events,
    // not at the picture.
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 2);
    std::uint8_t palette[platform::kPaletteEntries * 3] = {0, 0, 0, 255, 255, 255, 10, 20, 30};
    platform::present(pixels.data(), palette);
    const auto deadline = Clock::now() + milliseconds(10000);
    while (!window_ && Clock::now() < deadline) {
      Event ignored;
      // The window belongs to this process, so its events have to be polled while waiting; no
      // other thread does it.
      while (platform::pollEvent(ignored)) {
      }
      window_ = findProgramWindow(server_.display(), ::getpid());
    }
    ASSERT_NE(window_, 0u) << "the window did not appear";
    XWindowAttributes attributes;
    ASSERT_TRUE(XServer::x().GetWindowAttributes(server_.display(), window_, &attributes));
    // Kept for movePointer, which turns window positions into screen positions.
    left_ = attributes.x;
    top_ = attributes.y;
    // Keys go to the window under the pointer on a server without a window manager.
    movePointer(20, 20);
    // The condition is not met by design, so this takes 300 ms of events and drops them. The tests
    // then start without those of the opening.
    collect([](const std::vector<Event>&) { return false; }, milliseconds(300), [](const Event&) { return true; });
  }

  void movePointer(int x, int y) {
    XServer::x().fakeMotion(server_.display(), DefaultScreen(server_.display()), left_ + x, top_ + y, 0);
    XServer::x().Flush(server_.display());
  }

  unsigned int keycode(KeySym sym) {
    const unsigned int code = XServer::x().KeysymToKeycode(server_.display(), sym);
    // Not fatal: the test goes on with code 0, but the message names the symbol the keyboard map
    // lacks.
    EXPECT_NE(code, 0u) << "no key for keysym " << sym;
    return code;
  }

  void key(KeySym sym, bool press) {
    XServer::x().fakeKey(server_.display(), keycode(sym), press, 0);
    XServer::x().Flush(server_.display());
  }

  // Unlike the tap of the editor fixture this does not pause; the events wait in the queue until a
  // test collects them.
  void tap(KeySym sym) {
    key(sym, true);
    key(sym, false);
  }

  // Buttons carry X's numbers here, 1 for left and 3 for right.
  void button(unsigned int which, bool press) {
    XServer::x().fakeButton(server_.display(), which, press, 0);
    XServer::x().Flush(server_.display());
  }

  // Polls until done(kept events) or the time is up; keeps what keep() wants.
  template <typename Done, typename Keep>
  std::vector<Event> collect(Done done, milliseconds timeout, Keep keep) {
    // At a timeout the events kept so far are returned, so the comparison in the test shows how
    // far the sequence came. Events that keep turns down are lost to later calls.
    std::vector<Event> events;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      Event event;
      if (platform::pollEvent(event)) {
        if (keep(event)) events.push_back(event);
        if (done(events)) break;
      } else {
        // Called only when no event is waiting, to pass the time between polls.
        platform::idle();
      }
    }
    return events;
  }

  // Key events until the key-up of virtualKey.
  std::vector<Event> keyEventsUntilUp(int virtualKey) {
    // The sequence is closed by its last key-up, so tests can compare it in full without waiting
    // for the timeout.
    return collect(
        [virtualKey](const std::vector<Event>& events) {
          return !events.empty() && events.back().type == EventType::KeyUp && events.back().key == virtualKey;
        },
        milliseconds(3000), isKeyEvent);
  }

  std::vector<Event> keyEventsUntil(EventType type, int virtualKey) {
    // Stops at the given event and leaves those behind it for the next call. After a key-down that
    // lets a test look at keyIsDown while the key is held.
    return collect(
        [type, virtualKey](const std::vector<Event>& events) {
          return !events.empty() && events.back().type == type && events.back().key == virtualKey;
        },
        milliseconds(3000), isKeyEvent);
  }

  // A key code without symbols, given the one wanted.
  unsigned int spareKeycode(KeySym sym) {
    // Finds a key code with no symbol in any column, gives it sym and returns the code; 0 means
    // the keyboard map has none free.
    const Xlib& x = XServer::x();
    int first = 0, last = 0, perCode = 0;
    x.DisplayKeycodes(server_.display(), &first, &last);
    KeySym* map = x.GetKeyboardMapping(server_.display(), static_cast<KeyCode>(first), last - first + 1, &perCode);
    XFreeGuard guard(map);
    for (int code = last; code >= first && map; --code) {
      bool empty = true;
      // The map is one flat array with perCode symbols for each code, beginning at first.
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - first) * perCode + i] == NoSymbol;
      if (empty) {
        KeySym wanted = sym;
        x.ChangeKeyboardMapping(server_.display(), code, 1, &wanted, 1);
        // Makes sure the server has changed the map before a key is faked with it.
        x.Sync(server_.display(), False);
        return static_cast<unsigned int>(code);
      }
    }
    return 0;
  }

  TempDir dir_;
  XServer server_;
  // Declared after the server, so the variables get their old values back while it still runs.
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
  bool opened_ = false;
  Window window_ = 0;
  int left_ = 0, top_ = 0;
};

TEST_F(SdlBackend, LetterGivesKeyDownThenItsCharacterThenKeyUp) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  key(XK_a, true);
  // Collecting stops at the key-down, so the character, though already made, turns up in the next
  // list: "char 97, up 65".
  EXPECT_EQ(describe(keyEventsUntil(EventType::KeyDown, 'A')), "down 65");
  EXPECT_TRUE(platform::keyIsDown('A'));
  EXPECT_FALSE(platform::keyIsDown('B'));
  key(XK_a, false);
  EXPECT_EQ(describe(keyEventsUntilUp('A')), "char 97, up 65");
  EXPECT_FALSE(platform::keyIsDown('A'));

  key(XK_Shift_L, true);
  tap(XK_a);
  // The virtual key is 65 with and without Shift; only the character changes, from 97 to 65.
  EXPECT_EQ(describe(keyEventsUntilUp('A')), "down 16, down 65, char 65, up 65");
  EXPECT_TRUE(platform::keyIsDown(platform::vk::Shift));
  key(XK_Shift_L, false);
  EXPECT_EQ(describe(keyEventsUntilUp(platform::vk::Shift)), "up 16");
  EXPECT_FALSE(platform::keyIsDown(platform::vk::Shift));

  tap(XK_7);
  EXPECT_EQ(describe(keyEventsUntilUp('7')), "down 55, char 55, up 55");
}

TEST_F(SdlBackend, ControlKeysMakeTheirCharactersFromTheKeyDown) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  // The key's virtual key and its character are the same number here.
  const std::pair<KeySym, int> keys[] = {{XK_Return, 13}, {XK_KP_Enter, 13}, {XK_Escape, 27},
                                         {XK_Tab, 9},     {XK_BackSpace, 8}, {XK_space, 32}};
  // Enter on the keypad must give the same key and character as the main one, so both are in the
  // list.
  for (const auto& [sym, code] : keys) {
    tap(sym);
    const std::string n = std::to_string(code);
    EXPECT_EQ(describe(keyEventsUntilUp(code)), "down " + n + ", char " + n + ", up " + n);
  }

  key(XK_Control_L, true);
  tap(XK_b);
  // Ctrl with a letter gives its place in the alphabet: B is 66, and 66 - 64 = 2.
  EXPECT_EQ(describe(keyEventsUntilUp('B')), "down 17, down 66, char 2, up 66");
  EXPECT_TRUE(platform::keyIsDown(platform::vk::Control));
  tap(XK_1);  // text that Ctrl would otherwise let through is not typing
  EXPECT_EQ(describe(keyEventsUntilUp('1')), "down 49, up 49");
  key(XK_Control_L, false);
  EXPECT_EQ(describe(keyEventsUntilUp(platform::vk::Control)), "up 17");

  key(XK_Alt_L, true);
  tap(XK_x);
  // With Alt the key-down comes without a character.
  EXPECT_EQ(describe(keyEventsUntilUp('X')), "down 18, down 88, up 88");
  key(XK_Alt_L, false);
  EXPECT_EQ(describe(keyEventsUntilUp(platform::vk::Alt)), "up 18");
}

TEST_F(SdlBackend, CtrlEnterCtrlSpaceCtrlCAndCtrlVGiveTheCharactersTheEditorReads) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  key(XK_Control_L, true);
  // Takes the key-down of Ctrl out of the queue, so that each list below begins with its own key.
  keyEventsUntil(EventType::KeyDown, platform::vk::Control);
  const std::pair<KeySym, int> keys[] = {{XK_Return, 13}, {XK_space, 32}, {XK_c, 'C'}, {XK_v, 'V'}};
  // Ctrl changes Enter from 13 to 10, leaves the blank at 32 and makes C and V into 3 and 22. The
  // order must match the keys above.
  const char* const wanted[] = {"down 13, char 10, up 13", "down 32, char 32, up 32", "down 67, char 3, up 67",
                                "down 86, char 22, up 86"};
  for (int i = 0; i < 4; ++i) {
    tap(keys[i].first);
    EXPECT_EQ(describe(keyEventsUntilUp(keys[i].second)), wanted[i]);
    EXPECT_TRUE(platform::keyIsDown(platform::vk::Control));
  }
  key(XK_Control_L, false);
  EXPECT_EQ(describe(keyEventsUntilUp(platform::vk::Control)), "up 17");
  // Without Ctrl, Enter is a CR again.
  tap(XK_Return);
  EXPECT_EQ(describe(keyEventsUntilUp(13)), "down 13, char 13, up 13");
}

TEST_F(SdlBackend, SpecialKeysHaveVirtualKeysAndNoCharacter) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  const std::pair<KeySym, int> keys[] = {
      {XK_F1, 112},     {XK_F12, 123},   {XK_Left, 37},   {XK_Up, 38},        {XK_Right, 39},
      {XK_Down, 40},    {XK_Home, 36},   {XK_End, 35},    {XK_Prior, 33},     {XK_Next, 34},
      {XK_Insert, 45},  {XK_Delete, 46}, {XK_Caps_Lock, 20}, {XK_KP_Up, 38} /* Num Lock off */,
  };
  for (const auto& [sym, virtualKey] : keys) {
    // Pressed and released apart, so the key's state can be checked in both positions. A character
    // made by the key would show up in the second list.
    key(sym, true);
    EXPECT_EQ(describe(keyEventsUntil(EventType::KeyDown, virtualKey)), "down " + std::to_string(virtualKey));
    EXPECT_TRUE(platform::keyIsDown(virtualKey)) << virtualKey;
    key(sym, false);
    EXPECT_EQ(describe(keyEventsUntilUp(virtualKey)), "up " + std::to_string(virtualKey));
    EXPECT_FALSE(platform::keyIsDown(virtualKey)) << virtualKey;
  }
  // Caps Lock was pressed once above.
  EXPECT_TRUE(platform::capsLockOn());
  // Turned off again, which also shows that the state follows each press.
  tap(XK_Caps_Lock);
  keyEventsUntilUp(platform::vk::CapsLock);
  EXPECT_FALSE(platform::capsLockOn());
}

TEST_F(SdlBackend, TypedTextArrivesInCodePage437) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  // The symbol is put on a free key, so the test does not depend on the layout the server starts
  // with.
  const unsigned int spare = spareKeycode(XK_eacute);
  ASSERT_NE(spare, 0u) << "no free key code to put e-acute on";
  std::this_thread::sleep_for(milliseconds(100));
  XServer::x().fakeKey(server_.display(), spare, True, 0);
  XServer::x().fakeKey(server_.display(), spare, False, 0);
  tap(XK_x);  // ends the sequence
  // The accented letter comes as character 130, its place in code page 437, and without a key-down
  // or key-up, since its key has no virtual key.
  EXPECT_EQ(describe(keyEventsUntilUp('X')), "char 130, down 88, char 120, up 88");

  KeySym euro = XK_EuroSign;  // code page 437 has no euro sign: dropped
  XServer::x().ChangeKeyboardMapping(server_.display(), static_cast<int>(spare), 1, &euro, 1);
  XServer::x().Sync(server_.display(), False);
  std::this_thread::sleep_for(milliseconds(100));
  XServer::x().fakeKey(server_.display(), spare, True, 0);
  XServer::x().fakeKey(server_.display(), spare, False, 0);
  tap(XK_x);
  // The dropped character leaves no trace at all: the list starts with the x typed after it.
  EXPECT_EQ(describe(keyEventsUntilUp('X')), "down 88, char 120, up 88");
}

TEST_F(SdlBackend, AltGrTypesTheCharactersOfTheLayoutButAltAloneDoesNot) {
  const std::string setxkbmap = findInPath("setxkbmap");
  if (setxkbmap.empty()) GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)";
  ASSERT_NO_FATAL_FAILURE(open(1));
  // A German keyboard: AltGr (the right Alt key) with Q types "@", with the
  // key right of 0 a backslash. Mail addresses need them.
  Child layout;
  ASSERT_TRUE(
      layout.start(setxkbmap, {"-display", server_.name(), "de"}, environmentWith({}), dir_.path() / "xkb.txt"));
  const auto status = layout.waitExit(milliseconds(10000));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readFile(dir_.path() / "xkb.txt");
  // Polls for 300 ms so that the backend takes in the new layout before a key is typed.
  collect([](const std::vector<Event>&) { return false; }, milliseconds(300), [](const Event&) { return true; });
  // Compares characters only, because the modifier's own key events are not the point here.
  auto typed = [](const std::vector<Event>& events) {
    std::string text;
    for (const Event& e : events) {
      if (e.type == EventType::Char) text += std::to_string(e.ch) + " ";
    }
    return text;
  };
  // This symbol exists only once the German layout is loaded, so the code is looked up after the
  // change; it is used again below under the US layout.
  const unsigned int altGr = XServer::x().KeysymToKeycode(server_.display(), XK_ISO_Level3_Shift);
  ASSERT_NE(altGr, 0u) << "the German layout has no AltGr";
  XServer::x().fakeKey(server_.display(), altGr, True, 0);
  tap(XK_q);
  tap(XK_ssharp);
  XServer::x().fakeKey(server_.display(), altGr, False, 0);
  tap(XK_x);  // ends the sequence
  // 64 is "@", 92 the backslash and 120 the x that ends the list.
  EXPECT_EQ(typed(keyEventsUntilUp('X')), "64 92 120 ");
  // The left Alt key still types nothing.
  key(XK_Alt_L, true);
  tap(XK_q);
  key(XK_Alt_L, false);
  tap(XK_x);
  // Only the final x is typed; the q pressed with Alt leaves no character.
  EXPECT_EQ(typed(keyEventsUntilUp('X')), "120 ");
  // Nor does the right Alt key of a US keyboard, where it is a plain Alt.
  Child us;
  ASSERT_TRUE(us.start(setxkbmap, {"-display", server_.name(), "us"}, environmentWith({}), dir_.path() / "xkb.txt"));
  ASSERT_TRUE(us.waitExit(milliseconds(10000)));
  collect([](const std::vector<Event>&) { return false; }, milliseconds(300), [](const Event&) { return true; });
  XServer::x().fakeKey(server_.display(), altGr, True, 0);  // the same key, now Alt_R
  tap(XK_q);
  XServer::x().fakeKey(server_.display(), altGr, False, 0);
  tap(XK_x);
  EXPECT_EQ(typed(keyEventsUntilUp('X')), "120 ");
}

TEST_F(SdlBackend, MousePositionsAreUnscaled) {
  ASSERT_NO_FATAL_FAILURE(open(2));
  auto isButton = [](const Event& e) { return e.type == EventType::MouseDown || e.type == EventType::MouseUp; };
  auto isMouse = [&](const Event& e) { return e.type == EventType::MouseMove || isButton(e); };
  // At scale 2 the position is halved and rounded down: 101 becomes 50 and 61 becomes 30.
  movePointer(101, 61);
  const auto moves = collect(
      [](const std::vector<Event>& e) { return !e.empty() && e.back().x == 50 && e.back().y == 30; },
      milliseconds(3000), isMouse);
  // Only the last move is compared, as earlier ones may report places on the way. An empty list
  // gives a default event, which fails the comparison instead of reading past the end.
  EXPECT_EQ(describe({moves.empty() ? Event{} : moves.back()}), "move 50 30");
  button(1, true);
  button(1, false);
  button(3, true);
  button(3, false);
  auto rightReleased = [](const std::vector<Event>& events) {
    // The right button is number 3 in X but 2 in the backend's events.
    return !events.empty() && events.back().type == EventType::MouseUp && events.back().button == 2;
  };
  const auto clicks = collect(rightReleased, milliseconds(3000), isButton);
  EXPECT_EQ(describe(clicks), "press 1 at 50 30, release 1 at 50 30, press 2 at 50 30, release 2 at 50 30");
}

TEST_F(SdlBackend, BeepReturnsAtOnceWithOrWithoutASoundDevice) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  const auto start = Clock::now();
  platform::beep();
  platform::beep();
  // Two beeps in a row, so a call that waited for the sound to finish or for an absent device
  // would show in the time.
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
}

TEST_F(SdlBackend, CloseRequestAndExposeBecomeEvents) {
  ASSERT_NO_FATAL_FAILURE(open(1));
  const Xlib& x = XServer::x();
  Display* display = server_.display();
  const Window cover = x.CreateSimpleWindow(display, DefaultRootWindow(display), left_ + 10, top_ + 10, 100, 100, 0,
                                            0, BlackPixel(display, DefaultScreen(display)));
  XSetWindowAttributes noManager{};
  noManager.override_redirect = True;
  x.ChangeWindowAttributes(display, cover, CWOverrideRedirect, &noManager);
  x.MapRaised(display, cover);
  x.Sync(display, False);
  // Removing the cover uncovers part of the window, and the server then sends the expose event
  // that must come out as a paint.
  x.DestroyWindow(display, cover);
  x.Sync(display, False);
  // Stops at the first paint, since one uncovering may cause several.
  const auto paints = collect([](const std::vector<Event>& events) { return !events.empty(); }, milliseconds(3000),
                              [](const Event& e) { return e.type == EventType::Paint; });
  EXPECT_EQ(describe(paints), "paint");

  std::string error;
  ASSERT_TRUE(sendDeleteWindow(display, window_, error)) << error;
  // The request only arrives as an event; the window stays open until TearDown closes it.
  const auto closes = collect([](const std::vector<Event>& events) { return !events.empty(); }, milliseconds(3000),
                              [](const Event& e) { return e.type == EventType::Close; });
  EXPECT_EQ(describe(closes), "close");
}

}  // namespace
