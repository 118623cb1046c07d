/*
 * Brings text from UTF-8, Latin-1 or ASCII into code page 437, and answers questions about charset
 * labels and UTF-8 text. Conversion goes character by character: the source bytes give a code
 * point, and appendClosest picks what is written for it. One strict decoder serves both the
 * validity test and the conversion, so text that passes the test never gets a \"?\" for a
 * malformed byte. Cutting text to a width looks at lead bytes alone and does not validate. Nothing
 * is kept between calls.
 */
#include "platform/charset.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"

namespace kestrune::platform {

namespace {

// Windows-1252 in the places where ISO-8859-1 has its C1 controls; 0 where
// it has no character either.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The letter under the accent, for U+00C0 to U+017F.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// The text is written out as code page 437 bytes with no further conversion. It may be several
// characters, or empty, which drops the character, as for U+200B.
struct Closest {
  char32_t codePoint;
  const char* text;
};

// Forms of characters code page 437 lacks, in code point order.
constexpr Closest kClosest[] = {
    {0x00A4, "?"},   {0x00A6, "|"},   {0x00A8, "\""},  {0x00A9, "(C)"}, {0x00AD, "-"},   {0x00AE, "(R)"},
    {0x00AF, "-"},   {0x00B3, "3"},   {0x00B4, "'"},   {0x00B8, ","},   {0x00B9, "1"},   {0x00BE, "3/4"},
    {0x00C6, "AE"},  {0x00DE, "TH"},  {0x00E6, "ae"},  {0x00FE, "th"},  {0x0132, "IJ"},  {0x0133, "ij"},
    {0x0152, "OE"},  {0x0153, "oe"},  {0x02C6, "^"},   {0x02DC, "~"},   {0x2002, " "},   {0x2003, " "},
    {0x2009, " "},   {0x200B, ""},    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},
    {0x2014, "-"},   {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},  {0x2020, "+"},   {0x2022, "\xF9"},
    {0x2026, "..."}, {0x2030, "%"},   {0x2032, "'"},   {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},
    {0x20AC, "EUR"}, {0x2122, "TM"},  {0x2212, "-"},   {0xFEFF, ""},
};

// Tries the most faithful form first: ASCII unchanged, the code page's own character, the kClosest
// form, the bare letter, then \"?\". The order matters: U+00DE is found in kClosest as \"TH\"
// before kLatinBase could make it \"T\".
void appendClosest(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int byte = unicodeToCp437(c);
  // The pictures the PC draws for control bytes never stand for a
  // character: a ^A made of a smiley would pass for a kludge line.
  if (byte >= 32 && byte != 127) {
    out += static_cast<char>(byte);
    return;
  }
  const auto* end = std::end(kClosest);
  // A binary search, so a new entry put out of code point order could make others impossible to
  // find.
  const auto* it = std::lower_bound(std::begin(kClosest), end, c,
                                    [](const Closest& e, char32_t v) { return e.codePoint < v; });
  if (it != end && it->codePoint == c) {
    out += it->text;
  } else if (c >= 0xC0 && c < 0xC0 + kLatinBase.size()) {
    // U+0141, for example, is index 0x141 - 0xC0 = 129, the second letter of the table's third
    // row: \"L\".
    out += kLatinBase[c - 0xC0];
  } else {
    out += '?';
  }
}

// The character at text[at] and its length in bytes; 0 bytes when no valid
// UTF-8 character starts there (an overlong form, a surrogate, a sequence
// cut short).
std::size_t utf8Character(std::string_view text, std::size_t at, char32_t& c) {
  // The caller must pass at < text.size(). c may be overwritten even when 0 is returned, so the
  // length has to be checked before c is used.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so neither
  // counts as a lead byte.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                             : 0;
  if (length == 0 || text.size() - at < length) return 0;
  // The shift leaves the lead byte's payload: mask 1F, 0F or 07 for 2, 3 or 4 bytes. E2 82 AC
  // starts as 2, becomes 82 and ends as 20AC.
  c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // The smallest code point that needs this length. E0 80 80 decodes to 0, below 0x800, and is
  // refused as overlong.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto up = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
           return up(x) == up(y);
         });
}

}  // namespace

