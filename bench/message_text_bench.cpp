// Decoding a long message and drawing the viewer's 20 lines of it: the
// decode is paid once per message, the redraw must not grow with its length.
//
//   bench-message_text_bench [lines] [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/window.h"
#include "reading/message_text.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

constexpr int kViewerLines = 20;
constexpr int kViewerY0 = 93;

double secondsPerRun(int runs, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Lines as BBS messages carry them: plain prose, quoted lines, ANSI colour
// runs, PCBoard codes, a few lines long enough to wrap.
std::string messageOf(int lines, bool colours) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (colours && i % 5 == 0) text += "\x1b[1;3" + std::to_string(i % 8) + "m";
    if (colours && i % 11 == 0) text += "@X1F";
    if (i % 4 == 1) text += " > ";
    text += "Line " + std::to_string(i) + " of the message, with the usual words of a reply";
    if (i % 9 == 0) text += " that goes on past the edge of the screen and so wraps at a blank";
    text += '\r';
  }
  return text;
}

void report(const char* what, double seconds, double perUnit, const char* unit) {
  std::printf("%-44s %10.3f ms   %8.3f us/%s\n", what, seconds * 1e3, perUnit * 1e6, unit);
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  screenBackend = platform::Backend::Headless;
  if (!initScreen()) return 1;

  for (const bool colours : {false, true}) {
    const std::string text = messageOf(lines, colours);
    DecodedText decoded;
    const double decode = secondsPerRun(runs, [&] { decodeText(text, DecodeAnsi | DecodeCleaning, decoded); });
    std::printf("%s message: %d source lines, %zu bytes, %d decoded lines\n", colours ? "ANSI" : "plain", lines,
                text.size(), decoded.lineCount);
    report("decode once", decode, decode / static_cast<double>(text.size()), "byte");

    // The viewer's redraw at the top and at the end of the message.
    for (const std::int32_t top : {0, std::max(decoded.lineCount - kViewerLines, 0)}) {
      searchText = "";
      const double draw = secondsPerRun(runs * 50, [&] {
        for (std::int32_t n = top; n < top + kViewerLines; ++n) drawMessageLine(decoded, n, top, kViewerY0);
      });
      report(top == 0 ? "redraw 20 lines at the top" : "redraw 20 lines at the end", draw, draw / kViewerLines, "line");
    }
    searchText = "WORDS";
    const double located = secondsPerRun(runs * 50, [&] {
      for (std::int32_t n = 0; n < kViewerLines; ++n) drawMessageLine(decoded, n, 0, kViewerY0);
    });
    report("redraw 20 lines with a located text", located, located / kViewerLines, "line");
    searchText = "";

    std::size_t bytes = 0;
    const double plain = secondsPerRun(runs, [&] {
      for (std::int32_t n = 0; n < decoded.lineCount; ++n) bytes += messageLine(decoded, n).size();
    });
    report("every line as plain text (export, find)", plain, plain / decoded.lineCount, "line");
    if (bytes == 0) std::printf("(no text)\n");
  }
  shutdownScreen();
  return 0;
}
