// The reader's reading path: opening an area of many messages (loading and
// sorting it, then showing its first message), stepping through messages in
// the viewer (decode, header, the 20 text rows, the copy to the window), and
// stepping onto and scrolling a message of 5000 lines, whose cost must stay
// with the 20 rows shown and not grow with its length beyond one decode.
//
//   bench-message_viewer_bench [messages in the area] [steps] [scratch directory]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "config/directories.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "reading/message_base.h"
#include "reading/message_viewer.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;

double secondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void le(std::string& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

std::string record(const std::string& subject, std::uint16_t date, const std::string& text) {
  const std::string strings = counted("All") + counted("Some Author") + counted(subject);
  std::string out;
  le(out, static_cast<std::uint32_t>(10 + strings.size() + text.size()), 4);
  le(out, 0, 2);
  le(out, date, 2);
  le(out, 21 * 64 + 5, 2);
  return out + strings + text;
}

// About 40 lines of mail with a colour code now and then.
std::string mailText(std::mt19937& random, int lines) {
  std::string text;
  for (int n = 0; n < lines; ++n) {
    if (n % 9 == 0) text += "\x1b[1;3" + std::to_string(random() % 8) + "m";
    const std::size_t words = 4 + random() % 10;
    for (std::size_t w = 0; w < words; ++w) text += std::string(2 + random() % 7, static_cast<char>('a' + random() % 26)) + " ";
    text += "\r";
  }
  return text;
}

// SYSTEM.DAT with one area holding `messages` records, the last of them
// 5000 lines long.
void writePacket(const fs::path& work, int messages) {
  std::mt19937 random(2024);
  std::string strings;
  for (const char* s : {"BENCH", "Bench BBS", "", "", "", "", "", "", "", ""}) strings += counted(s);
  std::string system;
  le(system, static_cast<std::uint32_t>(8 + strings.size()), 4);
  system += std::string(4, '\0') + strings;
  const std::string name = counted("General Chat");
  system += static_cast<char>(10 + name.size());
  system += '\0';
  le(system, 1, 4);
  le(system, static_cast<std::uint32_t>(messages), 4);
  system += name;
  std::ofstream(work / "SYSTEM.DAT", std::ios::binary) << system;
  std::ofstream area(work / "1.DAT", std::ios::binary);
  for (int i = 0; i < messages - 1; ++i) {
    const auto date = static_cast<std::uint16_t>((1990 + random() % 30 - 1980) * 512 + (1 + random() % 12) * 32 + 1 + random() % 28);
    area << record("Re: subject " + std::to_string(random() % (messages / 10 + 1)), date, mailText(random, 40));
  }
  area << record("ZZ the long one", 0, mailText(random, 5000));
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
  const fs::path scratch =
      argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("kr-viewerbench-" + std::to_string(getpid()));
  fs::create_directories(scratch / "WORK" / "SYSTEMS");
  setenv("KESTRUNE_HOME", scratch.c_str(), 1);
  platform::initDrives();
  screenBackend = platform::Backend::Headless;
  if (!initScreen()) return 1;
  resetDirectories();
  initMessageBase();
  writePacket(scratch / "WORK", messages);
  loadSystem(AreasWithMessages);

  double open = 1e9;
  for (int round = 0; round < 3; ++round) {
    open = std::min(open, secondsOf([] {
                      messageBase.currentArea = 0;
                      loadArea();
                      loadCurrentMessage();
                    }));
  }
  std::printf("open an area of %zu messages (load, sort, show the first)  %8.3f ms\n",
              messageBase.messageList.size(), open * 1e3);

  const double stepping = secondsOf([steps] {
    for (int i = 0; i < steps; ++i) {
      ++messageBase.currentMessage;
      loadCurrentMessage();
    }
  });
  std::printf("step through %d messages                                 %8.3f ms   %7.1f us/step\n", steps,
              stepping * 1e3, stepping / steps * 1e6);

  // The long message sorts last; stepping onto it decodes it once.
  const auto last = static_cast<std::int32_t>(messageBase.messageList.size()) - 1;
  messageBase.currentMessage = last - 1;
  loadCurrentMessage();
  const double shortStep = secondsOf([] { loadCurrentMessage(); });
  messageBase.currentMessage = last;
  const double longStep = secondsOf([] { loadCurrentMessage(); });
  const double redraw = secondsOf([] {
                          for (int i = 0; i < 100; ++i) loadCurrentMessage();
                        }) / 100;
  std::printf("show a 40-line message                                   %8.3f ms\n", shortStep * 1e3);
  std::printf("step onto the 5000-line message (one decode)             %8.3f ms\n", longStep * 1e3);
  std::printf("show it again (decode and the 20 rows)                   %8.3f ms\n", redraw * 1e3);

  resetMessageBase();
  shutdownScreen();
  fs::remove_all(scratch);
  return 0;
}
