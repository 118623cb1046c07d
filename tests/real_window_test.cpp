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

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kTitle = "Kestrune Reader";
constexpr int kWidth = platform::kWindowWidth;
constexpr int kHeight = platform::kWindowHeight;

// ---- small host helpers ----

std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-window-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The current environment with some names removed or replaced.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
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

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A child process that is always ended and reaped.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  // Standard output and error go to outputPath; descriptors without
  // close-on-exec are inherited.
  bool start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const fs::path& outputPath) {
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    status_.reset();
    return rc == 0;
  }

  bool running() {
    if (pid_ < 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }

  // The wait status once the child has ended within the timeout.
  std::optional<int> waitExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(20));
    return status_;
  }

  void stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!waitExit(milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = status;
    }
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// ---- pictures ----

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

std::uint32_t bigEndian32(const std::string& data, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(data[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(data[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(data[at + 2])} << 8) | static_cast<std::uint8_t>(data[at + 3]);
}

// Reads the program's PNGs: 8-bit RGB, no interlace, a zlib stream of stored
// deflate blocks, filter 0 on every row. Anything else is reported.
bool decodePng(const std::string& file, Picture& picture, std::string& error) {
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return error = "not a PNG", false;
  std::string idat;
  bool header = false;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = bigEndian32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) return error = "truncated chunk " + type, false;
    const std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) return error = "bad IHDR", false;
      picture.width = static_cast<int>(bigEndian32(data, 0));
      picture.height = static_cast<int>(bigEndian32(data, 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return error = "not 8-bit RGB without interlace", false;
      header = true;
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (!header || picture.width <= 0 || picture.height <= 0) return error = "no image header", false;
  if (idat.size() < 2) return error = "no image data", false;

  std::string raw;
  std::size_t at = 2;  // zlib header
  for (bool last = false; !last;) {
    if (at + 5 > idat.size()) return error = "truncated deflate stream", false;
    const auto blockHeader = static_cast<std::uint8_t>(idat[at]);
    last = blockHeader & 1;
    if (((blockHeader >> 1) & 3) != 0) return error = "compressed deflate block (only stored blocks are read)", false;
    const unsigned length = static_cast<std::uint8_t>(idat[at + 1]) | (static_cast<std::uint8_t>(idat[at + 2]) << 8);
    const unsigned check = static_cast<std::uint8_t>(idat[at + 3]) | (static_cast<std::uint8_t>(idat[at + 4]) << 8);
    if ((length ^ 0xFFFFu) != check) return error = "bad stored block length", false;
    if (at + 5 + length > idat.size()) return error = "truncated stored block", false;
    raw.append(idat, at + 5, length);
    at += 5 + length;
  }

  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  if (raw.size() != (rowBytes + 1) * static_cast<std::size_t>(picture.height)) return error = "wrong data size", false;
  picture.rgb.resize(rowBytes * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (rowBytes + 1);
    if (raw[row] != 0) return error = "row filter other than none", false;
    std::memcpy(&picture.rgb[static_cast<std::size_t>(y) * rowBytes], &raw[row + 1], rowBytes);
  }
  return true;
}

// Compares a capture with the picture enlarged by scale; empty when equal.
std::string compareScaled(const Picture& capture, const Picture& reference, int scale) {
  if (capture.width != reference.width * scale || capture.height != reference.height * scale) {
    return "capture is " + std::to_string(capture.width) + " x " + std::to_string(capture.height);
  }
  long mismatches = 0;
  std::string first;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const std::uint32_t got = capture.at(x, y), want = reference.at(x / scale, y / scale);
      if (got == want) continue;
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
  TempDir dir;
  if (dir.path().empty()) return error = "no temporary directory", false;
  const fs::path shot = dir.path() / "headless.png";
  const fs::path script = dir.path() / "shot.krs";
  std::ofstream(script) << "shot " << shot.string() << "\n";
  fs::create_directories(dir.path() / "home");
  Child child;
  const auto env = environmentWith({{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"KESTRUNE_SCALE", std::nullopt},
                                    {"KESTRUNE_HOME", (dir.path() / "home").string()}});
  if (!child.start(exe, {"--headless", "--script", script.string()}, env, dir.path() / "output.txt")) {
    return error = std::string("cannot start ") + exe, false;
  }
  const auto status = child.waitExit(milliseconds(30000));
  const std::string output = readFile(dir.path() / "output.txt");
  if (!status) return error = "the headless run did not end; output:\n" + output, false;
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return error = "the headless run ended with " + describeStatus(*status) + "; output:\n" + output, false;
  }
  if (!decodePng(readFile(shot), picture, error)) return error = "headless shot: " + error, false;
  return true;
}

// ---- Xlib, loaded at run time so that the test binary links no X library ----
// (Xlib's function-like macros such as DefaultRootWindow read the Display
// directly and need no loading.)

struct Xlib {
#define KESTRUNE_XLIB_FUNCTIONS(F)                                                                            \
  F(OpenDisplay) F(CloseDisplay) F(QueryTree) F(Free) F(FetchName) F(GetWindowAttributes) \
  F(GetImage) F(InternAtom) F(SendEvent) F(Flush) F(Sync) F(GetWindowProperty) F(GetWMProtocols)               \
  F(SetErrorHandler) F(CreateSimpleWindow) F(ChangeWindowAttributes) F(MapRaised) F(UnmapWindow)               \
  F(DestroyWindow)
#define KESTRUNE_XLIB_MEMBER(name) decltype(&::X##name) name = nullptr;
  KESTRUNE_XLIB_FUNCTIONS(KESTRUNE_XLIB_MEMBER)
#undef KESTRUNE_XLIB_MEMBER
  std::string error;

  // Loaded once and kept for the whole run: unloading Xlib is not safe.
  static const Xlib& get() {
    static const Xlib lib = [] {
      Xlib l;
      void* handle = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        l.error = "cannot load libX11.so.6 (Debian package libx11-6)";
        return l;
      }
#define KESTRUNE_XLIB_LOAD(name)                                                      \
  l.name = reinterpret_cast<decltype(l.name)>(::dlsym(handle, "X" #name));           \
  if (!l.name && l.error.empty()) l.error = "libX11 lacks X" #name;
      KESTRUNE_XLIB_FUNCTIONS(KESTRUNE_XLIB_LOAD)
#undef KESTRUNE_XLIB_LOAD
      return l;
    }();
    return lib;
  }
#undef KESTRUNE_XLIB_FUNCTIONS
};

// A window that vanishes while it is looked at must not end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A private X server on a display number of its own choosing.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() {
    if (display_) x().CloseDisplay(display_);
    server_.stop();
  }

  bool start(const fs::path& workDir, std::string& error) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) {
      return error = "Xvfb is not installed (Debian package xvfb); the real-window test needs it", false;
    }
    if (!x().error.empty()) return error = x().error, false;
    int fds[2];
    if (::pipe(fds) != 0) return error = "pipe failed", false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The server writes its display number to the pipe once it accepts
    // connections, so there is neither a guessed number nor a race.
    const bool started =
        server_.start(xvfb, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1600x1200x24"},
                      environmentWith({}), workDir / "xvfb.txt");
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + milliseconds(20000);
    while (started && Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!started || number.empty() || number.back() != '\n') {
      return error = "Xvfb did not start; its output:\n" + readFile(workDir / "xvfb.txt"), false;
    }
    number.pop_back();
    name_ = ":" + number;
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
  Display* display_ = nullptr;
};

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
  return *reinterpret_cast<long*>(data);
}

