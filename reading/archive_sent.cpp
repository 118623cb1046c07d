/*
 * Records the replies sent to the loaded board and recognises them when a later packet brings them
 * back. Matching is a fixed sequence: beginSentMatching loads the board's replies not yet arrived
 * into awaited and zeroes sentTally, matchSentReply tests one message at a time against that list,
 * and endSentMatching counts the packet and the overdue replies. saySentTally then shows the two
 * totals. Stored replies and incoming messages go through the same comparison forms, so a change
 * to one side must be made to the other.
 */
#include "reading/archive_sent.h"

#include <vector>

#include "platform/database.h"
#include "reading/archive.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/text.h"

namespace kestrune {

SentTally sentTally;

namespace {

using platform::Database;
using platform::Statement;
using platform::StepResult;

constexpr int kTallyShownMs = 1500;
constexpr int kOverdueAfter = 2;

struct Awaited {
  std::int64_t id = 0;
  std::int32_t area = 0;
  std::string from, subject, text;  // in the forms they are compared in
  bool arrived = false;
};

std::vector<Awaited> awaited;

// Lines without their trailing blanks, trailing empty lines gone.
std::string comparedText(const std::string& text) {
  // Three CR-ended lines "Hi  ", "Bye " and "" come out as Hi, CR, Bye. A last line without a line
  // end is trimmed after the loop in the same way.
  std::string out, line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + '\r';
      line.clear();
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line;
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string comparedName(const std::string& name) {
  const std::size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
  return a == std::string::npos ? "" : upperText(name.substr(a, b - a + 1));
}

bool begins(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// An empty start begins any text, so without the two tests for empty a blank subject would match
// every other. Comparing both ways accepts a cut on either side: LONG SUB matches LONG SUBJECT.
bool sameSubject(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && (begins(a, b) || begins(b, a));
}

}  // namespace

void archiveSentReply(std::int32_t areaNumber, const std::string& fromName, const std::string& subject,
                      const std::string& text) {
  Database* db = archiveDatabase();
  const std::int64_t board = loadedArchiveBoard();
  if (!db || board < 0) return;
  MessageHeader key;
  // The other header fields keep their defaults, the same at every call, so they cannot make one
  // reply hash differently the next time it is written.
  key.fromName = fromName;
  key.subject = subject;
  Statement add;
  // The same reply written into a packet again (every quit writes it) is
  // one sent reply.
  if (db->prepare("INSERT OR IGNORE INTO sent(board, areaNumber, fromName, subject, text, hash)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                  add)) {
    add.bind(1, board);
    add.bind(2, areaNumber);
    add.bindBytes(3, fromName);
    add.bindBytes(4, subject);
    add.bindBytes(5, text);
    add.bindBytes(6, archiveContentHash(key, text, areaNumber));
    add.step();
  }
}

void beginSentMatching(std::int64_t board) {
  awaited.clear();
  sentTally = SentTally{};
  Database* db = archiveDatabase();
  Statement s;
  // On a failure here awaited stays empty, and matchSentReply then returns at its first test.
  if (!db ||
      !db->prepare("SELECT id, areaNumber, fromName, subject, text FROM sent WHERE board = ?1 AND arrived = 0", s) ||
      !s.bind(1, board)) {
    return;
  }
  while (s.step() == StepResult::Row) {
    awaited.push_back({s.columnInt(0), static_cast<std::int32_t>(s.columnInt(1)), comparedName(s.columnBytes(2)),
                       archiveThreadSubject(s.columnBytes(3)), comparedText(s.columnBytes(4)), false});
  }
}

void matchSentReply(const MessageHeader& header, const std::string& text, std::int32_t areaNumber, std::int64_t id) {
  if (awaited.empty()) return;
  const std::string from = comparedName(header.fromName);
  for (Awaited& reply : awaited) {
    if (reply.arrived || reply.area != areaNumber || reply.from != from) continue;
    if (!sameSubject(reply.subject, archiveThreadSubject(header.subject))) continue;
    // Tested last because comparedText rebuilds the whole text; it runs once area, author and
    // subject already agree.
    if (!begins(comparedText(text), reply.text)) continue;
    Database* db = archiveDatabase();
    Statement mark;
    if (db && db->prepare("UPDATE sent SET arrived = ?1 WHERE id = ?2", mark) && mark.bind(1, id) &&
        mark.bind(2, reply.id) && mark.step() == StepResult::Done) {
      // Marked in memory too, so that a second copy in the same batch does not settle this reply
      // again. When the update fails, the reply stays awaited.
      reply.arrived = true;
      ++sentTally.arrived;
    }
    // One message settles at most one reply; an equal reply further on waits for a message of its
    // own.
    return;
  }
}

bool endSentMatching(std::int64_t board) {
  awaited.clear();
  Database* db = archiveDatabase();
  Statement later, overdue;
  if (!db) return false;
  // Must run after the batch's messages are matched, or replies that arrive with this packet would
  // be counted as still waiting.
  if (!db->prepare("UPDATE sent SET laterPackets = laterPackets + 1 WHERE board = ?1 AND arrived = 0", later) ||
      !later.bind(1, board) || later.step() != StepResult::Done) {
    return false;
  }
  // laterPackets was raised just above: a reply that stood at 1 is now at 2 and overdue with this
  // load, while one that stood at 0 is at 1 and not yet.
  if (!db->prepare("SELECT count(*) FROM sent WHERE board = ?1 AND arrived = 0 AND laterPackets >= ?2", overdue) ||
      !overdue.bind(1, board) || !overdue.bind(2, kOverdueAfter) || overdue.step() != StepResult::Row) {
    return false;
  }
  sentTally.overdue = static_cast<std::int32_t>(overdue.columnInt(0));
  return true;
}

void saySentTally() {
  if (sentTally.arrived == 0 && sentTally.overdue == 0) return;
  std::string text = std::to_string(sentTally.arrived) + " of your sent replies arrived";
  if (sentTally.overdue > 0) text += ", " + std::to_string(sentTally.overdue) + " not after two packets";
  showStatus(static_cast<int>(text.size()) + 4, text, "");
  pause(kTallyShownMs);
}

}  // namespace kestrune
