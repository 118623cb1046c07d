// Message text decoding.
//
// Sections: the decoder's state and its planes; putting characters and the
// word wrap; ANSI escape sequences; PCBoard "@" codes; the decoding loop;
// message cleaning; drawing; then the interface: decoding a text and the
// current message, plain lines, drawn lines.
#include "reading/message_text.h"

#include <algorithm>
#include <cstring>

#include "reading/message_base.h"
#include "screen/font_data.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

DecodedText decodedText;
bool ansiOn = true;
bool cleaningOn = true;
std::string searchText;

namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBlank = ' ';
constexpr std::int32_t kMinimumCapacity = 2000;  // bytes of each plane: 25 lines
constexpr std::int32_t kPlaneGrowthFactor = 4;   // plane bytes per text byte at the start
constexpr std::int32_t kPageLines = 25;          // cursor positions address 25-line pages
constexpr std::size_t kParameterBytes = 1024;    // kept of one escape sequence's parameters
constexpr std::int32_t kParameterLimit = 999999; // larger numbers read as this
constexpr int kCellHeight = 16;
constexpr int kCellWidth = 8;
constexpr int kDefaultForeground = 16;  // ColorComponent "Default ANSI Foreground"
constexpr int kDefaultBackground = 17;  // ColorComponent "Default ANSI Background"

// ---- The decoder's state and its planes ----------------------------------

struct Decoder {
  DecodedText& out;
  std::string_view text;
  bool ansi;
  std::size_t position = 0;
  std::int32_t col = 1, row = 1;  // 1-based; row is a line number of the planes
  std::int32_t savedCol = 1, savedRow = 1;
  std::uint8_t attribute = kDefaultAttribute;
  bool pcbCodesSeen = false;
  bool wrapPending = false;  // column 80 was written: the next character wraps first
  bool ansiSeen = false;     // an escape sequence was read: what follows may be drawn for a terminal
  bool linePositioned = false;  // the cursor was moved since the last line end
  std::size_t lookedAheadTo = 0;  // the text up to here was looked through for cursor moves,
  bool positionedAhead = false;   // and one lies ahead of the read position before the line end
  std::int32_t maxRow = kMaxDecodedLines;  // the last line the cursor may reach
  std::int32_t preparedLines = 0;  // lines from the first that hold text or blanks
  std::int32_t freshBelow = -1;    // a line beyond the text known to be untouched blanks
};

std::int32_t planeLines(const Decoder& d) {
  return std::min(d.out.characters.size(), d.out.attributes.size()) / kLineWidth;
}

void blankCells(Decoder& d, std::int32_t from, std::int32_t count, std::uint8_t attribute) {
  fillBytes(d.out.characters, from, count, kBlank);
  fillBytes(d.out.attributes, from, count, attribute);
}

// Grows both planes to hold at least `lines` lines: by one text length, or
// by half, or to what is asked, whichever is most, so that cursor moves far
// down cost one allocation and not one per text length.
bool holdLines(Decoder& d, std::int32_t lines) {
  if (lines <= planeLines(d)) return true;
  const std::int64_t have = std::int64_t{planeLines(d)} * kLineWidth;
  std::int64_t want = std::max({have + static_cast<std::int64_t>(d.text.size()), have + have / 2,
                                std::int64_t{lines} * kLineWidth});
  want = std::min(want, std::int64_t{d.maxRow + 1} * kLineWidth);
  resizeBlock(d.out.characters, static_cast<std::int32_t>(want));
  resizeBlock(d.out.attributes, static_cast<std::int32_t>(want));
  return lines <= planeLines(d);
}

// Makes lines [0, lines) readable: a line not yet reached holds 80 blanks
// with the default attribute.
void prepareLines(Decoder& d, std::int32_t lines) {
  lines = std::min(lines, planeLines(d));
  if (lines <= d.preparedLines) return;
  blankCells(d, d.preparedLines * kLineWidth, (lines - d.preparedLines) * kLineWidth, kDefaultAttribute);
  d.preparedLines = lines;
}

