#include "platform/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/cp437.h"

namespace kestrune::platform::sdl {

namespace {

// PC virtual-key numbers beyond the ones the program names.
namespace pcvk {
constexpr int Clear = 12, Pause = 19, PrintScreen = 44, LeftWin = 91, RightWin = 92, Apps = 93,
              Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111,
              NumLock = 144, ScrollLock = 145, Semicolon = 186, Equals = 187, Comma = 188,
              Minus = 189, Period = 190, Slash = 191, Grave = 192, LeftBracket = 219,
              Backslash = 220, RightBracket = 221, Quote = 222, Oem102 = 226;
}  // namespace pcvk

// After this many empty polls in a row with nothing presented, a screen is
// waiting for the user: from then on idle() sleeps up to 1 ms (waking at once
// on input), so waiting costs almost no processor while busy stretches and
// bursts of events run at full speed.
constexpr int kBusyPollsBeforeSleep = 100;

struct State {
  SDL_Window* window = nullptr;
  int scale = 1;
  std::vector<std::uint8_t> picture;  // last RGB picture, for exposes
  std::deque<Event> pending;          // events made from one SDL event, still to hand out
  std::bitset<SDL_NUM_SCANCODES> delivered;  // key-downs handed out and not yet released
  Uint16 lastMod = 0;                 // modifiers as of the last key event handed out
  SDL_Keycode lastKey = 0;            // the layout's symbol of the last key pressed
  int emptyPolls = 0;
  bool audioTried = false;
  bool audioInitialised = false;
  SDL_AudioDeviceID audio = 0;
  std::string openError;  // why the last open failed
};

State state;

constexpr int kLargestScale = 4;

// The scale asked for: KESTRUNE_SCALE, 1 when unset or empty. A value that is
// not a scale is said once, not ignored in silence.
int scaleFromEnvironment() {
  const char* text = std::getenv("KESTRUNE_SCALE");
  if (!text || text[0] == '\0') return 1;
  if (text[0] >= '1' && text[0] <= '0' + kLargestScale && text[1] == '\0') return text[0] - '0';
  std::fprintf(stderr, "kestrune-reader: KESTRUNE_SCALE=\"%s\" is not a scale (1 to %d); using 1\n", text,
               kLargestScale);
  return 1;
}

// The largest scale up to the one wanted whose window fits the desktop
// (the part of the first screen that panels leave free), with a line saying
// so when it is smaller than the one wanted.
int fittingScale(int wanted) {
  SDL_Rect desktop{};
  if (wanted <= 1 || SDL_GetDisplayUsableBounds(0, &desktop) != 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (kWindowWidth * scale > desktop.w || kWindowHeight * scale > desktop.h)) --scale;
  if (scale < wanted) {
    std::fprintf(stderr, "kestrune-reader: KESTRUNE_SCALE=%d does not fit the desktop (%d x %d); using %d\n", wanted,
                 desktop.w, desktop.h, scale);
  }
  return scale;
}

// SDL falls back to drivers that draw nowhere when it finds no display; a
// window nobody sees would wait for its user forever.
bool isInvisibleDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The display the environment names ("DISPLAY=:0"), empty for none. A video
// driver chosen by name counts too (a console without X or Wayland).
std::string namedDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && value[0] != '\0') return std::string(name) + "=" + value;
  }
  return {};
}

int keypadVk(SDL_Scancode scancode, bool numLock) {
  // With Num Lock off the keypad is a second set of cursor keys, as on the PC.
  switch (scancode) {
    case SDL_SCANCODE_KP_0: return numLock ? pcvk::Numpad0 : vk::Insert;
    case SDL_SCANCODE_KP_1: return numLock ? pcvk::Numpad0 + 1 : vk::End;
    case SDL_SCANCODE_KP_2: return numLock ? pcvk::Numpad0 + 2 : vk::Down;
    case SDL_SCANCODE_KP_3: return numLock ? pcvk::Numpad0 + 3 : vk::PageDown;
    case SDL_SCANCODE_KP_4: return numLock ? pcvk::Numpad0 + 4 : vk::Left;
    case SDL_SCANCODE_KP_5: return numLock ? pcvk::Numpad0 + 5 : pcvk::Clear;
    case SDL_SCANCODE_KP_6: return numLock ? pcvk::Numpad0 + 6 : vk::Right;
    case SDL_SCANCODE_KP_7: return numLock ? pcvk::Numpad0 + 7 : vk::Home;
    case SDL_SCANCODE_KP_8: return numLock ? pcvk::Numpad0 + 8 : vk::Up;
    case SDL_SCANCODE_KP_9: return numLock ? pcvk::Numpad0 + 9 : vk::PageUp;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? pcvk::Decimal : vk::Delete;
    case SDL_SCANCODE_KP_ENTER: return vk::Enter;
    case SDL_SCANCODE_KP_PLUS: return pcvk::Add;
    case SDL_SCANCODE_KP_MINUS: return pcvk::Subtract;
    case SDL_SCANCODE_KP_MULTIPLY: return pcvk::Multiply;
    case SDL_SCANCODE_KP_DIVIDE: return pcvk::Divide;
    default: return 0;
  }
}

