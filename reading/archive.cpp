// The message archive.
//
// Sections: opening and the schema; adding an import's messages; the
// full-text query; searching and reading.
#include "reading/archive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "config/directories.h"
#include "config/options.h"
#include "core/byteview.h"
#include "core/packed_date.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/database.h"
#include "reading/archive_sent.h"
#include "reading/message_base.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

namespace {

using platform::Database;
using platform::DatabaseFault;
using platform::Statement;
using platform::StepResult;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS boards(id INTEGER PRIMARY KEY, packetId BLOB NOT NULL, name BLOB NOT NULL,"
    " UNIQUE(packetId, name));"
    "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY, board INTEGER NOT NULL, areaNumber INTEGER,"
    " areaName BLOB, areaTag BLOB, number INTEGER, replyTo INTEGER, fromName BLOB, toName BLOB, subject BLOB,"
    " date INTEGER, time INTEGER, stamp INTEGER, private INTEGER, messageId BLOB, inReplyTo BLOB, text BLOB,"
    " packet BLOB, hash BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS messagesById ON messages(board, messageId) WHERE messageId IS NOT NULL;"
    "CREATE UNIQUE INDEX IF NOT EXISTS messagesByContent ON messages(board, hash) WHERE messageId IS NULL;"
    "CREATE INDEX IF NOT EXISTS messagesByReply ON messages(board, inReplyTo) WHERE inReplyTo IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS messagesByArea ON messages(board, areaNumber, number);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(subject, people, text, content='',"
    " tokenize='unicode61 remove_diacritics 0');"
    "CREATE TABLE IF NOT EXISTS sent(id INTEGER PRIMARY KEY, board INTEGER NOT NULL, areaNumber INTEGER,"
    " fromName BLOB, subject BLOB, text BLOB, hash BLOB NOT NULL, laterPackets INTEGER NOT NULL DEFAULT 0,"
    " arrived INTEGER NOT NULL DEFAULT 0, UNIQUE(board, hash));"
    "PRAGMA user_version = 1;";

// Made with its one row, of the last message, in one transaction: an
// archive of before the index waited for its searches holds the words of
// every message it has.
const char* const kWordsUpTo =
    "BEGIN IMMEDIATE; CREATE TABLE wordsUpTo(id INTEGER NOT NULL);"
    "INSERT INTO wordsUpTo SELECT coalesce(max(id), 0) FROM messages; COMMIT;";

const char* const kImportCache = "PRAGMA cache_size=-1024";
const char* const kAfterImport = "PRAGMA journal_mode=WAL; PRAGMA cache_size=-2000";

const char* const kInsertMessage =
    "INSERT OR IGNORE INTO messages(board, areaNumber, areaName, areaTag, number, replyTo, fromName, toName,"
    " subject, date, time, stamp, private, messageId, inReplyTo, text, packet, hash)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)";
const char* const kInsertWords = "INSERT INTO words(rowid, subject, people, text) VALUES(?1, ?2, ?3, ?4)";
const char* const kPendingWords =
    "SELECT id, subject, fromName, toName, text FROM messages WHERE id > (SELECT max(id) FROM wordsUpTo) ORDER BY id";

struct Archive {
  Database db;
  Statement insertMessage, insertWords, pendingWords;
  bool opened = false;
  bool unusable = false;  // said once; the rest of the run goes without
  bool inBatch = false;
  std::int64_t board = 0;
  std::string packet;
};

Archive& archive() {
  static Archive a;
  return a;
}

// ---- Opening and the schema --------------------------------------------------

void sayUnusable(const std::string& what) {
  Archive& a = archive();
  if (a.unusable) return;
  a.unusable = true;
  std::string reason = a.db.errorText();
  if (a.db.fault() == DatabaseFault::Full) reason = "the disk is full";
  promptOk("The message archive " + what + "!|" + archivePath() + (reason.empty() ? "" : "|" + reason) +
           "|Reading goes on without it.");
}

void closeStatements() {
  Archive& a = archive();
  a.insertMessage = Statement{};
  a.insertWords = Statement{};
  a.pendingWords = Statement{};
}

std::int64_t userVersion(Database& db, bool& read) {
  Statement s;
  read = db.prepare("PRAGMA user_version", s) && s.step() == StepResult::Row;
  return read ? s.columnInt(0) : 0;
}

// Whether the schema names the table; only the first page is read, so that
// damage further in is met where the archive is written.
bool hasTable(Database& db, const char* name, bool& read) {
  Statement s;
  read = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", s) &&
         s.bindText(1, name) && s.step() == StepResult::Row;
  return read && s.columnInt(0) > 0;
}

bool addWordsUpTo(Database& db) {
  if (db.execute(kWordsUpTo)) return true;
  db.execute("ROLLBACK");
  return false;
}

// Opens the file and sees that it is a database of this version or older.
bool openAsItIs(Database& db, bool& damaged) {
  damaged = false;
  if (!db.open(archivePath())) return false;
  bool read = false, schemaRead = false;
  const std::int64_t version = userVersion(db, read);
  const bool newer = read && version > kArchiveVersion;
  const bool upTo = read && hasTable(db, "wordsUpTo", schemaRead);
  if (read && schemaRead && !newer &&
      db.execute("PRAGMA page_size=8192; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") &&
      db.execute(kSchema) && (upTo || addWordsUpTo(db))) {
    return true;
  }
  damaged = newer || db.fault() == DatabaseFault::Damaged;
  return false;
}

bool openArchive() {
  Archive& a = archive();
  if (!options.archiveOn) return false;
  if (a.opened) return true;
  if (a.unusable) return false;
  bool damaged = false;
  if (!openAsItIs(a.db, damaged)) {
    if (!damaged) {
      sayUnusable("cannot be opened");
      return false;
    }
    a.db.close();
    if (!platform::setDatabaseAside(archivePath(), archiveAsidePath()) || !openAsItIs(a.db, damaged)) {
      sayUnusable("is damaged and could not be set aside");
      return false;
    }
    promptOk("The message archive was damaged or of a newer version.|It is kept as " + archiveAsidePath() +
             "|and a new archive has been started.");
  }
  if (!a.db.prepare(kInsertMessage, a.insertMessage) || !a.db.prepare(kInsertWords, a.insertWords) ||
      !a.db.prepare(kPendingWords, a.pendingWords)) {
    sayUnusable("cannot be used");
    closeStatements();
    a.db.close();
    return false;
  }
  a.opened = true;
  return true;
}

// ---- Adding an import's messages ---------------------------------------------

// The header strings of the loaded SYSTEM.DAT image, in their order.
std::vector<std::string> headerStrings() {
  std::vector<std::string> out;
  ByteCursor at(systemView(), kHeaderStringsOffset);
  for (int i = 0; i < kHeaderStringCount; ++i) {
    std::string s;
    if (!at.countedCut(s, "header string")) break;
    out.push_back(std::move(s));
  }
  out.resize(kHeaderStringCount);
  return out;
}

bool boardId(const std::string& packetId, const std::string& name, std::int64_t& id) {
  Database& db = archive().db;
  Statement add, find;
  if (!db.prepare("INSERT OR IGNORE INTO boards(packetId, name) VALUES(?1, ?2)", add) ||
      !add.bindBytes(1, packetId) || !add.bindBytes(2, name) || add.step() != StepResult::Done ||
      !db.prepare("SELECT id FROM boards WHERE packetId = ?1 AND name = ?2", find) || !find.bindBytes(1, packetId) ||
      !find.bindBytes(2, name) || find.step() != StepResult::Row) {
    return false;
  }
  id = find.columnInt(0);
  return true;
}

bool beginBatch() {
  Archive& a = archive();
  if (a.inBatch) return true;
  if (!openArchive()) return false;
  const std::vector<std::string> header = headerStrings();
  // An import mostly adds pages at the end of the file: a rollback journal
  // keeps only the few it changes and writes the new ones once, where the
  // write-ahead log would write each twice (the log, then the checkpoint).
  // When the mode cannot change (another reader has the file open) the
  // import goes on in the log.
  a.db.execute("PRAGMA journal_mode=DELETE");
  // The pages an import writes are not read again: a small cache keeps the
  // load within its memory.
  a.db.execute(kImportCache);
  if (!a.db.execute("BEGIN IMMEDIATE")) return false;
  a.inBatch = true;
  a.packet = header[9];
  if (!boardId(header[0], header[1], a.board)) return false;
  beginSentMatching(a.board);
  return true;
}

// Two 64-bit sums over the bytes taken eight at a time, with different
// multipliers and shifts: 128 bits, so that two different messages of a
// board never pass for one.
struct ContentHash {
  std::uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
  void mix(std::uint64_t word) {
    a = (a ^ word) * 0xff51afd7ed558ccdull;
    a ^= a >> 29;
    b = (b ^ word) * 0xc4ceb9fe1a85ec53ull;
    b ^= b >> 31;
  }
  void add(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      // The first byte lowest: on a little-endian host, the word as it lies.
      std::uint64_t word = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
      } else {
        for (std::size_t k = 8; k > 0; --k) word = word << 8 | static_cast<unsigned char>(bytes[i + k - 1]);
      }
      mix(word);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = bytes.size(); k > i; --k) tail = tail << 8 | static_cast<unsigned char>(bytes[k - 1]);
    mix(tail);
  }
  // Each field led by its length, so that bytes never move between fields.
  void field(std::string_view bytes) {
    mix(bytes.size());
    add(bytes);
  }
  std::string bytes() const {
    std::string out;
    for (const std::uint64_t v : {a, b})
      for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }
};

