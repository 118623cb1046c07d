// DOS paths, 8.3 names, aliases and masks on arbitrary bytes, and searches,
// lookups and changes in a sandbox drive built from the same bytes: no crash,
// no hang, nothing reached outside the drives, and every promise of the names
// and of the kept listings.
//
// Input: byte 0 the attribute mask of the search, byte 1 the changes to make,
// then lines: the first is a path or mask, the others are host names.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;
namespace dn = platform::dosnames;

// mkdtemp writes the real name over the X's, so this has to be a writable array, and paths under
// it can be built only after that call.
char home[] = "/tmp/kestrune-fuzz-dos-XXXXXX";
// Each run works in a directory of its own below cDrive; fDrive must keep exactly the one file
// that prepare puts there.
fs::path cDrive, fDrive;
// Gives each run its own directory name and its own range of directory times.
unsigned runNumber = 0;

void cleanUp() {
  // With an error code remove_all reports failure instead of throwing, which matters in a function
  // run at exit.
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

bool prepare() {
  if (mkdtemp(home) == nullptr) return false;
  std::atexit(cleanUp);
  cDrive = fs::path(home) / "c";
  fDrive = fs::path(home) / "f";
  fs::create_directories(cDrive);
  fs::create_directories(fDrive);
  std::ofstream(fDrive / "KEEP.TXT") << "keep";
  // Only the sandbox is mapped.
  setenv("KESTRUNE_HOME", cDrive.c_str(), 1);
  // F is mapped to the second directory, while D and E are given none. Both variables are set
  // before initDrives runs.
  setenv("KESTRUNE_DRIVES", ("D=;E=;F=" + fDrive.string()).c_str(), 1);
  platform::initDrives();
  return true;
}

using kestrune::fuzzing::check;

// ASCII letters only, whatever the locale; other bytes stay as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool sameIgnoringCase(const std::string& a, const std::string& b) { return dn::upperAscii(a) == dn::upperAscii(b); }

// Mask against name, field by field, written apart from the layer's own form.
bool fieldFits(const std::string& mask, const std::string& name, std::size_t width) {
  // Mask and name are both padded with spaces to the field's width. "AB" does not fit "ABC",
  // because the pad meets C; "AB?" fits "AB", because ? also takes a pad; * accepts the rest of
  // the field.
  for (std::size_t i = 0; i < width; ++i) {
    const char m = i < mask.size() ? mask[i] : ' ';
    if (m == '*') return true;
    const char n = i < name.size() ? name[i] : ' ';
    if (m != '?' && upper(m) != upper(n)) return false;
  }
  return true;
}

bool referenceMatch(std::string mask, const std::string& name) {
  // A final dot is dropped, so "*." becomes "*" with an empty extension and fits only names that
  // have none.
  if (!mask.empty() && mask.back() == '.') mask.pop_back();
  const std::size_t md = mask.find('.');
  // The dots of "." and ".." do not start an extension, so these two names are compared whole in
  // the first field.
  const std::size_t nd = name == "." || name == ".." ? std::string::npos : name.find('.');
  const std::string mb = mask.substr(0, md), me = md == std::string::npos ? "" : mask.substr(md + 1);
  const std::string nb = name.substr(0, nd), ne = nd == std::string::npos ? "" : name.substr(nd + 1);
  return fieldFits(mb, nb, 8) && fieldFits(me, ne, 3);
}

bool possibleHostName(const std::string& name) {
  // One entry of a host directory: no slash, no NUL, at most 255 bytes. The explicit length 2
  // keeps the NUL in the set, where a plain literal would end before it.
  return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool aliasShape(const std::string& alias) {
  // 12 is eight characters, a dot and three more. Aliases hold no lower-case letters, which
  // checkNaming relies on when it looks them up among upper-cased names.
  return alias.size() <= 12 && alias.find('~') != std::string::npos && dn::validDosName(alias, false) &&
         alias.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~.") == std::string::npos;
}

void checkPath(const std::string& text) {
  for (bool wild : {false, true}) {
    dn::DosPath p;
    if (!dn::parseDosPath(text, wild, p)) {
      check(wild || !dn::parseDosPath(text, false, p));
      continue;
    }
    check(text.size() <= dn::kMaxPathLength);
    check(p.drive >= 0 && p.drive < platform::kDriveCount);
    // The path is put together again from its parts, as in "C:\A\B", to be parsed a second time
    // below.
    std::string again = std::string(1, static_cast<char>('A' + p.drive)) + ":";
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
      const std::string& part = p.parts[i];
      const bool last = i + 1 == p.parts.size();
      check(part != "." && part != "..");
      check(dn::validDosName(part, wild && last));
      // Wildcards may stand in the last part only, even when they are allowed at all.
      check(last || !dn::hasWildcards(part));
      again += "\\" + part;
    }
    if (p.trailingSeparator) again += "\\";
    // The parsed form reads back as itself.
    dn::DosPath q;
    // The parser must refuse anything above kMaxPathLength, so a rebuilt text that is longer is
    // not tried.
    if (again.size() <= dn::kMaxPathLength) {
      check(dn::parseDosPath(again, wild, q));
      check(q.drive == p.drive && q.parts == p.parts);
      // The separator of a bare root such as "C:\" does not count as trailing, so without parts
      // the flag comes back false.
      check(q.trailingSeparator == (p.trailingSeparator && !p.parts.empty()));
    }
  }
}

void checkName(const std::string& text, const std::vector<std::string>& others) {
  for (bool wild : {false, true}) {
    std::string normal;
    if (!dn::validDosName(text, wild, &normal)) continue;
    check(normal.size() <= 12 && !normal.empty() && normal.back() != '.');
    std::string twice;
    // Normalising a normal name must change nothing.
    check(dn::validDosName(normal, wild, &twice) && twice == normal);
    check(wild || !dn::hasWildcards(normal));
  }
  const std::string pattern = dn::maskPattern(text);
  // An empty pattern and a refused mask have to go together: exactly one of "has a pattern" and
  // "is not a valid mask" may hold.
  check(pattern.empty() != dn::validDosName(text, true));
  if (pattern.empty()) return;
  // Eight characters and three, without the dot.
  check(pattern.size() == 11);
  std::string normal;
  dn::validDosName(text, true, &normal);
  if (!dn::hasWildcards(normal)) {
    check(dn::maskMatches(pattern, normal));
    check(dn::maskMatches(pattern, dn::upperAscii(normal)) && dn::maskMatches(pattern, dn::lowerAscii(normal)));
  }
  for (const std::string& other : others) {
    std::string shown;
    if (!dn::validDosName(other, false, &shown)) continue;
    // The layer's pattern and the separate field-by-field match must agree on each valid name; a
    // mask without wildcards must also come down to equality with case ignored.
    check(dn::maskMatches(pattern, shown) == referenceMatch(normal, shown));
    if (!dn::hasWildcards(normal)) check(dn::maskMatches(pattern, shown) == sameIgnoringCase(normal, shown));
  }
  if (!dn::hasWildcards(normal)) check(dn::maskMatches(dn::maskPattern("*.*"), normal));
}

// The host name must not be empty, since its last character is looked at; the caller skips empty
// lines.
void checkHostName(const std::string& host, unsigned n) {
  std::string shown;
  if (dn::dosFormOfHostName(host, shown)) {
    check(dn::validDosName(shown, false) && !dn::hasWildcards(shown));
    check(dn::hostFormOfDosName(shown) == host);  // one host name per DOS name
  } else {
    bool ascii = true;
    for (unsigned char c : host) ascii = ascii && c < 128;
    check(!(ascii && host.back() != '.' && dn::validDosName(host, false)));  // 8.3 names show as spelled
  }
  const dn::AliasStem stem = dn::aliasStem(host);
  check(stem.prefix.size() <= 4 && stem.extension.size() <= 3);
  // Small numbers and one drawn from the input, between 1 and 1000000, must all give a well-formed
  // alias. With a change byte of 2 and a name of 5 bytes, n is 8203 and the number 8204.
  for (int k : {1, 4, 5, 13, 14, static_cast<int>(n % 1000000) + 1}) check(aliasShape(dn::aliasCandidate(stem, k)));
}

std::map<std::string, std::string> dosNames(const std::vector<std::string>& hosts) {
  // Keyed by host name, so two results can be compared whatever order they were listed in.
  std::map<std::string, std::string> byHost;
  for (const auto& e : dn::nameEntries(hosts)) byHost[e.host] = e.dos;
  return byHost;
}

// What the kept listings rely on: names depend on the set alone, every name
// is unique, and a real name without "~" comes and goes without moving any
// alias.
void checkNaming(std::vector<std::string> hosts) {
  // Sorted and without doubles, because the entries are expected back in this order, one for each
  // host name.
  std::sort(hosts.begin(), hosts.end());
  hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
  const std::vector<dn::NamedEntry> named = dn::nameEntries(hosts);
  check(named.size() == hosts.size());
  std::set<std::string> aliases, reals;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const dn::NamedEntry& e = named[i];
    check(e.host == hosts[i]);
    std::string shown;
    const bool real = dn::dosFormOfHostName(e.host, shown);
    check(real == !e.aliased);
    if (real) {
      check(e.dos == shown);
      reals.insert(dn::upperAscii(shown));
    } else {
      check(aliasShape(e.dos));
      // insert answers false in its second member for a name already there, so an alias given
      // twice fails here.
      check(aliases.insert(e.dos).second);
    }
  }
  // The real names were stored in upper case and aliases have no lower case, so this finds clashes
  // that differ only in case.
  for (const std::string& a : aliases) check(!reals.count(a));

  std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
  const auto before = dosNames(hosts);
  check(dosNames(reversed) == before);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    std::string shown;
    // A real name with "~" may itself look like an alias, and taking it away could free that alias
    // for another file; such names are left out of this test.
    if (!dn::dosFormOfHostName(hosts[i], shown) || shown.find('~') != std::string::npos) continue;
    std::vector<std::string> without = hosts;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    auto after = dosNames(without);
    // The removed name is put back by hand, so the maps are equal only if no other name changed.
    after[hosts[i]] = shown;
    check(after == before);
  }
}