int namedKeyVk(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return vk::Backspace;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN:
    case SDLK_RETURN2: return vk::Enter;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::Alt;
    case SDLK_CAPSLOCK: return vk::CapsLock;
    case SDLK_PAGEUP: return vk::PageUp;
    case SDLK_PAGEDOWN: return vk::PageDown;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_PAUSE: return pcvk::Pause;
    case SDLK_PRINTSCREEN: return pcvk::PrintScreen;
    case SDLK_NUMLOCKCLEAR: return pcvk::NumLock;
    case SDLK_SCROLLLOCK: return pcvk::ScrollLock;
    case SDLK_LGUI: return pcvk::LeftWin;
    case SDLK_RGUI: return pcvk::RightWin;
    case SDLK_APPLICATION: return pcvk::Apps;
    case SDLK_SEMICOLON: return pcvk::Semicolon;
    case SDLK_EQUALS: return pcvk::Equals;
    case SDLK_COMMA: return pcvk::Comma;
    case SDLK_MINUS: return pcvk::Minus;
    case SDLK_PERIOD: return pcvk::Period;
    case SDLK_SLASH: return pcvk::Slash;
    case SDLK_BACKQUOTE: return pcvk::Grave;
    case SDLK_LEFTBRACKET: return pcvk::LeftBracket;
    case SDLK_BACKSLASH: return pcvk::Backslash;
    case SDLK_RIGHTBRACKET: return pcvk::RightBracket;
    case SDLK_QUOTE: return pcvk::Quote;
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F12 + 1 + (key - SDLK_F13);
  return 0;
}

// Keys whose symbol the layout does not name (e.g. letters of a non-Latin
// layout) fall back to their position on a US keyboard.
int positionVk(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return pcvk::Semicolon;
    case SDL_SCANCODE_EQUALS: return pcvk::Equals;
    case SDL_SCANCODE_COMMA: return pcvk::Comma;
    case SDL_SCANCODE_MINUS: return pcvk::Minus;
    case SDL_SCANCODE_PERIOD: return pcvk::Period;
    case SDL_SCANCODE_SLASH: return pcvk::Slash;
    case SDL_SCANCODE_GRAVE: return pcvk::Grave;
    case SDL_SCANCODE_LEFTBRACKET: return pcvk::LeftBracket;
    case SDL_SCANCODE_BACKSLASH: return pcvk::Backslash;
    case SDL_SCANCODE_RIGHTBRACKET: return pcvk::RightBracket;
    case SDL_SCANCODE_APOSTROPHE: return pcvk::Quote;
    case SDL_SCANCODE_NONUSBACKSLASH: return pcvk::Oem102;
    default: return 0;
  }
}

int vkFor(SDL_Scancode scancode, SDL_Keycode key, bool numLock) {
  if (int v = keypadVk(scancode, numLock)) return v;
  if (int v = namedKeyVk(key)) return v;
  return positionVk(scancode);
}

bool numLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

