#include "platform/window.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <vector>

#include "platform/cp437.h"
#include "platform/program.h"
#include "platform/window_backend.h"
#include "platform/window_sdl.h"

namespace kestrune::platform {

namespace {

struct HeadlessState {
  std::deque<Event> queue;
  bool keys[256] = {};
  bool capsLock = false;
  std::uint32_t clock = 0;
  int beeps = 0;
  HeadlessFeeder feeder;
  bool clipboardHeld = false;
  std::string clipboard;  // UTF-8, as a desktop holds it
  bool working = false;  // the poll under way is one made while working
};

HeadlessState headless;

// --- The headless backend: events from a queue, a virtual clock -------------

bool headlessOpen(const std::string&) { return true; }
void headlessClose() {}
void headlessSetTitle(const std::string&) {}

bool headlessPoll(Event& event) {
  // The feeder runs at most once per poll, and only on an empty queue. If it pushes three events,
  // this poll returns the first and the next two polls drain the rest before it is called again.
  if (headless.queue.empty() && headless.feeder) headless.feeder();
  if (headless.queue.empty()) {
    // Time moves only while the program waits for input, so every run of a
    // script sees the same clock.
    if (!headless.working) ++headless.clock;
    return false;
  }
  event = headless.queue.front();
  headless.queue.pop_front();
  // The key table changes when an event is handed out, not when it is pushed, so keyIsDown agrees
  // with what the caller has already seen. A key number outside 0 to 255 is still delivered but
  // must not index the table.
  const bool known = event.key >= 0 && event.key < 256;
  if (event.type == EventType::KeyDown && known) headless.keys[event.key] = true;
  if (event.type == EventType::KeyUp && known) headless.keys[event.key] = false;
  return true;
}

bool headlessKeyIsDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && headless.keys[virtualKey]; }
bool headlessCapsLockOn() { return headless.capsLock; }
// The picture is kept by present() for every backend.
void headlessPresent(const std::uint8_t*) {}
std::uint32_t headlessTicks() { return headless.clock; }
void headlessIdle() {}
void headlessBeep() { ++headless.beeps; }
std::string headlessOpenError() { return {}; }
void headlessSetClipboard(const std::string& utf8) {
  headless.clipboard = utf8;
  headless.clipboardHeld = true;
}
// The text is copied even when nothing was ever set. The flag, not the length, tells the two cases
// apart, so a clipboard set to empty text counts as held.
bool headlessGetClipboard(std::string& utf8) {
  utf8 = headless.clipboard;
  return headless.clipboardHeld;
}
void headlessCaptureMouse(bool) {}

const WindowBackend headlessBackend{headlessOpen,      headlessClose,      headlessSetTitle, headlessPoll,
                                    headlessKeyIsDown, headlessCapsLockOn, headlessPresent,  headlessTicks,
                                    headlessIdle,      headlessBeep,       headlessOpenError,
                                    headlessSetClipboard, headlessGetClipboard, headlessCaptureMouse};

// --- The window --------------------------------------------------------------

Backend backend = Backend::Headless;
const WindowBackend* active = &headlessBackend;
bool opened = false;
std::string title;
// Made when first asked for: a headless run without screenshots never needs it.
std::vector<std::uint8_t> picture;
// The indices and palette the picture was last made from.
struct Shown {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWindowWidth * kWindowHeight, 0);
  std::uint8_t palette[kPaletteEntries * 3] = {};
  bool valid = false;
} shown;
// The rows of the picture whose colour is still to be made from shown.
std::bitset<kWindowHeight> staleRows;

// The colour of every byte a pixel can hold; indices past the palette show
// as entry 0.
struct ColourTable {
  std::uint8_t rgb[256][3];
};

ColourTable colourTable(const std::uint8_t* paletteRgb) {
  ColourTable table;
  for (int index = 0; index < 256; ++index) {
    // Entry 49 is the last one and occupies bytes 147 to 149 of the palette; index 50 would read
    // past its end, so it takes bytes 0 to 2 instead.
    const int entry = index < kPaletteEntries ? index : 0;
    std::copy_n(paletteRgb + entry * 3, 3, table.rgb[index]);
  }
  return table;
}

// SDL is loaded by the first window that needs it, never by a headless run;
// a load that failed says why in sdlLoadProblem.
const WindowBackend* sdlLoaded = nullptr;
std::string sdlLoadProblem;

const WindowBackend* sdlBackend() {
#ifdef KESTRUNE_HAVE_SDL
  if (!sdlLoaded) {
    std::string why;
    if (void* entry = shippedModuleEntry(kSdlWindowModule, kSdlWindowEntry, why))
      sdlLoaded = reinterpret_cast<SdlWindowEntry>(entry)();
    sdlLoadProblem = sdlLoaded ? std::string() : "The window library could not be loaded: " + why;
  }
#else
  sdlLoadProblem = "this build has no window backend (built without SDL)";
#endif
  return sdlLoaded;
}

