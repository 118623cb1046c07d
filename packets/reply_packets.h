// What the reply packets of every format share: storing a reply read back
// from one, telling the user which replies a packet leaves out, and the
// system a reply packet of another board belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replies/reply_store.h"

namespace kestrune {

// What a reply packet says of a reply besides its text.
struct ReadReplyHeader {
  std::string to, from, subject;
  bool isPrivate = false;
  std::int32_t areaNumber = 0;
  std::int32_t reference = 0;  // the number of the message it answers; 0: none
};
// The recipient and subject of a reply as a format's reply packet brings
// them back (cut to its fields, upper-cased, cleaned); what it gives back
// gives itself again.
using PacketFieldsForm = ReadReplyHeader (*)(const ReadReplyHeader& stored);

enum class StoredReply { Added, AlreadyStored };
// Adds a reply read from a reply packet to the replies read, to be stored
// by storeRepliesRead, unless the store or the replies read hold it already:
// a reply of the same area whose recipient and subject, in the packet's
// form, and whose text, line by line, are the same. Counts the reply in
// repliesRead.
StoredReply storeReadReply(const ReadReplyHeader& header, const std::string& text, PacketFieldsForm form,
                           std::vector<ReplyRecord>& read);
// Stores the replies read in one save (which stamps them with the current
// date and time); none read writes nothing. False when the store could not
// be written (said): none of them was added.
bool storeRepliesRead(const std::vector<ReplyRecord>& read);

// The replies the reply packet loaded last brought: added, and already in
// the store; a loader starts it at zero.
struct RepliesRead {
  std::int32_t added = 0, alreadyStored = 0;
  bool failed = false;
};
extern RepliesRead repliesRead;
// Tells the user of a loaded reply packet that held no replies, or of the
// replies in it that were in the store already; nothing when all were new
// or the store failed (that was said).
void sayRepliesRead(const std::string& fileName);

// The box that tells where a reply packet went, for the user to upload it,
// shown long enough to read; the replies of the store go into the archive
// as sent. When the packet cannot carry the identifier
// (packetId given and no DOS name) the user is told why it is named as it
// is, and answers OK.
void sayReplyPacketWritten(const std::string& path, const std::string& packetId);
// The box under the title, naming the path (its end, when too long).
void sayFileWritten(const std::string& title, const std::string& path);

// A stored reply as the user is told of it: "to (subject)".
std::string leftOutLabel(const ReplyRecord& reply);
// One message for the replies whose area the packet does not have: they
// are not in the reply packet, never sent to another area. Counts them in
// repliesLeftOut.
void sayRepliesLeftOut(const std::vector<std::string>& labels);
// The replies the reply packet written last left out; leaving a packet
// starts it at 0.
extern std::int32_t repliesLeftOut;

// The unknown-system prompt's text for a reply packet of a format ("QWK",
// "Bluewave").
std::string unknownSystemText(const std::string& fileName, const std::string& format);
// That prompt, over the menu bar as the not-a-packet prompt is.
void sayUnknownSystem(const std::string& fileName, const std::string& format);
// The known system packetId takes the loaded packet's place once that was
// left: the find results and the work directory go, and its copy comes back
// with no messages. False, said, when the copy could not be put in place.
bool restoreReplySystem(const std::string& packetId);

}  // namespace kestrune
