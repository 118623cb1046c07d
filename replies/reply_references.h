// The message each reply answers, by the board's number of it: what a QWK
// reply packet gives the board in its reference field. REPLY.DAT keeps no
// such field, and its layout stays as every version reads it; so REPLY.REF
// beside it in the work directory pairs each stored reply with the number,
// rewritten whenever REPLY.DAT is. A reply is known by a checksum of its
// whole record, so a REPLY.DAT rewritten by anything else leaves its
// replies answering nothing rather than the wrong message.
//
// REPLY.REF, entries back to back, one per reply that answers a numbered
// message (little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       8     FNV-1a checksum (64 bits) of the reply's record as
//                 REPLY.DAT holds it
//   8       4     the number of the message it answers, signed; above 0
//
// Damage: an entry cut short by the end of the file ends the walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

constexpr const char* kReplyReferenceFileName = "REPLY.REF";
constexpr int kReferenceEntrySize = 12;

// The checksum that names a reply's record.
std::uint64_t replyRecordChecksum(const std::string& record);
// Reads REPLY.REF into memory; none is no references.
void loadReplyReferences();
// The number the reply with this record answers; 0 for none.
std::int32_t referenceOfRecord(const std::string& record);
// Rewrites REPLY.REF for the records REPLY.DAT now holds, each with the
// number it answers, and keeps them in memory; false when it could not be
// written (the replies then answer nothing).
bool writeReplyReferences(const std::vector<std::pair<std::string, std::int32_t>>& records);

}  // namespace kestrune