const WindowBackend* backendTable(Backend wanted) {
  if (wanted == Backend::Sdl) return sdlBackend();
  return wanted == Backend::Headless ? &headlessBackend : nullptr;
}

}  // namespace

bool openWindow(Backend wanted, const std::string& titleCp437) {
  backend = wanted;
  title = titleCp437;
  const WindowBackend* table = backendTable(wanted);
  // Returning here leaves active on the earlier table, so it never becomes null and the other
  // calls stay callable.
  if (!table) return false;
  active = table;
  opened = active->open(titleCp437);
  return opened;
}

std::string windowOpenError() {
  if (backend == Backend::Sdl && !sdlLoaded) return sdlLoadProblem;
  return active->openError();
}

void closeWindow() {
  // Clearing opened makes a second close do nothing. The table stays selected, so the clock and
  // polling still go to the same backend afterwards.
  if (opened) active->close();
  opened = false;
}

Backend currentBackend() { return backend; }

void setWindowTitle(const std::string& titleCp437) {
  title = titleCp437;
  if (opened) active->setTitle(titleCp437);
}

std::string windowTitle() { return title; }

bool pollEvent(Event& event) { return active->poll(event); }

bool pollEventWhileWorking(Event& event) {
  // The poll function has no parameter for this, so the flag carries it to headlessPoll and to a
  // feeder, and it must be lowered again once the poll returns.
  headless.working = true;
  const bool got = active->poll(event);
  headless.working = false;
  return got;
}

bool pollingWhileWorking() { return headless.working; }
bool keyIsDown(int virtualKey) { return active->keyIsDown(virtualKey); }
bool capsLockOn() { return active->capsLockOn(); }

// The picture in colour, made from the indices of the rows that changed
// since it was last asked for: a headless run that takes no screenshot never
// pays for the colour of every frame.
const std::uint8_t* colourPicture() {
  // Rows never presented show palette entry 0 of a palette never set: black.
  if (picture.empty()) picture.assign(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 3, 0);
  if (staleRows.none()) return picture.data();
  const ColourTable colour = colourTable(shown.palette);
  for (int row = 0; row < kWindowHeight; ++row) {
    if (!staleRows.test(static_cast<std::size_t>(row))) continue;
    const std::uint8_t* from = shown.pixels.data() + row * kWindowWidth;
    std::uint8_t* out = picture.data() + static_cast<std::size_t>(row) * kWindowWidth * 3;
    for (int x = 0; x < kWindowWidth; ++x, out += 3) std::copy_n(colour.rgb[from[x]], 3, out);
  }
  staleRows.reset();
  return picture.data();
}

void present(const std::uint8_t* pixels, const std::uint8_t* paletteRgb) {
  // A progress panel or a moved cursor changes a few rows of the picture:
  // only rows that differ from the last picture are taken (and later turned
  // into colour), unless the palette changed too.
  const bool samePalette = shown.valid && std::equal(paletteRgb, paletteRgb + kPaletteEntries * 3, shown.palette);
  if (!samePalette) staleRows.set();
  for (int row = 0; row < kWindowHeight; ++row) {
    const std::uint8_t* from = pixels + row * kWindowWidth;
    std::uint8_t* last = shown.pixels.data() + row * kWindowWidth;
    if (samePalette && std::equal(from, from + kWindowWidth, last)) continue;
    std::copy_n(from, kWindowWidth, last);
    staleRows.set(static_cast<std::size_t>(row));
  }
  std::copy_n(paletteRgb, kPaletteEntries * 3, shown.palette);
  shown.valid = true;
  if (opened && active != &headlessBackend) active->present(colourPicture());
}

const std::uint8_t* presentedRgb() { return colourPicture(); }

std::uint32_t ticks() { return active->ticks(); }
void idle() { active->idle(); }
void beep() { active->beep(); }

void setClipboardText(const std::string& cp437) {
  std::string lines;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    // The CR of a pair is skipped and its LF copied on the next round, while a lone CR becomes LF:
    // "a", CR, LF, "b", CR, "c" ends up as three lines split by single LFs.
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    lines += cp437[i] == '\r' ? '\n' : cp437[i];
  }
  active->setClipboard(cp437ToUtf8(lines));
}

bool clipboardText(std::string& cp437) {
  std::string utf8;
  const bool held = active->getClipboard(utf8);
  // The caller's string is replaced even when the result is false.
  cp437 = utf8ToCp437(utf8);
  return held;
}

void captureMouse(bool on) { active->captureMouse(on); }

void setHeadlessFeeder(HeadlessFeeder feeder) { headless.feeder = std::move(feeder); }
void pushEvent(const Event& event) { headless.queue.push_back(event); }
// Sets the table at once, without an event; a later key event for the same key overwrites it when
// polled.
void setKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) headless.keys[virtualKey] = down;
}
void setCapsLock(bool on) { headless.capsLock = on; }
void advanceClock(std::uint32_t ms) { headless.clock += ms; }
int beepCount() { return headless.beeps; }

}  // namespace kestrune::platform
