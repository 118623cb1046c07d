/*
 * Turns the archived messages of one board's area into a single mbox string and saves it to a file
 * the user picks. archiveAreaMbox reads the rows from the archive's database and builds each
 * message with the small helpers: one Stamp feeds both date forms, and names, subjects and text
 * leave code page 437 on the way out. askExportArchiveArea settles board, area and path first,
 * then has the whole text built in memory before the file is opened.
 */
#include "reading/archive_export.h"

#include <cstdio>

#include "core/packed_date.h"
#include "platform/cp437.h"
#include "platform/database.h"
#include "platform/dosfs.h"
#include "reading/archive.h"
#include "reading/area_index.h"
#include "reading/message_base.h"
#include "reading/message_export.h"
#include "screen/promptbox.h"

namespace kestrune {

namespace {

using platform::Statement;
using platform::StepResult;

const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The day of the week, 0 for Sunday: 1970-01-01 was a Thursday.
int weekday(int y, int m, int d) {
  const std::int64_t days = archiveDaysFromCivil(y, m, d);
  // Day 0 gives 11 % 7 = 4, Thursday. Before 1970 the remainder can be as low as -6, so 4 plus a
  // whole week is added to keep the result within 0 to 6.
  return static_cast<int>(((days % 7) + 11) % 7);
}

// The defaults stand for a packed date of 0: 1980-01-01, which was a Tuesday (2).
struct Stamp {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, week = 2;
};

Stamp stampOf(std::uint16_t date, std::uint16_t time) {
  Stamp s;
  if (date != 0) {
    s.year = packedYear(date);
    // The month is used as an index into kMonths (month - 1), so anything outside 1 to 12 becomes
    // January.
    s.month = packedMonth(date) >= 1 && packedMonth(date) <= 12 ? packedMonth(date) : 1;
    s.day = packedDay(date) >= 1 ? packedDay(date) : 1;
  }
  s.hour = packedHour(time) % 24;
  s.minute = packedMinute(time) % 60;
  s.week = weekday(s.year, s.month, s.day);
  return s;
}

std::string fromLineDate(const Stamp& s) {
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:00 %04d", kDays[s.week], kMonths[s.month - 1], s.day, s.hour,
                s.minute, s.year);
  return text;
}

std::string headerDate(const Stamp& s) {
  char text[48];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:00 +0000", kDays[s.week], s.day, kMonths[s.month - 1],
                s.year, s.hour, s.minute);
  return text;
}

// A header value on one line: line ends and other control bytes as blanks.
std::string headerValue(const std::string& text) {
  std::string plain = text;
  // A CR or LF left in would end the header early, and the rest would read as another header line.
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return platform::cp437ToUtf8(plain);
}

std::string envelopeName(const std::string& from) {
  std::string name;
  for (const char c : from) {
    const auto u = static_cast<unsigned char>(c);
    // Only printable ASCII is kept and a run of blanks gives one "_", so that the name stays a
    // single word: " Al  Fox" becomes "Al_Fox".
    if (u > 32 && u < 127) name += c;
    if (u == ' ' && !name.empty() && name.back() != '_') name += '_';
  }
  return name.empty() ? "unknown" : name;
}

// The text's lines in UTF-8, each ending in LF; "From " lines quoted.
std::string mboxBody(const std::string& text) {
  std::string out, line;
  auto endLine = [&] {
    const std::size_t quotes = line.find_first_not_of('>');
    // ">From x" has quotes = 1 and becomes ">>From x"; taking one ">" off restores it. An empty
    // line, or one of ">"s alone, gives npos and stays as it is.
    if (quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0) line.insert(0, ">");
    out += platform::cp437ToUtf8(line) + "\n";
    line.clear();
  };
  for (const char c : text) {
    // CR alone ends a line and LF is dropped, so CR LF does not make two lines.
    if (c == '\r') {
      endLine();
    } else if (c != '\n') {
      line += c;
    }
  }
  // A last line without its CR is still written.
  if (!line.empty()) endLine();
  return out;
}

}  // namespace

std::string archiveAreaMbox(std::int64_t board, std::int32_t areaNumber, std::int32_t& count) {
  count = 0;
  platform::Database* db = archiveDatabase();
  Statement s;
  std::string out;
  // Unknown dates have stamp 0 and so come first; id settles equal stamps. If the query cannot be
  // set up, the result is "" with a count of 0.
  if (!db || !db->prepare("SELECT fromName, toName, subject, date, time, messageId, inReplyTo, areaName, text"
                          " FROM messages WHERE board = ?1 AND areaNumber = ?2 ORDER BY stamp, id",
                          s) ||
      !s.bind(1, board) || !s.bind(2, areaNumber)) {
    return out;
  }
  while (s.step() == StepResult::Row) {
    const Stamp stamp = stampOf(static_cast<std::uint16_t>(s.columnInt(3)), static_cast<std::uint16_t>(s.columnInt(4)));
    out += "From " + envelopeName(s.columnBytes(0)) + " " + fromLineDate(stamp) + "\n";
    out += "From: " + headerValue(s.columnBytes(0)) + "\n";
    out += "To: " + headerValue(s.columnBytes(1)) + "\n";
    out += "Subject: " + headerValue(s.columnBytes(2)) + "\n";
    out += "Date: " + headerDate(stamp) + "\n";
    if (!s.columnIsNull(5)) out += "Message-ID: " + headerValue(s.columnBytes(5)) + "\n";
    if (!s.columnIsNull(6)) out += "In-Reply-To: " + headerValue(s.columnBytes(6)) + "\n";
    out += "X-Area: " + headerValue(shownAreaName(s.columnBytes(7))) + "\n";
    out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n";
    out += mboxBody(s.columnBytes(8)) + "\n";
    ++count;
  }
  return out;
}

void askExportArchiveArea() {
  const std::int64_t board = loadedArchiveBoard();
  AreaRecord area;
  std::int32_t position = messageBase.currentArea;
  if (board < 0 || areaCount() == 0) {
    promptOk("The archive holds no messages of this board.");
    return;
  }
  areaIndex(position);
  if (!areaAt(position, area)) return;
  std::string path;
  if (!chooseExportFile("Export Archive Area as mbox", path)) return;
  // An empty file already there has length 0 and is asked about too.
  if (platform::fileLength(path) >= 0) {
    int answer = 2;
    promptBox("File Exists!", "", 0, "Overwrite|Cancel", 0, answer);
    if (answer != 1) return;
  }
  std::int32_t count = 0;
  const std::string mbox = archiveAreaMbox(board, area.areaNumber, count);
  platform::FileChannel file;
  const bool written = file.openOutput(path) && file.write(mbox.data(), static_cast<std::int32_t>(mbox.size()));
  // close() stands first so that it runs even after a failed write, and its own failure counts as
  // well.
  if (!file.close() || !written) {
    promptOk("Unable to write the archive area to|" + path);
    return;
  }
  promptOk(std::to_string(count) + " archived messages of " + shownAreaName(area.areaName) + "|were written to " + path);
}

}  // namespace kestrune
