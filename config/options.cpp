#include "config/options.h"

#include <algorithm>
#include <limits>

#include "config/directories.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "screen/fileselector.h"
#include "screen/identity.h"
#include "screen/textscreen.h"

namespace kestrune {

Options options;

namespace {

constexpr std::size_t kMaxFieldLength = kMaxOptionFieldSize;  // one length byte
constexpr std::size_t kMaxFileNamePart = 15;

// Field names as the layout table gives them, for saying what was damaged.
constexpr const char* kFieldNames[kOptionFieldCount] = {
    "work directory",       "ZIP decompressor",         "LHA decompressor",        "ZIP compressor",
    "LHA compressor",       "last packet directory",    "reply packet path",       "last text-import directory",
    "last text-export directory", "default user name",  "tagline selection",       "palette image",
    "current area position", "current message position", "board extensions", "message archive", "archive days"};

std::string optionsPath() { return systemsDirectory + kOptionsFileName; }

// Leading blanks, an optional sign, then digits up to the first other
// character; empty text gives 0. Values beyond 32 bits stop at the limit.
std::int32_t numberOf(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::int64_t value = 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(limit, value * 10 + (text[i] - '0'));
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string paletteField() {
  std::string bytes(kPaletteFieldSize, '\0');
  for (int i = 0; i < kPaletteFieldSize; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(screen.palette.get(i));
  return bytes;
}

// The string settings by field number (1-based); null for 12, 13 and 14.
std::string* stringSetting(int field) {
  switch (field) {
    case 1: return &workDirectory;
    case 2: return &options.zipDecompressor;
    case 3: return &options.lhaDecompressor;
    case 4: return &options.zipCompressor;
    case 5: return &options.lhaCompressor;
    case 6: return &options.packetDirectory;
    case 7: return &options.replyPacketPath;
    case 8: return &options.importDirectory;
    case 9: return &options.exportDirectory;
    case 10: return &options.defaultUserName;
    case 11: return &options.taglineSelection;
    case 15: return &options.boardExtensions;
    default: return nullptr;
  }
}

void storeField(int field, const std::string& value) {
  if (std::string* setting = stringSetting(field)) {
    *setting = value;
  } else if (field == kPaletteField) {
    if (value.size() != kPaletteFieldSize) return;
    for (int i = 0; i < kPaletteFieldSize; ++i) {
      screen.palette.set(i, static_cast<std::uint8_t>(value[static_cast<std::size_t>(i)]));
    }
  } else if (field == kAreaPositionField) {
    options.currentAreaPosition = numberOf(value);
  } else if (field == kMessagePositionField) {
    options.currentMessagePosition = numberOf(value);
  } else if (field == kArchiveOnField) {
    options.archiveOn = value != "Off";
  } else if (field == kArchiveDaysField) {
    options.archiveKeepDays = std::max(numberOf(value), 0);
  }
}

std::string fieldValue(int field) {
  if (const std::string* setting = stringSetting(field)) return *setting;
  if (field == kPaletteField) return paletteField();
  if (field == kAreaPositionField) return std::to_string(options.currentAreaPosition);
  if (field == kArchiveOnField) return options.archiveOn ? "On" : "Off";
  if (field == kArchiveDaysField) return std::to_string(options.archiveKeepDays);
  return std::to_string(options.currentMessagePosition);
}

// Everything the file can hold; a longer file's tail is never read.
std::string readOptionsFile(platform::FileChannel& file) {
  std::string bytes(kMaxOptionsFileSize, '\0');
  const std::int32_t got = file.read(bytes.data(), kMaxOptionsFileSize);
  bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
  return bytes;
}

}  // namespace

void resetOptions() { options = Options{}; }

ParseResult parseOptions(ByteView image) {
  ByteCursor cursor(image);
  for (int field = 1; field <= kOptionFieldCount; ++field) {
    const char* name = kFieldNames[field - 1];
    std::string value;
    std::uint8_t n = 0;
    if (cursor.atEnd()) {
      // A file of a version that knew fewer fields ends before the newer.
      if (field > kClassicOptionFieldCount) continue;
      noteDamage(cursor.result, ParseStatus::Truncated, cursor.position, name);
    } else if (cursor.byte(n, name) && n >= 1) {
      // A field cut off by the end of the file is missing, not a fragment.
      cursor.bytes(n, value, name);
    }
    storeField(field, value);
  }
  return cursor.result;
}

ParseResult loadOptions() {
  const std::string defaultWork = programDirectory + "WORK\\";
  options = Options{};
  options.packetDirectory = programDirectory;
  options.replyPacketPath = programDirectory;
  options.importDirectory = programDirectory;
  options.exportDirectory = programDirectory;
  options.taglineSelection = "Disabled";
  options.boardExtensions = kExtensionsReadWrite;
  if (workDirectory.empty()) workDirectory = defaultWork;

  ParseResult result;
  platform::FileChannel file;
  if (file.openInput(optionsPath())) {
    const std::string bytes = readOptionsFile(file);
    file.close();
    result = parseOptions(ByteView(bytes));
  }
  // Loading a packet empties the work directory: an empty one would be
  // whatever directory is current.
  if (workDirectory.empty()) workDirectory = defaultWork;
  return result;
}

bool saveOptions() {
  std::string bytes;
  // The archive's fields only when they say more than their absence does.
  const bool archiveDefaults = options.archiveOn && options.archiveKeepDays == 0;
  const int fields = archiveDefaults ? kFirstArchiveField - 1 : kOptionFieldCount;
  for (int field = 1; field <= fields; ++field) {
    const std::string value = fieldValue(field);
    // Longer strings cannot be stored; cutting them keeps the file readable.
    const std::size_t n = std::min(value.size(), kMaxFieldLength);
    bytes += static_cast<char>(n);
    bytes.append(value, 0, n);
  }
  // Every load saves the options: a file that holds them already is left
  // as it is, not replaced by the same bytes.
  platform::FileChannel current;
  if (current.openInput(optionsPath())) {
    const bool same = current.length() == static_cast<std::int64_t>(bytes.size()) && readOptionsFile(current) == bytes;
    current.close();
    if (same) return true;
  }
  platform::FileChannel file;
  if (!file.openOutput(optionsPath())) return false;
  const bool written = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return file.close() && written;
}

bool readBoardExtensions() { return options.boardExtensions != kExtensionsOff; }

bool writeBoardExtensions() {
  return options.boardExtensions != kExtensionsOff && options.boardExtensions != kExtensionsReadOnly;
}

void locateSetting(const std::string& title, std::string& setting, SettingKind kind) {
  const std::size_t slash = setting.rfind('\\');
  std::string directory = slash == std::string::npos ? programDirectory : setting.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? std::string() : setting.substr(slash + 1, kMaxFileNamePart);
  int result = 0;
  fileSelector(title, directory, name, result);
  if (result != 1) return;
  // A tool setting of a bare directory would start no program.
  if (kind == SettingKind::File && name.empty()) return;
  if (directory.size() + name.size() > kMaxFieldLength) {
    platform::beep();
    return;
  }
  setting = directory + name;
}

}  // namespace kestrune
