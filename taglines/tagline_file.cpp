/*
 * Turns the two tagline file formats into strings and back, and picks taglines out of plain text
 * and message lines. Both parsers empty the output first and append record by record, so on damage
 * the caller has the result to look at and the taglines read up to there. Text headed for the
 * temporary file is held to its 80-character limit by each function that produces it.
 */
#include "taglines/tagline_file.h"

#include <algorithm>

#include "screen/text.h"

namespace kestrune {

ParseResult parseTaglineFile(ByteView image, std::vector<std::string>& taglines, TaglineCount* count) {
  taglines.clear();
  ParseResult result;
  if (count != nullptr) *count = TaglineCount::Whole;
  std::int64_t offset = 0;
  while (offset < static_cast<std::int64_t>(image.size)) {
    // Tested only while bytes remain, so a file with exactly kMaxTaglines records still counts as
    // Whole.
    if (static_cast<std::int32_t>(taglines.size()) >= kMaxTaglines) {
      if (count != nullptr) *count = TaglineCount::TooMany;
      break;
    }
    std::int32_t length = 0;
    std::uint8_t textLength = 0;
    if (!image.longInt(offset + kTaglineLengthOffset, length) ||
        !image.byte(offset + kTaglineTextLengthOffset, textLength)) {
      noteDamage(result, ParseStatus::Truncated, offset, "recordLength");
      break;
    }
    // Besides catching damage, this keeps the walk moving forward: a zero or negative length would
    // never advance offset.
    if (length < kTaglineTextOffset) {
      noteDamage(result, ParseStatus::BadLength, offset, "recordLength");
      break;
    }
    if (!image.holds(offset, length)) {
      noteDamage(result, ParseStatus::Truncated, offset, "recordLength");
      break;
    }
    // A length of 10 leaves 5 bytes for text, so textLength 6 is damage. A shorter text is
    // accepted and the spare bytes are skipped.
    if (kTaglineTextOffset + textLength > length) {
      noteDamage(result, ParseStatus::BadLength, offset + kTaglineTextLengthOffset, "textLength");
      break;
    }
    std::string text;
    image.bytes(offset + kTaglineTextOffset, textLength, text);
    taglines.push_back(std::move(text));
    offset += length;
  }
  return result;
}

std::string taglineFileImage(const std::vector<std::string>& taglines) {
  std::string image;
  for (const std::string& tagline : taglines) {
    const std::string text = tagline.substr(0, kMaxTaglineText);
    const int length = kTaglineTextOffset + static_cast<int>(text.size());
    // Low byte first. The longest record is 260 bytes, 0x104, written as 04 01 and two zeros.
    image += static_cast<char>(length & 0xFF);
    image += static_cast<char>(length >> 8);
    image += std::string(2, '\0');
    image += static_cast<char>(text.size());
    image += text;
  }
  return image;
}

ParseResult parseTempTagFile(ByteView image, std::vector<std::string>& taglines) {
  taglines.clear();
  ParseResult result;
  const std::int64_t count = static_cast<std::int64_t>(image.size / kTempTagRecordSize);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t offset = i * kTempTagRecordSize;
    if (static_cast<std::int32_t>(taglines.size()) >= kMaxFoundTaglines) {
      noteDamage(result, ParseStatus::BadLength, offset, "textLength");
      return result;
    }
    std::uint8_t length = 0;
    image.byte(offset + kTempTagLengthOffset, length);
    if (length > kMaxTempTagText) {
      noteDamage(result, ParseStatus::BadLength, offset + kTempTagLengthOffset, "textLength");
      return result;
    }
    std::string text;
    image.bytes(offset + kTempTagTextOffset, length, text);
    taglines.push_back(std::move(text));
  }
  if (image.size % kTempTagRecordSize != 0) {
    noteDamage(result, ParseStatus::Truncated, count * kTempTagRecordSize, "textLength");
  }
  return result;
}

std::string tempTagRecord(std::string_view text) {
  // The quotes go before the cut, so 80 quoted characters all survive. The size test keeps a lone
  // quote from making size - 2 wrap around.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  } else if (text == "\"") {
    text = {};
  }
  text = text.substr(0, kMaxTempTagText);
  std::string record(kTempTagRecordSize, '\0');
  record[kTempTagLengthOffset] = static_cast<char>(text.size());
  record.replace(kTempTagTextOffset, text.size(), text);
  return record;
}

std::vector<std::string> importedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && static_cast<std::int32_t>(lines.size()) < kMaxFoundTaglines) {
    // Without a further line end this is the end of the text. Moving on to end, not to the cut,
    // skips the rest of a long line.
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, std::min<std::size_t>(end - at, kMaxTempTagText)));
    at = end;
    // One CR and one LF at most are taken, so CR LF CR LF yields an empty line between.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

std::string taglineOfLine(std::string_view line) {
  std::string_view saying;
  // "* Name * Hello" searched from 2 skips the opening mark, finds the second and gives " Hello".
  // Without a second mark the line holds no tagline.
  const auto after = [&line](char mark, std::size_t from) -> std::string_view {
    const std::size_t second = line.find(mark, from);
    return second == std::string_view::npos ? std::string_view{} : line.substr(second + 1);
  };
  if (line.substr(0, 4) == "... ") {
    saying = line.substr(4);
  } else if (line.substr(0, 2) == "* ") {
    saying = after('*', 2);
  } else if (!line.empty() && static_cast<unsigned char>(line[0]) == 254) {
    saying = after('\xFE', 1);
  }
  return std::string(blanksTrimmed(saying).substr(0, kMaxTempTagText));
}

}  // namespace kestrune
