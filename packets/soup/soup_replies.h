// The SOUP reply packet: the user's outgoing mail and news, and the requests
// for summarised messages, as REPLIES, one message file per reply and
// COMMANDS; packed into REPLIES.ZIP in the reply packet path, or copied
// beside a packet that came as a plain directory. Such a packet is also read
// back into the reply store.
//
// REPLIES, one line per reply message file, each ended by CR LF (read back:
// LF, CR LF or a lone CR):
//   FIELD DESCRIPTION (separated by tabs)
//       1 base name of the message file: base + ".MSG"; read back only when
//         it is a plain DOS name of 1 to 8 characters
//       2 kind: "mail" or "news" (not read)
//       3 encoding; its first character is the message format: written "bn"
//         for a reply in a mail area, "Bn" otherwise; read back "b", "B" or
//         "u" (the formats of the packet import), any other is skipped
//
// Base names: "R" and the reply's 1-based position in the reply store as
// seven digits ("R0000001").
//
// Reply message file (base + ".MSG"), one article:
//   OFFSET SIZE DESCRIPTION
//        0    4 bytes of the article that follows, unsigned, big-endian
//        4    n the article: header lines, an empty line, the text lines,
//               every line ended by LF
//
// Header lines, in this order:
//   LINE            WRITTEN WHEN                VALUE
//   "Newsgroups: "  the area is no mail area    the area's name
//   "To: "          to is not empty             to
//   "From: "        from is not empty           from
//   (a display name holding "," ";" or ":" before "<address>" is quoted)
//   "Subject: "     always                      subject
//   "Date: "        always                      DD Mon YYYY HH:MM of the
//                                               reply's last save
//   "X-Newsreader: " always                     product, version, " for Windows"
//   "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
//   "Content-Transfer-Encoding: 8bit"
//                   with the board extensions written, when a header or
//                   the text is not ASCII: then all of the article is UTF-8
//
// COMMANDS, one line per message marked for retrieval, each ended by LF:
//   FIELD DESCRIPTION (separated by tabs)
//       1 "sendme"
//       2 the area's name
//       3 the message's retrieval reference (the text its index line gave)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packets/textutil.h"

namespace kestrune {

constexpr const char* kRepliesFileName = "REPLIES";
constexpr const char* kCommandsFileName = "COMMANDS";
constexpr const char* kSoupReplyArchive = "REPLIES.ZIP";
constexpr std::size_t kSoupReplyBaseDigits = 7;
constexpr std::int32_t kMaxSoupReplyText = 40000;
constexpr const char* kSendMe = "sendme";

// One reply as its message file holds it.
struct SoupReply {
  bool mail = false;      // of a mail area: no Newsgroups line, encoding "bn"
  std::string newsgroup;  // the area's name
  std::string to, from, subject;
  PackedDate date = 0;
  PackedTime time = 0;
  std::vector<std::string> lines;  // display lines, a trailing CR dropped on writing
  // Not ASCII, it is written in UTF-8 and says so (soup_charsets.h).
  bool declareCharset = false;
};

// "R0000001" for the reply at 0-based position n.
std::string soupReplyBase(std::int32_t n);
// "05 Jan 1998 09:07".
std::string soupDateText(PackedDate date, PackedTime time);
// The whole message file: byte count and article.
std::string soupReplyFile(const SoupReply& reply);
// base TAB "mail" TAB "bn", or base TAB "news" TAB "Bn", and CR LF.
std::string repliesLine(const std::string& base, bool mail);
// "sendme" TAB area TAB reference LF.
std::string commandsLine(const std::string& areaName, const std::string& reference);

// Builds the reply packet of the loaded SOUP system in the temporary
// directory, delivers it and shows where it went. True when the replies
// are safe: there was nothing to send, or the packet was packed (or
// copied) whole. False when it is not (a file could not be written, no
// archiver, the archiver failed, a copy failed); the replies stay in the
// reply store either way.
bool writeSoupReplies();
// Where writeSoupReplies puts the packet: REPLIES.ZIP in the reply packet
// path, or the directory of a plain-directory packet.
std::string soupReplyPacketPath();
// COMMANDS in the temporary directory for every message marked for
// retrieval (emptying the directory first with emptyFirst); true when it
// wrote one. The caller builds the area list with all areas.
bool writeRetrievalCommands(bool emptyFirst);
// The loader for a SOUP reply archive chosen on the System screen; next
// becomes the Reply menu when the store holds replies afterwards.
void loadSoupReplies(const std::string& directory, const std::string& fileName, int compression, int& next);
// Adds every reply of REPLIES and its message files in the temporary
// directory to the reply store; the number stored, -1 when a save failed
// (said).
std::int32_t readSoupReplies();

}  // namespace kestrune