// After every byte: the cursor back inside the planes, the line below the
// cursor line blank, the line count up to the cursor.
void settleCursor(Decoder& d) {
  d.row = std::clamp(d.row, 1, d.maxRow);
  d.col = std::clamp(d.col, 1, kLineWidth);
  if (d.row < d.out.lineCount) return;
  if (!holdLines(d, d.row + 1)) {
    d.maxRow = planeLines(d) - 1;  // out of memory: the text goes on in the last line there is room for
    d.row = std::min(d.row, d.maxRow);
  }
  const std::int32_t below = d.row;  // 0-based index of the line under the cursor line
  prepareLines(d, below + 1);
  if (d.freshBelow != below) {
    blankCells(d, below * kLineWidth, kLineWidth, kDefaultAttribute);
    d.freshBelow = below;
  }
  d.out.lineCount = std::max(d.out.lineCount, d.row);
}

// ---- Putting characters and the word wrap --------------------------------

std::int32_t cellOffset(std::int32_t row, std::int32_t col) { return (row - 1) * kLineWidth + (col - 1); }

// Cursor moves: a line that holds one was laid out cell by cell.
bool movesCursor(std::uint8_t final) {
  return std::string_view("ABCDHfju").find(static_cast<char>(final)) != std::string_view::npos;
}

// Whether the rest of the line being read, up to its line end, moves the
// cursor. Each stretch of text is looked through once: the answer holds
// until the read position passes where the look stopped.
bool linePositionsAhead(Decoder& d) {
  if (!d.ansi) return false;
  if (d.position <= d.lookedAheadTo) return d.positionedAhead;
  const std::string_view t = d.text;
  std::size_t at = d.position;
  d.positionedAhead = false;
  while (at < t.size() && static_cast<std::uint8_t>(t[at]) != kCr) {
    if (static_cast<std::uint8_t>(t[at]) == kEsc && at + 1 < t.size() && t[at + 1] == '[') {
      at += 2;  // parameters, line ends among them, up to the final byte
      while (at < t.size() && static_cast<std::uint8_t>(t[at]) <= '@') ++at;
      if (at < t.size() && movesCursor(static_cast<std::uint8_t>(t[at]))) {
        d.positionedAhead = true;
        break;
      }
    }
    ++at;
  }
  d.lookedAheadTo = std::max(at, d.position);
  return d.positionedAhead;
}

// The block and line-drawing characters of code page 437 (shades, boxes,
// halves): what ANSI art is drawn with, and what prose hardly holds.
bool isDrawingCharacter(std::uint8_t c) { return c >= 176 && c <= 223; }

// Text laid out for an 80-column terminal relies on its wrap at the edge:
// a line that places the cursor, or ANSI art whose row runs on into the
// next. Everywhere else words wrap.
bool breaksHard(Decoder& d, const std::uint8_t* row, std::uint8_t next) {
  if (d.linePositioned || linePositionsAhead(d)) return true;
  if (!d.ansiSeen) return false;
  return isDrawingCharacter(next) || std::any_of(row, row + kLineWidth, isDrawingCharacter);
}

// A character follows one put in column 80: the word that crosses the edge
// moves to the next line; a line without a blank, or one that breaksHard,
// is broken hard.
void wrapLine(Decoder& d, std::uint8_t next) {
  std::uint8_t* chars = d.out.characters.span(cellOffset(d.row, 1), 2 * kLineWidth);
  std::uint8_t* attrs = d.out.attributes.span(cellOffset(d.row, 1), 2 * kLineWidth);
  d.col = 1;
  ++d.row;
  d.freshBelow = -1;
  if (!chars || !attrs || breaksHard(d, chars, next)) return;
  int blank = kLineWidth;  // 1-based column
  while (blank >= 1 && chars[blank - 1] != kBlank) --blank;
  if (blank < 1) return;
  const int moved = kLineWidth - blank;
  std::memmove(chars + kLineWidth, chars + blank, static_cast<std::size_t>(moved));
  std::memmove(attrs + kLineWidth, attrs + blank, static_cast<std::size_t>(moved));
  std::memset(chars + blank, kBlank, static_cast<std::size_t>(moved));
  std::memset(attrs + blank, d.attribute, static_cast<std::size_t>(moved));
  d.col = moved + 1;
}

