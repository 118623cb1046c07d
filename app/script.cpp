// Sections, in order:
//   Parsing
//   Events
//   Running
//   Loading and finishing
//   Recognising text on the window

#include "app/script.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/hostfile.h"
#include "platform/window.h"
#include "screen/font_data.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune {

// --- Parsing -----------------------------------------------------------------

namespace {

using platform::Event;
using platform::EventType;

enum class Op {
  Key, Interrupt, Type, Click, RClick, Press, Move, Release, Hold, Wait, Shot, Expect, ExpectTitle, Text, Close,
  Clipboard, ExpectClipboard,
};

struct Command {
  Op op;
  int line;
  std::string source;  // the script line as written
  int x = 0, y = 0, style = 0, ms = 0;
  bool right = false;
  int vk = 0, ch = 0;
  bool shift = false, ctrl = false;
  bool atOnce = false;  // an interrupt: taken also while the program works
  std::string text;  // code page 437, or a host path
};

struct ScriptRun {
  std::string path;
  std::vector<Command> commands;
  std::size_t next = 0;
  std::uint32_t waitUntil = 0;
  bool waiting = false;
  std::optional<std::chrono::steady_clock::time_point> expectSince;
  // Since when the program has been working, while it is.
  std::optional<std::chrono::steady_clock::time_point> workingSince;
  bool failed = false;
  bool scriptError = false;  // a line that could not be carried out
  bool closed = false;
  int heldButtons = 0;
  bool gaveInput = false;       // the last command handed the program events
  std::uint32_t settleUntil = 0;
};

ScriptRun run;

constexpr auto kExpectPatience = std::chrono::seconds(10);
// How far into the program's work an 'interrupt close' comes: a moment, as
// a person's click would, so that what the work started is under way.
constexpr auto kCloseInterruptDelay = std::chrono::milliseconds(200);
// Input comes at a person's pace: the next input command waits until the
// program has taken the last events and then polled this long without any,
// so a key is not swallowed by the press of the button the previous one
// chose (a button stays pressed for 110 ms and takes the keys of that time).
constexpr std::uint32_t kSettleMs = 250;

bool isInput(Op op) {
  switch (op) {
    case Op::Key:
    case Op::Type:
    case Op::Click:
    case Op::RClick:
    case Op::Press:
    case Op::Move:
    case Op::Release:
    case Op::Hold:
    case Op::Close:
      return true;
    default:
      return false;
  }
}

bool parseInt(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || v < -100000 || v > 100000000) return false;
  value = static_cast<int>(v);
  return true;
}