const char* charsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Latin1: return "ISO-8859-1";
    case Charset::Ascii: return "US-ASCII";
    case Charset::Cp437: break;
  }
  // Cp437 leaves the switch to end here, so a value outside the enum also gets a name instead of
  // running off the end.
  return "CP437";
}

bool charsetOfLabel(std::string_view label, Charset& charset) {
  while (!label.empty() && (label.front() == ' ' || label.front() == '"' || label.front() == '\'')) label.remove_prefix(1);
  while (!label.empty() && (label.back() == ' ' || label.back() == '"' || label.back() == '\'')) label.remove_suffix(1);
  struct Label {
    const char* name;
    Charset charset;
  };
  static constexpr Label kLabels[] = {
      {"UTF-8", Charset::Utf8},         {"UTF8", Charset::Utf8},          {"ISO-8859-1", Charset::Latin1},
      {"ISO8859-1", Charset::Latin1},   {"ISO_8859-1", Charset::Latin1},  {"LATIN1", Charset::Latin1},
      {"LATIN-1", Charset::Latin1},     {"WINDOWS-1252", Charset::Latin1}, {"CP1252", Charset::Latin1},
      {"US-ASCII", Charset::Ascii},     {"ASCII", Charset::Ascii},        {"IBM437", Charset::Cp437},
      {"CP437", Charset::Cp437},
  };
  // The comparison is of whole names after trimming. charset is written only on a match, so a
  // caller's default survives an unknown label.
  for (const Label& l : kLabels) {
    if (!sameLetters(label, l.name)) continue;
    charset = l.charset;
    return true;
  }
  return false;
}

bool isAscii(std::string_view text) {
  // Without the cast, bytes from 0x80 on would be negative where char is signed, and would pass as
  // ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isValidUtf8(std::string_view text) {
  char32_t c = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8Character(text, at, c);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::size_t utf8Boundary(std::string_view text, std::size_t limit) {
  const std::size_t end = std::min(limit, text.size());
  // The last character that starts before the end: behind at most three
  // continuation bytes.
  std::size_t start = end;
  // For 61 E2 82 AC with limit 3, this steps back over 82 to E2 at index 1. That character needs 3
  // bytes and would end at 4, past the limit, so the result is 1; with limit 4 it fits and the
  // result is 4.
  for (int back = 0; start > 0 && back < 4; ++back) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  // start equals end only when end is 0, so the index is in range for any text that is not empty.
  const auto lead = static_cast<unsigned char>(text.empty() ? 0 : text[start]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Where no lead byte is found, as in a run of stray continuation bytes, the cut stays at end.
  return lead >= 0xC0 && start + length > end ? start : end;
}

std::string toCp437(std::string_view text, Charset from) {
  std::string out;
  out.reserve(text.size());
  if (from == Charset::Cp437) return std::string(text);
  if (from == Charset::Utf8) {
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = utf8Character(text, at, c);
      if (length == 0) {
        out += '?';
        ++at;
        continue;
      }
      appendClosest(out, c);
      at += length;
    }
    return out;
  }
  for (char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      out += byte;
    } else if (from == Charset::Ascii) {
      out += '?';
    } else {
      // From 0xA0 on, a Latin-1 byte is its own code point. Below that, 0x93 becomes U+201C and is
      // written as a straight quote, while 0x81 has no character and gives \"?\".
      const char32_t c = b < 0xA0 ? kWindows1252[b - 0x80] : b;
      if (c == 0) {
        out += '?';
      } else {
        appendClosest(out, c);
      }
    }
  }
  return out;
}

}  // namespace kestrune::platform
