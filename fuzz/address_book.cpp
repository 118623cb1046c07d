// ADDRESS.DAT of arbitrary bytes: loading it lists only whole records inside
// the image, every entry reads, and a save of each mode neither loses nor
// doubles an entry, keeps the book sorted and writes only whole records.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "config/directories.h"
#include "fuzz/fuzz_home.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "replies/address_book.h"
#include "screen/text.h"

using namespace kestrune;

namespace {

// Answers with the first broken rule as text, or nullptr when all hold. The index is checked
// before entries are read through it, so the second loop works on records known to lie inside the
// image.
const char* recordsBroken() {
  if (addresses.count != static_cast<std::int32_t>(addresses.index.size())) return "a count unlike the index";
  for (std::int32_t offset : addresses.index) {
    const std::int32_t length = readWord(addresses.data, offset + kAddressLengthOffset);
    if (length < kMinAddressRecordLength || !addresses.data.span(offset, length)) return "a record outside the image";
  }
  for (std::int32_t i = 0; i < addresses.count; ++i) {
    AddressEntry entry;
    if (!addressAt(i, entry)) return "a listed entry that does not read";
    const std::int32_t length = readWord(addresses.data, addresses.index[static_cast<std::size_t>(i)]);
    // A record may be longer than its fixed part and both strings together, but not shorter.
    if (static_cast<std::int32_t>(kMinAddressRecordLength + entry.name.size() + entry.address.size()) > length) {
      return "strings past their record";
    }
  }
  return nullptr;
}

// Compares neighbours in upper case, so equal names may stand side by side; a book of no or one
// entry counts as sorted.
bool sorted() {
  AddressEntry previous, entry;
  for (std::int32_t i = 1; i < addresses.count; ++i) {
    addressAt(i - 1, previous);
    addressAt(i, entry);
    if (upperText(entry.name) < upperText(previous.name)) return false;
  }
  return true;
}

const char* loadAndSave(const std::uint8_t* data, std::size_t size) {
  if (!writeWholeFile(addressFilePath(), std::string_view(reinterpret_cast<const char*>(data), size))) {
    return "ADDRESS.DAT not written";
  }
  resetAddressBook();
  loadAddressBook();
  if (!addresses.readable) return "a file that was written does not read";
  if (const char* broken = recordsBroken()) return broken;
  const bool wasSorted = sorted();
  const std::int32_t before = addresses.count;
  // The chosen entry and the mode both follow from the input's size, so an input repeats its run
  // exactly: 10 bytes with 4 entries loaded give entry 2 and mode 1. An empty book avoids the
  // division by 0.
  addresses.current = before > 0 ? static_cast<std::int32_t>(size % static_cast<std::size_t>(before)) : 0;
  const int mode = static_cast<int>(size % 3);
  const std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300));
  const bool saved = saveAddressBook(name, "a@b", mode);
  // An add has to work even on an empty book; the other modes may be refused only when there is no
  // entry to act on.
  if (!saved && (mode == AddressAdd || before > 0)) return "ADDRESS.DAT not saved";
  // From 5 entries an add leads to 6, a replace stays at 5 and the remaining mode leaves 4; a
  // refused save must change nothing.
  const std::int32_t expected = !saved ? before : mode == AddressAdd ? before + 1 : mode == AddressReplace ? before : before - 1;
  if (addresses.count != expected) return "a save that lost or doubled an entry";
  if (saved && !addresses.damage.ok()) return "a saved book that does not read back whole";
  // Arbitrary bytes may load as an unsorted book, so order is demanded only when it was there
  // before the save.
  if (wasSorted && !sorted()) return "a save that broke the order";
  return recordsBroken();
}

bool prepare() { return fuzzing::makeFuzzSystemsHome(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static local is set up on the first call only, so one home serves the whole process.
  static const bool ready = prepare();
  if (!ready) return 0;
  fuzzing::stopIfBroken(loadAndSave(data, size));
  return 0;
}
