// The message base: the loaded packet as the reading side sees it.
//
// The area records of SYSTEM.DAT held as one image of the file, the area list
// (which records are offered, in which order), the current area's whole area
// file, its message list (the order its messages are shown in) and the
// message being read. The files are the only lasting state; everything here
// is rebuilt from them.
//
// Writing: storeMessage keeps the area files of one import open between
// messages; writeSystemImage (or closeAreaFiles) ends storing and says
// whether every message reached its file. Whole-file rewrites of SYSTEM.DAT
// replace the file only when the new one is whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byteview.h"
#include "core/memblock.h"
#include "reading/area_file.h"
#include "reading/system_file.h"

namespace kestrune {

enum AreaListMode {
  AreasWithMessages = 0,  // reading: areas with at least one message
  AllAreas = 1,           // imports and reply packets
  AreasForReplies = 2,    // every area but the bulletins
};

constexpr int kRecordBuilderSize = 8000;

struct MessageBase {
  MemBlock systemImage;  // the whole SYSTEM.DAT; counts are raised in place
  std::int32_t systemSize = 0;
  std::vector<std::int32_t> areaList;  // AreaList: record offsets in the system image
  std::int32_t currentArea = -1;       // position in areaList; -1 for none
  std::int32_t currentAreaNumber = 0;
  MemBlock areaImage;  // the whole area file of the current area
  std::int32_t areaSize = 0;
  std::vector<std::int32_t> messageList;  // MessageList: record offsets in the area image
  std::int32_t currentMessage = 0;
  std::int32_t messageListTop = 0;
  MessageHeader header;   // the working copy
  MemBlock recordBuilder; // 8000: area and header records are built here
  // What the last loads found damaged (ok when nothing was).
  ParseResult systemDamage;
  ParseResult areaDamage;
};

extern MessageBase messageBase;

// Allocates the scratch blocks; start-up calls it once.
void initMessageBase();
// Closes open area files and frees every block and list; the state of a
// program that has loaded nothing.
void resetMessageBase();

ByteView systemView();
ByteView areaView();

// --- SYSTEM.DAT image ---------------------------------------------------------

std::string systemFilePath();  // in the work directory
// Reads SYSTEM.DAT whole into the image; without the file (or when it cannot
// be read) the image is empty and the size 0.
bool readSystemImage();
// The systemName of the image's header; "" when the image holds none.
std::string loadedSystemName();
// Writes the image back to SYSTEM.DAT whole, after the area files of the
// import are closed. False when a message or the file did not reach the disk.
bool writeSystemImage();

// --- Area list -----------------------------------------------------------------

// Rebuilds areaList from the image in file order (see AreaListMode).
void buildAreaList(AreaListMode mode);
std::int32_t areaCount();
// The record at an areaList position; false for positions outside the list.
bool areaAt(std::int32_t position, AreaRecord& out);
// An area's name as screens show it: a leading NUL dropped, so the
// bulletins read "BULLETINS".
std::string shownAreaName(const std::string& areaName);
// An import builds its area list in the image alone and writes the image
// once when it ends (writeSystemImage). The image becomes header, the
// bytes of a system header, with no areas.
void startSystemImage(const std::string& header);
// appendArea, insertArea and sortAreas on the image alone; SYSTEM.DAT is
// left as it is. The list holds all areas afterwards.
bool addArea(const std::string& name, const std::string& alias, std::int32_t number, int flags);
bool placeArea(const std::string& name, std::int32_t number, int flags);
enum AreaSort {
  ShellSortByName,   // as sortAreas: names equal but for case may change places
  StableSortByName,  // names equal but for case keep their order, as insertArea leaves them
};
bool sortAreaImage(AreaSort how);
// addArea without an alias, as insertArea makes the record (the name
// trimmed), at the end of the image.
bool addNamedArea(const std::string& name, std::int32_t number, int flags);
// The list position of the first area numbered number; -1 without one.
std::int32_t areaPositionOfNumber(std::int32_t number);
// Adds a record with name and alias at the end of SYSTEM.DAT and of the image
// (which must hold the header writeSystemHeader wrote). Names are cut so the
// record stays within 255 bytes. False when nothing could be added.
bool appendArea(const std::string& name, const std::string& alias, std::int32_t number, int flags);
// Adds a record without alias at its place in name order and makes it the
// current area; an area of exactly that name is left alone. SYSTEM.DAT is
// rewritten whole, then the list is rebuilt with all areas.
bool insertArea(const std::string& name, std::int32_t number, int flags);
// Puts the area records into name order (case ignored), rewriting SYSTEM.DAT
// whole; the list is then rebuilt with all areas.
bool sortAreas();
// Position and name of the first area numbered number; else area 0's, when
// there is one (currentAreaNumber then becomes 0); else position -1 and name
// unchanged.
void findAreaByNumber(std::int32_t number, std::int32_t& position, std::string& name);
// The first area whose alias equals alias, case ignored, up to a NUL in
// either: its number (low 16 bits) and position; both -1 without a match.
void findAreaByAlias(const std::string& alias, std::int32_t& number, std::int32_t& position);
// The area of a SOUP reply by name (kind: the SOUP message type letter);
// created when the name is new, the mail area for an empty name.
void findReplyArea(std::string& name, char kind, std::int32_t& position);

// --- Messages --------------------------------------------------------------------

// The area files storeMessage keeps open at once; messages that come mixed
// over more areas than this are best stored area by area.
constexpr int kOpenAreaFiles = 64;
// How a message's text joins its record in the area file. The area file's
// lines end in CR; a format whose lines end otherwise brings its own.
using AppendStoredText = void (*)(std::string& record, const std::string& text);
// The text as given: its lines already end in CR, every byte is kept.
void appendTextAsGiven(std::string& record, const std::string& text);
// Appends the header and its text (joined by appendText) to the area file of
// areaNumber and counts it in the record at currentArea. False when it could
// not be written.
bool storeMessage(const MessageHeader& header, std::int32_t areaNumber, AppendStoredText appendText);
// Closes the area files storeMessage holds open; false when any write to them
// failed since the last call.
bool closeAreaFiles();
// Loads the area file of currentArea and builds the sorted message list;
// currentMessage and messageListTop become 0.
void loadArea();
// The area file of an area with messages read whole into block; "Area Data
// File is Missing?" is said when it is not there. False when nothing was
// read (damage notes a file that could not be read whole).
bool readAreaFile(const AreaRecord& area, MemBlock& block, std::int32_t& size, ParseResult& damage);
// The offsets of an area image's records in file order; the walk ends at a
// damaged record (noted in damage).
void listRecords(ByteView image, std::vector<std::int32_t>& records, ParseResult& damage);
// Start-up: the area and message positions kept in the options. A position
// outside a list that has entries becomes 0; with no areas (or no messages)
// the kept value stays, to be saved again.
void openReadingPosition(std::int32_t area, std::int32_t message);
// Orders messageList by thread, then date, then time: subjects where one
// begins the other (case ignored) are one thread.
void sortMessages();
// The message at a messageList position; false outside the list.
bool messageAt(std::int32_t position, MessageHeader& out);
// Marks or unmarks for retrieval, by the state of the range's first message,
// the current message or with allMessages the whole list; writes the records
// it changed to the area file. False when a change could not be written.
bool toggleRetrievalMarks(bool allMessages);

}  // namespace kestrune