// The viewable top-level window of process pid with the program's title.
Window findProgramWindow(Display* display, pid_t pid) {
  const Xlib& x = XServer::x();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!x.QueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  XFreeGuard guard(children);
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    if (!x.FetchName(display, children[i], &name) || !name) continue;
    XFreeGuard nameGuard(name);
    XWindowAttributes attributes;
    if (std::strcmp(name, kTitle) == 0 && windowPid(display, children[i]) == pid &&
        x.GetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      return children[i];
    }
  }
  return 0;
}

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  return static_cast<int>((pixel & mask) >> shift);
}

bool capture(Display* display, Window window, Picture& picture, std::string& error) {
  const Xlib& x = XServer::x();
  XWindowAttributes attributes;
  if (!x.GetWindowAttributes(display, window, &attributes)) return error = "window attributes unavailable", false;
  const Visual* visual = attributes.visual;
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return error = "the X visual is not 8 bits per colour", false;
  }
  XImage* image = x.GetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return error = "XGetImage failed", false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    for (int px = 0; px < picture.width; ++px) {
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
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  if (!x.SendEvent(display, window, False, NoEventMask, &event)) return error = "XSendEvent failed", false;
  x.Flush(display);
  return true;
}

// ---- the fixture: one server, one program ----

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty()) << "no temporary directory";
    std::string error;
    ASSERT_TRUE(headlessPicture(KESTRUNE_READER_EXE, reference_, error)) << error;
    ASSERT_EQ(reference_.width, kWidth);
    ASSERT_EQ(reference_.height, kHeight);
    ASSERT_TRUE(server_.start(dir_.path(), error)) << error;
  }

  // Starts the program on the server and waits for its window.
  void startProgram(std::optional<std::string> scale) {
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home);
    const auto env = environmentWith({{"DISPLAY", server_.name()},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"KESTRUNE_HOME", home.string()},
                                      {"KESTRUNE_SCALE", scale}});
    ASSERT_TRUE(program_.start(KESTRUNE_READER_EXE, {}, env, dir_.path() / "program.txt"))
        << "cannot start " << KESTRUNE_READER_EXE;
    const auto deadline = Clock::now() + milliseconds(20000);
    while (!window_ && program_.running() && Clock::now() < deadline) {
      window_ = findProgramWindow(server_.display(), program_.pid());
      if (!window_) std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(window_, 0u) << "no viewable window titled \"" << kTitle << "\" appeared"
                           << (program_.running() ? "" : " (the program ended)") << "; program output:\n"
                           << programOutput();
  }

  // Captures until the window shows the reference enlarged by scale.
  void expectPicture(int scale, const char* when) {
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
    const fs::path saved = fs::path(KESTRUNE_BINARY_DIR) / "real-window";
    std::error_code ignored;
    fs::create_directories(saved, ignored);
    if (!shown.rgb.empty()) platform::writePng((saved / "capture.png").string(), shown.rgb.data(), shown.width, shown.height);
    platform::writePng((saved / "headless.png").string(), reference_.rgb.data(), reference_.width, reference_.height);
    ADD_FAILURE() << when << ": the window does not show the headless picture: " << difference << " (saved in "
                  << saved.string() << ")";
  }

  void expectClientArea(int width, int height) {
    XWindowAttributes attributes;
    ASSERT_TRUE(XServer::x().GetWindowAttributes(server_.display(), window_, &attributes));
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
  }

  // Closes the window as the user does and expects a clean end.
  void closeAndExpectExit() {
    std::string error;
    ASSERT_TRUE(sendDeleteWindow(server_.display(), window_, error)) << error;
    const auto status = program_.waitExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "the program did not end within 5 s of the close request; output:\n"
                                    << programOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the program ended with " << describeStatus(*status) << "; output:\n"
        << programOutput();
  }

  std::string programOutput() const { return readFile(dir_.path() / "program.txt"); }

  TempDir dir_;
  Picture reference_;
  XServer server_;
  Child program_;  // declared after the server: it ends first
  Window window_ = 0;
};