std::string contentHash(const MessageHeader& h, const std::string& text, std::int32_t areaNumber) {
  ContentHash hash;
  hash.field(std::to_string(areaNumber));
  hash.field(h.fromName);
  hash.field(h.subject);
  hash.field(std::to_string(h.date) + "," + std::to_string(h.time));
  hash.field(text);
  return hash.bytes();
}

// Days from 1970-01-01 of a calendar date (the proleptic Gregorian one).
std::int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

std::int64_t timestampOf(std::uint16_t date, std::uint16_t time) {
  if (date == 0) return 0;
  const int month = std::clamp(packedMonth(date), 1, 12), day = std::clamp(packedDay(date), 1, 31);
  return daysFromCivil(packedYear(date), month, day) * 86400 + packedHour(time) % 24 * 3600LL +
         packedMinute(time) % 60 * 60LL;
}

// The text as the index reads it: UTF-8, line ends and other control bytes
// as blanks, so that no two words run into one.
std::string indexedText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      out += ' ';
    } else if (byte < 128) {
      out += c;
    } else {
      out += platform::cp437ToUtf8(std::string(1, c));
    }
  }
  return out;
}

void bindOptional(Statement& s, int index, const std::string& value) {
  if (value.empty()) {
    s.bindNull(index);
  } else {
    s.bindBytes(index, value);
  }
}

