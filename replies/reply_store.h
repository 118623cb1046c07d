// The reply store: REPLY.DAT in the work directory, its image in memory with
// an index of its records, and the one reply being written (CurrentReply),
// whose text is shown through an 80-column line index.
//
// REPLY.DAT is ReplyRecords back to back, no header, no terminator, sorted
// by the upper-cased recipient. ReplyRecord (little-endian):
//
//   OFFSET     SIZE   DESCRIPTION
//   0          4      recordLength, signed: bytes of the whole record, this
//                     field, the header and the text
//   4          2      flags: bit 0 private
//   6          2      areaNumber; 65535 for none
//   8          2      date: (year - 1980) * 512 + month * 32 + day
//   10         2      time: hour * 64 + minute
//   12         1+a    to, counted string
//   13+a       1+b    from, counted string
//   14+a+b     1+c    subject, counted string
//   15+a+b+c   rest   text to the end of the record; CR ends a paragraph,
//                     no line feeds, no terminator
//
// Damage: a recordLength below the header it holds, or reaching past the end
// of the file, ends the walk; the records before it stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memblock.h"

namespace kestrune {

constexpr int kReplyLengthOffset = 0;
constexpr int kReplyFlagsOffset = 4;
constexpr int kReplyAreaOffset = 6;
constexpr int kReplyDateOffset = 8;
constexpr int kReplyTimeOffset = 10;
constexpr int kReplyStringsOffset = 12;
constexpr int kMinReplyRecordLength = kReplyStringsOffset + 3;  // three empty strings, no text
constexpr int kMaxReplyString = 255;
constexpr std::int32_t kNoReplyArea = 65535;
constexpr int kReplyPrivate = 1;
constexpr const char* kReplyFileName = "REPLY.DAT";

// The text: 80 columns, display lines 0 to 500, a buffer of 41000 bytes and
// 40000 bytes for text that is generated (500 lines of 80).
constexpr int kReplyLineWidth = 80;
constexpr int kLastReplyLine = 500;
constexpr int kLineIndexEntries = kLastReplyLine + 2;  // a start per line and the end of the last
constexpr std::int32_t kReplyTextSize = 41000;
constexpr std::int32_t kMaxGeneratedText = kLastReplyLine * kReplyLineWidth;

enum ReplySaveMode { ReplyAdd = 0, ReplyReplace = 1, ReplyDelete = 2 };

struct ReplyStore {
  std::int32_t count = 0;
  MemBlock data;                     // REPLY.DAT as read
  std::vector<std::int32_t> offsets;  // record i starts at offsets[i]
  std::int32_t currentIndex = 0;     // the reply selected in the reply menu
};

struct CurrentReply {
  std::int32_t flags = 0;
  std::int32_t areaNumber = kNoReplyArea;
  std::int32_t date = 0, time = 0;
  std::string to, from, subject;
  std::int32_t textLength = 0;  // bytes of editorBlocks.editorText in use
  std::int32_t lastLine = 0;    // the last display line
  std::int32_t firstRedraw = 0, lastRedraw = 0;  // lines the last wrap changed
  // The board's number of the message it answers; 0: none (REPLY.REF).
  std::int32_t reference = 0;
};

// A reply of the store as the packet writers take it: its record's fields
// and its text, the text also as its display lines (each as replyLine gives
// it after loadReply). Apart from the editor: reading one leaves the current
// reply and the editor's buffers alone.
struct ReplyRecord {
  std::int32_t flags = 0;
  std::int32_t areaNumber = kNoReplyArea;
  std::int32_t date = 0, time = 0;
  std::string to, from, subject;
  std::string text;  // cut to the reply buffer, as loadReply takes it
  std::vector<std::string> lines;
  std::int32_t reference = 0;  // the number of the message it answers; 0: none
};

extern ReplyStore replyStore;
extern CurrentReply currentReply;

// The clock's date and time as packed values: the stamp of a stored reply.
void stampNow(std::int32_t& date, std::int32_t& time);

// The store as when no REPLY.DAT was read, and an empty current reply.
void resetReplies();

std::string replyFilePath();

// Reads REPLY.DAT into the store; no file (or one of 12 bytes or less) is an
// empty store.
void loadReplyStore();
// Copies record n into the current reply and wraps its text; false when
// there is no record n.
bool loadReply(std::int32_t n);
// Stores the current reply (Add, Replace reply currentIndex) or removes reply
// currentIndex (Delete), rewriting REPLY.DAT whole and reloading it; the
// store's currentIndex is then the stored reply (0 after a delete). False,
// with the file and the selection as they were, when the file could not be
// written.
bool saveReplyStore(ReplySaveMode mode);
// Reply n of the store into out; false when there is no reply n.
bool storedReply(std::int32_t n, ReplyRecord& out);
// Adds the replies (their flags, area, strings and text) to the store in one
// rewrite of REPLY.DAT, each stamped with the clock and placed as adding
// them one after the other would; then reloads the store. False, with the
// file as it was, when it could not be written.
bool addReplies(const std::vector<ReplyRecord>& replies);
// The recipient and subject of record i, read from the image; empty outside.
std::string replyTo(std::int32_t i);
std::string replySubject(std::int32_t i);

// Rebuilds the line index, lastLine and the redraw range; cursorRow is the
// editor's cursor line (0 without an editor).
void wrapReplyText(std::int32_t cursorRow = 0);
// Offset of the first byte of display line n (0 <= n <= lastLine + 1).
std::int32_t lineStart(std::int32_t n);
// The bytes of display line n with its CR or blank; empty above lastLine.
std::string replyLine(std::int32_t n);
// The display lines of a text (cut to the reply buffer) as the wrap makes
// them, each as replyLine gives it.
std::vector<std::string> replyLines(const std::string& text);
// Every byte of the text lies on a display line.
bool wrapReachesEnd();

// Text as the program holds it from bytes of a text file or the clipboard:
// CR LF, lone LF and lone CR each become one CR.
std::string paragraphsOf(const std::string& bytes);
// Inserts as much of bytes at offset as keeps the text within the buffer and
// within the last display line, rewrapping; returns the bytes inserted.
std::int32_t insertReplyText(std::int32_t offset, const std::string& bytes, std::int32_t cursorRow = 0);
// The text becomes bytes, cut to the buffer; no rewrap.
void setReplyText(const std::string& bytes);
// Removes count bytes from offset (clamped to the text); no rewrap.
void removeReplyText(std::int32_t offset, std::int32_t count);
// The text bytes from..to (excluded), clamped to the text.
std::string replyTextBytes(std::int32_t from, std::int32_t to);
std::uint8_t replyTextByte(std::int32_t offset);

}  // namespace kestrune
