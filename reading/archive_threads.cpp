/*
 * Builds the thread around one archived message and lets the user pick from it. archivedIdOfLoaded
 * turns a message of the loaded packet into an archive id; archiveThread climbs from an id through
 * parentOf to the top, gathers answers downward with answersTo, and falls back to bySubject when
 * that leaves a single message. The members are sorted and turned into the rows that threadList
 * shows. parentOf and answersTo must agree on what links two messages, or the climb and the
 * descent would reach different sets.
 */
#include "reading/archive_threads.h"

#include <algorithm>
#include <set>

#include "config/help_viewer.h"
#include "platform/database.h"
#include "reading/archive.h"
#include "screen/input.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

using platform::Database;
using platform::Statement;
using platform::StepResult;

struct Node {
  std::int64_t id = 0, board = 0, stamp = 0;
  std::int32_t area = 0, number = 0, replyTo = 0;
  std::string messageId, inReplyTo, fromName, subject;
  std::uint16_t date = 0;
};

// Writes to out after the row is found, so a failed lookup leaves it as it was; archiveThread
// relies on this when a parent cannot be read.
bool nodeOf(Database& db, std::int64_t id, Node& out) {
  Statement s;
  if (!db.prepare("SELECT board, stamp, areaNumber, number, replyTo, messageId, inReplyTo, fromName, subject, date"
                  " FROM messages WHERE id = ?1",
                  s) ||
      !s.bind(1, id) || s.step() != StepResult::Row) {
    return false;
  }
  out.id = id;
  out.board = s.columnInt(0);
  out.stamp = s.columnInt(1);
  out.area = static_cast<std::int32_t>(s.columnInt(2));
  out.number = static_cast<std::int32_t>(s.columnInt(3));
  out.replyTo = static_cast<std::int32_t>(s.columnInt(4));
  out.messageId = s.columnBytes(5);
  out.inReplyTo = s.columnBytes(6);
  out.fromName = s.columnBytes(7);
  out.subject = s.columnBytes(8);
  out.date = static_cast<std::uint16_t>(s.columnInt(9));
  return true;
}

// The ids a query of two parameters (board, then a key) gives.
std::vector<std::int64_t> idsOf(Database& db, const char* sql, std::int64_t board, const std::string* text,
                                std::int64_t area, std::int64_t number) {
  std::vector<std::int64_t> out;
  Statement s;
  if (!db.prepare(sql, s) || !s.bind(1, board)) return out;
  // text chooses the form of the query: when given it is the key for ?2, when null area and number
  // fill ?2 and ?3.
  if (text) {
    s.bindBytes(2, *text);
  } else {
    s.bind(2, area);
    s.bind(3, number);
  }
  while (s.step() == StepResult::Row && out.size() < static_cast<std::size_t>(kMaxThreadLength)) {
    out.push_back(s.columnInt(0));
  }
  return out;
}

// An In-Reply-To that finds nothing gives 0 without trying the number. Where several messages of
// the area share the number, the lowest id is taken.
std::int64_t parentOf(Database& db, const Node& n) {
  std::vector<std::int64_t> ids;
  if (!n.inReplyTo.empty()) {
    ids = idsOf(db, "SELECT id FROM messages WHERE board = ?1 AND messageId = ?2", n.board, &n.inReplyTo, 0, 0);
  } else if (n.replyTo != 0) {
    ids = idsOf(db, "SELECT id FROM messages WHERE board = ?1 AND areaNumber = ?2 AND number = ?3 ORDER BY id",
                n.board, nullptr, n.area, n.replyTo);
  }
  return ids.empty() ? 0 : ids.front();
}

std::vector<std::int64_t> answersTo(Database& db, const Node& n) {
  std::vector<std::int64_t> ids;
  if (!n.messageId.empty()) {
    ids = idsOf(db, "SELECT id FROM messages WHERE board = ?1 AND inReplyTo = ?2", n.board, &n.messageId, 0, 0);
  }
  // The condition on inReplyTo mirrors parentOf: a message that has one is linked through it, even
  // if it carries a number too. Number 0 is skipped, since a replyTo of 0 means no parent and
  // would match all such messages.
  if (n.number != 0) {
    const std::vector<std::int64_t> more =
        idsOf(db, "SELECT id FROM messages WHERE board = ?1 AND areaNumber = ?2 AND replyTo = ?3 AND inReplyTo IS NULL",
              n.board, nullptr, n.area, n.number);
    ids.insert(ids.end(), more.begin(), more.end());
  }
  return ids;
}

std::vector<std::int64_t> bySubject(Database& db, const Node& n) {
  std::vector<std::int64_t> out;
  const std::string wanted = archiveThreadSubject(n.subject);
  Statement s;
  if (!db.prepare("SELECT id, subject FROM messages WHERE board = ?1 AND areaNumber = ?2", s) || !s.bind(1, n.board) ||
      !s.bind(2, n.area)) {
    return out;
  }
  while (s.step() == StepResult::Row && out.size() < static_cast<std::size_t>(kMaxThreadLength)) {
    if (archiveThreadSubject(s.columnBytes(1)) == wanted) out.push_back(s.columnInt(0));
  }
  return out;
}