bool addMessage(const MessageHeader& h, const std::string& text, std::int32_t areaNumber) {
  Archive& a = archive();
  AreaRecord area;
  if (!areaAt(messageBase.currentArea, area)) area = AreaRecord{};
  Statement& s = a.insertMessage;
  s.reset();
  s.bind(1, a.board);
  s.bind(2, areaNumber);
  s.bindBytes(3, area.areaName);
  s.bindBytes(4, area.areaAlias);
  s.bind(5, h.number);
  s.bind(6, h.replyTo);
  s.bindBytes(7, h.fromName);
  s.bindBytes(8, h.toName);
  s.bindBytes(9, h.subject);
  s.bind(10, h.date);
  s.bind(11, h.time);
  s.bind(12, timestampOf(h.date, h.time));
  s.bind(13, (h.status & StatusPrivate) ? 1 : 0);
  bindOptional(s, 14, h.messageId);
  bindOptional(s, 15, h.inReplyTo);
  s.bindBytes(16, text);
  s.bindBytes(17, a.packet);
  s.bindBytes(18, contentHash(h, text, areaNumber));
  if (s.step() != StepResult::Done) return false;
  if (a.db.changes() == 0) {  // the board sent it before
    matchSentReply(h, text, areaNumber, -1);
    return true;
  }
  matchSentReply(h, text, areaNumber, a.db.lastInsertId());
  return true;
}

