// A key in the reply editor near its limit: every key rewraps the whole text
// (up to 501 lines, 40 000 bytes) and redraws the 23 visible lines; a paste
// that meets the last line is cut by halving, a dozen rewraps more. Each
// must stay far below a key's repeat interval (35 ms).
//
//   bench-reply_editor_bench [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/window.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "screen/textscreen.h"

using namespace kestrune;

namespace {

double secondsPerRun(int runs, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void report(const char* what, double seconds) { std::printf("%-52s %10.3f ms\n", what, seconds * 1e3); }

// Paragraphs of prose that wrap, 490 display lines in all.
std::string nearlyFullText() {
  std::string text;
  while (true) {
    std::string paragraph;
    for (int w = 0; w < 30; ++w) paragraph += "words ";
    paragraph += "\r";
    currentReply.textLength = 0;
    insertReplyText(0, text + paragraph);
    if (currentReply.lastLine >= 490) return text;
    text += paragraph;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  screenBackend = platform::Backend::Headless;
  if (!initScreen()) return 1;
  allocEditorBlocks();
  const std::string text = nearlyFullText();
  currentReply.textLength = 0;
  insertReplyText(0, text);
  std::printf("text: %d bytes, %d display lines\n", currentReply.textLength, currentReply.lastLine + 1);

  report("wrap of the whole text", secondsPerRun(runs, [] { wrapReplyText(); }));
  report("a byte typed at the start and removed again", secondsPerRun(runs, [] {
           insertReplyText(0, "x");
           removeReplyText(0, 1);
         }));
  editor.topLine = 200;
  report("drawing the 23 visible lines", secondsPerRun(runs, [] { showEditorText(); }));
  const std::string paste(4000, 'p');
  report("a paste of 4000 bytes cut at the last line", secondsPerRun(runs / 10 + 1, [&] {
           const std::int32_t inserted = insertReplyText(0, paste);
           removeReplyText(0, inserted);
         }));
  freeEditorBlocks();
  shutdownScreen();
  return 0;
}
