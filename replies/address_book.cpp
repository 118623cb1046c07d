// The address book.
//
// Sections: the file and its image; the prompts that add and edit; the
// screen.
#include "replies/address_book.h"

#include <algorithm>

#include "config/directories.h"
#include "config/help_viewer.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

AddressBook addresses;

namespace {

// With these attributes in the mask, findFirst in loadAddressBook also sees a hidden or system
// file under the name, so such a file is not taken for a missing one.
constexpr int kEveryFile = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem |
                           platform::AttrDirectory | platform::AttrArchive;

std::string cut(const std::string& text, std::size_t size) { return text.substr(0, std::min(text.size(), size)); }

// Gives the raw bytes at the record's stored length, not a record rebuilt from its strings, so a
// rewrite keeps extra bytes behind the address.
std::string storedRecord(std::int32_t i) {
  const std::int32_t at = addresses.index[static_cast<std::size_t>(i)];
  const std::int32_t length = readWord(addresses.data, at + kAddressLengthOffset);
  const std::uint8_t* bytes = addresses.data.span(at, length);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string addressFilePath() { return systemsDirectory + kAddressFileName; }

void resetAddressBook() {
  freeBlock(addresses.data);
  addresses = AddressBook{};
}

ParseResult walkAddressRecords(ByteView image, std::vector<std::int32_t>& offsets) {
  offsets.clear();
  ParseResult result;
  for (std::int64_t at = 0; static_cast<std::uint64_t>(at) < image.size;) {
    std::uint16_t length = 0;
    if (!image.word(at + kAddressLengthOffset, length)) {
      noteDamage(result, ParseStatus::Truncated, at, "recordLength");
      break;
    }
    // Besides guarding the fixed fields, this keeps the walk moving: a length of 0 would leave at
    // where it is for good.
    if (length < kMinAddressRecordLength) {
      noteDamage(result, ParseStatus::BadLength, at, "recordLength");
      break;
    }
    const ByteView record = image.part(at, length);
    if (record.size != length) {
      noteDamage(result, ParseStatus::Truncated, at, "recordLength");
      break;
    }
    std::string name, address;
    // Both strings are read from the record's own part, so a length byte too large for it counts
    // as damage and never takes in bytes of the next record.
    if (!record.counted(kAddressNameOffset, name)) {
      noteDamage(result, ParseStatus::BadLength, at + kAddressNameOffset, "name");
      break;
    }
    const std::int64_t addressAt = kAddressNameOffset + 1 + static_cast<std::int64_t>(name.size());
    if (!record.counted(addressAt, address)) {
      noteDamage(result, ParseStatus::BadLength, at + addressAt, "address");
      break;
    }
    // An offset goes in only once its record has passed the checks above; addressAt relies on that
    // and reads the strings without checking them.
    offsets.push_back(static_cast<std::int32_t>(at));
    at += length;
  }
  return result;
}

std::string addressRecord(const std::string& name, const std::string& address) {
  const std::string n = cut(name, kMaxAddressString), a = cut(address, kMaxAddressString);
  // Bob with b@x gives 6 + 3 + 3 = 12, stored as 0C 00; the longest pair gives 6 + 255 + 255 =
  // 516, stored as 04 02.
  const std::size_t length = kMinAddressRecordLength + n.size() + a.size();
  std::string record;
  record += static_cast<char>(length & 0xFF);
  record += static_cast<char>((length >> 8) & 0xFF);
  record += std::string(kAddressReservedSize, '\0');
  record += static_cast<char>(n.size()) + n;
  record += static_cast<char>(a.size()) + a;
  return record;
}

// current and top are left alone here: saveAddressBook sets current after its reload, and
// addressBook resets both when the screen opens.
void loadAddressBook() {
  AddressBook& book = addresses;
  book.count = 0;
  book.index.clear();
  book.damage = ParseResult{};
  book.loaded = true;
  std::int32_t size = 0;
  book.readable = readWholeFile(addressFilePath(), book.data, size);
  if (!book.readable) {
    platform::FindState state;
    // A failed read is settled by looking for the name: nothing found means no file yet, an empty
    // book that may be saved; something found means a file that must not be overwritten.
    book.readable = !platform::findFirst(addressFilePath(), kEveryFile, state);
    return;
  }
  book.damage = walkAddressRecords(ByteView(book.data, size), book.index);
  book.count = static_cast<std::int32_t>(book.index.size());
}

bool addressAt(std::int32_t i, AddressEntry& entry) {
  entry = AddressEntry{};
  if (i < 0 || i >= addresses.count) return false;
  const std::int32_t at = addresses.index[static_cast<std::size_t>(i)];
  entry.name = getString(addresses.data, at + kAddressNameOffset);
  entry.address = getString(addresses.data, at + kAddressNameOffset + 1 + static_cast<std::int32_t>(entry.name.size()));
  return true;
}

// Builds the new image in one pass over the old records, slipping the new one in before the first
// larger name and leaving out the current one unless adding. Adding Bea to Ann, Bob, Cid compares
// BEA with ANN, then with BOB, and goes in at position 1.
bool saveAddressBook(const std::string& name, const std::string& address, int mode) {
  AddressBook& book = addresses;
  if (!book.loaded) loadAddressBook();
  if (!book.readable) return false;
  const std::int32_t old = book.current;
  if (mode != AddressAdd && (old < 0 || old >= book.count)) return false;
  const std::string key = upperText(cut(name, kMaxAddressString));
  const std::string record = addressRecord(name, address);
  // Delete counts as already inserted, so neither the loop nor the step after it writes a new
  // record, and name and address are ignored.
  bool inserted = mode == AddressDelete;
  std::int32_t position = 0;
  std::string image;
  for (std::int32_t i = 0; i < book.count; ++i) {
    AddressEntry stored;
    addressAt(i, stored);
    // Strictly smaller: a name equal to a stored one goes after it.
    if (!inserted && key < upperText(stored.name)) {
      image += record;
      position = i;
      inserted = true;
    }
    if (mode == AddressAdd || i != old) image += storedRecord(i);
  }
  if (!inserted) {
    image += record;
    position = book.count;
  }
  const bool written = writeWholeFile(addressFilePath(), image);
  // Read back whether or not the write worked, so that data, index and count follow what is on
  // disk.
  loadAddressBook();
  book.current = written ? (mode == AddressDelete ? 0 : position) : old;
  return written;
}

namespace {

void sayUnreadable() { promptOk("The address book cannot be read!|" + addressFilePath() + " is left as it is."); }

}  // namespace

bool storeAddress(const std::string& name, const std::string& address, int mode) {
  if (saveAddressBook(name, address, mode)) return true;
  if (!addresses.readable) {
    sayUnreadable();
  } else {
    promptOk("The address book could not be saved!|" + addressFilePath() + " cannot be written.");
  }
  return false;
}

namespace {

const char* const kNameAndAddress = "Name:|Address:";

void putField(int slot, const std::string& text) {
  setPromptField(slot, text);
}

AddressEntry fields() {
  return {promptField(0), promptField(1)};
}

// Blanks alone count as no address; an empty name is let through.
bool hasAddress(const AddressEntry& entry) { return !trimBlanks(entry.address).empty(); }

}  // namespace

void addNewAddress(const std::string& shownName) {
  if (shownName.empty()) return;
  const std::size_t lt = shownName.find('<');
  putField(0, lt == std::string::npos ? std::string() : trimBlanks(shownName.substr(0, lt)));
  putField(1, shownName);
  int result = 2;
  promptBox("Add New Address", kNameAndAddress, 1, "OK|Cancel", 50, result, PromptKeepValues);
  const AddressEntry entry = fields();
  if (result == 1 && hasAddress(entry)) storeAddress(entry.name, entry.address, AddressAdd);
}

namespace {

constexpr Rect kPanel{120, 20, 520, 430};
constexpr Rect kAddButton{130, 390, 210, 420};
constexpr Rect kCancelButton{430, 390, 510, 420};
const char* const kAdd = "Add";
const char* const kCancel = "Cancel";

// The numbers depend on each other: 47 cells of 8 pixels are 376, from x 132 to 508, and the click
// area's height of 320 holds 20 rows of 16.
ListLayout bookLayout() {
  ListLayout layout;
  layout.x = 132;
  layout.y = 45;
  layout.cells = 47;
  // Rows 0 to 19 answer the mouse; the 21st is drawn only.
  layout.clickArea = Rect{132, 45, 508, 365};
  layout.upButton = Rect{280, 390, 320, 420};
  layout.downButton = Rect{320, 390, 360, 420};
  layout.cancelButton = false;
  return layout;
}

ListRow addressRow(std::int32_t entry) {
  AddressEntry e;
  addressAt(entry, e);
  return {e.name, Block1};
}

// Has its own count, cursor and top beside the book's: syncList copies them from the book,
// rememberList copies cursor and top back.
ScrollList list;

// The list follows the book after a load or a store.
void syncList() {
  list.count = addresses.count;
  // For an empty book the upper bound would be -1, below the lower one, which std::clamp does not
  // allow; max makes it 0.
  list.cursor = std::clamp(addresses.current, 0, std::max(addresses.count - 1, 0));
  list.top = addresses.top;
}

void rememberList() {
  addresses.current = list.cursor;
  addresses.top = list.top;
}

void editEntry(std::int32_t entry) {
  list.cursor = entry;
  drawListRows(list);
  // Replace and Delete act on addresses.current, so the clicked entry must be written to the book
  // before the store calls below.
  rememberList();
  waitForRelease();
  AddressEntry stored;
  if (!addressAt(entry, stored)) return;
  putField(0, stored.name);
  putField(1, stored.address);
  int result = 3;
  promptBox("Edit Address", kNameAndAddress, 2, "Delete|OK|Cancel", 50, result, PromptKeepValues);
  const AddressEntry edited = fields();
  if (result == 1) {
    storeAddress("", "", AddressDelete);
    addresses.current = 0;
  } else if (result == 2 && hasAddress(edited)) {
    // In Ann, Bob, Cid, renaming Ann to Zed leaves current at 3, lowered here to 2, where Zed now
    // stands. Renaming Cid to Bea leaves it at 1, lowered to 0, which is Ann.
    if (storeAddress(edited.name, edited.address, AddressReplace)) {
      // current is where the entry went in the old order: on the edited entry
      // when it moved towards the end, else on the one before it.
      addresses.current = std::max(addresses.current - 1, 0);
    }
  }
  syncList();
  drawAddressBook();
}

// The entry deleted is addresses.current, which the screen's loop sets to the list cursor after
// each list input.
void deleteCurrent() {
  int result = 2;
  promptBox("Are you sure you want to delete this address?", "", 1, "OK|Cancel", 0, result);
  if (result == 1 && storeAddress("", "", AddressDelete)) addresses.current = 0;
  syncList();
  drawAddressBook();
}

void addEntry() {
  int result = 2;
  promptBox("Add New Address", kNameAndAddress, 1, "OK|Cancel", 50, result);
  const AddressEntry entry = fields();
  if (result == 1 && hasAddress(entry)) storeAddress(entry.name, entry.address, AddressAdd);
  // After a successful add, current is the new entry's own index, so the cursor lands on it.
  syncList();
  drawAddressBook();
}

bool choose(std::string& name, std::string& address) {
  AddressEntry entry;
  if (!addressAt(list.cursor, entry)) return false;
  name = entry.name;
  address = entry.address;
  return true;
}

}  // namespace

void drawAddressList() {
  list.layout = bookLayout();
  list.row = addressRow;
  drawListRows(list);
  rememberList();
}

void drawAddressBook() {
  setDrawPage(1);
  clearPage();
  drawButton(kPanel, "Address Book", ButtonCaptionAtTop);
  drawButton(kAddButton, kAdd, ButtonHotkey);
  drawListArrows(bookLayout());
  drawButton(kCancelButton, kCancel, ButtonHotkey);
  setScreenTitle(" - Address Book");
  drawAddressList();
}

void addressBook(std::string& name, std::string& address) {
  loadAddressBook();
  addresses.top = 0;
  addresses.current = 0;
  syncList();
  drawAddressBook();
  // Cleared before the loop, so leaving by Escape, Cancel or a quit hands back two empty strings.
  name.clear();
  address.clear();
  if (!addresses.readable) sayUnreadable();
  if (!addresses.damage.ok()) {
    promptOk("The address book is damaged!|Only the entries before byte " + std::to_string(addresses.damage.offset) +
             " could be read.");
  }
  waitForRelease();
  while (!input.quitRequested) {
    pollInput(false);
    helpHook("- Address Book");
    const bool any = list.count > 0;
    if (input.mouseButtons == kMouseRight && list.layout.clickArea.contains(input.mouseX, input.mouseY)) {
      // With top at 10, a click three rows down means entry 13; a click below the last entry opens
      // nothing.
      const std::int32_t entry = list.top + (input.mouseY - list.layout.y) / kListRowHeight;
      if (entry < list.count) editEntry(entry);
      waitForRelease();
    } else if (input.keyCode == KeyDelete && any) {
      deleteCurrent();
    } else if (input.keyChar == kCharEscape || buttonActivated(kCancelButton, kCancel, ButtonHotkey)) {
      return;
    } else if (buttonActivated(kAddButton, kAdd, ButtonHotkey)) {
      addEntry();
    } else if (input.keyCode != KeyRight) {
      const ListResult result = applyListInput(list);
      rememberList();
      if (result == ListResult::Chosen && choose(name, address)) return;
    }
  }
}

}  // namespace kestrune