// ---- The words of the messages added since the last search ----------------

// Tokenizing is most of what archiving a message costs: an import only adds
// the messages, and the index takes in those after wordsUpTo when it is
// next needed (a search, a removal). A load killed midway leaves both as
// they were; an index brought up to date in part is undone whole.
bool addWords(std::int64_t id, const std::string& subject, const std::string& people, const std::string& text) {
  Statement& w = archive().insertWords;
  w.reset();
  w.bind(1, id);
  w.bindText(2, indexedText(subject));
  w.bindText(3, indexedText(people));
  w.bindText(4, indexedText(text));
  return w.step() == StepResult::Done;
}

// Messages indexed between two looks at the window.
constexpr std::int64_t kWordsPerPoll = 2048;

// In the caller's transaction.
bool indexPendingWords() {
  Archive& a = archive();
  Statement& p = a.pendingWords;
  p.reset();
  StepResult step;
  std::int64_t last = -1;
  std::int64_t added = 0;
  while ((step = p.step()) == StepResult::Row) {
    last = p.columnInt(0);
    if (!addWords(last, p.columnBytes(1), p.columnBytes(2) + " " + p.columnBytes(3), p.columnBytes(4))) break;
    if (++added % kWordsPerPoll == 0) pollInputWhileWorking();
  }
  p.reset();
  if (step != StepResult::Done) return false;
  Statement upTo;
  return last < 0 || (a.db.prepare("UPDATE wordsUpTo SET id = ?1", upTo) && upTo.bind(1, last) &&
                      upTo.step() == StepResult::Done);
}

// The index up to date in a transaction of its own.
bool bringWordsUpToDate() {
  Database& db = archive().db;
  Statement pending;
  if (!db.prepare("SELECT (SELECT max(id) FROM messages) > (SELECT max(id) FROM wordsUpTo)", pending) ||
      pending.step() != StepResult::Row) {
    return false;
  }
  if (pending.columnInt(0) == 0) return true;
  pending = Statement{};
  // About a second for every 100 000 messages loaded since: said, not a
  // window that stands still.
  showStatus(28, "Indexing the archive...", "");
  if (!db.execute("BEGIN IMMEDIATE")) return false;
  const bool ok = indexPendingWords();
  return db.execute(ok ? "COMMIT" : "ROLLBACK") && ok;
}

void abandonBatch(const std::string& what) {
  Archive& a = archive();
  if (a.inBatch) a.db.execute("ROLLBACK");
  a.inBatch = false;
  const bool damaged = a.db.fault() == DatabaseFault::Damaged;
  sayUnusable(what);
  closeArchive();
  // Damage found deep inside: the next run starts a new archive.
  if (damaged && platform::setDatabaseAside(archivePath(), archiveAsidePath())) {
    promptOk("The damaged archive is kept as " + archiveAsidePath() + ".|The next start begins a new one.");
  }
}

// ---- The full-text query -----------------------------------------------------

bool hasWordCharacter(const std::string& word) {
  return std::any_of(word.begin(), word.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 128 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  });
}

void addQuoted(std::string& expression, const std::string& word) {
  if (!hasWordCharacter(word)) return;
  std::string quoted = "\"";
  for (const char c : indexedText(word)) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  if (!expression.empty()) expression += ' ';
  expression += quoted + '"';
}

std::string fixedCells(const std::string& text, std::size_t cells) {
  std::string out = text.substr(0, cells);
  out.resize(cells, ' ');
  return out;
}

std::string shownDate(std::uint16_t date) {
  return date == 0 ? "" : std::to_string(packedMonth(date)) + "/" + std::to_string(packedDay(date)) + "/" +
                              std::to_string(packedYear(date));
}