// Text typed with the right Alt key (or the layout's mode switch) held and
// the left Alt not: a character of the AltGr level when the key's own symbol
// is another one. On a US layout right Alt and a letter give the letter
// itself, which is an Alt combination, not typing.
bool isAltGrCharacter(const char* utf8) {
  const Uint16 mod = state.lastMod;
  if (!(mod & (KMOD_RALT | KMOD_MODE)) || (mod & KMOD_LALT)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  char32_t c = 0;
  if (p[0] < 0x80) {
    c = p[0];
  } else if ((p[0] >> 5) == 6 && p[1]) {
    c = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
  } else if ((p[0] >> 4) == 14 && p[1] && p[2]) {
    c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  } else {
    return true;  // beyond the Basic Plane: no key's own symbol
  }
  const auto own = static_cast<char32_t>(state.lastKey);
  const char32_t lower = c >= 'A' && c <= 'Z' ? c + 32 : c;
  return c != own && lower != own;
}

// The character the PC makes from a key press that SDL sends no text for.
int controlChar(int virtualKey, Uint16 mod) {
  switch (virtualKey) {
    case vk::Backspace: return 8;
    case vk::Tab: return 9;
    case vk::Enter: return (mod & KMOD_CTRL) ? 10 : 13;  // Ctrl+Enter is a line feed, as on the PC
    case vk::Escape: return 27;
    default: break;
  }
  // Ctrl keeps SDL from sending the blank as text; the editor centres a line with it.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && virtualKey == vk::Space) return 32;
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && virtualKey >= 'A' && virtualKey <= 'Z') {
    return virtualKey - 'A' + 1;
  }
  // Ctrl+Space still types a blank on the PC (the lists mark every entry
  // with it); SDL sends no text for it.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && virtualKey == vk::Space) return ' ';
  return 0;
}

int unscale(int coordinate) {
  // Floor, so positions left of or above the window (mouse capture) stay outside.
  return coordinate >= 0 ? coordinate / state.scale : -((-coordinate + state.scale - 1) / state.scale);
}

void storePixel(std::uint8_t* at, int bytesPerPixel, Uint32 pixel) {
  switch (bytesPerPixel) {
    case 4: {
      const Uint32 value = pixel;
      std::memcpy(at, &value, 4);
      break;
    }
    case 3:
      // SDL's own layout of 24-bit pixels follows the byte order.
      if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        at[0] = static_cast<std::uint8_t>(pixel);
        at[1] = static_cast<std::uint8_t>(pixel >> 8);
        at[2] = static_cast<std::uint8_t>(pixel >> 16);
      } else {
        at[0] = static_cast<std::uint8_t>(pixel >> 16);
        at[1] = static_cast<std::uint8_t>(pixel >> 8);
        at[2] = static_cast<std::uint8_t>(pixel);
      }
      break;
    case 2: {
      const Uint16 value = static_cast<Uint16>(pixel);
      std::memcpy(at, &value, 2);
      break;
    }
    default:
      at[0] = static_cast<std::uint8_t>(pixel);
      break;
  }
}

void blitPicture() {
  if (!state.window || state.picture.empty()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (!surface) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;

  const int bytesPerPixel = surface->format->BytesPerPixel;
  const int scale = state.scale;
  const int columns = std::min(kWindowWidth, surface->w / scale);
  const int rows = std::min(kWindowHeight, surface->h / scale);
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  // Neighbouring pixels mostly share a colour, so one mapping serves a run.
  Uint32 lastRgb = 0xFFFFFFFFu, lastPixel = 0;
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* line = base + static_cast<std::ptrdiff_t>(y) * scale * surface->pitch;
    const std::uint8_t* source = state.picture.data() + static_cast<std::size_t>(y) * kWindowWidth * 3;
    for (int x = 0; x < columns; ++x) {
      const Uint32 rgb = (Uint32{source[0]} << 16) | (Uint32{source[1]} << 8) | source[2];
      if (rgb != lastRgb) {
        lastRgb = rgb;
        lastPixel = SDL_MapRGB(surface->format, source[0], source[1], source[2]);
      }
      for (int i = 0; i < scale; ++i) storePixel(line + (x * scale + i) * bytesPerPixel, bytesPerPixel, lastPixel);
      source += 3;
    }
    const std::size_t lineBytes = static_cast<std::size_t>(columns) * scale * bytesPerPixel;
    for (int i = 1; i < scale; ++i) std::memcpy(line + i * surface->pitch, line, lineBytes);
  }

  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(state.window);
}

