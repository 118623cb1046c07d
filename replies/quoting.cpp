#include "replies/quoting.h"

#include <algorithm>

#include "config/help_viewer.h"
#include "platform/window.h"
#include "reading/message_base.h"
#include "reading/message_viewer.h"
#include "reading/message_text.h"
#include "replies/editor_blocks.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

QuoteView quoteView;

namespace {

constexpr int kRows = 25;
constexpr int kViewTop = 59;
constexpr int kRowHeight = 16;
constexpr Rect kView{0, kViewTop, 640, kViewTop + kRows * kRowHeight};
constexpr Rect kPanel{0, 0, 440, 59};
constexpr int kDragScrollMs = 35;
// Reformatted lines carry at most this much text behind their prefix.
constexpr std::size_t kQuoteTextWidth = 70;
constexpr std::size_t kSimpleLineWidth = 78;

struct QuoteButton {
  Rect area;
  const char* caption;
};
const QuoteButton kSimple{{440, 0, 540, 30}, "Simple"};
const QuoteButton kReformat{{440, 30, 540, 59}, "Reformat"};
const QuoteButton kAll{{540, 0, 640, 30}, "All"};
const QuoteButton kCancel{{540, 30, 640, 59}, "Cancel"};
const QuoteButton* const kButtons[] = {&kSimple, &kReformat, &kAll, &kCancel};

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string trimmedLeft(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// 1-based position of the last c at or before position p; 0 when none.
std::size_t lastAtOrBefore(const std::string& s, char c, std::size_t p) {
  for (std::size_t i = std::min(p, s.size()); i >= 1; --i) {
    if (s[i - 1] == c) return i;
  }
  return 0;
}

// 1-based position of a line's quote marker, 0 for an unquoted line.
std::size_t quoteMarker(const std::string& text) {
  std::size_t p = text.size() + 1, m = 0;
  for (;;) {
    m = lastAtOrBefore(text, '>', p);
    const std::size_t q = lastAtOrBefore(text, '<', m);
    // A ">" closing a "<" just before it, as in a grin tag, is no marker.
    if (m == 0 || q == 0 || q + 5 < m) break;
    p = q;
  }
  if (m == 0) {
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && trimmed(text.substr(0, colon)).empty()) m = colon + 1;
  }
  if (m > 0) {
    const std::size_t r = lastAtOrBefore(text, '>', m - 1);
    if (r == 0) {
      if (m > 5) m = 0;
    } else if (r + 5 < m) {
      m = r;
    }
  }
  return m;
}

// The two characters before the marker at most: JD in "JD> " and "JD>> ",
// AB in "AB-> ", "" in "> ".
std::string quoterOf(const std::string& text, std::size_t m) {
  std::size_t k = m;
  if (m > 2 && text[m - 2] == '>') k = m - 1;
  if (k >= 2 && text[k - 2] == '-') k = k - 1;
  const std::size_t c = k > 2 ? k - 2 : 1;
  return k > c ? trimmed(text.substr(c - 1, k - c)) : std::string();
}

// The characters from..to (0-based, both included) of text, clipped to it.
std::string piece(const std::string& text, std::int32_t from, std::int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<std::int32_t>(text.size()) - 1);
  return from <= to ? text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1)) : "";
}

// Takes one line of at most 70 characters off the front of the paragraph,
// cut at its last blank there or, for a longer word, after 70 characters.
// The paragraph never starts with a blank, so every line holds text.
void emitQuoteLine(std::string& out, const std::string& prefix, std::string& paragraph) {
  std::string line;
  if (paragraph.size() < kQuoteTextWidth) {
    line.swap(paragraph);
  } else {
    const std::size_t blank = paragraph.rfind(' ', kQuoteTextWidth - 1);
    const std::size_t cut = blank == std::string::npos || blank == 0 ? kQuoteTextWidth : blank;
    line = paragraph.substr(0, cut);
    paragraph = trimmedLeft(paragraph.substr(cut));
  }
  out += prefix + "> " + trimmed(line) + "\r";
}

}  // namespace