std::string hitRow(const std::string& board, std::uint16_t date, const std::string& subject) {
  return fixedCells(board, 16) + " " + fixedCells(shownDate(date), 10) + " " + subject.substr(0, kArchiveRowCells - 28);
}


// ---- Removing messages --------------------------------------------------------

// Removes the messages a query of (id, subject, fromName, toName, text)
// yields, their words with them: a contentless index forgets a row only
// when given the words it was given. In the caller's transaction; the
// number removed, -1 when the archive failed.
std::int64_t removeSelected(Statement& select) {
  Database& db = archive().db;
  Statement forget, remove, upTo;
  // Every message's words are known before any are forgotten.
  if (!indexPendingWords() ||
      !db.prepare("INSERT INTO words(words, rowid, subject, people, text) VALUES('delete', ?1, ?2, ?3, ?4)", forget) ||
      !db.prepare("DELETE FROM messages WHERE id = ?1", remove)) {
    return -1;
  }
  std::int64_t removed = 0;
  StepResult step;
  while ((step = select.step()) == StepResult::Row) {
    const std::int64_t id = select.columnInt(0);
    forget.reset();
    forget.bind(1, id);
    forget.bindText(2, indexedText(select.columnBytes(1)));
    forget.bindText(3, indexedText(select.columnBytes(2) + " " + select.columnBytes(3)));
    forget.bindText(4, indexedText(select.columnBytes(4)));
    remove.reset();
    remove.bind(1, id);
    if (forget.step() != StepResult::Done || remove.step() != StepResult::Done) return -1;
    ++removed;
  }
  // An id freed at the top is given again: the next message added is
  // after wordsUpTo.
  if (step != StepResult::Done ||
      !db.prepare("UPDATE wordsUpTo SET id = (SELECT coalesce(max(id), 0) FROM messages)", upTo) ||
      upTo.step() != StepResult::Done) {
    return -1;
  }
  return removed;
}

// Now as a timestamp of the same kind as the messages': the local clock's
// date and time taken as they read.
std::int64_t nowStamp() {
  const std::string date = platform::todayDate(), time = platform::todayTime();
  if (date.size() < 10 || time.size() < 8) return 0;
  const int month = std::atoi(date.substr(0, 2).c_str()), day = std::atoi(date.substr(3, 2).c_str());
  const int year = std::atoi(date.substr(6, 4).c_str());
  return daysFromCivil(year, std::clamp(month, 1, 12), std::clamp(day, 1, 31)) * 86400 +
         std::atoi(time.substr(0, 2).c_str()) * 3600LL + std::atoi(time.substr(3, 2).c_str()) * 60LL +
         std::atoi(time.substr(6, 2).c_str());
}

// The board's messages older than the options keep; those of no known date
// stay.
bool pruneBoard(std::int64_t board) {
  if (options.archiveKeepDays <= 0) return true;
  Database& db = archive().db;
  Statement select;
  const std::int64_t before = nowStamp() - static_cast<std::int64_t>(options.archiveKeepDays) * 86400;
  if (!db.execute("BEGIN IMMEDIATE")) return false;
  const bool ok = db.prepare("SELECT id, subject, fromName, toName, text FROM messages"
                             " WHERE board = ?1 AND stamp > 0 AND stamp < ?2",
                             select) &&
                  select.bind(1, board) && select.bind(2, before) && removeSelected(select) >= 0;
  select = Statement{};
  return db.execute(ok ? "COMMIT" : "ROLLBACK") && ok;
}

}  // namespace

std::string archivePath() { return programDirectory + "ARCHIVE.DB"; }

platform::Database* archiveDatabase() { return openArchive() ? &archive().db : nullptr; }

std::int64_t loadedArchiveBoard() {
  Database* db = archiveDatabase();
  const std::vector<std::string> header = headerStrings();
  Statement find;
  if (db && db->prepare("SELECT id FROM boards WHERE packetId = ?1 AND name = ?2", find) &&
      find.bindBytes(1, header[0]) && find.bindBytes(2, header[1]) && find.step() == StepResult::Row) {
    return find.columnInt(0);
  }
  return -1;
}

