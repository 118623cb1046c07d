// The message archive: every message of every packet loaded, kept per board
// across packets in one SQLite database (ARCHIVE.DB in the program
// directory, beside WORK), with a full-text index over it.
//
// An import adds each message it stores (archiveMessage, from storeMessage)
// in one transaction per packet, which ends with the import's storing
// (endArchiveBatch, from closeAreaFiles): a packet stored whole is kept, one
// that failed or was killed midway leaves the archive as it was. A message
// the board sent before is not added again; summary entries (their text is
// not the message's) and bulletins (dated by each load) are not archived.
// The file is in WAL mode but for that transaction, which runs with a
// rollback journal (ARCHIVE.DB-journal while it lasts).
//
// Tables (user_version 1):
//
//   boards    id INTEGER PRIMARY KEY; packetId, name BLOB: the system's
//             identifier and name from SYSTEM.DAT's header
//   messages  id INTEGER PRIMARY KEY; board -> boards.id;
//             areaNumber INTEGER; areaName, areaTag BLOB (the area record's
//             name and alias); number, replyTo INTEGER (0: none);
//             fromName, toName, subject BLOB (whole, code page 437);
//             date, time INTEGER (packed); stamp INTEGER (seconds since
//             1970 of that date and time, 0 when unknown); private INTEGER
//             (1 or 0); messageId, inReplyTo BLOB (NULL when not given);
//             text BLOB (lines end in CR, as the area file holds it);
//             packet BLOB (the packet's path); hash BLOB (16 bytes over the
//             area, author, subject, date, time and text)
//             unique (board, messageId) where messageId is given;
//             unique (board, hash) where it is not
//   words     FTS5, contentless, rowid = messages.id: subject, people
//             (author and addressee), text; UTF-8, case folded; holds
//             the messages up to wordsUpTo
//   wordsUpTo id INTEGER, one row: the last message the index holds. An
//             import adds only the messages; the first search (or
//             removal) after it indexes those after this one.
//
// Failures (no such directory, a read-only or damaged file, a full disk)
// are said once in a run and the reader goes on without the archive. A
// damaged file or one of a newer version is set aside as ARCHIVE.OLD and a
// new one started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/database.h"
#include "reading/area_file.h"
#include "reading/message_base.h"

namespace kestrune {

constexpr int kArchiveVersion = 1;
constexpr int kMaxArchiveHits = 999;
constexpr int kArchiveRowCells = 60;

std::string archivePath();         // C:\ARCHIVE.DB
std::string archiveAsidePath();    // C:\ARCHIVE.OLD

// An import's message, as storeMessage stores it into areaNumber (the area
// record at currentArea), its text joined as the area file holds it.
void archiveMessage(const MessageHeader& header, std::int32_t areaNumber, AppendStoredText appendText);
// Ends an import's batch: kept when every message was stored, else undone.
// A board's messages older than the options' days are then removed.
void endArchiveBatch(bool stored);
// Closes the database; the next use opens it again.
void closeArchive();

// The MATCH expression for what the user typed (code page 437): every word
// required, a run in double quotes one phrase; each word or phrase quoted,
// so that no character typed is an operator of the query language. Words
// without a letter or digit are left out; "" when nothing is left.
std::string archiveMatchExpression(const std::string& typed);

struct ArchiveHit {
  std::int64_t id = 0;
  std::string row;  // board, date and subject in 60 cells
};
// The messages holding every word typed: of more than 999, the 999
// archived last; the loaded board's first, each newest first. False when
// the archive could not be searched (said to the user once).
bool searchArchive(const std::string& typed, std::vector<ArchiveHit>& hits);

struct ArchivedMessage {
  std::int64_t id = 0;
  std::string packetId, boardName;
  std::int32_t areaNumber = 0;
  std::string areaName;
  MessageHeader header;
};
// The archived message of that id; false when the archive holds none.
bool archivedMessage(std::int64_t id, ArchivedMessage& out);
// Whether it is of the board whose packet is loaded.
bool archivedOfLoadedBoard(const ArchivedMessage& message);

// Removes every archived message of the loaded board after asking "Delete
// the archived messages of <board>?" (the answer starts at No). Says how
// many went, or why nothing did.
void askDeleteLoadedBoardArchive();

// For the archive's own parts (threads, sent replies): the open database,
// nullptr when the archive is off or cannot be used (said once); the
// loaded board's id, -1 when the archive has none; the hash a message is
// known by.
platform::Database* archiveDatabase();
std::int64_t loadedArchiveBoard();
std::string archiveContentHash(const MessageHeader& header, const std::string& text, std::int32_t areaNumber);
// A row's cells: text cut or padded to cells.
std::string archiveCells(const std::string& text, std::size_t cells);
std::string archiveDate(std::uint16_t packedDate);
// Days from 1970-01-01 of a calendar date (the proleptic Gregorian one).
std::int64_t archiveDaysFromCivil(int year, int month, int day);
// The subject a thread goes by: "Re:" and blanks before it gone, upper case.
std::string archiveThreadSubject(std::string subject);

}  // namespace kestrune