std::string quoteInitials(const std::string& fromName) {
  const std::string name = trimmed(fromName);
  if (name.empty()) return {};
  std::string initials = name.substr(0, 1) + " ";
  const std::size_t blank = name.find(' ');
  // A trimmed name never ends in a blank: a character follows it.
  if (blank != std::string::npos) initials[1] = name[blank + 1];
  if (initials[1] == '<') initials.pop_back();
  return initials;
}

std::string simpleQuoteText(const std::vector<std::string>& lines, const std::string& initials) {
  std::string out;
  for (const std::string& line : lines) out += (initials + "> " + line).substr(0, kSimpleLineWidth) + "\r";
  return out;
}

std::string reformatQuoteText(const std::vector<std::string>& lines, std::int32_t firstColumn,
                              std::int32_t lastColumn, const std::string& initials) {
  std::string out, paragraph, prefix, previousPrefix;
  // The current quoter's run put lines in: a change of quoter leaves an
  // empty line after it even when its paragraph ran out exactly. The empty
  // line goes in before the next quoter's first line, so a run with no text
  // adds none.
  bool runEmitted = false, separate = false;
  auto emit = [&](const std::string& by) {
    if (separate) out += "\r";
    separate = false;
    runEmitted = true;
    emitQuoteLine(out, by, paragraph);
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i];
    const std::int32_t from = i == 0 ? firstColumn : 0;
    const std::int32_t to = i + 1 == lines.size() ? lastColumn : static_cast<std::int32_t>(text.size()) - 1;
    const std::size_t m = quoteMarker(text);
    std::string taken;
    if (m == 0) {
      // An empty line does not end a paragraph.
      if (text.size() >= 2) {
        prefix = initials;
        taken = piece(text, from, to);
      }
    } else {
      prefix = quoterOf(text, m);
      taken = piece(text, std::max(from, static_cast<std::int32_t>(m)), to);
    }
    if (prefix != previousPrefix) {
      while (!paragraph.empty()) emit(previousPrefix);
      separate = separate || runEmitted;
      runEmitted = false;
    }
    paragraph = trimmed(paragraph + " " + trimmed(taken));
    while (paragraph.size() >= kQuoteTextWidth) emit(prefix);
    previousPrefix = prefix;
  }
  while (!paragraph.empty()) emit(prefix);
  return out;
}