// The wrap waits for the next character, so that a line of exactly 80
// columns and its line end make one line, not a broken word and two.
void putCharacter(Decoder& d, std::uint8_t c) {
  if (d.wrapPending) wrapLine(d, c);
  d.wrapPending = false;
  d.out.characters.set(cellOffset(d.row, d.col), c);
  d.out.attributes.set(cellOffset(d.row, d.col), d.attribute);
  if (d.col < kLineWidth) {
    ++d.col;
  } else {
    d.wrapPending = true;
  }
}

// ---- ANSI escape sequences ------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the leading digits of text (0 when there are none).
std::int32_t leadingValue(std::string_view text) {
  std::int32_t value = 0;
  for (std::size_t i = 0; i < text.size() && isDigit(text[i]); ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kParameterLimit);
  }
  return value;
}

// Line offset of the 25-line page that cursor positions and erasing address.
std::int32_t pageStart(const Decoder& d) {
  return std::max(kPageLines * (d.out.lineCount / kPageLines) - 1, 0);
}

void moveCursorTo(Decoder& d, std::string_view params) {
  const std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) {
    d.row = std::max(leadingValue(params), 1);
    d.col = 1;
  } else {
    d.row = std::max(leadingValue(params.substr(0, semicolon)), 1);
    d.col = std::max(leadingValue(params.substr(semicolon + 1)), 1);
  }
  d.row += pageStart(d);
}

// ESC [ n J: 0 from the cursor to the end of the page, 1 from the start of
// the page to the cursor, 2 the whole page; the cursor's cell included.
void erasePage(Decoder& d, std::int32_t n) {
  const std::int32_t page = pageStart(d);
  const std::int64_t first = std::int64_t{page} * kLineWidth;
  const std::int64_t last = std::int64_t{page + kPageLines} * kLineWidth - 1;
  const std::int64_t here = cellOffset(d.row, d.col);
  std::int64_t from = 0, to = -1;
  if (n == 0) from = here, to = last;
  if (n == 1) from = first, to = here;
  if (n == 2) from = first, to = last;
  const std::int32_t lines = std::min<std::int64_t>(to / kLineWidth + 1, std::int64_t{d.maxRow} + 1);
  if (to < from || !holdLines(d, lines)) return;
  prepareLines(d, lines);
  to = std::min<std::int64_t>(to, std::int64_t{planeLines(d)} * kLineWidth - 1);
  if (to >= from) blankCells(d, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to - from + 1), d.attribute);
  d.freshBelow = -1;
}

constexpr std::uint8_t kForegroundBits = 0x38;
constexpr std::uint8_t kBackgroundBits = 0x07;

std::uint8_t applyColourValue(std::uint8_t a, std::int32_t value) {
  if (value == 0) return kDefaultAttribute;
  if (value == 1) return a | kIntensityBit;
  if (value >= 30 && value <= 37) return static_cast<std::uint8_t>((a & ~kForegroundBits) | (value - 30) << 3);
  if (value >= 40 && value <= 47) return static_cast<std::uint8_t>((a & ~kBackgroundBits) | (value - 40));
  return a;  // 5 blink, 7 inverse, 8 hidden and the rest: not shown
}

void setColours(Decoder& d, std::string_view params) {
  d.out.colourUsed = true;
  while (true) {
    const std::size_t semicolon = params.find(';');
    d.attribute = applyColourValue(d.attribute, leadingValue(params.substr(0, semicolon)));
    if (semicolon == std::string_view::npos) return;
    params.remove_prefix(semicolon + 1);
  }
}

void applySequence(Decoder& d, std::uint8_t final, std::string_view params) {
  const std::int32_t n = leadingValue(params);
  const std::int32_t steps = std::max(n, 1);
  if (movesCursor(final)) {
    d.wrapPending = false;
    d.linePositioned = true;
  }
  switch (final) {
    case 'A': d.row = std::max(d.row - steps, 1); break;
    case 'B': d.row += steps; break;
    case 'C': d.col = std::min(d.col + steps, kLineWidth); break;
    case 'D': d.col = std::max(d.col - steps, 1); break;
    // Without parameters the first cell, as ESC [ 1 ; 1 H on every terminal.
    case 'H': case 'f': case 'j': moveCursorTo(d, params.empty() ? std::string_view("1;1") : params); break;
    case 'J': erasePage(d, n); break;
    case 'm': setColours(d, params); break;
    case 's': d.savedCol = d.col, d.savedRow = d.row; break;
    case 'u': d.col = d.savedCol, d.row = d.savedRow; break;
    default: break;
  }
}