// Script text is UTF-8; \xNN writes any code page 437 byte, \\ a backslash.
std::string decodeText(const std::string& utf8) {
  std::string out, plain;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\' && i + 1 < utf8.size()) {
      if (utf8[i + 1] == '\\') {
        plain += '\\';
        ++i;
        continue;
      }
      if (utf8[i + 1] == 'x' && i + 3 < utf8.size() + 0 && std::isxdigit(static_cast<unsigned char>(utf8[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(utf8[i + 3]))) {
        out += platform::utf8ToCp437(plain);
        plain.clear();
        out += static_cast<char>(std::strtol(utf8.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
        continue;
      }
    }
    plain += utf8[i];
  }
  return out + platform::utf8ToCp437(plain);
}

struct NamedKey {
  const char* name;
  int vk;
  int ch;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", platform::vk::Enter, kCharEnter},
    {"Escape", platform::vk::Escape, kCharEscape},
    {"Tab", platform::vk::Tab, kCharTab},
    {"Backspace", platform::vk::Backspace, kCharBackspace},
    {"Space", platform::vk::Space, kCharSpace},
    {"Up", platform::vk::Up, 0},
    {"Down", platform::vk::Down, 0},
    {"Left", platform::vk::Left, 0},
    {"Right", platform::vk::Right, 0},
    {"Home", platform::vk::Home, 0},
    {"End", platform::vk::End, 0},
    {"PageUp", platform::vk::PageUp, 0},
    {"PageDown", platform::vk::PageDown, 0},
    {"Insert", platform::vk::Insert, 0},
    {"Delete", platform::vk::Delete, 0},
};

bool parseKey(std::string name, Command& command) {
  for (;;) {
    if (name.rfind("Shift+", 0) == 0) {
      command.shift = true;
      name = name.substr(6);
    } else if (name.rfind("Ctrl+", 0) == 0) {
      command.ctrl = true;
      name = name.substr(5);
    } else {
      break;
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (name == key.name) {
      command.vk = key.vk;
      // Ctrl+Enter gives a line feed, as the window does.
      command.ch = command.ctrl && key.vk == platform::vk::Enter ? 10 : key.ch;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    if (parseInt(name.substr(1), n) && n >= 1 && n <= 12) {
      command.vk = platform::vk::F1 + n - 1;
      return true;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    const char c = name[0];
    command.vk = std::toupper(static_cast<unsigned char>(c));
    if (std::isalpha(static_cast<unsigned char>(c))) {
      // A letter's character follows Shift; Ctrl turns it into 1-26.
      if (command.ctrl) {
        command.ch = command.vk - 'A' + 1;
      } else {
        const bool upper = command.shift || std::isupper(static_cast<unsigned char>(c));
        command.shift = command.shift || std::isupper(static_cast<unsigned char>(c));
        command.ch = upper ? command.vk : command.vk + 32;
      }
    } else {
      command.ch = command.ctrl ? 0 : c;
    }
    return true;
  }
  return false;
}

int parseStyle(const std::string& word) {
  static const char* const kNames[9] = {"UpButtonText",  "DownButtonText", "Highlight",
                                        "Block1",        "Block1Inverse",  "Block2",
                                        "Block2Inverse", "Shadow1",        "Shadow2"};
  int n = -1;
  if (parseInt(word, n)) return n >= 0 && n <= 8 ? n : -1;
  for (int i = 0; i < 9; ++i) {
    if (word == kNames[i]) return i;
  }
  return -1;
}

// Splits off the first blank-separated word.
std::string takeWord(std::string& rest) {
  const auto start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  auto end = rest.find_first_of(" \t", start);
  std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
  rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  return word;
}

// What the commands of fixed arguments take.
const std::unordered_map<std::string, std::string> kUsage = {
    {"key", "key NAME"},       {"interrupt", "interrupt NAME"}, {"click", "click X Y [Ctrl]"}, {"rclick", "rclick X Y [Ctrl]"}, {"press", "press X Y [right]"},
    {"move", "move X Y"},      {"release", "release"}, {"hold", "hold NAME MS"}, {"wait", "wait MS"},
    {"close", "close"},
};

bool parseLine(const std::string& source, int lineNumber, std::string& error) {
  std::string rest = source;
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  const std::string verb = takeWord(rest);
  if (verb.empty() || verb[0] == '#') return true;
  Command c{};
  c.line = lineNumber;
  c.source = source;
  auto needInts = [&](std::initializer_list<int*> targets) {
    for (int* target : targets) {
      if (!parseInt(takeWord(rest), *target)) return false;
    }
    return true;
  };
  // The rest of the line, without the blanks around it.
  auto restOfLine = [&] {
    const auto first = rest.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
  };
  // Commands of fixed arguments take nothing more: a word too many is a
  // mistake (a misplaced argument, a comment after a command).
  auto nothingMore = [&] {
    const std::string extra = takeWord(rest);
    if (extra.empty()) return true;
    error = "too much on the line: '" + extra + "' (" + kUsage.at(verb) + ")";
    return false;
  };
  if (verb == "key" || verb == "interrupt") {
    c.op = verb == "key" ? Op::Key : Op::Interrupt;
    const std::string name = takeWord(rest);
    // The close box clicked while the program works, an unpack say.
    if (c.op == Op::Interrupt && name == "close") {
      c.op = Op::Close;
      c.atOnce = true;
    } else if (!parseKey(name, c)) {
      return error = "unknown key", false;
    }
    if (!nothingMore()) return false;
  } else if (verb == "type") {
    c.op = Op::Type;
    c.text = decodeText(rest);
  } else if (verb == "click" || verb == "rclick") {
    c.op = verb == "click" ? Op::Click : Op::RClick;
    if (!needInts({&c.x, &c.y})) return error = "expected X Y", false;
    // A click with Ctrl held, as the help viewer's marking takes it.
    const std::string before = rest;
    c.ctrl = takeWord(rest) == "Ctrl";
    if (!c.ctrl) rest = before;
    if (!nothingMore()) return false;
  } else if (verb == "press") {
    c.op = Op::Press;
    if (!needInts({&c.x, &c.y})) return error = "expected X Y [right]", false;
    const std::string which = takeWord(rest);
    if (!which.empty() && which != "right") return error = "expected X Y [right]", false;
    c.right = which == "right";
    if (!nothingMore()) return false;
  } else if (verb == "move") {
    c.op = Op::Move;
    if (!needInts({&c.x, &c.y})) return error = "expected X Y", false;
    if (!nothingMore()) return false;
  } else if (verb == "release") {
    c.op = Op::Release;
    if (!nothingMore()) return false;
  } else if (verb == "hold") {
    c.op = Op::Hold;
    if (!parseKey(takeWord(rest), c)) return error = "unknown key", false;
    if (!parseInt(takeWord(rest), c.ms) || c.ms < 0) return error = "expected NAME MS", false;
    if (!nothingMore()) return false;
  } else if (verb == "wait") {
    c.op = Op::Wait;
    if (!parseInt(takeWord(rest), c.ms) || c.ms < 0) return error = "expected MS", false;
    if (!nothingMore()) return false;
  } else if (verb == "shot" || verb == "text") {
    c.op = verb == "shot" ? Op::Shot : Op::Text;
    c.text = restOfLine();  // a host path, blanks and all
    if (c.text.empty()) return error = "expected FILE", false;
  } else if (verb == "expect") {
    c.op = Op::Expect;
    if (!needInts({&c.x, &c.y})) return error = "expected X Y STYLE TEXT", false;
    c.style = parseStyle(takeWord(rest));
    if (c.style < 0) return error = "unknown style", false;
    c.text = decodeText(rest);
    if (c.text.empty()) return error = "expected TEXT", false;
    // An expect that cannot fail checks nothing: every cell must be inside
    // the window, and a transparent style needs a glyph with ink.
    const int cells = std::min<int>(static_cast<int>(c.text.size()), 80);
    if (c.x < 0 || c.y < 0 || c.x + 8 * cells > kPageWidth || c.y + 16 > kShownHeight) {
      return error = "the text does not fit in the window (640 x 460)", false;
    }
    if (c.style == UpButtonText || c.style == DownButtonText || c.style == Shadow1 || c.style == Shadow2) {
      bool ink = false;
      for (int i = 0; i < cells && !ink; ++i) {
        const int code = static_cast<unsigned char>(c.text[static_cast<std::size_t>(i)]);
        for (int row = 0; row < 16; ++row) ink = ink || kFontList[code * 17 + 1 + row] != 0;
      }
      if (!ink) return error = "the text has no ink in this style: there is nothing to check", false;
    }
  } else if (verb == "expect-title") {
    c.op = Op::ExpectTitle;
    const auto start = rest.find_first_not_of(" \t");
    c.text = decodeText(start == std::string::npos ? std::string() : rest.substr(start));
  } else if (verb == "clipboard" || verb == "expect-clipboard") {
    // The rest of the line as it stands: blanks at either end count.
    c.op = verb == "clipboard" ? Op::Clipboard : Op::ExpectClipboard;
    c.text = decodeText(rest);
  } else if (verb == "close") {
    c.op = Op::Close;
    if (!nothingMore()) return false;
  } else {
    return error = "unknown command '" + verb + "'", false;
  }
  run.commands.push_back(std::move(c));
  return true;
}

// --- Events ------------------------------------------------------------------

Event keyEvent(EventType type, int vk) {
  Event e;
  e.type = type;
  e.key = vk;
  return e;
}

Event charEvent(int ch) {
  Event e;
  e.type = EventType::Char;
  e.ch = ch & 0xFF;
  return e;
}

Event mouseEvent(EventType type, int x, int y, int button) {
  Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

void pushKeyDown(const Command& c) {
  if (c.ctrl) platform::pushEvent(keyEvent(EventType::KeyDown, platform::vk::Control));
  if (c.shift) platform::pushEvent(keyEvent(EventType::KeyDown, platform::vk::Shift));
  platform::pushEvent(keyEvent(EventType::KeyDown, c.vk));
  if (c.ch) platform::pushEvent(charEvent(c.ch));
}

void pushKeyUp(const Command& c) {
  platform::pushEvent(keyEvent(EventType::KeyUp, c.vk));
  if (c.shift) platform::pushEvent(keyEvent(EventType::KeyUp, platform::vk::Shift));
  if (c.ctrl) platform::pushEvent(keyEvent(EventType::KeyUp, platform::vk::Control));
}

void pushTyped(const std::string& text) {
  for (unsigned char ch : text) {
    const bool upper = ch >= 'A' && ch <= 'Z';
    const int vk = std::isalnum(ch) && ch < 128 ? std::toupper(ch) : 0;
    if (upper) platform::pushEvent(keyEvent(EventType::KeyDown, platform::vk::Shift));
    platform::pushEvent(keyEvent(EventType::KeyDown, vk));
    platform::pushEvent(charEvent(ch));
    platform::pushEvent(keyEvent(EventType::KeyUp, vk));
    if (upper) platform::pushEvent(keyEvent(EventType::KeyUp, platform::vk::Shift));
  }
}

// --- Running -----------------------------------------------------------------

// Would drawing the text there change no pixel of the window?
bool textShown(const Command& c) {
  static std::uint8_t scratch[kShownHeight][kPageWidth];
  const int width = static_cast<int>(c.text.size());
  for (int hotkey = 0; hotkey <= (c.style <= 1 ? 1 : 0); ++hotkey) {
    std::memcpy(scratch, screen.window, sizeof scratch);
    drawTextOn(scratch, kShownHeight, c.x, c.y, c.style, c.style <= 1 ? hotkey : width, c.text);
    if (std::memcmp(scratch, screen.window, sizeof scratch) == 0) return true;
  }
  return false;
}

void reportFailure(const Command& c, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", run.path.c_str(), c.line, c.source.c_str());
  std::fprintf(stderr, "  %s\n", what.c_str());
  run.failed = true;
}

}  // namespace

std::string scriptNotation(const std::string& cp437) {
  std::string out, plain;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto c = static_cast<unsigned char>(cp437[i]);
    if (c < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += platform::cp437ToUtf8(plain) + escape;
      plain.clear();
    } else if (c == '\\' && i + 1 < cp437.size() && (cp437[i + 1] == '\\' || cp437[i + 1] == 'x')) {
      plain += "\\\\";
    } else {
      plain += static_cast<char>(c);
    }
  }
  return out + platform::cp437ToUtf8(plain);
}

namespace {

std::string shownNear(int y) {
  std::string shown;
  for (const TextRun& r : recogniseWindowText()) {
    if (r.y >= y - 8 && r.y <= y + 8) {
      shown += "\n    at " + std::to_string(r.x) + ", " + std::to_string(r.y) + ": \"" + scriptNotation(r.text) + "\"";
    }
  }
  return shown.empty() ? std::string(" no text on that line") : shown;
}

bool writeText(const std::string& path) {
  std::string out;
  for (const TextRun& r : recogniseWindowText()) {
    out += std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + scriptNotation(r.text) + "\n";
  }
  return platform::writeHostFile(path, out);
}

void closeProgram() {
  if (run.closed) return;
  run.closed = true;
  platform::pushEvent(Event{EventType::Close});
}

// Runs commands until one hands the program events or has to wait.
void feed() {
  if (run.closed) {
    // The program keeps polling after the close: make sure it sees it.
    input.quitRequested = -1;
    return;
  }
  if (run.waiting) {
    if (platform::ticks() < run.waitUntil) return;
    run.waiting = false;
    const Command& held = run.commands[run.next - 1];
    if (held.op == Op::Hold) {
      pushKeyUp(held);
      return;
    }
  }
  if (run.gaveInput) {
    // Called with an empty queue: the program has taken every event.
    run.gaveInput = false;
    run.settleUntil = platform::ticks() + kSettleMs;
  }
  // A poll made while the program works is no wait for input: only checks
  // and interruptions go on; every other line waits for the work to end.
  const bool working = platform::pollingWhileWorking();
  if (!working) {
    run.workingSince.reset();
  } else if (!run.workingSince) {
    run.workingSince = std::chrono::steady_clock::now();
  }
  while (run.next < run.commands.size()) {
    const Command& c = run.commands[run.next];
    if (working && c.op != Op::Expect && c.op != Op::ExpectTitle && c.op != Op::Interrupt && !c.atOnce) return;
    if (working && c.atOnce && std::chrono::steady_clock::now() - *run.workingSince < kCloseInterruptDelay) return;
    // Pictures and texts are taken of a settled window too, so they show
    // what the last input made of it.
    if ((isInput(c.op) && !c.atOnce) || c.op == Op::Shot || c.op == Op::Text) {
      if (platform::ticks() < run.settleUntil) return;
      run.gaveInput = isInput(c.op);
    }
    switch (c.op) {
      case Op::Clipboard:
        // Another program's copy: the text as that program put it.
        platform::setClipboardText(c.text);
        ++run.next;
        continue;
      case Op::Expect:
      case Op::ExpectTitle:
      case Op::ExpectClipboard: {
        std::string clipboard;
        const bool holds = c.op == Op::Expect        ? textShown(c)
                           : c.op == Op::ExpectTitle ? platform::windowTitle() == c.text
                                                     : platform::clipboardText(clipboard) && clipboard == c.text;
        if (!holds) {
          const auto now = std::chrono::steady_clock::now();
          if (!run.expectSince) run.expectSince = now;
          if (now - *run.expectSince < kExpectPatience) return;  // let the program go on
          if (c.op == Op::Expect) {
            reportFailure(c, "the window shows:" + shownNear(c.y));
          } else if (c.op == Op::ExpectClipboard) {
            platform::clipboardText(clipboard);
            reportFailure(c, "the clipboard holds \"" + scriptNotation(clipboard) + "\"");
          } else {
            reportFailure(c, "the window is titled \"" + platform::cp437ToUtf8(platform::windowTitle()) + "\"");
          }
          closeProgram();
          return;
        }
        run.expectSince.reset();
        ++run.next;
        continue;
      }
      case Op::Shot:
      case Op::Text: {
        ++run.next;
        const bool written =
            c.op == Op::Shot
                ? platform::writePng(c.text, platform::presentedRgb(), platform::kWindowWidth, platform::kWindowHeight)
                : writeText(c.text);
        if (!written) {
          // A file the script cannot have is an error in the script.
          reportFailure(c, "cannot write " + c.text);
          run.scriptError = true;
          closeProgram();
          return;
        }
        continue;
      }
      default:
        break;
    }
    ++run.next;
    switch (c.op) {
      case Op::Key:
        pushKeyDown(c);
        pushKeyUp(c);
        return;
      case Op::Interrupt:
        // At once, without the settling of the other input lines: the key
        // a person presses to stop what the program is doing.
        pushKeyDown(c);
        pushKeyUp(c);
        run.gaveInput = true;
        return;
      case Op::Type:
        pushTyped(c.text);
        if (c.text.empty()) continue;
        return;
      case Op::Click:
      case Op::RClick: {
        const int button = c.op == Op::Click ? 1 : 2;
        if (c.ctrl) platform::pushEvent(keyEvent(EventType::KeyDown, platform::vk::Control));
        platform::pushEvent(mouseEvent(EventType::MouseMove, c.x, c.y, 0));
        platform::pushEvent(mouseEvent(EventType::MouseDown, c.x, c.y, button));
        platform::pushEvent(mouseEvent(EventType::MouseUp, c.x, c.y, button));
        if (c.ctrl) platform::pushEvent(keyEvent(EventType::KeyUp, platform::vk::Control));
        return;
      }
      case Op::Press: {
        const int button = c.right ? 2 : 1;
        run.heldButtons |= button;
        platform::pushEvent(mouseEvent(EventType::MouseMove, c.x, c.y, 0));
        platform::pushEvent(mouseEvent(EventType::MouseDown, c.x, c.y, button));
        return;
      }
      case Op::Move:
        platform::pushEvent(mouseEvent(EventType::MouseMove, c.x, c.y, 0));
        return;
      case Op::Release:
        for (int button : {1, 2}) {
          if (run.heldButtons & button) platform::pushEvent(mouseEvent(EventType::MouseUp, input.mouseX, input.mouseY, button));
        }
        run.heldButtons = 0;
        return;
      case Op::Hold:
        pushKeyDown(c);
        run.waiting = true;
        run.waitUntil = platform::ticks() + static_cast<std::uint32_t>(c.ms);
        return;
      case Op::Wait:
        run.waiting = true;
        run.waitUntil = platform::ticks() + static_cast<std::uint32_t>(c.ms);
        return;
      case Op::Close:
        closeProgram();
        return;
      default:
        return;
    }
  }
  // The script is done: end the program as the title-bar close would, once
  // it has finished what it is working on.
  if (working || platform::ticks() < run.settleUntil) return;
  closeProgram();
}

}  // namespace

// --- Loading and finishing ---------------------------------------------------

bool loadScript(const std::string& hostPath) {
  std::string contents;
  if (!platform::readHostFile(hostPath, contents)) {
    std::fprintf(stderr, "%s: cannot read the script\n", hostPath.c_str());
    return false;
  }
  run = ScriptRun{};
  run.path = hostPath;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start <= contents.size()) {
    auto end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    ++lineNumber;
    std::string error;
    if (!parseLine(contents.substr(start, end - start), lineNumber, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", hostPath.c_str(), lineNumber, error.c_str());
      return false;
    }
    start = end + 1;
  }
  return true;
}

void startScript() { platform::setHeadlessFeeder(feed); }

int finishScript() {
  platform::setHeadlessFeeder(nullptr);
  if (!run.failed && run.next < run.commands.size()) {
    for (std::size_t i = run.next; i < run.commands.size(); ++i) {
      const Command& c = run.commands[i];
      if (c.op == Op::Expect || c.op == Op::ExpectTitle || c.op == Op::ExpectClipboard) {
        reportFailure(c, "the program ended before this line");
        break;
      }
    }
  }
  if (run.scriptError) return 2;
  return run.failed ? 1 : 0;
}

// --- Recognising text on the window ------------------------------------------

namespace {

// Glyphs that can start or continue a recognised run. Solid blocks, shades
// and line-drawing glyphs are left out: bevels and panels would match them
// everywhere.
bool recognisable(int code) {
  if (code == 0 || code == 32 || code == 255) return false;
  if (code >= 176 && code <= 223) return false;
  return true;
}

struct GlyphKey {
  std::uint8_t rows[16];
  bool operator==(const GlyphKey& o) const { return std::memcmp(rows, o.rows, 16) == 0; }
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : k.rows) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

const std::unordered_map<GlyphKey, int, GlyphKeyHash>& glyphTable() {
  static const auto table = [] {
    std::unordered_map<GlyphKey, int, GlyphKeyHash> map;
    for (int code = 255; code >= 1; --code) {
      if (!recognisable(code)) continue;
      GlyphKey key;
      bool ink = false;
      for (int row = 0; row < 16; ++row) {
        key.rows[row] = kFontList[code * 17 + 1 + row];
        ink = ink || key.rows[row];
      }
      if (!ink) continue;
      // Printable ASCII wins over a look-alike elsewhere in the set.
      auto it = map.find(key);
      if (it == map.end() || (code >= 32 && code < 127) || !(it->second >= 32 && it->second < 127)) map[key] = code;
    }
    return map;
  }();
  return table;
}

GlyphKey maskOf(int x, int y, std::uint8_t colour) {
  GlyphKey key{};
  for (int row = 0; row < 16; ++row) {
    std::uint8_t bits = 0;
    for (int col = 0; col < 8; ++col) {
      if (screen.window[y + row][x + col] == colour) bits |= static_cast<std::uint8_t>(0x80 >> col);
    }
    key.rows[row] = bits;
  }
  return key;
}

bool hasColour(int x, int y, std::uint8_t colour) {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col) {
      if (screen.window[y + row][x + col] == colour) return true;
    }
  }
  return false;
}

bool inWindow(int x, int y) { return x >= 0 && y >= 0 && x < kPageWidth && y < kShownHeight; }

bool colourAt(int x, int y, std::uint8_t colour) { return inWindow(x, y) && screen.window[y][x] == colour; }

// The glyph drawn at (x, y) in the given colour, or -1. Ink that runs on
// above or below the cell (also diagonally) belongs to a larger shape, not to
// a glyph.
int glyphAt(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x + 8 > kPageWidth || y + 16 > kShownHeight) return -1;
  const GlyphKey key = maskOf(x, y, colour);
  const auto& table = glyphTable();
  auto it = table.find(key);
  if (it == table.end()) return -1;
  for (int col = 0; col < 8; ++col) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> col);
    for (int dx = -1; dx <= 1; ++dx) {
      if ((key.rows[0] & bit) && colourAt(x + col + dx, y - 1, colour)) return -1;
      if ((key.rows[15] & bit) && colourAt(x + col + dx, y + 16, colour)) return -1;
    }
  }
  return it->second;
}

