// Sent replies in the archive: each reply packet written adds its replies
// as sent; a later packet of the board that brings one back as a message
// marks it arrived.
//
// Table sent (beside the messages):
//
//   id INTEGER PRIMARY KEY; board -> boards.id; areaNumber INTEGER;
//   fromName, subject, text BLOB (as the reply store holds them);
//   hash BLOB (16 bytes over the four), unique per board;
//   laterPackets INTEGER: packets of the board loaded since, while it had
//   not arrived; arrived INTEGER: the archived message it came back as,
//   -1 when that message was in the archive already, 0 while it has not.
//
// A message is a sent reply come back when its area and author (case
// ignored) are the reply's, one subject begins the other ("Re:" aside,
// case ignored), and its text begins with the reply's (trailing blanks of
// each line and trailing empty lines aside): boards add taglines, origin
// lines and cut subjects.
#pragma once

#include <cstdint>
#include <string>

#include "reading/area_file.h"

namespace kestrune {

// One reply of a reply packet written for the loaded board.
void archiveSentReply(std::int32_t areaNumber, const std::string& fromName, const std::string& subject,
                      const std::string& text);

// What the last load found of the board's sent replies.
struct SentTally {
  std::int32_t arrived = 0;  // arrived with this packet
  std::int32_t overdue = 0;  // not arrived after two later packets or more
};
extern SentTally sentTally;

// The import's side, called by the archive within its batch: the board's
// replies still awaited, each message stored (id: its archive id, -1 when
// it was archived before), and the end of a batch that is kept.
void beginSentMatching(std::int64_t board);
void matchSentReply(const MessageHeader& header, const std::string& text, std::int32_t areaNumber, std::int64_t id);
bool endSentMatching(std::int64_t board);
// The status line of a load whose tally is not empty.
void saySentTally();

}  // namespace kestrune