// Turns one SDL event into the program's events; false when it means nothing.
bool translate(const SDL_Event& sdlEvent, Event& event) {
  switch (sdlEvent.type) {
    case SDL_QUIT:
      event.type = EventType::Close;
      return true;
    case SDL_WINDOWEVENT:
      switch (sdlEvent.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event.type = EventType::Close;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          blitPicture();
          event.type = EventType::Paint;
          return true;
        default:
          return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& keysym = sdlEvent.key.keysym;
      state.lastMod = keysym.mod;
      const bool down = sdlEvent.type == SDL_KEYDOWN;
      if (down) state.lastKey = keysym.sym;
      if (keysym.scancode >= 0 && keysym.scancode < SDL_NUM_SCANCODES) state.delivered[keysym.scancode] = down;
      const int virtualKey = vkFor(keysym.scancode, keysym.sym, (keysym.mod & KMOD_NUM) != 0);
      if (virtualKey == 0) return false;
      event.type = down ? EventType::KeyDown : EventType::KeyUp;
      event.key = virtualKey;
      if (down) {
        if (int ch = controlChar(virtualKey, keysym.mod)) {
          Event character;
          character.type = EventType::Char;
          character.ch = ch;
          state.pending.push_back(character);
        }
      }
      return true;
    }
    case SDL_TEXTINPUT: {
      // Ctrl and Alt combinations are keys, not typing; Ctrl+letter is made
      // from the key-down instead. AltGr (the right Alt key of most layouts
      // outside the US) is typing when it makes another character than the
      // key's own: "@" and the backslash on a German keyboard.
      if ((state.lastMod & (KMOD_CTRL | KMOD_ALT)) && !isAltGrCharacter(sdlEvent.text.text)) return false;
      for (unsigned char byte : utf8ToCp437(sdlEvent.text.text)) {
        if (byte == 0) continue;
        Event character;
        character.type = EventType::Char;
        character.ch = byte;
        state.pending.push_back(character);
      }
      if (state.pending.empty()) return false;
      event = state.pending.front();
      state.pending.pop_front();
      return true;
    }
    case SDL_MOUSEMOTION:
      event.type = EventType::MouseMove;
      event.x = unscale(sdlEvent.motion.x);
      event.y = unscale(sdlEvent.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (sdlEvent.button.button != SDL_BUTTON_LEFT && sdlEvent.button.button != SDL_BUTTON_RIGHT) return false;
      event.type = sdlEvent.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      event.button = sdlEvent.button.button == SDL_BUTTON_LEFT ? 1 : 2;
      event.x = unscale(sdlEvent.button.x);
      event.y = unscale(sdlEvent.button.y);
      return true;
    default:
      return false;
  }
}

bool isModifierDown(const Uint8* keys, int count, SDL_Scancode left, SDL_Scancode right) {
  auto down = [&](SDL_Scancode s) { return (s < count && keys[s]) || state.delivered[s]; };
  return down(left) || down(right);
}

void closeAudio() {
  if (state.audio) SDL_CloseAudioDevice(state.audio);
  if (state.audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state.audio = 0;
  state.audioTried = false;
  state.audioInitialised = false;
}

bool open(const std::string& titleCp437) {
  if (state.window) return true;
  // A mail reader should not keep the screen saver away or unredirect a
  // compositor the way a game would.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The plain window framebuffer: exact pixels, and no hidden switch to an
  // OpenGL renderer that would replace the window after it was shown.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const std::string display = namedDisplay();
  if (display.empty()) {
    state.openError = "no display to open the window on (DISPLAY is not set)";
    return false;
  }
  // X alone is named: SDL's try of Wayland on the way would only print a complaint.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (display.rfind("DISPLAY=", 0) == 0 && (!wayland || wayland[0] == '\0')) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const bool initialised = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!initialised || isInvisibleDriver(SDL_GetCurrentVideoDriver())) {
    state.openError = "no display to open the window on (none answers at " + display + ")";
    if (initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return false;
  }
  state.scale = fittingScale(scaleFromEnvironment());
  state.window = SDL_CreateWindow(cp437ToUtf8(titleCp437).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  kWindowWidth * state.scale, kWindowHeight * state.scale, SDL_WINDOW_SHOWN);
  if (!state.window) {
    state.openError = std::string("cannot open the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return false;
  }
  state.picture.clear();
  state.pending.clear();
  state.delivered.reset();
  state.lastMod = static_cast<Uint16>(SDL_GetModState());
  state.emptyPolls = 0;
  SDL_StartTextInput();
  return true;
}

std::string openError() { return state.openError; }

void close() {
  if (!state.window) return;
  closeAudio();
  SDL_StopTextInput();
  SDL_DestroyWindow(state.window);
  state.window = nullptr;
  state.picture.clear();
  state.pending.clear();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void setTitle(const std::string& titleCp437) {
  if (state.window) SDL_SetWindowTitle(state.window, cp437ToUtf8(titleCp437).c_str());
}

bool poll(Event& event) {
  if (!state.window) return false;
  event = Event{};
  if (!state.pending.empty()) {
    event = state.pending.front();
    state.pending.pop_front();
    state.emptyPolls = 0;
    return true;
  }
  SDL_Event sdlEvent;
  while (SDL_PollEvent(&sdlEvent)) {
    if (translate(sdlEvent, event)) {
      state.emptyPolls = 0;
      return true;
    }
    event = Event{};
  }
  ++state.emptyPolls;
  return false;
}

bool keyIsDown(int virtualKey) {
  if (!state.window) return false;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  // The modifiers are asked after every poll: answer them without a scan.
  switch (virtualKey) {
    case vk::Shift: return isModifierDown(keys, count, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    case vk::Control: return isModifierDown(keys, count, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    case vk::Alt: return isModifierDown(keys, count, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    default: break;
  }
  // A key handed out as down counts as down until its key-up is handed out,
  // so a tap that starts and ends within one batch of events is not lost.
  const bool numLock = numLockOn();
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    if (!((code < count && keys[code]) || state.delivered[code])) continue;
    const auto scancode = static_cast<SDL_Scancode>(code);
    if (vkFor(scancode, SDL_GetKeyFromScancode(scancode), numLock) == virtualKey) return true;
  }
  return false;
}

bool capsLockOn() { return (SDL_GetModState() & KMOD_CAPS) != 0; }

void setClipboard(const std::string& utf8) {
  if (state.window) SDL_SetClipboardText(utf8.c_str());
}

void captureMouse(bool on) {
  if (state.window) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

bool getClipboard(std::string& utf8) {
  utf8.clear();
  if (!state.window || !SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  utf8 = text;
  SDL_free(text);
  return true;
}

void present(const std::uint8_t* rgb) {
  if (!state.window) return;
  state.picture.assign(rgb, rgb + static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 3);
  state.emptyPolls = 0;
  blitPicture();
}

std::uint32_t ticks() { return SDL_GetTicks(); }

void idle() {
  if (!state.window || !state.pending.empty() || state.emptyPolls < kBusyPollsBeforeSleep) return;
  // Not SDL_WaitEventTimeout: its wake-up message goes to the window over a
  // second X connection and can arrive after the window is gone, which Xlib
  // answers with BadWindow and the end of the program.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  SDL_Delay(1);
}

void beep() {
  if (!state.window) return;
  if (!state.audioTried) {
    state.audioTried = true;
    state.audioInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (state.audioInitialised) {
      SDL_AudioSpec wanted{};
      wanted.freq = 22050;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = 1;
      wanted.samples = 512;
      state.audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    }
  }
  if (!state.audio) return;
  // 100 ms of an 800 Hz square wave.
  constexpr int kRate = 22050, kTone = 800, kSamples = kRate / 10;
  std::vector<Sint16> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) samples[i] = ((i * kTone * 2 / kRate) % 2) ? 4000 : -4000;
  SDL_ClearQueuedAudio(state.audio);
  SDL_QueueAudio(state.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  SDL_PauseAudioDevice(state.audio, 0);
}

}  // namespace

}  // namespace kestrune::platform::sdl

extern "C" const kestrune::platform::WindowBackend* kestrune_sdl_window_backend() {
  namespace sdl = kestrune::platform::sdl;
  static const kestrune::platform::WindowBackend backend{
      sdl::open,       sdl::close,   sdl::setTitle, sdl::poll,      sdl::keyIsDown,     sdl::capsLockOn,
      sdl::present,    sdl::ticks,   sdl::idle,     sdl::beep,      sdl::openError,     sdl::setClipboard,
      sdl::getClipboard, sdl::captureMouse};
  return &backend;
}