// --- The sandbox drive ---------------------------------------------------------

bool isAdmitted(int attributes, int mask) {
  // What remains are the hidden, system and directory bits of the entry that the mask lacks; one
  // is enough to refuse it. A hidden file is refused by a mask without AttrHidden, while other
  // attributes play no part.
  return (attributes & (platform::AttrHidden | platform::AttrSystem | platform::AttrDirectory) & ~mask) == 0;
}

std::string hostRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> hostEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code ends the walk without an exception, and the names gathered so far are returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// Every entry of the directory, named afresh, is found under its DOS name.
void checkLookups(const fs::path& hostDir, const std::string& dosDir) {
  for (const auto& e : dn::nameEntries(hostEntries(hostDir))) {
    const std::string dos = dosDir + e.dos;
    const fs::path host = hostDir / e.host;
    std::error_code ec;
    // symlink_status does not follow links, so a link to a directory is not taken for one.
    const bool directory = fs::is_directory(fs::symlink_status(host, ec));
    check(platform::hostPathOf(dos) == host.string());
    check(platform::isDirectory(dos) == directory);
    // The length and the search by exact name are checked for entries other than directories.
    if (directory) continue;
    check(platform::fileLength(dos) == static_cast<std::int64_t>(fs::file_size(host, ec)));
    platform::FindState s;
    check(platform::findFirst(dos, 0x3F, s) && s.name == e.dos);
  }
}