namespace {

bool hasQuoteBlock() { return quoteView.blockStart >= 0 && quoteView.blockEnd >= quoteView.blockStart; }

void drawQuoteLine(std::int32_t n) {
  const QuoteView& v = quoteView;
  if (n < v.quoteTop || n >= v.quoteTop + kRows) return;
  drawMessageLine(n, v.quoteTop, kViewTop);
  const std::string text = messageLine(n);
  const int y = kViewTop + kRowHeight * (n - v.quoteTop);
  if (hasQuoteBlock() && n < v.lineCount) {
    const std::int32_t first = std::max(v.blockStart - kLineWidth * n, 0);
    const std::int32_t last = std::min(v.blockEnd - kLineWidth * n, static_cast<std::int32_t>(text.size()) - 1);
    if (first <= last) drawText(8 * first, y, Block1Inverse, last - first + 1, piece(text, first, last));
  }
  if (v.dragRow == n && v.dragColumn >= 0 && v.dragColumn < kLineWidth) {
    const auto column = static_cast<std::size_t>(v.dragColumn);
    drawText(8 * v.dragColumn, y, Block2Inverse, 1, column < text.size() ? text.substr(column, 1) : " ");
  }
}

void drawQuoteRows() {
  setDrawPage(1);
  for (std::int32_t r = 0; r < kRows; ++r) drawQuoteLine(quoteView.quoteTop + r);
}

void drawQuoteView() {
  drawQuoteRows();
  copyRect(1, 0, kShownArea);
}

void drawQuoteScreen() {
  setDrawPage(1);
  clearPage();
  drawButton(kPanel, "Quote Menu");
  for (const QuoteButton* b : kButtons) drawButton(b->area, b->caption, ButtonHotkey);
  setScreenTitle(" - Quote Menu");
  drawQuoteView();
}

// Rows move by one line: the rows that stay are moved, the new one drawn.
void scrollUp() {
  QuoteView& v = quoteView;
  --v.quoteTop;
  moveRect({0, kViewTop, 640, kViewTop + (kRows - 1) * kRowHeight}, kRowHeight);
  drawQuoteLine(v.quoteTop);
}

void scrollDown() {
  QuoteView& v = quoteView;
  ++v.quoteTop;
  moveRect({0, kViewTop + kRowHeight, 640, kViewTop + kRows * kRowHeight}, -kRowHeight);
  drawQuoteLine(v.quoteTop + kRows - 1);
}

std::int32_t lastPageTop() { return std::max(quoteView.lineCount - kRows, 0); }

// The decoded line and column under the pointer, held to the text.
void pointerPosition(std::int32_t& row, std::int32_t& column) {
  const QuoteView& v = quoteView;
  column = std::max(input.mouseX / 8, 0);
  const std::int32_t y = input.mouseY - kViewTop;
  row = (y >= 0 ? y / kRowHeight : -1) + v.quoteTop;
  row = std::min({row, v.quoteTop + kRows, v.lineCount - 1});
  row = std::max(row, v.quoteTop - 1);
  column = std::min(column, static_cast<std::int32_t>(messageLine(row).size()));
}

void markAt(std::int32_t row, std::int32_t column) {
  quoteView.dragRow = row;
  quoteView.dragColumn = column;
}

void dragStep() {
  QuoteView& v = quoteView;
  std::int32_t row = 0, column = 0;
  pointerPosition(row, column);
  if (row < v.quoteTop) {
    if (v.quoteTop >= 1) {
      scrollUp();
      pause(kDragScrollMs);
    }
    row = v.quoteTop;
  } else if (row > v.quoteTop + kRows - 1) {
    if (v.quoteTop < v.lineCount - kRows + 1) {
      scrollDown();
      pause(kDragScrollMs);
    }
    row = v.quoteTop + kRows - 1;
  }
  column = std::max(input.mouseX / 8, 0);
  column = std::min(column, static_cast<std::int32_t>(messageLine(row).size()));
  markAt(row, column);
  const std::int32_t position = kLineWidth * row + column;
  if (v.blockStart == -1) v.blockStart = position;
  // The block only grows forward from where the drag began.
  v.blockEnd = std::max(position, v.blockStart);
  for (std::int32_t n = std::min(v.anchorRow, row); n <= std::max(v.anchorRow, row); ++n) drawQuoteLine(n);
  v.anchorRow = row;
  copyRect(1, 0, kView);
}

void quoteMouse() {
  QuoteView& v = quoteView;
  if (!(input.mouseButtons & kMouseLeft) || !kView.contains(input.mouseX, input.mouseY)) return;
  const std::uint32_t t0 = platform::ticks();
  v.blockStart = v.blockEnd = -1;
  std::int32_t row = 0, column = 0;
  pointerPosition(row, column);
  markAt(row, column);
  v.anchorRow = row;
  drawQuoteView();
  v.blockStart = kLineWidth * row + column;
  v.blockEnd = -1;
  // A click leaves only the start: no block.
  followDrag(t0, dragStep);
}

// "Simple" and "Reformat": the quote goes in at the editor's cursor after
// an empty line and with one after it, never glued to the text before it.
void insertQuote(bool reformat) {
  const QuoteView& v = quoteView;
  const std::int32_t firstLine = v.blockStart / kLineWidth, lastLine = v.blockEnd / kLineWidth;
  std::vector<std::string> lines;
  for (std::int32_t n = firstLine; n <= lastLine; ++n) lines.push_back(messageLine(n));
  const std::string initials = quoteInitials(messageBase.header.fromName);
  const std::int32_t c = editor.cursor;
  std::string quote;
  if (c >= 1 && replyTextByte(c - 1) != '\r') {
    quote = "\r\r";
  } else if (c >= 2 && replyTextByte(c - 2) != '\r') {
    quote = "\r";
  }
  quote += reformat ? reformatQuoteText(lines, v.blockStart - kLineWidth * firstLine,
                                        v.blockEnd - kLineWidth * lastLine, initials)
                    : simpleQuoteText(lines, initials);
  quote += "\r";
  // Bytes the editor never types: a board reads Escape as the start of a
  // colour sequence and 0x1A as the end of the message, and a NUL ends the
  // text for many readers.
  std::erase_if(quote, [](char b) { return b == '\0' || b == '\x1A' || b == '\x1B'; });
  // What would pass the generated text's limit or the last line is dropped.
  quote.resize(static_cast<std::size_t>(
      std::clamp(kMaxGeneratedText - currentReply.textLength, 0, static_cast<std::int32_t>(quote.size()))));
  editor.cursor += insertReplyText(c, quote, editor.cursorRow);
}

}  // namespace