TEST_F(RealWindow, ShowsTheHeadlessPictureAndEndsWhenClosed) {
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
  const Window cover = x.CreateSimpleWindow(display, DefaultRootWindow(display), attributes.x + 100,
                                            attributes.y + 100, 300, 200, 0, 0, BlackPixel(display, screen));
  ASSERT_NE(cover, 0u);
  XSetWindowAttributes noManager{};
  noManager.override_redirect = True;
  x.ChangeWindowAttributes(display, cover, CWOverrideRedirect, &noManager);
  x.MapRaised(display, cover);
  x.Sync(display, False);
  // The server keeps no copy of covered parts, so the cover shows in a capture.
  Picture covered;
  std::string error;
  ASSERT_TRUE(capture(display, window_, covered, error)) << error;
  ASSERT_EQ(covered.at(150, 150), 0u) << "the covering window does not show";
  ASSERT_FALSE(compareScaled(covered, reference_, 1).empty());
  x.UnmapWindow(display, cover);
  x.DestroyWindow(display, cover);
  x.Sync(display, False);
  expectPicture(1, "after the covering window went away");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

TEST_F(RealWindow, ScaleTwoShowsEveryPixelAsATwoByTwoBlock) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::string("2")));
  ASSERT_NO_FATAL_FAILURE(expectClientArea(2 * kWidth, 2 * kHeight));
  expectPicture(2, "after start at scale 2");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

TEST_F(RealWindow, UnusableScaleFallsBackToOne) {
  ASSERT_NO_FATAL_FAILURE(startProgram(std::string("9")));
  ASSERT_NO_FATAL_FAILURE(expectClientArea(kWidth, kHeight));
  ASSERT_NO_FATAL_FAILURE(closeAndExpectExit());
}

}  // namespace