int inkCount(int code) {
  int n = 0;
  for (int row = 0; row < 16; ++row) n += std::popcount(static_cast<unsigned>(kFontList[code * 17 + 1 + row]));
  return n;
}

int topInkRow(int code) {
  for (int row = 0; row < 16; ++row) {
    if (kFontList[code * 17 + 1 + row]) return row;
  }
  return 16;
}

// A cell that holds only the upper part of a glyph can look like a smaller
// glyph (the upper dot of ":" is a "."): a lower cell in which the same ink
// is part of a glyph with more ink is the true place.
bool partOfAGlyphBelow(int x, int y, std::uint8_t colour, int code) {
  const int ink = inkCount(code);
  for (int dy = 1; dy <= topInkRow(code); ++dy) {
    const int below = glyphAt(x, y + dy, colour);
    if (below >= 0 && inkCount(below) > ink) return true;
  }
  return false;
}

// Does ink of the glyph at (x, y) in its leftmost (or rightmost) column touch
// more of the colour outside the cell? Then it is a piece of a line or of a
// picture, not a character.
bool runsOnSideways(int x, int y, std::uint8_t colour, int code, bool left) {
  const std::uint8_t bit = left ? 0x80 : 0x01;
  const int outside = left ? x - 1 : x + 8;
  for (int row = 0; row < 16; ++row) {
    if (!(kFontList[code * 17 + 1 + row] & bit)) continue;
    for (int dy = -1; dy <= 1; ++dy) {
      if (colourAt(outside, y + row + dy, colour)) return true;
    }
  }
  return false;
}