std::string archiveContentHash(const MessageHeader& header, const std::string& text, std::int32_t areaNumber) {
  return contentHash(header, text, areaNumber);
}

std::string archiveCells(const std::string& text, std::size_t cells) { return fixedCells(text, cells); }

std::string archiveDate(std::uint16_t date) { return shownDate(date); }

std::int64_t archiveDaysFromCivil(int year, int month, int day) { return daysFromCivil(year, month, day); }

std::string archiveThreadSubject(std::string s) {
  for (;;) {
    const std::size_t start = s.find_first_not_of(' ');
    s = start == std::string::npos ? "" : s.substr(start);
    if (s.size() >= 3 && upperText(s.substr(0, 3)) == "RE:") {
      s = s.substr(3);
    } else {
      break;
    }
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return upperText(s);
}
std::string archiveAsidePath() { return programDirectory + "ARCHIVE.OLD"; }

void archiveMessage(const MessageHeader& header, std::int32_t areaNumber, AppendStoredText appendText) {
  Archive& a = archive();
  if (!options.archiveOn || a.unusable) return;
  // A summary entry's text is not the message's: it would keep the whole
  // message out when it arrives. Bulletins are the board's files, dated by
  // the day of each load: every load would add them again.
  if ((header.status & StatusTextNotInPacket) || areaNumber == kBulletinAreaNumber) return;
  if (!beginBatch()) {
    abandonBatch("cannot be written");
    return;
  }
  static std::string text;
  text.clear();
  appendText(text, header.text);
  if (!addMessage(header, text, areaNumber)) abandonBatch("cannot be written");
}

void endArchiveBatch(bool stored) {
  Archive& a = archive();
  if (!a.inBatch) return;
  a.inBatch = false;
  if (!stored) {
    a.db.execute("ROLLBACK");
    a.db.execute(kAfterImport);
    return;
  }
  if (!endSentMatching(a.board) || !a.db.execute("COMMIT")) {
    a.inBatch = true;
    abandonBatch("cannot be written");
    return;
  }
  a.db.execute(kAfterImport);
  if (!pruneBoard(a.board)) sayUnusable("cannot remove old messages");
  saySentTally();
}

void askDeleteLoadedBoardArchive() {
  const std::vector<std::string> header = headerStrings();
  const std::int64_t board = loadedArchiveBoard();
  if (board < 0) {
    promptOk("The archive holds no messages of this board.");
    return;
  }
  int answer = 2;
  promptBox("Delete the archived messages of|" + header[1] + "?", "", 2, "Yes|No", 0, answer, PromptEscapeAsEnter);
  if (answer != 1 || input.quitRequested) return;
  Database& db = archive().db;
  Statement select, forgetBoard;
  std::int64_t removed = -1;
  if (db.execute("BEGIN IMMEDIATE")) {
    if (db.prepare("SELECT id, subject, fromName, toName, text FROM messages WHERE board = ?1", select) &&
        select.bind(1, board)) {
      removed = removeSelected(select);
    }
    select = Statement{};
    if (removed >= 0 && !(db.prepare("DELETE FROM boards WHERE id = ?1", forgetBoard) && forgetBoard.bind(1, board) &&
                          forgetBoard.step() == StepResult::Done)) {
      removed = -1;
    }
    forgetBoard = Statement{};
    if (!db.execute(removed >= 0 ? "COMMIT" : "ROLLBACK")) removed = -1;
  }
  if (removed < 0) {
    promptOk("The archived messages could not be deleted!|" + db.errorText());
  } else {
    promptOk(std::to_string(removed) + " archived messages of " + header[1] + " were deleted.");
  }
}

void closeArchive() {
  Archive& a = archive();
  if (a.inBatch) a.db.execute("ROLLBACK");
  a.inBatch = false;
  closeStatements();
  a.db.close();
  a.opened = false;
}

std::string archiveMatchExpression(const std::string& typed) {
  std::string expression, word;
  bool inPhrase = false;
  for (const char c : typed) {
    if (c == '"') {
      addQuoted(expression, word);
      word.clear();
      inPhrase = !inPhrase;
    } else if ((c == ' ' || c == '\t') && !inPhrase) {
      addQuoted(expression, word);
      word.clear();
    } else {
      word += c;
    }
  }
  addQuoted(expression, word);
  return expression;
}

bool searchArchive(const std::string& typed, std::vector<ArchiveHit>& hits) {
  hits.clear();
  const std::string expression = archiveMatchExpression(typed);
  if (expression.empty()) return true;
  if (!openArchive()) return false;
  Database& db = archive().db;
  if (!bringWordsUpToDate()) {
    sayUnusable("cannot be searched");
    return false;
  }
  const std::int64_t loaded = loadedArchiveBoard();
  // The index gives its rows newest archived first and stops at the most
  // kept; a sort of every match by date would read them all.
  Statement s;
  if (!db.prepare("SELECT m.id, b.name, m.date, m.subject, m.board, m.stamp FROM words"
                  " JOIN messages m ON m.id = words.rowid JOIN boards b ON b.id = m.board"
                  " WHERE words MATCH ?1 ORDER BY words.rowid DESC LIMIT ?2",
                  s) ||
      !s.bindText(1, expression) || !s.bind(2, kMaxArchiveHits)) {
    sayUnusable("cannot be searched");
    return false;
  }
  struct Found {
    ArchiveHit hit;
    bool loadedBoard;
    std::int64_t stamp;
  };
  std::vector<Found> found;
  StepResult step;
  while ((step = s.step()) == StepResult::Row) {
    found.push_back({{s.columnInt(0), hitRow(s.columnBytes(1), static_cast<std::uint16_t>(s.columnInt(2)),
                                             s.columnBytes(3))},
                     s.columnInt(4) == loaded,
                     s.columnInt(5)});
  }
  if (step == StepResult::Failed) {
    sayUnusable("cannot be searched");
    return false;
  }
  // The loaded board's first, each newest first.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.loadedBoard != b.loadedBoard) return a.loadedBoard;
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return a.hit.id > b.hit.id;
  });
  for (Found& f : found) hits.push_back(std::move(f.hit));
  return true;
}