void resetQuoteView() { quoteView = QuoteView{}; }

void quoteMenu() {
  QuoteView& v = quoteView;
  decodeViewedMessage();
  v.blockStart = v.blockEnd = -1;
  v.lineCount = decodedText.lineCount;
  // Another message since the last use may be shorter.
  v.quoteTop = std::clamp(v.quoteTop, 0, lastPageTop());
  drawQuoteScreen();
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Quote Menu");
    const bool reformat = buttonActivated(kReformat.area, kReformat.caption, ButtonHotkey);
    if (reformat || buttonActivated(kSimple.area, kSimple.caption, ButtonHotkey)) {
      if (hasQuoteBlock()) {
        insertQuote(reformat);
        return;
      }
      promptOk("No Block Selected");
    } else if (buttonActivated(kAll.area, kAll.caption, ButtonHotkey)) {
      // Every line up to the last that holds text: the cleaned text ends on
      // its last line, so none is left out. No lines, no block.
      std::int32_t last = v.lineCount - 1;
      while (last > 0 && messageLine(last).empty()) --last;
      v.blockStart = last >= 0 ? 0 : -1;
      v.blockEnd = last >= 0 ? kLineWidth * (last + 1) - 1 : -1;
      drawQuoteView();
    } else if (buttonActivated(kCancel.area, kCancel.caption, ButtonHotkey)) {
      return;
    } else if (input.keyCode == KeyUp) {
      if (v.quoteTop >= 1) {
        scrollUp();
        copyRect(1, 0, kView);
      }
    } else if (input.keyCode == KeyDown) {
      if (v.quoteTop < v.lineCount - kRows) {
        scrollDown();
        copyRect(1, 0, kView);
      }
    } else if (input.keyCode == KeyPageUp || input.keyCode == KeyPageDown || input.keyCode == KeyHome ||
               input.keyCode == KeyEnd) {
      if (input.keyCode == KeyPageUp) v.quoteTop = std::max(v.quoteTop - kRows, 0);
      if (input.keyCode == KeyPageDown) v.quoteTop = std::max(std::min(lastPageTop(), v.quoteTop + kRows), 0);
      if (input.keyCode == KeyHome) v.quoteTop = 0;
      if (input.keyCode == KeyEnd) v.quoteTop = lastPageTop();
      drawQuoteView();
    } else if (input.keyChar == kCharTab) {
      v.quoteTop = 0;
      cleaningOn = !cleaningOn;
      decodeViewedMessage();
      v.blockStart = v.blockEnd = -1;
      v.dragRow = v.dragColumn = 0;
      v.lineCount = decodedText.lineCount;
      drawQuoteView();
    } else if (v.lineCount >= 1) {
      quoteMouse();
    }
  }
}

}  // namespace kestrune