void checkSearch(const fs::path& hostDir, const std::string& dosDir, const std::string& mask, int attributes) {
  std::vector<std::string> found;
  platform::FindState s;
  for (bool ok = platform::findFirst(dosDir + mask, attributes, s); ok; ok = platform::findNext(s)) {
    check(isAdmitted(s.attributes, attributes));
    found.push_back(s.name);
    // Bounds the loop, so a search that goes on without end is noticed.
    check(found.size() <= 1000);
  }
  std::string normal;
  if (!dn::validDosName(mask, true, &normal)) return;  // a path: where it leads is checked elsewhere
  if (!dn::hasWildcards(normal)) {
    // Without wildcards at most one entry may come back. Finding none is accepted here, since the
    // name may not exist or its attributes may keep it out.
    if (!found.empty()) check(found.size() == 1 && sameIgnoringCase(found[0], normal));
    return;
  }
  const std::string pattern = dn::maskPattern(normal);
  std::vector<std::string> expected;
  const int dirs = platform::AttrDirectory;
  // Masks also find the two dot entries, which count as directories and so need that bit in the
  // search's attributes.
  for (const char* dot : {".", ".."})
    if (dn::maskMatches(pattern, dot) && isAdmitted(dirs, attributes)) expected.push_back(dot);
  for (const auto& e : dn::nameEntries(hostEntries(hostDir))) {
    std::error_code ec;
    int a = fs::is_directory(fs::symlink_status(hostDir / e.host, ec)) ? dirs : 0;
    // A host name that starts with a dot is expected to show as hidden.
    if (e.host.front() == '.') a |= platform::AttrHidden;
    if (dn::maskMatches(pattern, e.dos) && isAdmitted(a, attributes)) expected.push_back(e.dos);
  }
  // The order of a search is not tested, only the set of names, so both lists are sorted.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  check(found == expected);
}