// After ESC "[": parameter bytes up to the final byte (the first one above
// "@"). A sequence cut off by the end of the text has no final byte, and
// every byte it could end on is one that does nothing.
void readEscapeSequence(Decoder& d) {
  d.ansiSeen = true;
  char params[kParameterBytes];
  std::size_t kept = 0;
  while (d.position < d.text.size()) {
    const auto b = static_cast<std::uint8_t>(d.text[d.position++]);
    if (b > '@') {
      applySequence(d, b, std::string_view(params, kept));
      return;
    }
    if (kept < kParameterBytes) params[kept++] = static_cast<char>(b);
  }
}

// ---- PCBoard "@" codes ----------------------------------------------------

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// PC colour numbers (1 blue, 3 cyan, 4 red, 6 yellow) to ANSI ones, the
// intensity bit kept.
int ansiColourOf(int pc) {
  static constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc & 8) | kSwap[pc & 7];
}

// At an "@" with the read position after it; looks at no more than the six
// bytes that follow, fewer at the end of the text.
void pcboardCode(Decoder& d) {
  const std::string_view next = d.text.substr(d.position, 6);
  if (next.starts_with('X')) {
    const int background = next.size() >= 3 ? hexValue(next[1]) : -1;
    const int foreground = next.size() >= 3 ? hexValue(next[2]) : -1;
    if (background < 0 || foreground < 0) return putCharacter(d, '@');
    d.attribute = static_cast<std::uint8_t>(ansiColourOf(foreground) * 8 + ansiColourOf(background) % 8);
    d.out.colourUsed = d.pcbCodesSeen = true;
    d.position += 3;
  } else if (next.starts_with("CLS")) {
    d.pcbCodesSeen = true;
    d.position += 3;
  } else if (next.starts_with("NOMORE")) {
    d.pcbCodesSeen = true;
    d.position += 6;
  } else if (!(d.pcbCodesSeen && next.starts_with(' '))) {
    putCharacter(d, '@');
  }
}

// ---- The decoding loop ----------------------------------------------------

void decodeByte(Decoder& d, std::uint8_t b) {
  if (b == kCr) {
    ++d.row;
    d.col = 1;
    d.wrapPending = false;
    d.linePositioned = false;
  } else if (b == kTab) {
    // From column 80 a tab stays there, and a wrap waiting there still comes.
    d.col = std::min(5 * ((d.col + 1) / 5) + 5, kLineWidth);
  } else if (b == kEsc && d.ansi) {
    if (d.position < d.text.size() && d.text[d.position] == '[') {
      ++d.position;
      readEscapeSequence(d);
    } else {
      putCharacter(d, kEsc);  // a lone ESC shows as its glyph; what follows is text
    }
  } else if (b == '@' && d.ansi) {
    pcboardCode(d);
  } else {
    putCharacter(d, b);
  }
}

bool allocatePlanes(Decoder& d) {
  const std::int64_t wanted = std::max<std::int64_t>(
      std::min<std::int64_t>(std::int64_t{kPlaneGrowthFactor} * d.text.size(), std::int64_t{d.maxRow + 1} * kLineWidth),
      kMinimumCapacity);
  for (const std::int64_t capacity : {wanted, std::int64_t{kMinimumCapacity}}) {
    allocBlock(d.out.characters, static_cast<std::int32_t>(capacity));
    allocBlock(d.out.attributes, static_cast<std::int32_t>(capacity));
    if (planeLines(d) >= kMinimumCapacity / kLineWidth) return true;
  }
  return false;
}

// ---- Message cleaning -----------------------------------------------------

// Empty, or a control line (FidoNet kludges start with ^A). ESC is no
// control here: with ANSI decoding off a line of escape sequences is what
// the user asked to see.
bool isBlankLine(const DecodedText& text, std::int32_t n) {
  const std::string line = messageLine(text, n);
  return line.empty() || (static_cast<std::uint8_t>(line[0]) < 32 && line[0] != kEsc);
}