bool archivedOfLoadedBoard(const ArchivedMessage& message) {
  const std::vector<std::string> header = headerStrings();
  return header[0] == message.packetId && header[1] == message.boardName;
}

bool archivedMessage(std::int64_t id, ArchivedMessage& out) {
  out = ArchivedMessage{};
  if (!openArchive()) return false;
  Statement s;
  if (!archive().db.prepare(
          "SELECT b.packetId, b.name, m.areaNumber, m.areaName, m.number, m.replyTo, m.fromName, m.toName,"
          " m.subject, m.date, m.time, m.private, m.messageId, m.inReplyTo, m.text"
          " FROM messages m JOIN boards b ON b.id = m.board WHERE m.id = ?1",
          s) ||
      !s.bind(1, id) || s.step() != StepResult::Row) {
    return false;
  }
  out.id = id;
  out.packetId = s.columnBytes(0);
  out.boardName = s.columnBytes(1);
  out.areaNumber = static_cast<std::int32_t>(s.columnInt(2));
  out.areaName = s.columnBytes(3);
  MessageHeader& h = out.header;
  h.number = static_cast<std::int32_t>(s.columnInt(4));
  h.replyTo = static_cast<std::int32_t>(s.columnInt(5));
  h.fromName = s.columnBytes(6);
  h.toName = s.columnBytes(7);
  h.subject = s.columnBytes(8);
  h.date = static_cast<std::uint16_t>(s.columnInt(9));
  h.time = static_cast<std::uint16_t>(s.columnInt(10));
  h.status = s.columnInt(11) ? StatusPrivate : 0;
  h.messageId = s.columnBytes(12);
  h.inReplyTo = s.columnBytes(13);
  h.text = s.columnBytes(14);
  return true;
}

}  // namespace kestrune