struct Cell {
  int x;
  int code;
  std::uint8_t colour;
};

}  // namespace

std::vector<TextRun> recogniseWindowText() {
  std::vector<TextRun> runs;
  static bool claimed[kShownHeight][kPageWidth];
  std::memset(claimed, 0, sizeof claimed);
  auto claim = [](int x, int y) {
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 8; ++col) claimed[y + row][x + col] = true;
    }
  };
  auto coloursOf = [](int x, int y, std::uint8_t (&colours)[4]) {
    int count = 0;
    for (int row = 0; row < 16 && count < 4; ++row) {
      for (int col = 0; col < 8 && count < 4; ++col) {
        const std::uint8_t c = screen.window[y + row][x + col];
        if (std::find(colours, colours + count, c) == colours + count) colours[count++] = c;
      }
    }
    return count;
  };
  for (int y = 0; y + 16 <= kShownHeight; ++y) {
    for (int x = 0; x + 8 <= kPageWidth; ++x) {
      if (claimed[y][x]) continue;
      std::uint8_t colours[4];
      const int count = coloursOf(x, y, colours);
      for (int i = 0; i < count; ++i) {
        const int first = glyphAt(x, y, colours[i]);
        if (first < 0 || partOfAGlyphBelow(x, y, colours[i], first)) continue;
        // The run: glyphs 8 pixels apart, with at most two blank cells
        // between them. A glyph right after the last one may be in another
        // colour (a hotkey letter, a highlighted word).
        std::vector<Cell> cells{{x, first, colours[i]}};
        std::vector<int> gaps{0};  // blank cells before each glyph
        std::uint8_t colour = colours[i];
        int cx = x + 8, blanks = 0;
        while (cx + 8 <= kPageWidth && blanks <= 2) {
          int g = glyphAt(cx, y, colour);
          if (g < 0 && blanks == 0) {
            std::uint8_t others[4];
            const int n = coloursOf(cx, y, others);
            for (int k = 0; k < n && g < 0; ++k) {
              if (others[k] == colour) continue;
              g = glyphAt(cx, y, others[k]);
              if (g >= 0) colour = others[k];
            }
          }
          if (g >= 0) {
            cells.push_back({cx, g, colour});
            gaps.push_back(blanks);
            blanks = 0;
          } else if (!hasColour(cx, y, colour)) {
            ++blanks;
          } else {
            break;
          }
          cx += 8;
        }
        for (const Cell& cell : cells) claim(cell.x, y);
        // Pieces of lines and pictures at either end are not text.
        std::size_t begin = 0, end = cells.size();
        while (begin < end && runsOnSideways(cells[begin].x, y, cells[begin].colour, cells[begin].code, true)) ++begin;
        while (end > begin &&
               runsOnSideways(cells[end - 1].x, y, cells[end - 1].colour, cells[end - 1].code, false)) {
          --end;
        }
        if (begin < end) {
          TextRun r{cells[begin].x, y, {}};
          for (std::size_t k = begin; k < end; ++k) {
            if (k > begin) r.text.append(static_cast<std::size_t>(gaps[k]), ' ');
            r.text += static_cast<char>(cells[k].code);
          }
          runs.push_back(std::move(r));
        }
        break;
      }
    }
  }
  return runs;
}

}  // namespace kestrune