bool containsUpper(const std::string& line, std::string_view word) {
  return upperText(line).find(word) != std::string::npos;
}

// The line after a leading Internet header block (news "Path:" or mail
// "Received:" lines together with a "From:" line, ended by a blank line), or
// 0 when the text does not start with one.
std::int32_t afterHeaderBlock(const DecodedText& text) {
  bool route = false, from = false;
  for (std::int32_t n = 0; n < text.lineCount; ++n) {
    const std::string line = messageLine(text, n);
    route = route || containsUpper(line, "PATH:") || containsUpper(line, "RECEIVED: ");
    from = from || containsUpper(line, "FROM:");
    if (isBlankLine(text, n)) {
      // A header block with nothing after it stays: the message would be empty.
      return route && from && n + 1 < text.lineCount ? n + 1 : 0;
    }
  }
  return 0;
}

// The control lines of today's boards: "@MSGID:" and its kind where the
// text starts, ^A lines (FidoNet kludges) anywhere. Cut from the text
// before it is decoded, since a long one wraps onto lines of its own.
bool isAtKludge(std::string_view line) {
  static constexpr std::string_view kAtKludges[] = {"@MSGID:", "@REPLY:", "@TZ:", "@VIA:", "@REPLYTO:"};
  for (std::string_view kludge : kAtKludges) {
    if (line.substr(0, kludge.size()) == kludge) return true;
  }
  return false;
}

constexpr char kKludgeMark = '\x01';

bool holdsKludgeLines(std::string_view text) {
  return text.find(kKludgeMark) != std::string_view::npos || (!text.empty() && text.front() == '@');
}

std::string withoutKludgeLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool top = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t cr = text.find('\r', at);
    const std::size_t next = cr == std::string_view::npos ? text.size() : cr + 1;
    const std::string_view line = text.substr(at, (cr == std::string_view::npos ? text.size() : cr) - at);
    const bool control = !line.empty() && line.front() == kKludgeMark;
    top = top && (control || isAtKludge(line));
    if (!control && !top) out.append(text.substr(at, next - at));
    at = next;
  }
  return out;
}

void cleanMessage(DecodedText& text) {
  std::int32_t start = afterHeaderBlock(text);
  while (start < text.lineCount - 1 && isBlankLine(text, start)) ++start;
  std::int32_t end = text.lineCount - 1;
  while (end > start && isBlankLine(text, end)) --end;
  const std::int32_t kept = end - start + 1;
  moveBytes(text.characters, start * kLineWidth, text.characters, 0, kept * kLineWidth);
  moveBytes(text.attributes, start * kLineWidth, text.attributes, 0, kept * kLineWidth);
  text.lineCount = kept;
}

// ---- Drawing --------------------------------------------------------------

std::uint8_t glyphRow(int code, int row) {
  return screen.font.held ? screen.font.get(code * 16 + row) : static_cast<std::uint8_t>(kFontList[code * 17 + 1 + row]);
}

// The 80 glyphs of one line in the strip, 80 bytes per pixel row.
void composeStrip(std::uint8_t* strip, const std::uint8_t* chars) {
  std::memset(strip, 0, kLineWidth * kCellHeight);
  if (!chars) return;
  for (int cell = 0; cell < kLineWidth; ++cell) {
    for (int row = 0; row < kCellHeight; ++row) strip[row * kLineWidth + cell] = glyphRow(chars[cell], row);
  }
}

// Copies one cell of the strip to the draw page, clipped to the page.
void paintCell(const std::uint8_t* strip, int cell, std::int64_t y, std::uint8_t ink, std::uint8_t paper) {
  for (int row = 0; row < kCellHeight; ++row) {
    const std::int64_t py = y + row;
    if (py < 0 || py >= kPageHeight) continue;
    const std::uint8_t bits = strip[row * kLineWidth + cell];
    std::uint8_t* out = pageRow(screen.drawPage, static_cast<int>(py)) + cell * kCellWidth;
    for (int col = 0; col < kCellWidth; ++col) out[col] = (bits & (0x80 >> col)) ? ink : paper;
  }
}

