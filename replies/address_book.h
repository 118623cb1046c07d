// The address book: ADDRESS.DAT in the systems directory, shared by every
// system and kept across packets; its image in memory with an index of its
// records; the Address Book screen that adds, edits, deletes and chooses.
//
// ADDRESS.DAT is AddressEntry records back to back, no header, no
// terminator, sorted by the upper-cased name; equal names in the order they
// were stored. AddressEntry (little-endian):
//
//   OFFSET  SIZE   DESCRIPTION
//   0       2      recordLength: bytes of the whole record, 6 + n + m
//   2       2      reserved, 0
//   4       1+n    name, counted string (length byte, then n bytes)
//   5+n     1+m    address, counted string
//
// Damage: a recordLength of 0 or below the record's fixed fields, one that
// reaches past the end of the file, or strings that reach past their
// record's end the walk; the records before it stay. A record longer than
// its strings is kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "core/memblock.h"

namespace kestrune {

constexpr const char* kAddressFileName = "ADDRESS.DAT";

constexpr int kAddressLengthOffset = 0;
constexpr int kAddressLengthSize = 2;
constexpr int kAddressReservedOffset = 2;
constexpr int kAddressReservedSize = 2;
constexpr int kAddressNameOffset = 4;
constexpr int kMinAddressRecordLength = kAddressNameOffset + 2;  // two empty strings
constexpr int kMaxAddressString = 255;                            // one length byte
constexpr int kMaxAddressRecordLength = kMinAddressRecordLength + 2 * kMaxAddressString;
static_assert(kAddressLengthOffset + kAddressLengthSize == kAddressReservedOffset, "the length, then reserved");
static_assert(kAddressReservedOffset + kAddressReservedSize == kAddressNameOffset, "reserved, then the name");
static_assert(kMaxAddressRecordLength <= 0xFFFF, "a whole record's length fits its field");

enum AddressSaveMode { AddressAdd = 0, AddressReplace = 1, AddressDelete = 2 };

struct AddressEntry {
  std::string name;
  std::string address;
};

struct AddressBook {
  MemBlock data;                    // ADDRESS.DAT as read
  std::vector<std::int32_t> index;  // record i starts at index[i]
  std::int32_t count = 0;
  std::int32_t current = 0;  // the selected entry
  std::int32_t top = 0;      // the entry in the first list row
  bool loaded = false;       // read once in this run
  // False when ADDRESS.DAT is there but could not be read: it is then never
  // rewritten, since a save would put the few entries in memory in its place.
  bool readable = true;
  ParseResult damage;  // where the walk over the records stopped, if it did
};

extern AddressBook addresses;

std::string addressFilePath();
// The book as before any load in this run.
void resetAddressBook();

// The records of an image as whole records, their offsets in file order; the
// result says where the walk stopped at damage.
ParseResult walkAddressRecords(ByteView image, std::vector<std::int32_t>& offsets);
// The bytes of one record of name and address, each cut to 255 bytes.
std::string addressRecord(const std::string& name, const std::string& address);

// Reads ADDRESS.DAT into the book; no file is an empty book.
void loadAddressBook();
// Entry i of the book; false (and an empty entry) outside it.
bool addressAt(std::int32_t i, AddressEntry& entry);
// Add stores the pair at its sorted place; Replace puts it in place of the
// current entry; Delete removes the current entry. ADDRESS.DAT is rewritten
// whole and reloaded; current is then the position before which the pair
// was written in the old order (0 after Delete). False, with the file and
// the book as they were, when the file could not be read or written or
// there is no current entry to replace or delete.
bool saveAddressBook(const std::string& name, const std::string& address, int mode);
// saveAddressBook, and a failure said in the prompt box.
bool storeAddress(const std::string& name, const std::string& address, int mode);

// "Add New Address" for a name as a packet gives it ("Bob <bob@x.org>"): the
// fields open with the part before "<" and the whole name; OK with an
// address stores the pair.
void addNewAddress(const std::string& shownName);

// The Address Book screen in choosing mode: name and address are the chosen
// entry's, or both empty when the user left without choosing.
void addressBook(std::string& name, std::string& address);
void drawAddressBook();
void drawAddressList();

}  // namespace kestrune