void runSandbox(const std::string& text, const std::vector<std::string>& hosts, int attributes, int changes) {
  char dirName[16];
  // "T" and at most seven hex digits make a name of no more than eight characters: run 26 works in
  // T1A.
  std::snprintf(dirName, sizeof dirName, "T%X", ++runNumber % 0xFFFFFFF);
  const fs::path hostDir = cDrive / dirName;
  const std::string dosDir = std::string("C:\\") + dirName + "\\";
  fs::create_directories(hostDir);
  int made = 0;
  for (const std::string& h : hosts) {
    // At most 12 entries are made from the input's names.
    if (!possibleHostName(h) || made >= 12) continue;
    std::error_code ec;
    // Each fourth entry becomes a directory; the others are files that hold their own name, so
    // their lengths differ with their names.
    if (++made % 4 == 0)
      fs::create_directory(hostDir / h, ec);
    else
      std::ofstream(hostDir / h, std::ios::binary) << h;
  }

  checkSearch(hostDir, dosDir, text, attributes);
  checkLookups(hostDir, dosDir);

  // Changes through the layer, by DOS names both real and aliased.
  // Names only: a path, or a name of dots, could reach beyond the directory
  // being checked.
  std::vector<std::string> names;
  std::vector<std::string> given = hosts;
  given.push_back(text);
  for (const std::string& n : given)
    if (n.find_first_not_of('.') != std::string::npos && n.find_first_of("\\/:") == std::string::npos)
      names.push_back(n);
  for (const auto& e : dn::nameEntries(hostEntries(hostDir))) names.push_back(e.dos);
  // Each step uses two bits of changes, lowest first. With 0x1B the steps take cases 3, 2, 1 and
  // 0. The products with step and 3 spread the chosen names over the list, and the modulo keeps
  // them inside it.
  for (int step = 0; step < 4 && !names.empty(); ++step) {
    const std::string& name = names[static_cast<std::size_t>(changes + step * 7) % names.size()];
    const std::string& other = names[static_cast<std::size_t>(changes * 3 + step) % names.size()];
    const std::string path = dosDir + name;
    platform::FileChannel ch;
    switch ((changes >> (step * 2)) & 3) {
      case 0: {
        // A save over a file, or of a new one by a DOS name, works.
        std::error_code ec;
        // The host path and its state are taken before the open, which may itself create the file.
        const std::string target = dn::hasWildcards(name) ? std::string() : platform::hostPathOf(path);
        const auto status = fs::symlink_status(target, ec);
        // Opening must succeed for an existing regular file, or for a missing one under a valid
        // DOS name. Elsewhere, as for a directory or a name with wildcards, either answer is
        // accepted.
        const bool expected = !target.empty() && (fs::is_regular_file(status) ||
                                                  (!fs::exists(status) && dn::validDosName(name, false)));
        const bool opened = ch.openOutput(path);
        check(opened || !expected);
        if (!opened) break;
        check(ch.write(name.data(), static_cast<std::int32_t>(name.size())));
        if (changes & 0x80) {
          // Another program adds a file meanwhile, at a time of its own.
          std::ofstream(hostDir / ("Other " + std::to_string(step)), std::ios::binary) << "theirs";
          // Eight seconds per run and a step of at most 3 keep these times apart: run 5 uses 40 to
          // 43 seconds past the base.
          const timespec when[2] = {{1000000000 + static_cast<std::time_t>(runNumber) * 8 + step, 0},
                                    {1000000000 + static_cast<std::time_t>(runNumber) * 8 + step, 0}};
          utimensat(AT_FDCWD, hostDir.c_str(), when, 0);
        }
        check(ch.close());
        // After the close the file must hold exactly the bytes written, with nothing left of a
        // longer earlier content.
        if (expected) check(hostRead(target) == name);
        break;
      }
      case 1:
        // The directory call is tried only when no file was removed. Both may fail, so the result
        // is ignored; the lookups after the switch check the outcome.
        platform::removeFile(path) || platform::removeDirectory(path);
        break;
      case 2:
        // May fail, for instance when the source is missing; only agreement between the layer and
        // the host afterwards matters.
        platform::renameFile(path, dosDir + other);
        break;
      default:
        // When no directory can be made, one byte is appended instead. The comma closes the
        // channel whether or not the write worked.
        if (!platform::makeDirectory(path) && ch.openAppend(path)) ch.write("+", 1), ch.close();
        break;
    }
    // The kept listings follow every change the layer makes.
    checkLookups(hostDir, dosDir);
  }
  checkSearch(hostDir, dosDir, "*.*", attributes);

  // The raw text as a whole path: only inside the drives.
  const std::string host = platform::hostPathOf(text);
  // A path that resolves at all must begin with one of the two mapped directories.
  check(host.empty() || host.rfind(cDrive.string(), 0) == 0 || host.rfind(fDrive.string(), 0) == 0);
  platform::FindState s;
  int count = 0;
  // The entries are only walked, not compared, since the raw text may name another directory; the
  // count bounds the walk.
  for (bool ok = platform::findFirst(text, attributes, s); ok && count < 10000; ok = platform::findNext(s)) ++count;
  platform::fileLength(text);
  platform::isDirectory(text);

  std::error_code ec;
  // The run's directory goes, then the surroundings are looked at: F must still hold its one file,
  // and the home only the two drive directories.
  fs::remove_all(hostDir, ec);
  check(hostEntries(fDrive) == std::vector<std::string>{"KEEP.TXT"});
  check(hostEntries(home).size() == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  // The two control bytes are needed, and the upper limit bounds the work of one run.
  if (!ready || size < 2 || size > 4096) return 0;
  const int attributes = data[0] & 0x3F;
  const int changes = data[1];
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> lines;
  // Cuts at most 40 lines. The first pass adds a line even for empty input, so lines[0] exists;
  // for the last line, without a newline, substr takes all that is left.
  for (std::size_t start = 0; lines.size() < 40;) {
    const std::size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string& text = lines[0];
  const std::vector<std::string> hosts(lines.begin() + 1, lines.end());

  checkPath(text);
  checkName(text, hosts);
  std::vector<std::string> possible;
  // The path line is tried as a host name as well, not only the lines after it.
  for (const std::string& h : lines) {
    if (h.empty()) continue;
    checkHostName(h, static_cast<unsigned>(changes) * 4099u + static_cast<unsigned>(h.size()));
    if (possibleHostName(h)) possible.push_back(h);
  }
  checkNaming(possible);
  // The sandbox gets the unfiltered names and passes over those the host cannot hold when it makes
  // entries; its later steps still try some of them as DOS names.
  runSandbox(text, hosts, attributes, changes);
  return 0;
}
