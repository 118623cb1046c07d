// TAGLINE.DAT, TEMPTAG.DAT and imported text files of arbitrary bytes: the
// loader keeps only whole records and never reads outside the image, a save
// and a load give the same list back, and the lines of an import and the
// taglines found in them fit their records.
#include <cstdint>
#include <string_view>

#include "config/directories.h"
#include "fuzz/fuzz_home.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "taglines/tagline_file.h"
#include "taglines/tagline_manager.h"

using namespace kestrune;

namespace {

// Takes one image through the real file: written, loaded, saved and loaded again. The result is
// the text of the first rule broken, or nullptr when all of them hold.
const char* taglinesBroken(std::string_view bytes) {
  if (!writeWholeFile(taglineFilePath(), bytes)) return "TAGLINE.DAT not written";
  if (!loadTaglines()) return "a written TAGLINE.DAT that does not load";
  // This must be a copy: the load after the save fills the same shared taglineList, and a
  // reference would compare the list with itself further down.
  const std::vector<std::string> loaded = taglineList.texts;
  if (static_cast<std::int32_t>(loaded.size()) > kMaxTaglines) return "more taglines than the list holds";
  std::size_t used = 0;
  for (const std::string& text : loaded) {
    if (text.size() > static_cast<std::size_t>(kMaxTaglineText)) return "a tagline longer than its length byte";
    // An empty text still counts its kTaglineTextOffset bytes, so empty records made up by the
    // loader would push the total past the image too.
    used += text.size() + kTaglineTextOffset;
  }
  if (used > bytes.size()) return "taglines from outside the image";
  if (!saveTaglines() || !loadTaglines()) return "a save that does not load";
  if (taglineList.texts != loaded) return "a save and load that changed the list";
  return nullptr;
}

const char* tempTagsBroken(std::string_view bytes) {
  std::vector<std::string> texts;
  parseTempTagFile(ByteView(bytes), texts);
  // Whole division leaves out a cut-off last record: with records of 82 bytes, an image of 163
  // bytes may give one text, not two.
  if (texts.size() > bytes.size() / kTempTagRecordSize) return "more TEMPTAG.DAT records than the image holds";
  for (const std::string& text : texts) {
    if (text.size() > static_cast<std::size_t>(kMaxTempTagText)) return "a TEMPTAG.DAT text longer than 80";
    if (tempTagRecord(text).size() != static_cast<std::size_t>(kTempTagRecordSize)) return "a record not of 82 bytes";
  }
  return nullptr;
}

const char* importBroken(std::string_view bytes) {
  for (const std::string& line : importedLines(bytes)) {
    if (line.size() > static_cast<std::size_t>(kMaxTempTagText)) return "an imported line longer than 80";
    if (line.find_first_of("\r\n") != std::string::npos) return "a line end inside an imported line";
    if (taglineOfLine(line).size() > static_cast<std::size_t>(kMaxTempTagText)) return "a found tagline longer than 80";
  }
  return nullptr;
}

bool prepare() { return fuzzing::makeFuzzSystemsHome(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static local is set once, on the first input; later inputs reuse the same home and write
  // their TAGLINE.DAT to the same path.
  static const bool ready = prepare();
  if (!ready) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzzing::stopIfBroken(taglinesBroken(bytes));
  fuzzing::stopIfBroken(tempTagsBroken(bytes));
  fuzzing::stopIfBroken(importBroken(bytes));
  return 0;
}
