/*
 * Decides which names DOS can show as they are and makes aliases for the rest. A host name goes
 * through UTF-8 decoding and code page 437 conversion to the 8.3 check in validDosName, which DOS
 * paths and masks must pass too. nameEntries joins the pieces for a list of names: those that pass
 * keep their spelling, the others walk the aliasCandidate series until a free one turns up.
 * maskPattern and maskMatches are a pair sharing one 11-character layout. Nothing is remembered
 * between calls.
 */
#include "platform/dosfs_names.h"

#include <algorithm>
#include <unordered_set>

#include "platform/cp437.h"

namespace kestrune::platform::dosnames {

namespace {

// The dot is not in the set, which is how validDosName rejects a second dot inside the extension.
bool isNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  // 255 shows as a blank, so a name holding it would look like one with a
  // blank in it.
  if (c >= 128) return c != 255;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isAliasChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}


// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool decodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t cp;
    if (b < 0x80) {
      extra = 0, cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07;
    } else {
      // Reached by a stray continuation byte (80-BF), by C0 and C1, which could only begin
      // overlong forms, and by F5 and up, which would pass U+10FFFF.
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // fails before it is read.
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// 32-bit FNV-1a; the product wraps modulo 2^32. Aliases carry digits of this value, so another
// hash would change the aliases of existing names.
std::uint32_t hashName(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

std::string cleanForAlias(std::string_view text, std::size_t most) {
  std::string out;
  for (unsigned char c : text) {
    // Counts the characters kept, not those read: "my file" with most = 4 gives "MYFI".
    if (out.size() == most) break;
    if (isAliasChar(c)) out.push_back(upperAsciiChar(static_cast<char>(c)));
  }
  return out;
}

}  // namespace

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool validDosName(std::string_view name, bool allowWildcards, std::string* normalized) {
  // Only one dot goes: "NAME.." is left with an empty extension and fails below. "." and ".." fail
  // on their empty base.
  if (!name.empty() && name.back() == '.' && name != "." && name != "..") name.remove_suffix(1);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view field : {base, ext}) {
    for (unsigned char c : field) {
      if (isNameChar(c)) continue;
      if (allowWildcards && (c == '*' || c == '?')) continue;
      return false;
    }
  }
  if (normalized) normalized->assign(name);
  return true;
}

bool parseDosPath(std::string_view path, bool allowWildcards, DosPath& out) {
  out = DosPath();
  if (path.empty() || path.size() > kMaxPathLength) return false;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = upperAsciiChar(path[0]);
    if (letter < 'A' || letter > 'P') return false;
    out.drive = letter - 'A';
    path.remove_prefix(2);
  }
  // One leading separator is optional, so "\A" and "A" parse alike; a second one makes an empty
  // component and fails.
  if (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.remove_prefix(1);
  std::vector<std::string> parts;
  // "C:\A\..\B\" ends as the single part B with trailingSeparator set: A is pushed, ".." pops it,
  // and nothing follows the separator after B.
  while (!path.empty()) {
    const std::size_t sep = path.find_first_of("\\/");
    const std::string_view part = path.substr(0, sep);
    const bool last = sep == std::string_view::npos;
    if (part.empty()) return false;
    if (part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      std::string name;
      // Wildcards pass only in a component with no separator after it, so "*.TXT\" is refused.
      if (!validDosName(part, allowWildcards && last, &name)) return false;
      parts.push_back(std::move(name));
    }
    if (last) break;
    path.remove_prefix(sep + 1);
    if (path.empty()) out.trailingSeparator = true;
  }
  out.parts = std::move(parts);
  return true;
}

bool dosFormOfHostName(std::string_view hostName, std::string& dosName) {
  // validDosName would drop a final dot, and the DOS name would then lead back to a different host
  // name.
  if (hostName.empty() || hostName.back() == '.') return false;
  std::u32string codePoints;
  if (!decodeUtf8(hostName, codePoints)) return false;
  std::string cp437;
  for (char32_t cp : codePoints) {
    // One byte per code point, so the 8.3 limits count characters and not UTF-8 bytes.
    const int byte = unicodeToCp437(cp);
    if (byte < 0) return false;
    cp437.push_back(static_cast<char>(byte));
  }
  if (!validDosName(cp437, false)) return false;
  dosName = std::move(cp437);
  return true;
}

std::string hostFormOfDosName(std::string_view dosName) {
  for (unsigned char c : dosName)
    if (c >= 128) return cp437ToUtf8(std::string(dosName));
  return std::string(dosName);
}

AliasStem aliasStem(std::string_view hostName) {
  // Without this ".bashrc" would be all extension; now its prefix is BASH. The hash still covers
  // the full name, dots included.
  std::string_view name = hostName;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const std::size_t dot = name.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return AliasStem{cleanForAlias(base, 4), cleanForAlias(ext, 3), hashName(hostName)};
}

// With prefix LONG, extension TXT and hash 0x1234ABCD, n = 1 gives LONGCD~1.TXT, n = 5
// LOABCD~1.TXT, n = 14 34ABCD~1.TXT and n = 23 34ABC~10.TXT.
std::string aliasCandidate(const AliasStem& stem, int n) {
  // Four letters and two hash digits first; names that meet there get more
  // hash digits before the count grows, so crowds of similar names keep
  // short, stable aliases.
  std::size_t letters = 4;
  int count = n;
  if (n > 13) {
    letters = 0, count = n - 13;
  } else if (n > 4) {
    letters = 2, count = n - 4;
  }
  std::string base = stem.prefix.substr(0, letters);
  // A prefix shorter than its share is made up with more hash digits, so the base has six
  // characters before any cut.
  const std::size_t digits = 6 - base.size();
  std::string hex(digits, '0');
  std::uint32_t h = stem.hash;
  for (std::size_t i = digits; i-- > 0; h >>= 4) hex[i] = "0123456789ABCDEF"[h & 15];
  base += hex;
  const std::string suffix = "~" + std::to_string(count);
  // Capping the suffix length at 7 keeps at least one character of the base and the subtraction
  // from wrapping.
  std::string alias = base.substr(0, 8 - std::min<std::size_t>(suffix.size(), 7)) + suffix;
  if (!stem.extension.empty()) alias += "." + stem.extension;
  return alias;
}

std::vector<NamedEntry> nameEntries(const std::vector<std::string>& hostNames) {
  std::vector<NamedEntry> entries(hostNames.size());
  // Holds upper-case names, because DOS names that differ only in case clash. Aliases are built in
  // upper case and go in as they are.
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> needAlias;
  // The real names are all entered before the first alias is made; otherwise an alias could take a
  // name that a later host name owns.
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    entries[i].host = hostNames[i];
    if (dosFormOfHostName(hostNames[i], entries[i].dos)) {
      taken.insert(upperAscii(entries[i].dos));
    } else {
      entries[i].aliased = true;
      needAlias.push_back(i);
    }
  }
  // Sorts indices only, so entries keep the order of hostNames.
  std::sort(needAlias.begin(), needAlias.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  for (std::size_t i : needAlias) {
    const AliasStem stem = aliasStem(hostNames[i]);
    // The bound is the last count whose suffix, "~999999", still fits beside one character of the
    // base.
    for (int n = 1; n <= 13 + 999999; ++n) {
      std::string alias = aliasCandidate(stem, n);
      if (taken.insert(alias).second) {
        entries[i].dos = std::move(alias);
        break;
      }
    }
  }
  return entries;
}

std::string maskPattern(std::string_view mask) {
  if (!validDosName(mask, true)) return {};
  if (mask.back() == '.') mask.remove_suffix(1);
  std::string pattern(11, ' ');
  const std::size_t dot = mask.find('.');
  const std::string_view fields[2] = {mask.substr(0, dot),
                                      dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1)};
  const std::size_t start[2] = {0, 8}, width[2] = {8, 3};
  for (int f = 0; f < 2; ++f) {
    for (std::size_t i = 0; i < fields[f].size(); ++i) {
      if (fields[f][i] == '*') {
        std::fill(pattern.begin() + static_cast<std::ptrdiff_t>(start[f] + i),
                  pattern.begin() + static_cast<std::ptrdiff_t>(start[f] + width[f]), '?');
        break;
      }
      pattern[start[f] + i] = upperAsciiChar(fields[f][i]);
    }
  }
  return pattern;
}

bool maskMatches(const std::string& pattern, std::string_view dosName) {
  // An invalid mask gives an empty pattern, which matches nothing.
  if (pattern.size() != 11) return false;
  std::string form(11, ' ');
  const std::size_t dot = dosName == "." || dosName == ".." ? std::string_view::npos : dosName.find('.');
  const std::string_view base = dosName.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : dosName.substr(dot + 1);
  if (base.size() > 8 || ext.size() > 3) return false;
  for (std::size_t i = 0; i < base.size(); ++i) form[i] = upperAsciiChar(base[i]);
  for (std::size_t i = 0; i < ext.size(); ++i) form[8 + i] = upperAsciiChar(ext[i]);
  // "?" also accepts the blank padding, so the mask "READ?" fits the name "READ".
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != form[i]) return false;
  return true;
}

}  // namespace kestrune::platform::dosnames