// Date, author and the blanks after them take 10 + 1 + 20 + 1 = 32 cells; the subject is cut to
// the rest of the row.
std::string rowOf(const Node& n) {
  return archiveCells(archiveDate(n.date), 10) + " " + archiveCells(n.fromName, 20) + " " +
         n.subject.substr(0, kListCells - 32);
}

}  // namespace

std::int64_t archivedIdOfLoaded(const MessageHeader& header, std::int32_t areaNumber) {
  Database* db = archiveDatabase();
  const std::int64_t board = loadedArchiveBoard();
  if (!db || board < 0) return 0;
  Statement s;
  // Equal messages share a hash, so the order settles which one answers: the lowest id.
  if (!db->prepare("SELECT id FROM messages WHERE board = ?1 AND areaNumber = ?2 AND hash = ?3 ORDER BY id", s) ||
      !s.bind(1, board) || !s.bind(2, areaNumber) ||
      !s.bindBytes(3, archiveContentHash(header, header.text, areaNumber)) || s.step() != StepResult::Row) {
    return 0;
  }
  return s.columnInt(0);
}

bool archiveThread(std::int64_t id, std::vector<ThreadEntry>& thread, std::int32_t& position) {
  thread.clear();
  position = 0;
  Database* db = archiveDatabase();
  Node node;
  if (!db || !nodeOf(*db, id, node)) return false;
  // Up to the topmost parent; a circle of answers stops where it closes.
  std::set<std::int64_t> seen{id};
  Node top = node;
  // If 5 answers 7 and 7 answers 5, the climb from 5 moves top to 7, finds 5 already in seen and
  // stops there.
  for (std::int64_t parent = parentOf(*db, top); parent != 0 && !seen.count(parent); parent = parentOf(*db, top)) {
    seen.insert(parent);
    if (!nodeOf(*db, parent, top)) break;
  }
  std::vector<Node> members{top};
  std::set<std::int64_t> taken{top.id};
  // members is both queue and result: answers are appended while the index moves on, so answers to
  // answers get their turn. taken keeps a message reached by two links from being added twice.
  // answersTo returns a vector of its own, so growing members does not disturb the inner loop.
  for (std::size_t i = 0; i < members.size() && members.size() < static_cast<std::size_t>(kMaxThreadLength); ++i) {
    for (const std::int64_t answer : answersTo(*db, members[i])) {
      Node n;
      if (taken.insert(answer).second && nodeOf(*db, answer, n)) members.push_back(n);
    }
  }
  // No link was found, so the list starts anew from the subject; the query can bring back the
  // message itself, and keeping it would double it.
  if (members.size() == 1) {
    members.clear();
    for (const std::int64_t same : bySubject(*db, node)) {
      Node n;
      if (nodeOf(*db, same, n)) members.push_back(n);
    }
  }
  // The id breaks ties, so messages with the same stamp keep a fixed order.
  std::sort(members.begin(), members.end(),
            [](const Node& a, const Node& b) { return a.stamp != b.stamp ? a.stamp < b.stamp : a.id < b.id; });
  for (const Node& n : members) {
    if (n.id == id) position = static_cast<std::int32_t>(thread.size());
    thread.push_back({n.id, rowOf(n)});
  }
  return !thread.empty();
}

std::int64_t threadList(const std::vector<ThreadEntry>& thread, std::int32_t position) {
  if (thread.empty()) return 0;
  ScrollList list;
  list.count = static_cast<std::int32_t>(thread.size());
  list.cursor = std::clamp(position, 0, list.count - 1);
  list.row = [&thread](std::int32_t entry) { return ListRow{thread[static_cast<std::size_t>(entry)].row, Block1}; };
  // Page 2 keeps page 1 while the list is drawn over it; the two copies at the end put it back and
  // show it on page 0.
  copyRect(1, 2, kShownArea);
  setDrawPage(1);
  drawListFrame("Thread");
  keepCursorVisible(list);
  drawListRows(list);
  waitForRelease();
  std::int64_t chosen = 0;
  // A quit request ends the loop with chosen still 0, the same answer as Escape.
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Message Viewer");
    const ListResult result = input.keyChar == kCharEscape ? ListResult::Cancelled : applyListInput(list);
    if (result == ListResult::Chosen) chosen = thread[static_cast<std::size_t>(list.cursor)].id;
    if (result == ListResult::Chosen || result == ListResult::Cancelled) break;
  }
  copyRect(2, 1, kShownArea);
  copyRect(1, 0, kShownArea);
  return chosen;
}

}  // namespace kestrune
