// Reading a QWK packet that is unpacked in the temporary directory: the door
// (DOOR.ID), the system and its conferences (CONTROL.DAT), the messages
// (MESSAGES.DAT) and the text files the board sends along, which become the
// messages of the bulletin area.
//
// CONTROL.DAT, a text file read line by line:
//   LINE DESCRIPTION
//      1 system name
//      2 location
//      3 phone
//      4 sysop: the text before the first comma
//      5 packet identifier: up to 8 characters after the first comma
//      6 date and time of the packet (not used)
//      7 user name
//      8 "TMAIL" for TMail packets
//   9-10 not used
//     11 highest conference index: the conferences are one more
//    ... per conference: its number, then its name
//  3 more the file names of the welcome screen, the news and the logoff screen
//
// DOOR.ID, lines "KEY = value"; the keys used: DOOR, VERSION, SYSTEM,
// CONTROLNAME.
#pragma once

#include <string>

#include "core/byteview.h"
#include "reading/message_base.h"

namespace kestrune {

// Text lines of the packet's files are read up to this many characters.
constexpr int kQwkLineLength = 80;

// The steps of the import the frame runs (packets/packet_loading.h), in the
// temporary directory: the system from DOOR.ID and CONTROL.DAT's first ten
// lines, the conferences and the bulletin area, the messages of
// MESSAGES.DAT, the bulletins.
ParseResult readQwkSystem();
ParseResult readQwkAreas();
ParseResult importQwkMessages();
ParseResult importQwkBulletins();
void readDoorId();
// The damaged-packet message, when an import found damage: messages it
// could not store, a text cut short, a count that cannot be right.
void sayPacketDamaged(const ParseResult& damage);
// Whether the unpacked packet describes a system: a name to show or at
// least one conference. A packet that does not is refused before the
// loaded one is emptied.
bool qwkPacketDescribed();
// True when text holds a byte that shows on the screen: not a blank, a
// control character or 255 (which the PC character set draws blank).
bool showsText(const std::string& text);
// The next bulletin addBulletin stores is number 1.
void startBulletins();
// One text file of the temporary directory (a name or a pattern; the first
// match counts) as a message of the bulletin area, titled, its text joined
// as appendText does (a QWK board's: appendQwkText).
void addBulletin(const std::string& fileName, const std::string& title, AppendStoredText appendText);

// A file name from a packet's text that may name a file of the temporary
// directory, wildcards allowed; "" when it would reach anywhere else.
std::string packetFilePattern(const std::string& name);

}  // namespace kestrune