void highlightMatches(const DecodedText& text, std::int32_t n, int y) {
  if (searchText.empty()) return;
  const std::string wanted = upperText(searchText);
  const std::string line = messageLine(text, n);
  const std::string upper = upperText(line);
  auto* page = screen.pages + drawPageOffset();
  for (std::size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
    drawTextOn(page, kPageHeight, static_cast<int>(at) * kCellWidth, y, Highlight, static_cast<int>(wanted.size()),
               line.substr(at, wanted.size()));
  }
}

}  // namespace

void decodeText(std::string_view text, int flags, DecodedText& decoded) {
  std::string shown;
  if ((flags & DecodeCleaning) && holdsKludgeLines(text)) {
    shown = withoutKludgeLines(text);
    text = shown;
  }
  decoded.lineCount = 0;
  decoded.colourUsed = false;
  Decoder d{decoded, text, (flags & DecodeAnsi) != 0};
  d.maxRow = static_cast<std::int32_t>(std::min<std::int64_t>(kMaxDecodedLines, std::int64_t{kSpareDecodedLines} + text.size()));
  if (!allocatePlanes(d)) {
    freeBlock(decoded.characters);
    freeBlock(decoded.attributes);
    return;
  }
  prepareLines(d, kMinimumCapacity / kLineWidth);
  decoded.lineCount = 1;
  while (d.position < text.size()) {
    decodeByte(d, static_cast<std::uint8_t>(text[d.position++]));
    settleCursor(d);
  }
  if ((flags & DecodeCleaning) && decoded.lineCount > 1) cleanMessage(decoded);
  resizeBlock(decoded.characters, decoded.lineCount * kLineWidth);
  resizeBlock(decoded.attributes, decoded.lineCount * kLineWidth);
}

void decodeMessage() {
  MessageHeader& header = messageBase.header;
  if (!messageAt(messageBase.currentMessage, header)) header = MessageHeader{};
  decodeText(header.text, (ansiOn ? DecodeAnsi : 0) | (cleaningOn ? DecodeCleaning : 0), decodedText);
}

std::string messageLine(const DecodedText& decoded, std::int32_t n) {
  if (n < 0 || n >= decoded.lineCount) return "";
  const std::uint8_t* chars = decoded.characters.span(n * kLineWidth, kLineWidth);
  if (!chars) return "";
  int length = kLineWidth;
  while (length > 0 && chars[length - 1] == kBlank) --length;
  return std::string(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length));
}

std::string messageLine(std::int32_t n) { return messageLine(decodedText, n); }

void drawMessageLine(const DecodedText& decoded, std::int32_t n, std::int32_t top, int y0) {
  const std::int64_t y = y0 + std::int64_t{kCellHeight} * (std::int64_t{n} - top);
  if (y <= -kCellHeight || y >= kPageHeight) return;
  const bool shown = n >= 0 && n < decoded.lineCount;
  const std::uint8_t* chars = shown ? decoded.characters.span(n * kLineWidth, kLineWidth) : nullptr;
  const std::uint8_t* attrs = shown ? decoded.attributes.span(n * kLineWidth, kLineWidth) : nullptr;
  std::uint8_t local[kLineWidth * kCellHeight];
  std::uint8_t* strip = screen.stripBits.span(0, kLineWidth * kCellHeight);
  composeStrip(strip ? strip : local, chars);
  const bool coloured = decoded.colourUsed && attrs;
  for (int cell = 0; cell < kLineWidth; ++cell) {
    const int ink = coloured ? inkComponentOf(attrs[cell]) : kDefaultForeground;
    const int paper = coloured ? paperComponentOf(attrs[cell]) : kDefaultBackground;
    paintCell(strip ? strip : local, cell, y, static_cast<std::uint8_t>(paletteIndexOf(ink)),
              static_cast<std::uint8_t>(paletteIndexOf(paper)));
  }
  if (shown) highlightMatches(decoded, n, static_cast<int>(y));
}

void drawMessageLine(std::int32_t n, std::int32_t top, int y0) { drawMessageLine(decodedText, n, top, y0); }

}  // namespace kestrune
