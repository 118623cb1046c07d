/*
 * Checks the DOS file layer from both sides. The first tests call the name, mask and path
 * functions directly, with no disk. The later ones run in a fresh directory tree per test, which
 * the fixture maps to drives through environment variables and initDrives(): a test acts through
 * DOS paths and then looks at the host files with std::filesystem, or the other way round. A few
 * swap entries of the global host call table for counting ones and must put the real calls back
 * afterwards. The last group reads the project's own sources and checks their includes and section
 * indexes.
 */
#include "platform/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "core/memblock_file.h"
#include "platform/dosfs_names.h"
#include "platform/hostcalls.h"
#include "platform/program.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;
namespace dn = platform::dosnames;
using platform::FileChannel;
using platform::FindState;
using platform::AttrDirectory;
using platform::AttrHidden;
using platform::AttrReadOnly;
using platform::AttrSystem;
using platform::AttrArchive;
using platform::AttrVolume;
// Searches with this mask list plain files together with read-only, hidden and system entries and
// directories. AttributesDecideWhatIsListed expects each kind of entry it creates to appear under
// it.
constexpr int kAll = 0x3F;
// What the file selector and the start-up searches ask for.
constexpr int kListed = platform::kAttrEveryEntry;

// --- Names, aliases, masks and paths, without the file system -------------

TEST(DosNames, HostNamesShowAsSpelledOrNeedAnAlias) {
  struct Case {
    std::string host;
    std::optional<std::string> shown;  // nullopt: gets an alias
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"b.txt", "b.txt"},
      {"ReadMe.Txt", "ReadMe.Txt"},
      {"A", "A"},
      {"12345678.123", "12345678.123"},
      {"$DATA(1).~~~", "$DATA(1).~~~"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},  // code page 437 spelling of the UTF-8 name
      {"123456789", std::nullopt},
      {"NAME.HTML", std::nullopt},
      {"my file.txt", std::nullopt},
      {"a.b.c", std::nullopt},
      {".profile", std::nullopt},
      {"FOO.", std::nullopt},
      {"a+b.txt", std::nullopt},
      {"a;b", std::nullopt},
      {"\xFF\xFE.txt", std::nullopt},         // not UTF-8
      {"snow\xE2\x98\x83", std::nullopt},     // a snowman: not in code page 437
      {"smile\xE2\x98\xBA", std::nullopt},    // code page 437 has it, but as a control code
      {"\xC3\xA9t\xC3\xA9\xC2\xA0", std::nullopt},  // ends in a no-break space
  };
  for (const Case& c : cases) {
    std::string shown;
    // A false result means the host name cannot be shown as it stands, so the spelling is compared
    // only when the call and the row both say it can. Reading the optional of an alias row would
    // be undefined.
    const bool valid = dn::dosFormOfHostName(c.host, shown);
    EXPECT_EQ(valid, c.shown.has_value()) << c.host;
    if (c.shown && valid) {
      EXPECT_EQ(shown, *c.shown) << c.host;
    }
  }
}

TEST(DosNames, AliasesFollowTheDocumentedShape) {
  struct Case {
    std::string host;
    std::string pattern;
  };
  // Up to four usable letters of the name are kept, capitals only, and hash digits fill the stem
  // to six characters before ~1. So "x.html" gives X plus five digits, and a name with no usable
  // character gives six digits. Spaces and signs are dropped, which turns "a b;rm -rf" into ABRM.
  // The extension is what follows the last dot, cut to three characters: "archive.tar.gz" ends in
  // .GZ and "x.html" in .HTM.
  const Case cases[] = {
      {"Documents", "DOCU[0-9A-F]{2}~1"},
      {"my file.txt", "MYFI[0-9A-F]{2}~1\\.TXT"},
      {".bashrc", "BASH[0-9A-F]{2}~1"},
      {"archive.tar.gz", "ARCH[0-9A-F]{2}~1\\.GZ"},
      {"x.html", "X[0-9A-F]{5}~1\\.HTM"},
      {"\xFF\xFE.txt", "[0-9A-F]{6}~1\\.TXT"},
      {"a b;rm -rf $(x) `y` & z.zip", "ABRM[0-9A-F]{2}~1\\.ZIP"},
      {"snow\xE2\x98\x83.q w k", "SNOW[0-9A-F]{2}~1\\.QWK"},
      {"...", "[0-9A-F]{6}~1"},
  };
  for (const Case& c : cases) {
    const std::vector<dn::NamedEntry> named = dn::nameEntries({c.host});
    ASSERT_EQ(named.size(), 1u);
    const std::string& alias = named[0].dos;
    EXPECT_TRUE(named[0].aliased) << c.host;
    EXPECT_TRUE(std::regex_match(alias, std::regex(c.pattern))) << c.host << " -> " << alias;
    EXPECT_TRUE(dn::validDosName(alias, false)) << alias;
    // This is narrower than the 8.3 rules: a real name such as $DATA(1).~~~ is shown with its
    // signs, but an alias keeps to capitals, digits and these few others.
    EXPECT_EQ(alias.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~."), std::string::npos) << alias;
  }
}

TEST(DosNames, AliasesDependOnTheNameNotOnItsNeighbours) {
  const std::vector<std::string> alone = {"Long Report.txt", "Other things.doc"};
  // The second list puts the same two long names in another order among strangers, one of them a
  // real 8.3 name. An alias that depended on position or on the number of long names would differ
  // here.
  const std::vector<std::string> crowded = {"zzz extra file", "Other things.doc", "A.TXT",
                                            "aaa first of all", "Long Report.txt"};
  std::map<std::string, std::string> first, second;
  for (const auto& e : dn::nameEntries(alone)) first[e.host] = e.dos;
  for (const auto& e : dn::nameEntries(crowded)) second[e.host] = e.dos;
  // A host name absent from the second map would be inserted with an empty alias by the index
  // operator, and so fail the comparison rather than go unnoticed.
  for (const auto& [host, alias] : first) EXPECT_EQ(second[host], alias) << host;
}

TEST(DosNames, AliasCollisionsCountUpWithoutTouchingRealNames) {
  // Two long names whose stems meet, found by trying.
  std::map<std::string, std::string> byStem;
  std::string a, b;
  // The candidates numbered 1 all start with REPO and differ only in two hash digits, so there are
  // 256 of them and at most 257 names are needed before two meet. emplace() then refuses the
  // second and hands back the first, which gives the pair.
  for (int i = 0; i < 10000 && a.empty(); ++i) {
    const std::string name = "Report number " + std::to_string(i) + ".txt";
    auto [it, fresh] = byStem.emplace(dn::aliasCandidate(dn::aliasStem(name), 1), name);
    if (!fresh) a = it->second, b = name;
  }
  ASSERT_FALSE(a.empty());
  const std::string first = dn::aliasCandidate(dn::aliasStem(a), 1);
  // The two names are sorted because aliases are handed out in the order of the host names, not in
  // the order given. The list below passes the greater name first to show that.
  const auto lowHost = std::min(a, b), highHost = std::max(a, b);

  // A real file already holds the first candidate, in another case.
  const std::string real = dn::lowerAscii(first);
  std::map<std::string, std::string> shown;
  // The real file is spelled in small letters yet blocks candidate 1, so names are compared
  // without regard to case. The lesser host name then gets ~2 and the greater ~3. Both can be
  // computed from the lesser one's stem, as the two share their letters, extension and last hash
  // digits.
  for (const auto& e : dn::nameEntries({highHost, real, lowHost})) shown[e.host] = e.dos;
  EXPECT_EQ(shown[real], real);
  EXPECT_EQ(shown[lowHost], dn::aliasCandidate(dn::aliasStem(lowHost), 2));
  EXPECT_EQ(shown[highHost], dn::aliasCandidate(dn::aliasStem(lowHost), 3));
}

TEST(DosNames, CrowdedStemsTakeMoreHashDigits) {
  const dn::AliasStem stem{"DOCU", "TXT", 0x12345678};
  // Numbers 1 to 4 keep four letters and two hash digits. Numbers 5 to 13 keep two letters and
  // four digits and count from ~1 again, so 5 gives DO5678~1. From 14 on no letter is left and 13
  // is subtracted: 23 becomes ~10, and one hash digit gives way to keep eight characters. For 13 +
  // 123456 the seven characters of ~123456 leave room for a single digit.
  const std::pair<int, const char*> cases[] = {
      {1, "DOCU78~1.TXT"},  {4, "DOCU78~4.TXT"},  {5, "DO5678~1.TXT"},       {13, "DO5678~9.TXT"},
      {14, "345678~1.TXT"}, {22, "345678~9.TXT"}, {23, "34567~10.TXT"},      {13 + 123456, "3~123456.TXT"},
  };
  for (const auto& [n, alias] : cases) EXPECT_EQ(dn::aliasCandidate(stem, n), alias) << n;
  // Missing letters are made up with hash digits so that the part before the tilde still has six
  // characters: none gives ABCDEF, one letter gives X and the last five digits BCDEF.
  EXPECT_EQ(dn::aliasCandidate(dn::AliasStem{"", "", 0xABCDEF}, 2), "ABCDEF~2");
  EXPECT_EQ(dn::aliasCandidate(dn::AliasStem{"X", "", 0xABCDEF}, 1), "XBCDEF~1");

  // Ten thousand names alike keep aliases that still start with their letters.
  std::vector<std::string> names;
  // SCRE with two hash digits has room for 256 × 4 = 1024 aliases, so at least 8976 of these names
  // must move on to SC and four digits. The check on the first two letters fails if a name is
  // pushed further, to the form with hash digits alone.
  for (int i = 0; i < 10000; ++i) names.push_back("Screenshot " + std::to_string(i) + ".png");
  std::set<std::string> aliases;
  for (const auto& e : dn::nameEntries(names)) {
    EXPECT_EQ(e.dos.substr(0, 2), "SC") << e.host;
    EXPECT_TRUE(dn::validDosName(e.dos, false)) << e.dos;
    aliases.insert(e.dos);
  }
  // The set drops duplicates, so equal sizes mean that no two of the ten thousand names share an
  // alias.
  EXPECT_EQ(aliases.size(), names.size());
}

TEST(DosNames, WildcardsWorkPerField) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "README", true},     {"*.*", ".", true},
      {"*.*", "..", true},          {"*", "README", true},       {"*", "README.TXT", false},
      {"*.", "README", true},       {"*.", "README.TXT", false}, {"*.MSG", "0001.MSG", true},
      {"*.MSG", "0001.msg", true},  {"*.msg", "0001.MSG", true}, {"*.MSG", "0001.MS", false},
      {"*.MSG", "0001.MSGX", false}, {"BLT-*.*", "BLT-0.1", true}, {"BLT-*.*", "blt-12.123", true},
      {"BLT-*.*", "BULLETIN", false}, {"?.TXT", "A.TXT", true},   {"?.TXT", "AB.TXT", false},
      {"A??", "AC", true},          {"A?C", "AC", false},        {"*X.TXT", "ABC.TXT", true},
      {"README.*", "README", true}, {"README.*", "READ.ME", false}, {"R*.T?T", "RUN.TXT", true},
      {"????????.???", "ABCDEFGH.IJK", true}, {"DOC*", "DOCU3F~1", true}, {"*.*", "DOCU3F~1.TXT", true},
  };
  for (const Case& c : cases) {
    const std::string pattern = dn::maskPattern(c.mask);
    // A good mask becomes eight characters for the name and three for the extension, with no dot.
    // An empty result stands for a mask that cannot be used, so the length is settled before the
    // pattern is matched.
    ASSERT_EQ(pattern.size(), 11u) << c.mask;
    EXPECT_EQ(dn::maskMatches(pattern, c.name), c.matches) << c.mask << " vs " << c.name;
  }
  for (const char* bad : {"", "a.b.c", "TOOLONGNAME.*", "*.ABCD", "A B.*", "A|B", ".*"})
    EXPECT_TRUE(dn::maskPattern(bad).empty()) << bad;
}

TEST(DosNames, PathsParseTheDosWay) {
  struct Case {
    std::string path;
    bool ok;
    int drive;
    std::string parts;  // joined with "\"
  };
  // Drives count from 0 for A to 15 for P, and a path without a letter goes to 2, which is C.
  // Either slash separates, ".." at the root stays at the root, a trailing dot is dropped and the
  // letters keep their case. A doubled backslash, a wildcard, a control character or a part that
  // is not an 8.3 name refuses the whole path; nothing is shortened to fit.
  const Case cases[] = {
      {"C:\\WORK\\SYSTEMS\\OPTIONS.DAT", true, 2, "WORK\\SYSTEMS\\OPTIONS.DAT"},
      {"c:/work/x.dat", true, 2, "work\\x.dat"},
      {"WORK\\X", true, 2, "WORK\\X"},
      {"\\X", true, 2, "X"},
      {"F:", true, 5, ""},
      {"p:\\", true, 15, ""},
      {"C:\\..\\..\\X", true, 2, "X"},
      {"C:\\A\\..\\B", true, 2, "B"},
      {"C:\\A\\.\\B", true, 2, "A\\B"},
      {"C:\\NAME.", true, 2, "NAME"},
      {"Q:\\X", false, 0, ""},
      {"1:\\X", false, 0, ""},
      {"", false, 0, ""},
      {"C:\\\\X", false, 0, ""},
      {"C:\\A*\\X", false, 0, ""},
      {"C:\\A\\B*", false, 0, ""},
      {"C:\\LONGFILENAME.TXT", false, 0, ""},
      {"C:\\README.TEXT", false, 0, ""},
      {"C:\\A B", false, 0, ""},
      {"C:\\A|B", false, 0, ""},
      {"C:\\A:B", false, 0, ""},
      {"C:\\...", false, 0, ""},
      {"C:\\.HIDDEN", false, 0, ""},
      {std::string("C:\\A\0B", 6), false, 0, ""},
      {"C:\\A\x01" "B", false, 0, ""},
      {"C:\\" + std::string(300, 'A'), false, 0, ""},
      {"C:" + [] {
         // Twenty-nine parts of nine characters and the "C:" make 263. Each part is a good name by
         // itself, so it is the length of the whole path that is refused here.
         std::string s;
         for (int i = 0; i < 29; ++i) s += "\\ABCDEFGH";
         return s;
       }(),
       false, 0, ""},
  };
  for (const Case& c : cases) {
    dn::DosPath p;
    const bool ok = dn::parseDosPath(c.path, false, p);
    EXPECT_EQ(ok, c.ok) << c.path;
    // The drive and parts mean something only after a successful parse. A row whose result was
    // wrong has already been reported above.
    if (!ok || !c.ok) continue;
    std::string joined;
    for (const auto& part : p.parts) joined += (joined.empty() ? "" : "\\") + part;
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(joined, c.parts) << c.path;
  }
  dn::DosPath p;
  // The second argument allows wildcards, and then only in the last part: a star in a directory
  // name is refused even so.
  EXPECT_TRUE(dn::parseDosPath("C:\\WORK\\*.*", true, p));
  EXPECT_FALSE(dn::parseDosPath("C:\\W*\\*.*", true, p));
}

// --- On the file system ---------------------------------------------------

// Each test gets a directory of its own: C: in "c", D: in "home", F: in "f",
// and "outside", which no drive reaches.
class DosSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/kestrune-dosfs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (const char* d : {"home", "f", "outside"}) fs::create_directories(root / d);
    hostWrite(root / "outside" / "KEEP.TXT", "keep");
    // The old values are taken before any is changed. A variable that was not set is kept as
    // nullopt, so that TearDown() removes it again instead of leaving it empty.
    for (const char* name : {"KESTRUNE_HOME", "KESTRUNE_DRIVES", "HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // The variables must be in place before initDrives(), which builds the drive map from them.
    // The directory "c" is deliberately not among those made above, as initDrives() creates a
    // missing C: directory itself. HOME gives D:.
    setenv("KESTRUNE_HOME", (root / "c").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("KESTRUNE_DRIVES", ("F=" + (root / "f").string()).c_str(), 1);
    platform::initDrives();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // The map is built again only after the variables are back, so that it no longer points into
    // the directory about to be removed. The error code overloads that follow keep a failed
    // clean-up from throwing out of the test.
    platform::initDrives();
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  static void hostWrite(const fs::path& path, const std::string& contents) {
    // The stream is a temporary that ends with this statement, so the contents are flushed and the
    // file is closed before a test goes on to open it through the DOS layer.
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string hostRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::optional<std::string> dosRead(const std::string& path) {
    FileChannel ch;
    // A file that cannot be opened gives nullopt, while an empty one gives an empty string, so
    // tests can tell a missing file from one without contents. The result is cut to the number of
    // bytes the read returned, not to the length asked for.
    if (!ch.openInput(path)) return std::nullopt;
    std::string out(static_cast<std::size_t>(ch.length()), '\0');
    out.resize(static_cast<std::size_t>(ch.read(out.data(), static_cast<std::int32_t>(out.size()))));
    return out;
  }
  static bool dosWrite(const std::string& path, const std::string& contents) {
    FileChannel ch;
    // The result of close() has to count: an output channel puts the new file in place only there,
    // so a save whose writes all succeeded can still fail at its end.
    return ch.openOutput(path) && ch.write(contents.data(), static_cast<std::int32_t>(contents.size())) &&
           ch.close();
  }
  static std::vector<std::string> list(const std::string& pattern, int mask) {
    std::vector<std::string> names;
    FindState s;
    // The state's name is valid only after a call that returned true, so it is read in the body
    // and the search stops at the first false.
    for (bool ok = platform::findFirst(pattern, mask, s); ok; ok = platform::findNext(s)) names.push_back(s.name);
    return names;
  }
  static std::map<std::string, int> listAttributes(const std::string& pattern, int mask) {
    std::map<std::string, int> found;
    FindState s;
    for (bool ok = platform::findFirst(pattern, mask, s); ok; ok = platform::findNext(s))
      found[s.name] = s.attributes;
    // Keyed by name, so comparisons do not depend on the order in which entries are found. A name
    // listed twice would show only once here.
    return found;
  }
  // Host names directly in a directory.
  static std::set<std::string> hostNames(const fs::path& dir) {
    // These are the raw host names, including dot files and temporary files that a DOS listing
    // leaves out. Tests compare this set to prove that a save left nothing behind.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path c() const { return root / "c"; }

  fs::path root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The empty subclasses only give each group of tests its own suite name; set-up, tear-down and
// helpers are the fixture's.
class DosDrives : public DosSandbox {};
class DosPaths : public DosSandbox {};
class DosFind : public DosSandbox {};
class DosChannels : public DosSandbox {};
class DosEntries : public DosSandbox {};
class DosBlockTransfer : public DosSandbox {};

TEST_F(DosDrives, MapComesFromTheEnvironment) {
  const fs::path home = root / "deep" / "reader";
  setenv("KESTRUNE_HOME", home.c_str(), 1);
  // The entries cover the cases one by one: a small letter counts as its capital, "E=" takes away
  // a drive that exists by default, Z lies outside A to P, and a letter alone maps nothing. K
  // names a directory that does not exist: it still reports as a fixed drive, but opening a file
  // on it fails below.
  setenv("KESTRUNE_DRIVES", ("F=" + (root / "f").string() + ";g=" + (root / "outside").string() +
                             ";E=;Z=/tmp;H;K=relative-dir-that-does-not-exist")
                                .c_str(),
         1);
  platform::initDrives();
  EXPECT_TRUE(fs::is_directory(home));  // C: made when missing
  EXPECT_EQ(platform::hostPathOf("C:\\"), home.string() + "/");
  EXPECT_EQ(platform::hostPathOf("D:\\"), (root / "home").string() + "/");
  EXPECT_EQ(platform::hostPathOf("G:\\KEEP.TXT"), (root / "outside" / "KEEP.TXT").string());
  const std::map<char, platform::DriveType> expected = {
      {'A', platform::DriveType::NoDrive}, {'B', platform::DriveType::NoDrive}, {'C', platform::DriveType::Fixed},
      {'D', platform::DriveType::Fixed},   {'E', platform::DriveType::NoDrive}, {'F', platform::DriveType::Fixed},
      {'G', platform::DriveType::Fixed},   {'H', platform::DriveType::NoDrive}, {'K', platform::DriveType::Fixed},
      {'P', platform::DriveType::NoDrive}};
  for (const auto& [letter, type] : expected) EXPECT_EQ(platform::driveType(letter - 'A'), type) << letter;
  // Drive numbers run from 0 for A to 15 for P, so these are the nearest values outside on either
  // side. Both must answer NoDrive.
  EXPECT_EQ(platform::driveType(-1), platform::DriveType::NoDrive);
  EXPECT_EQ(platform::driveType(16), platform::DriveType::NoDrive);

  // An unmapped or missing drive fails and creates nothing.
  FileChannel ch;
  EXPECT_FALSE(ch.openOutput("E:\\TMP\\X.TXT"));
  EXPECT_FALSE(ch.openOutput("A:\\X.TXT"));
  EXPECT_FALSE(ch.openOutput("K:\\X.TXT"));
  EXPECT_FALSE(platform::makeDirectory("H:\\NEW"));
  EXPECT_TRUE(list("A:\\*.*", 0x37).empty());
  EXPECT_EQ(platform::hostPathOf("B:\\X"), "");
}

TEST_F(DosDrives, EntriesThatCannotBeTakenAreReportedAndMapNothingElse) {
  const std::string f = (root / "f").string();
  fs::create_directories(root / "semi;colon");
  const std::string semi = (root / "semi;colon").string();
  const std::string missing = (root / "missing").string();
  // A semicolon separates entries, so a directory holding one cannot be written in the list. For
  // F=.../semi;colon a single problem is expected, quoting both halves as one entry, and not the
  // part before the semicolon mapped as a shorter path. An entry refused this way leaves the drive
  // as it was: F stays unmapped and D stays the home directory. A bare letter such as H is
  // accepted as no drive, but F/mnt/usb without its equals sign is reported.
  struct Case {
    std::string drives;
    std::vector<std::string> problems;
    std::map<char, std::string> roots;  // "" for no drive
  } cases[] = {
      {"F=" + f, {}, {{'F', f + "/"}}},
      {"F=" + f + ";", {}, {{'F', f + "/"}}},
      {"F=" + semi, {"F=" + semi + ": a directory holding \";\" cannot be mapped"}, {{'F', ""}}},
      // The drive keeps what it was before the entry.
      {"D=" + semi, {"D=" + semi + ": a directory holding \";\" cannot be mapped"}, {{'D', (root / "home").string() + "/"}}},
      {"F=" + f + "/x;y", {"F=" + f + "/x;y: a directory holding \";\" cannot be mapped"}, {{'F', ""}}},
      {"Z=/tmp;G=" + f, {"Z=/tmp: only the drives A to P can be mapped"}, {{'G', f + "/"}, {'Z' , ""}}},
      {"G=" + missing, {"G=" + missing + ": no such directory"}, {{'G', ""}}},
      {"F/mnt/usb;1=/tmp", {"F/mnt/usb: not a drive entry such as F=/mnt/usb", "1=/tmp: not a drive entry such as F=/mnt/usb"},
       {{'F', ""}}},
      {"E=;H", {}, {{'E', ""}, {'H', ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drives);
    setenv("KESTRUNE_DRIVES", c.drives.c_str(), 1);
    platform::initDrives();
    // The whole list is compared, so an unexpected extra report fails the row just as a missing
    // one does, and so does another order.
    EXPECT_EQ(platform::driveMapProblems(), c.problems);
    for (const auto& [letter, host] : c.roots) {
      if (letter > 'P') continue;
      EXPECT_EQ(platform::hostPathOf(std::string(1, letter) + ":\\"), host) << letter;
    }
  }
}

TEST_F(DosDrives, DefaultsAreTheUsersHomeAndTheRoot) {
  unsetenv("KESTRUNE_HOME");
  unsetenv("KESTRUNE_DRIVES");
  // initDrives() creates the directory of C:, so this variable must lead into the sandbox before
  // it runs. E: is the host's real root in this test, which therefore only asks for its path and
  // writes nothing there.
  setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  platform::initDrives();
  EXPECT_EQ(platform::hostPathOf("C:\\"), (root / "xdg" / "kestrune-reader").string() + "/");
  EXPECT_TRUE(fs::is_directory(root / "xdg" / "kestrune-reader"));
  EXPECT_EQ(platform::hostPathOf("E:\\"), "/");
  EXPECT_EQ(platform::driveType(5), platform::DriveType::NoDrive);

  // Without the variable the directory falls back to .local/share below HOME, which SetUp() has
  // already pointed into the sandbox.
  unsetenv("XDG_DATA_HOME");
  platform::initDrives();
  EXPECT_EQ(platform::hostPathOf("C:\\"), (root / "home" / ".local" / "share" / "kestrune-reader").string() + "/");
  EXPECT_EQ(platform::hostPathOf("D:\\"), (root / "home").string() + "/");
}

TEST_F(DosDrives, ProgramDirectoryIsTheRootOfC) {
  const std::string program = platform::programPath();
  EXPECT_EQ(program, "C:\\KREADER.EXE");
  // Cutting just after the last backslash keeps it, so "C:\KREADER.EXE" gives "C:\" and a file
  // name can be appended directly.
  const std::string directory = program.substr(0, program.rfind('\\') + 1);
  ASSERT_TRUE(dosWrite(directory + "k_reader.txt", "help"));
  EXPECT_EQ(hostRead(c() / "k_reader.txt"), "help");
}

TEST_F(DosPaths, LookupsIgnoreCase) {
  fs::create_directories(c() / "Work" / "systems");
  hostWrite(c() / "README.TXT", "upper");
  hostWrite(c() / "notes.txt", "lower");
  hostWrite(c() / "MiXed.Txt", "mixed");
  hostWrite(c() / "Work" / "systems" / "Options.dat", "deep");
  // The host keeps names apart by case, so each spelling here must be found by comparing directory
  // entries, for each part of the path and not just the last. The listing below still shows the
  // names as the host spells them.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\README.TXT", "upper"},   {"C:\\readme.txt", "upper"},  {"c:\\ReadMe.Txt", "upper"},
      {"C:\\NOTES.TXT", "lower"},    {"C:\\Notes.Txt", "lower"},   {"C:\\MIXED.TXT", "mixed"},
      {"C:\\mixed.txt", "mixed"},    {"C:\\MiXed.Txt", "mixed"},   {"C:\\WORK\\SYSTEMS\\OPTIONS.DAT", "deep"},
      {"C:/work/Systems/options.DAT", "deep"},
  };
  for (const auto& [path, contents] : cases) EXPECT_EQ(dosRead(path), contents) << path;
  const auto shown = list("C:\\*.*", kAll);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()),
            (std::set<std::string>{"README.TXT", "notes.txt", "MiXed.Txt", "Work"}));
}

TEST_F(DosPaths, AliasesAreShownAndOpenTheirFiles) {
  const std::string names[] = {"Long File Name.text", "\xFF\xFE.dat", "a b;rm -rf ~.zip", ".hidden file"};
  // Each file holds its own host name, so an alias that opened the wrong file would show in the
  // contents.
  for (const auto& n : names) hostWrite(c() / n, "contents of " + n);
  FindState s;
  std::map<std::string, std::string> aliasOf;  // host name by alias
  for (bool ok = platform::findFirst("C:\\*.*", kAll, s); ok; ok = platform::findNext(s)) {
    const std::string host = platform::hostPathOf("C:\\" + s.name);
    aliasOf[s.name] = fs::path(host).filename().string();
  }
  // The map is keyed by alias, so two files given the same alias would leave fewer entries than
  // names.
  ASSERT_EQ(aliasOf.size(), std::size(names));
  for (const auto& [alias, host] : aliasOf) {
    EXPECT_NE(alias.find('~'), std::string::npos) << alias;
    // None of these characters means anything special in an alias, even where the host name was
    // full of them, as in "a b;rm -rf ~.zip".
    EXPECT_EQ(alias.find_first_of(" ;$&|`'\"()*?<>"), std::string::npos) << alias;
    EXPECT_EQ(dosRead("C:\\" + alias), "contents of " + host) << alias;
    EXPECT_EQ(dosRead("C:\\" + dn::lowerAscii(alias)), "contents of " + host) << alias;
  }
}

TEST_F(DosPaths, ALongHostNameGivesTheDosNameOfItsFile) {
  hostWrite(c() / "Minutes of the meeting.txt", "m");
  hostWrite(c() / "ansi_demo.qwk", "a");
  hostWrite(c() / "Report.TXT", "r");
  hostWrite(c() / "caf\xC3\xA9 menu.txt", "c");  // UTF-8 on the host, code page 437 as typed
  fs::create_directories(c() / "SUB");
  hostWrite(c() / "SUB" / "Another long one.txt", "s");
  const auto hostPath = [](const std::string& dosDirectory, const std::string& hostName) {
    return fs::path(platform::hostPathOf(dosDirectory)) / hostName;
  };
  struct Case {
    std::string directory, name;
    std::string hostFile;  // the file the answer names; empty: no answer
  } cases[] = {
      {"C:\\", "Minutes of the meeting.txt", "Minutes of the meeting.txt"},
      {"C:\\", "MINUTES OF THE MEETING.TXT", "Minutes of the meeting.txt"},
      {"C:\\", "ANSI_DEMO.QWK", "ansi_demo.qwk"},
      {"C:\\", "report.txt", "Report.TXT"},  // an 8.3 name answers as spelled
      {"C:\\", "caf\x82 menu.txt", "caf\xC3\xA9 menu.txt"},
      {"C:\\SUB\\", "another long one.txt", "Another long one.txt"},
      {"C:\\", "Another long one.txt", ""},  // not in this directory
      {"C:\\", "Minutes of the", ""},
      {"C:\\", "", ""},
      {"C:\\NOSUCH\\", "ansi_demo.qwk", ""},
      {"Q:\\", "ansi_demo.qwk", ""},
  };
  for (const Case& k : cases) {
    const std::string dosName = platform::dosNameOfHostName(k.directory, k.name);
    if (k.hostFile.empty()) {
      EXPECT_EQ(dosName, "") << k.directory << k.name;
      continue;
    }
    // An alias contains hash digits, so the table gives the host file instead and the answer is
    // resolved back to a host path. The rows with no answer have to leave the loop before this,
    // since an empty name would resolve to the directory itself.
    EXPECT_EQ(platform::hostPathOf(k.directory + dosName), hostPath(k.directory, k.hostFile).string())
        << k.directory << k.name << " -> " << dosName;
  }
  EXPECT_EQ(platform::dosNameOfHostName("C:\\", "report.txt"), "Report.TXT");
}

TEST_F(DosPaths, AliasesStayAcrossListingsRunsAndNeighbours) {
  hostWrite(c() / "Monthly Report.txt", "m");
  hostWrite(c() / "Quarterly Report.txt", "q");
  const auto before = list("C:\\*.*", kAll);
  platform::initDrives();  // a new run: nothing kept
  EXPECT_EQ(list("C:\\*.*", kAll), before);
  for (int i = 0; i < 20; ++i) hostWrite(c() / ("Another long name " + std::to_string(i) + ".txt"), "x");
  hostWrite(c() / "SHORT.TXT", "s");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const auto after = list("C:\\*.*", kAll);
  for (const auto& name : before)
    EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
  // Twenty long names and SHORT.TXT make 21 more. The loop above has already checked that the two
  // first aliases survived their arrival.
  EXPECT_EQ(after.size(), before.size() + 21);
}

TEST_F(DosPaths, AliasGivesWayToARealName) {
  hostWrite(c() / "long name.txt", "long");
  const auto first = list("C:\\*.*", kAll);
  ASSERT_EQ(first.size(), 1u);
  const std::string alias = first[0];
  // No wait separates the first listing from this file, so the second listing has to find it even
  // if the directory's modification time has not visibly moved on.
  hostWrite(c() / alias, "real");
  const auto both = list("C:\\*.*", kAll);
  // The real file now owns the ~1 name, so the long one keeps the same stem and counts up:
  // LONGxx~1.TXT becomes LONGxx~2.TXT, where xx stands for its hash digits.
  const std::string moved = alias.substr(0, alias.find('~')) + "~2.TXT";
  EXPECT_EQ(std::set<std::string>(both.begin(), both.end()), (std::set<std::string>{alias, moved}));
  EXPECT_EQ(dosRead("C:\\" + alias), "real");
  EXPECT_EQ(dosRead("C:\\" + moved), "long");
}

TEST_F(DosPaths, NewFilesKeepTheProgramsSpelling) {
  hostWrite(c() / "README.TXT", "old");
  fs::create_directories(c() / "work");
  ASSERT_TRUE(dosWrite("C:\\k_reader.txt", "help"));
  ASSERT_TRUE(dosWrite("C:\\WORK\\OPTIONS.DAT", "opts"));
  ASSERT_TRUE(dosWrite("C:\\readme.txt", "new"));  // the existing file, in another case
  ASSERT_TRUE(platform::makeDirectory("C:\\WORK\\Systems"));
  ASSERT_TRUE(dosWrite("C:\\caf\x82.txt", "accent"));
  // Comparing the exact sets shows that no second entry appeared under another spelling:
  // readme.txt went into README.TXT, and WORK led into the existing work. Only a name that is
  // really new takes the program's letters, and code page 437 byte 0x82 is written to the host as
  // the UTF-8 letter.
  EXPECT_EQ(hostNames(c()), (std::set<std::string>{"README.TXT", "k_reader.txt", "work", "caf\xC3\xA9.txt"}));
  EXPECT_EQ(hostNames(c() / "work"), (std::set<std::string>{"OPTIONS.DAT", "Systems"}));
  EXPECT_EQ(hostRead(c() / "README.TXT"), "new");
  EXPECT_EQ(list("C:\\CAF*.*", 0), (std::vector<std::string>{"caf\x82.txt"}));
}

TEST_F(DosPaths, NothingOutsideTheDrivesCanBeReached) {
  fs::create_directories(c() / "WORK");
  const fs::path outside = root / "outside";
  const auto outsideBefore = hostNames(outside);
  const auto rootBefore = hostNames(root);
  const std::string longPath = "C:\\" + std::string(300, 'A');
  // Some of these are refused for their form, such as a wildcard, a space or a doubled backslash.
  // Others are well formed but stop at the root: "C:\..\outside\KEEP.TXT" becomes
  // C:\outside\KEEP.TXT, and C: has no directory of that name, though one exists beside it on the
  // host.
  const char* escapes[] = {
      "C:\\..\\outside\\ESCAPE.TXT",   "C:\\WORK\\..\\..\\..\\outside\\ESCAPE.TXT",
      "C:/../outside/ESCAPE.TXT",      "C:\\..\\/outside/ESCAPE.TXT",
      "Q:\\ESCAPE.TXT",                "C:\\E*.TXT",
      "C:\\outside\\KEEP.TXT",         "C:\\..\\outside\\KEEP.TXT",
      "C:\\A\x01.TXT",                 "C:\\WORK\\\\ESCAPE.TXT",
      "C:\\with space.txt",            "C:\\a\"b.txt",
  };
  std::vector<std::string> paths(std::begin(escapes), std::end(escapes));
  paths.push_back(longPath);
  for (const auto& path : paths) {
    FileChannel ch;
    EXPECT_FALSE(ch.openOutput(path)) << path;
    EXPECT_FALSE(ch.openAppend(path)) << path;
    EXPECT_FALSE(ch.openInput(path)) << path;
    EXPECT_FALSE(platform::makeDirectory(path)) << path;
    EXPECT_FALSE(platform::removeFile(path)) << path;
    // The source exists, so a failure here comes from the target path and not from a missing file.
    EXPECT_FALSE(platform::renameFile("C:\\WORK", path)) << path;
    EXPECT_EQ(platform::fileLength(path), -1) << path;
    EXPECT_EQ(platform::hostPathOf(path).find(outside.string()), std::string::npos) << path;
  }
  EXPECT_EQ(hostNames(outside), outsideBefore);
  EXPECT_EQ(hostNames(root), rootBefore);
  EXPECT_EQ(hostRead(outside / "KEEP.TXT"), "keep");

  // ".." stops at the root: what it names is inside C:.
  ASSERT_TRUE(dosWrite("C:\\..\\..\\UP.TXT", "up"));
  EXPECT_EQ(hostRead(c() / "UP.TXT"), "up");
  EXPECT_EQ(platform::hostPathOf("C:\\WORK\\..\\..\\UP.TXT"), (c() / "UP.TXT").string());
  const auto top = list("C:\\..\\..\\*.*", kAll);
  EXPECT_EQ(std::set<std::string>(top.begin(), top.end()), (std::set<std::string>{"WORK", "UP.TXT"}));
}

TEST_F(DosPaths, RandomInputNeverCrashesNorLeavesTheDrives) {
  // Every drive in the sandbox, so nothing else can be touched.
  setenv("KESTRUNE_DRIVES", ("D=;E=;F=" + (root / "f").string()).c_str(), 1);
  platform::initDrives();
  fs::create_directories(c() / "WORK");
  hostWrite(c() / "WORK" / "A.TXT", "a");
  // The count 33 is the exact length of the literal: 27 printable characters, the space included,
  // and six others. It must change along with the literal. The NUL is added separately so that
  // paths containing one are tried too.
  const std::string alphabet = std::string("\\/.:*?~ aAzZ09-_$|<>\"+,;=[]\x01\x7F\x80\x82\xE5\xFF", 33) + '\0';
  // A fixed seed makes each run try the same paths, so a failure can be repeated. The high half of
  // the state is returned because the low bits of such a generator repeat after short periods; the
  // unsigned arithmetic wraps by definition.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  const char* heads[] = {"", "C:", "C:\\", "F:\\", "C:\\WORK\\", "Q:\\", "c:/work/", "\\..\\"};
  for (int i = 0; i < 20000; ++i) {
    std::string path = heads[next() % std::size(heads)];
    for (int n = static_cast<int>(next() % 24); n > 0; --n) path += alphabet[next() % alphabet.size()];
    // About one path in fifty gets up to 399 further letters, which takes it past the length
    // limits.
    if (next() % 50 == 0) path += std::string(next() % 400, 'A');
    FindState s;
    for (bool ok = platform::findFirst(path, kAll, s); ok; ok = platform::findNext(s)) {
    }
    platform::hostPathOf(path);
    platform::fileLength(path);
    platform::isDirectory(path);
    FileChannel ch;
    if (ch.openInput(path)) {
      char b[4];
      ch.read(b, 4);
    }
    switch (next() % 4) {
      case 0:
        if (ch.openOutput(path)) ch.write("x", 1);
        break;
      case 1:
        platform::makeDirectory(path);
        break;
      case 2:
        // A rename that works is undone at once, so that later rounds still have a file to move.
        if (platform::renameFile("C:\\WORK\\A.TXT", path)) platform::renameFile(path, "C:\\WORK\\A.TXT");
        break;
      default:
        platform::removeDirectory(path);
        break;
    }
  }
  // All four directories must still be there with no fifth beside them. "home" must be empty
  // because "D=" took that drive away, so a file in it could only have come from outside the map.
  EXPECT_EQ(hostNames(root), (std::set<std::string>{"c", "f", "home", "outside"}));
  EXPECT_EQ(hostNames(root / "outside"), (std::set<std::string>{"KEEP.TXT"}));
  EXPECT_TRUE(hostNames(root / "home").empty());
}

TEST_F(DosPaths, HostPathsForOtherPrograms) {
  fs::create_directories(c() / "WORK" / "TEMP");
  hostWrite(c() / "Long Packet Name.zip", "z");
  const std::string alias = list("C:\\*.ZIP", 0).at(0);
  // A trailing backslash comes back as a trailing slash. The last part may be a mask or a file
  // that does not exist yet and is passed on as spelled, while an existing one is given its host
  // name. The directories before it must exist, or the answer is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WORK\\TEMP\\", (c() / "WORK" / "TEMP").string() + "/"},
      {"c:\\work\\temp\\*.*", (c() / "WORK" / "TEMP" / "*.*").string()},
      {"C:\\" + alias, (c() / "Long Packet Name.zip").string()},
      {"C:\\WORK\\NEW.REP", (c() / "WORK" / "NEW.REP").string()},
      {"C:\\MISSING\\", ""},
      {"C:\\MISSING\\NEW.REP", ""},
      {"C:\\MISSING\\*.*", ""},
  };
  for (const auto& [dos, host] : cases) EXPECT_EQ(platform::hostPathOf(dos), host) << dos;
}

TEST_F(DosFind, AttributesDecideWhatIsListed) {
  fs::create_directories(c() / "D" / "SUBDIR");
  hostWrite(c() / "D" / "FILE.TXT", "12345");
  hostWrite(c() / "D" / "RO.TXT", "r");
  fs::permissions(c() / "D" / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  hostWrite(c() / "D" / ".hidden", "h");
  ASSERT_EQ(mkfifo((c() / "D" / "PIPE").c_str(), 0666), 0);
  // An alias depends on the name and not on its neighbours, so it can be worked out here without
  // asking the directory.
  const std::string hidden = dn::nameEntries({".hidden"})[0].dos;

  const std::map<std::string, int> everything = {
      {".", AttrDirectory}, {"..", AttrDirectory}, {"SUBDIR", AttrDirectory}, {"FILE.TXT", AttrArchive},
      {"RO.TXT", AttrArchive | AttrReadOnly}, {hidden, AttrArchive | AttrHidden}, {"PIPE", AttrSystem}};
  // Picks rows from the full table, so expected attributes are written once. at() throws for a
  // name that is not in the table, which catches a typing slip in a case.
  auto only = [&](std::set<std::string> names) {
    std::map<std::string, int> m;
    for (const auto& n : names) m[n] = everything.at(n);
    return m;
  };
  struct Case {
    int mask;
    std::map<std::string, int> expected;
  };
  // The read-only, archive and volume bits in the mask change nothing: plain files are listed even
  // with mask 0, RO.TXT among them. Hidden, system and directory entries are each left out unless
  // their bit is given, and each bit adds only its own kind.
  const Case cases[] = {
      {0, only({"FILE.TXT", "RO.TXT"})},
      {AttrReadOnly, only({"FILE.TXT", "RO.TXT"})},
      {AttrArchive, only({"FILE.TXT", "RO.TXT"})},
      {AttrVolume, only({"FILE.TXT", "RO.TXT"})},
      {AttrHidden, only({"FILE.TXT", "RO.TXT", hidden})},
      {AttrSystem, only({"FILE.TXT", "RO.TXT", "PIPE"})},
      {AttrDirectory, only({".", "..", "SUBDIR", "FILE.TXT", "RO.TXT"})},
      {AttrReadOnly | AttrHidden | AttrSystem | AttrVolume | AttrArchive, only({"FILE.TXT", "RO.TXT", hidden, "PIPE"})},
      {kAll, everything},
  };
  for (const Case& c : cases) EXPECT_EQ(listAttributes("C:\\D\\*.*", c.mask), c.expected) << c.mask;

  // A name without wildcards: how start-up asks whether a directory exists.
  EXPECT_TRUE(list("C:\\D\\SUBDIR", 0).empty());
  EXPECT_EQ(listAttributes("C:\\d\\subdir", kListed), (std::map<std::string, int>{{"SUBDIR", AttrDirectory}}));
  EXPECT_EQ(listAttributes("C:\\D\\RO.TXT", kAll), only({"RO.TXT"}));
  EXPECT_TRUE(list("C:\\D\\NOPE.TXT", kAll).empty());
  // The root of a drive has no "." and "..".
  EXPECT_EQ(list("C:\\*.*", kAll), (std::vector<std::string>{"D"}));
}

TEST_F(DosFind, EntriesCarrySizeDateAndTime) {
  hostWrite(c() / "SIZED.DAT", std::string(70000, 'x'));
  struct Case {
    int year, month, day, hour, minute, second;
    std::uint16_t date, time;
  };
  // A date packs (year - 1980) × 512 + month × 32 + day, and a time hour × 2048 + minute × 32 +
  // half the seconds. 14 July 1995 is 7680 + 224 + 14 = 7918. At 13:45:31 the odd second is lost,
  // as 31 halves to 15. Anything before 1980 becomes midnight on 1 January 1980, so the noon of
  // the 1975 row comes back as time 0.
  const Case cases[] = {
      {1995, 7, 14, 13, 45, 31, (1995 - 1980) * 512 + 7 * 32 + 14, 13 * 2048 + 45 * 32 + 15},
      {1980, 1, 1, 0, 0, 0, 1 * 32 + 1, 0},
      {2024, 12, 31, 23, 59, 58, (2024 - 1980) * 512 + 12 * 32 + 31, 23 * 2048 + 59 * 32 + 29},
      {1975, 6, 1, 12, 0, 0, 1 * 32 + 1, 0},  // before DOS's dates begin
  };
  for (const Case& k : cases) {
    std::tm t{};
    t.tm_year = k.year - 1900, t.tm_mon = k.month - 1, t.tm_mday = k.day;
    // With -1 mktime() decides by itself whether summer time applies. A fixed value could shift
    // the hour, and the expected numbers are in local time.
    t.tm_hour = k.hour, t.tm_min = k.minute, t.tm_sec = k.second, t.tm_isdst = -1;
    const timespec when[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c() / "SIZED.DAT").c_str(), when, 0), 0);
    FindState s;
    ASSERT_TRUE(platform::findFirst("C:\\SIZED.DAT", 0, s));
    EXPECT_EQ(s.size, 70000u);
    EXPECT_EQ(s.date, k.date) << k.year;
    EXPECT_EQ(s.time, k.time) << k.year;
  }
}

TEST_F(DosFind, SearchesRunIndependently) {
  fs::create_directories(c() / "A");
  fs::create_directories(c() / "B");
  for (int i = 0; i < 30; ++i) hostWrite(c() / "A" / ("F" + std::to_string(i) + ".TXT"), "");
  for (int i = 0; i < 5; ++i) hostWrite(c() / "B" / ("BLT-" + std::to_string(i) + ".1"), "");
  const auto all = list("C:\\A\\*.*", 0);
  ASSERT_EQ(all.size(), 30u);

  // Twenty states, each one step further than the last, all on one directory.
  std::vector<FindState> states(20);
  // State k is moved k steps on from the first entry, so it should stand on all[k]. If the
  // position were kept in the layer and not in the state, the twenty searches would disturb one
  // another.
  for (std::size_t k = 0; k < states.size(); ++k) {
    ASSERT_TRUE(platform::findFirst("C:\\A\\*.*", 0, states[k]));
    for (std::size_t step = 0; step < k; ++step) ASSERT_TRUE(platform::findNext(states[k]));
  }
  // A listing of another directory runs in between, and a copy goes its own way.
  FindState bulletins;
  std::vector<std::string> seen;
  for (bool ok = platform::findFirst("C:\\B\\BLT-*.*", 0, bulletins); ok; ok = platform::findNext(bulletins)) {
    seen.push_back(bulletins.name);
    // A new copy is taken from the same state in each round, so the next entry must be all[4] each
    // time. If stepping the copy also moved the original, the second round would already give
    // all[5].
    FindState copy = states[3];
    ASSERT_TRUE(platform::findNext(copy));
    EXPECT_EQ(copy.name, all[4]);
  }
  EXPECT_EQ(seen.size(), 5u);
  for (std::size_t k = 0; k < states.size(); ++k) {
    EXPECT_EQ(states[k].name, all[k]);
    ASSERT_TRUE(platform::findNext(states[k]));
    EXPECT_EQ(states[k].name, all[k + 1]);
  }
}

TEST_F(DosFind, DeletingWhileSearchingEmptiesTheDirectory) {
  fs::create_directories(c() / "TEMP" / "KEEPDIR");
  for (int i = 0; i < 50; ++i) hostWrite(c() / "TEMP" / ("X" + std::to_string(i) + ".DAT"), "d");
  hostWrite(c() / "TEMP" / "odd name.txt", "o");
  hostWrite(c() / "TEMP" / ".dotfile", "h");
  // Delete every file, the way the temporary directory is emptied.
  FindState s;
  int deleted = 0;
  const int mask = AttrReadOnly | AttrHidden | AttrSystem | AttrVolume | AttrArchive;
  for (bool ok = platform::findFirst("C:\\TEMP\\*.*", mask, s); ok; ok = platform::findNext(s))
    deleted += platform::removeFile("C:\\TEMP\\" + s.name);
  // Fifty numbered files, the one with a space and the dot file make 52. A search that lost its
  // place as entries vanished would come out lower. KEEPDIR stays because the mask lacks the
  // directory bit.
  EXPECT_EQ(deleted, 52);
  EXPECT_EQ(hostNames(c() / "TEMP"), (std::set<std::string>{"KEEPDIR"}));
  EXPECT_EQ(list("C:\\TEMP\\*.*", kListed), (std::vector<std::string>{".", "..", "KEEPDIR"}));
}

TEST_F(DosFind, ChangesByOtherProgramsAreSeen) {
  fs::create_directories(c() / "IN");
  hostWrite(c() / "IN" / "FIRST.TXT", "1");
  EXPECT_EQ(list("C:\\IN\\*.*", 0).size(), 1u);
  EXPECT_FALSE(dosRead("C:\\IN\\LATER.TXT"));
  // Another program writes into the directory a moment later.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  hostWrite(c() / "IN" / "Later.Txt", "2");
  hostWrite(c() / "IN" / "a long later name.txt", "3");
  EXPECT_EQ(dosRead("C:\\IN\\LATER.TXT"), "2");
  EXPECT_EQ(list("C:\\IN\\*.*", 0).size(), 3u);
  fs::remove(c() / "IN" / "FIRST.TXT");
  EXPECT_EQ(list("C:\\IN\\*.*", 0).size(), 2u);
  EXPECT_FALSE(dosRead("C:\\IN\\first.txt"));
}

TEST_F(DosChannels, ModesBehaveLikeDosHandles) {
  enum Mode { Input, Output, Append, Update };
  struct Case {
    Mode mode;
    bool exists;
    bool opens;
    std::string readAtOnce;  // what reading 3 bytes gives right after opening
    bool writes;             // whether writing "NEW" works
    std::string after;       // file contents after close; "-" for no file
  };
  // Input and update need an existing file, while output and append make one. Output starts empty,
  // so OLD is gone after the close. Update shares one position for reading and writing: reading
  // three bytes moves it to 3, and NEW lands behind OLD.
  const Case cases[] = {
      {Input, false, false, "", false, "-"},    {Input, true, true, "OLD", false, "OLD"},
      {Output, false, true, "", true, "NEW"},   {Output, true, true, "", true, "NEW"},
      {Append, false, true, "", true, "NEW"},   {Append, true, true, "", true, "OLDNEW"},
      {Update, false, false, "", false, "-"},   {Update, true, true, "OLD", true, "OLDNEW"},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string name = "CASE" + std::to_string(n++) + ".DAT";
    if (k.exists) hostWrite(c() / name, "OLD");
    FileChannel ch;
    const std::string path = "C:\\" + name;
    const bool opened = k.mode == Input    ? ch.openInput(path)
                        : k.mode == Output ? ch.openOutput(path)
                        : k.mode == Append ? ch.openAppend(path)
                                           : ch.openUpdate(path);
    EXPECT_EQ(opened, k.opens) << name;
    char buffer[3] = {};
    // A channel that failed to open reads 0 bytes, so its row expects an empty string, and the
    // later write and close report false without harm.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(ch.read(buffer, 3))), k.readAtOnce) << name;
    EXPECT_EQ(ch.write("NEW", 3), k.writes) << name;
    EXPECT_EQ(ch.close(), k.opens) << name;
    EXPECT_EQ(fs::exists(c() / name) ? hostRead(c() / name) : "-", k.after) << name;
  }
  // Eight cases ran, and the two that open a missing file for input or update create nothing,
  // which leaves six files.
  EXPECT_EQ(hostNames(c()).size(), 6u);  // no leftovers beside the files
}

TEST_F(DosChannels, PositionLengthAndLargeTransfers) {
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(dosWrite("C:\\BIG.DAT", big));
  FileChannel ch;
  ASSERT_TRUE(ch.openUpdate("C:\\BIG.DAT"));
  EXPECT_EQ(ch.length(), 100000);
  EXPECT_EQ(ch.position(), 0);
  // Small reads across the read-ahead's edges.
  std::string got;
  char piece[1000];
  for (std::int32_t n; (n = ch.read(piece, sizeof piece)) > 0;) got.append(piece, static_cast<std::size_t>(n));
  EXPECT_EQ(got, big);
  EXPECT_EQ(ch.position(), 100000);
  // Writes are seen by later reads of the same channel.
  ASSERT_TRUE(ch.seek(32760));
  ASSERT_TRUE(ch.write("ABCDEFGHIJKLMNOP", 16));
  EXPECT_EQ(ch.position(), 32776);
  // Starting two bytes before the written text, 20 bytes cover two old ones, the 16 new ones and
  // two old ones again. That shows whether a read mixes written and earlier data in the right
  // places.
  ASSERT_TRUE(ch.seek(32758));
  char back[20];
  ASSERT_EQ(ch.read(back, 20), 20);
  EXPECT_EQ(std::string(back + 2, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(back[0], big[32758]);
  // Writing past the end fills the gap with zeros.
  ASSERT_TRUE(ch.seek(100010));
  ASSERT_TRUE(ch.write("Z", 1));
  // One byte written at 100010 makes the length 100011, and the ten bytes from 100000 to 100009
  // that were skipped must read as zeros on the host.
  EXPECT_EQ(ch.length(), 100011);
  EXPECT_FALSE(ch.seek(-1));
  ASSERT_TRUE(ch.close());
  const std::string after = hostRead(c() / "BIG.DAT");
  EXPECT_EQ(after.substr(100000), std::string(10, '\0') + "Z");
  EXPECT_EQ(after.substr(32760, 16), "ABCDEFGHIJKLMNOP");
  // A closed channel does nothing.
  EXPECT_FALSE(ch.write("X", 1));
  EXPECT_EQ(ch.read(back, 1), 0);
  EXPECT_EQ(ch.length(), -1);
  EXPECT_FALSE(ch.close());
}

TEST_F(DosChannels, OutputReplacesTheOldFileOnlyWhenItsWritesSucceeded) {
  hostWrite(c() / "OPTIONS.DAT", "old options");
  fs::permissions(c() / "OPTIONS.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto before = hostNames(c());
  {  // Cut short: never closed.
    FileChannel ch;
    ASSERT_TRUE(ch.openOutput("C:\\OPTIONS.DAT"));
    ASSERT_TRUE(ch.write("half", 4));
    EXPECT_EQ(hostRead(c() / "OPTIONS.DAT"), "old options");
  }
  EXPECT_EQ(hostRead(c() / "OPTIONS.DAT"), "old options");
  EXPECT_EQ(hostNames(c()), before);
  {  // The disk fills up: files may not grow past 4096 bytes.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Passing the size limit raises SIGXFSZ, which would end the process by default. With the
    // signal ignored the host write just fails, as it does on a full disk. Only the soft limit is
    // lowered, so it can be raised again below.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string data(10000, 'n');
    for (const char* path : {"C:\\OPTIONS.DAT", "C:\\NEW.DAT"}) {
      FileChannel ch;
      const bool opened = ch.openOutput(path);
      bool written = true;
      // The call comes before the flag so that writing goes on after a failure, as it does in a
      // program that checks only at the end. The channel must still report the failure at close().
      for (int i = 0; i < 4; ++i) written = ch.write(data.data(), static_cast<std::int32_t>(data.size())) && written;
      const bool closed = ch.close();
      // Only EXPECT is used while the limit is in force: an ASSERT would leave the test before the
      // limit and the signal handler are put back.
      EXPECT_TRUE(opened) << path;
      EXPECT_FALSE(written) << path;
      EXPECT_FALSE(closed) << path;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(hostRead(c() / "OPTIONS.DAT"), "old options");
  EXPECT_EQ(hostNames(c()), before);
  // A save that succeeds replaces it and keeps its permissions.
  ASSERT_TRUE(dosWrite("C:\\OPTIONS.DAT", "new options"));
  EXPECT_EQ(hostRead(c() / "OPTIONS.DAT"), "new options");
  EXPECT_EQ(fs::status(c() / "OPTIONS.DAT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(hostNames(c()), before);
}

TEST_F(DosChannels, ASaveKilledPartWayLeavesNoTemporaryFileForLong) {
  const fs::path f = root / "f";
  ASSERT_TRUE(dosWrite("F:\\OPTIONS.DAT", "old options"));
  // A save of the options killed between its writes and its close.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGKILL gives the child no chance to run destructors, so the channel cannot tidy up its
  // temporary file, and the child never returns into the test framework.
  if (child == 0) {
    FileChannel ch;
    const std::string half(100000, 'n');
    if (ch.openOutput("F:\\OPTIONS.DAT")) ch.write(half.data(), static_cast<std::int32_t>(half.size()));
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  // Collecting the child also takes it out of the process table. Until then it would remain there
  // as a zombie under its old number.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The number of the writing process is part of the temporary file's name. That is what lets a
  // later write tell a leftover from the file of a save that is still going on.
  const std::string left = ".kr" + std::to_string(child) + "-1.tmp";
  std::set<std::string> names = hostNames(f);
  ASSERT_EQ(names.count(left), 1u) << "the killed save left no file to clear";
  // A process that still runs (process 1 always does) and this one keep theirs.
  const std::string running = ".kr1-7.tmp", own = ".kr" + std::to_string(::getpid()) + "-999.tmp";
  hostWrite(f / running, "");
  hostWrite(f / own, "");

  // No listing shows them, whatever the attributes asked for.
  EXPECT_EQ(list("F:\\*.*", 0x37), (std::vector<std::string>{"OPTIONS.DAT"}));
  EXPECT_EQ(hostRead(f / "OPTIONS.DAT"), "old options");

  // The next write into the directory clears what the dead process left.
  ASSERT_TRUE(dosWrite("F:\\OTHER.DAT", "other"));
  names = hostNames(f);
  EXPECT_EQ(names, (std::set<std::string>{"OPTIONS.DAT", "OTHER.DAT", running, own}));

  // At start-up too; the same for a file that was left in a subdirectory.
  ASSERT_TRUE(platform::makeDirectory("F:\\SUB"));
  hostWrite(f / "SUB" / left, "");
  hostWrite(f / left, "");
  platform::removeStaleTemporaries("F:\\");
  platform::removeStaleTemporaries("F:\\SUB\\");
  EXPECT_EQ(hostNames(f), (std::set<std::string>{"OPTIONS.DAT", "OTHER.DAT", "SUB", running, own}));
  EXPECT_TRUE(hostNames(f / "SUB").empty());
  // Names that only look alike are the user's files.
  for (const char* name : {".kr12x-1.tmp", ".kr-1.tmp", ".kr5-.tmp", ".kr5-1.tmpx"}) hostWrite(f / name, "");
  platform::removeStaleTemporaries("F:\\");
  // Five entries were there before: the two data files, SUB, and the temporary files of process 1
  // and of this one. The four lookalikes break the pattern by a letter in the process number, by a
  // missing number on one side or by another ending, and all must stay.
  EXPECT_EQ(hostNames(f).size(), 9u);
}

TEST_F(DosChannels, FilesWithTheLongestHostNamesCanBeSavedOver) {
  // 255 bytes is the longest name common Linux file systems allow, so a temporary name made by
  // adding to the target's own would be too long to create.
  const std::string longest(255, 'x');
  hostWrite(c() / longest, "old");
  const auto before = hostNames(c());
  const std::string alias = list("C:\\*.*", 0).at(0);
  ASSERT_TRUE(dosWrite("C:\\" + alias, "new"));
  EXPECT_EQ(hostRead(c() / longest), "new");
  EXPECT_EQ(hostNames(c()), before);
}

TEST_F(DosChannels, FilesOthersWriteWhileASaveIsOpenAreFound) {
  fs::create_directories(c() / "W");
  hostWrite(c() / "W" / "OLD.DAT", "old");
  // Another program's change shows as a new modification time.
  auto setDirectoryTime = [&](std::time_t when) {
    // The time is set explicitly, so the test does not depend on how finely the host's clock marks
    // changes.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c() / "W").c_str(), times, 0), 0);
  };
  setDirectoryTime(1500000000);
  const char* saves[] = {"C:\\W\\NEW.DAT", "C:\\W\\OLD.DAT"};  // a new file, a replaced one
  int n = 0;
  for (const char* save : saves) {
    const std::string other = "Other" + std::to_string(n++) + ".Dat";
    // This failed read also leaves a kept listing without the other program's file. If close()
    // took the directory's new time as its own doing, that listing would pass for current and the
    // read at the end would still miss the file.
    EXPECT_FALSE(dosRead("C:\\W\\" + dn::upperAscii(other)));  // the listing is kept from here on
    FileChannel ch;
    ASSERT_TRUE(ch.openOutput(save));
    ASSERT_TRUE(ch.write("saved", 5));
    hostWrite(c() / "W" / other, "theirs");
    setDirectoryTime(1600000000 + n);
    ASSERT_TRUE(ch.close());
    EXPECT_EQ(dosRead(save), "saved") << save;
    EXPECT_EQ(dosRead("C:\\W\\" + dn::upperAscii(other)), "theirs") << save;
  }
}

TEST_F(DosChannels, OutputThroughALinkChangesTheTarget) {
  hostWrite(root / "f" / "REAL.DAT", "old");
  fs::create_symlink(root / "f" / "REAL.DAT", c() / "LINK.DAT");
  // Putting a new file in place under the link's own name would turn the link into a plain file.
  // The save has to follow the link first and replace what it points to, here on another drive's
  // directory.
  ASSERT_TRUE(dosWrite("C:\\LINK.DAT", "new"));
  EXPECT_TRUE(fs::is_symlink(c() / "LINK.DAT"));
  EXPECT_EQ(hostRead(root / "f" / "REAL.DAT"), "new");
}

TEST_F(DosChannels, ReadOnlyFilesCanOnlyBeRead) {
  hostWrite(c() / "RO.DAT", "fixed");
  fs::permissions(c() / "RO.DAT", fs::perms::owner_read);
  FileChannel ch;
  // On the host, replacing or removing a file needs write permission for its directory and not for
  // the file, so the refusals for output and removal must come from the layer's own read-only
  // rule.
  EXPECT_FALSE(ch.openOutput("C:\\RO.DAT"));
  EXPECT_FALSE(ch.openAppend("C:\\RO.DAT"));
  EXPECT_FALSE(ch.openUpdate("C:\\RO.DAT"));
  EXPECT_FALSE(platform::removeFile("C:\\RO.DAT"));
  EXPECT_EQ(dosRead("C:\\RO.DAT"), "fixed");
  // Directories are not files.
  fs::create_directories(c() / "DIR");
  EXPECT_FALSE(ch.openInput("C:\\DIR"));
  EXPECT_FALSE(ch.openOutput("C:\\DIR"));
  EXPECT_FALSE(ch.openInput("C:\\"));
  EXPECT_TRUE(fs::is_directory(c() / "DIR"));
}

TEST_F(DosEntries, DirectoriesAndRenames) {
  fs::create_directories(c() / "WORK");
  hostWrite(c() / "A.TXT", "a");
  hostWrite(c() / "B.TXT", "b");
  hostWrite(c() / "long name.txt", "l");
  hostWrite(root / "f" / "OTHER.TXT", "o");
  const std::string alias = list("C:\\LONG*.*", 0).at(0);
  struct Case {
    const char* what;
    bool (*op)(const std::string&);
    std::string arg;
    bool ok;
  };
  // The rows run in order and build on each other: SYSTEMS must exist for the second attempt to
  // fail and for WORK to count as non-empty, and it must be gone again before "remove missing".
  const Case dirs[] = {
      {"new", platform::makeDirectory, "C:\\WORK\\SYSTEMS", true},
      {"again in another case", platform::makeDirectory, "C:\\work\\systems", false},
      {"over a file", platform::makeDirectory, "C:\\a.txt", false},
      {"over an alias", platform::makeDirectory, "C:\\" + alias, false},
      {"missing parent", platform::makeDirectory, "C:\\NOPE\\SUB", false},
      {"the root", platform::makeDirectory, "C:\\", false},
      {"remove non-empty", platform::removeDirectory, "C:\\WORK", false},
      {"remove a file", platform::removeDirectory, "C:\\A.TXT", false},
      {"remove the root", platform::removeDirectory, "C:\\", false},
      {"remove empty", platform::removeDirectory, "C:\\WORK\\SYSTEMS\\", true},
      {"remove missing", platform::removeDirectory, "C:\\WORK\\SYSTEMS", false},
      {"is dir", platform::isDirectory, "c:\\work", true},
      {"root is dir", platform::isDirectory, "F:\\", true},
      {"file is not", platform::isDirectory, "C:\\A.TXT", false},
  };
  for (const Case& k : dirs) EXPECT_EQ(k.op(k.arg), k.ok) << k.what;

  struct Rename {
    const char* from;
    std::string to;
    bool ok;
  };
  // These also run in order. A.TXT becomes C.TXT, survives four refused renames, moves into WORK,
  // is respelled c.txt there, and ends up in WORK2 when the directory itself is renamed. That is
  // why its "a" is read from WORK2 afterwards. A target that exists is refused whatever its
  // spelling, unless it is the file itself.
  const Rename renames[] = {
      {"C:\\A.TXT", "C:\\C.TXT", true},
      {"C:\\C.TXT", "C:\\B.TXT", false},           // exists
      {"C:\\C.TXT", "C:\\b.txt", false},           // exists in another case
      {"C:\\C.TXT", "C:\\" + alias, false},        // exists under an alias
      {"C:\\C.TXT", "F:\\C.TXT", false},           // another drive
      {"C:\\NONE.TXT", "C:\\D.TXT", false},
      {"C:\\C.TXT", "C:\\WORK\\C.TXT", true},      // into a directory of the same drive
      {"C:\\WORK\\C.TXT", "C:\\WORK\\c.txt", true},  // a new spelling of the same name
      {"C:\\WORK", "C:\\WORK2", true},
      {"C:\\", "C:\\ROOT", false},
  };
  for (const Rename& r : renames) EXPECT_EQ(platform::renameFile(r.from, r.to), r.ok) << r.from << " -> " << r.to;
  EXPECT_EQ(hostNames(c()), (std::set<std::string>{"B.TXT", "long name.txt", "WORK2"}));
  EXPECT_EQ(hostNames(c() / "WORK2"), (std::set<std::string>{"c.txt"}));
  EXPECT_EQ(dosRead("C:\\WORK2\\C.TXT"), "a");
  EXPECT_EQ(hostRead(root / "f" / "OTHER.TXT"), "o");

  // A length of -1 answers for directories, the root and missing files alike, so it is not proof
  // that a name is free.
  const std::pair<std::string, std::int64_t> lengths[] = {
      {"C:\\B.TXT", 1}, {"C:\\" + alias, 1}, {"C:\\WORK2", -1}, {"C:\\NONE.TXT", -1}, {"C:\\", -1}};
  for (const auto& [path, length] : lengths) EXPECT_EQ(platform::fileLength(path), length) << path;
}

TEST_F(DosEntries, LayerKeepsUpWithItsOwnChanges) {
  // A kept listing of a directory must follow what this layer does to it.
  fs::create_directories(c() / "W");
  hostWrite(c() / "W" / "Mixed.Dat", "m");
  EXPECT_EQ(dosRead("C:\\W\\MIXED.DAT"), "m");  // reads and keeps the listing
  ASSERT_TRUE(dosWrite("C:\\W\\NEW.DAT", "n"));
  ASSERT_TRUE(platform::renameFile("C:\\W\\MIXED.DAT", "C:\\W\\Other.Dat"));
  EXPECT_EQ(dosRead("C:\\W\\other.dat"), "m");
  EXPECT_FALSE(dosRead("C:\\W\\MIXED.DAT"));
  ASSERT_TRUE(platform::removeFile("C:\\W\\OTHER.DAT"));
  EXPECT_FALSE(dosRead("C:\\W\\Other.Dat"));
  EXPECT_EQ(list("C:\\W\\*.*", 0), (std::vector<std::string>{"NEW.DAT"}));
}

// An import creates a file per area in one directory: each new file costs
// a look for its name and one at the directory before and after, not the
// directory again for every step of the way.
TEST_F(DosEntries, ANewFileInAKeptDirectoryCostsThreeStats) {
  fs::create_directories(c() / "W");
  hostWrite(c() / "W" / "Mixed.Dat", "m");
  EXPECT_EQ(dosRead("C:\\W\\MIXED.DAT"), "m");  // the listing is kept from here on
  ASSERT_TRUE(dosWrite("C:\\W\\FIRST.DAT", "f"));  // the directory is cleared of leftovers once
  int stats = 0, listings = 0;
  platform::HostCalls& calls = platform::hostCalls();
  // The count goes up first and the real call's result is returned, so the layer works as usual.
  // The counters are locals captured by reference, so the real table must be back before they go
  // out of scope.
  calls.stat = [&stats](const char* path, struct stat* st) { return ++stats, ::stat(path, st); };
  calls.lstat = [&stats](const char* path, struct stat* st) { return ++stats, ::lstat(path, st); };
  calls.opendir = [&listings](const char* path) { return ++listings, ::opendir(path); };
  constexpr int kFiles = 50;
  for (int n = 0; n < kFiles; ++n) {
    FileChannel ch;
    const std::string text = std::to_string(n);
    // The second argument is the number of digits in n: one up to 9 and two from 10 to 49.
    EXPECT_TRUE(ch.openAppend("C:\\W\\A" + text + ".DAT") && ch.write(text.data(), 1 + (n > 9)) && ch.close()) << n;
  }
  const int appendStats = stats;
  stats = 0;
  ASSERT_TRUE(dosWrite("C:\\W\\SYSTEM.DAT", "s"));
  const int outputStats = stats;
  platform::hostCalls() = platform::realHostCalls();
  // The whole loop is held to 150 looks for 50 files, and no directory read is allowed at all, so
  // the layer has to add each new name to its kept listing itself.
  EXPECT_LE(appendStats, 3 * kFiles);
  EXPECT_LE(outputStats, 4);
  EXPECT_EQ(listings, 0);
  // The kept listing followed every one of them.
  EXPECT_EQ(list("C:\\W\\*.DAT", 0).size(), static_cast<std::size_t>(kFiles + 3));
  EXPECT_EQ(dosRead("C:\\W\\a49.dat"), "49");
  EXPECT_EQ(dosRead("C:\\W\\system.dat"), "s");
}

// Reads scattered over a file: with read-ahead off each read asks the host
// for what it wants and no more, and gives the same bytes as with it on.
TEST_F(DosEntries, WithoutReadAheadAReadAsksForWhatItWants) {
  std::string bytes;
  for (int n = 0; n < 20000; ++n) bytes += static_cast<char>('a' + n % 26);
  hostWrite(c() / "BIG.DAT", bytes);
  std::vector<std::size_t> asked;
  platform::HostCalls& calls = platform::hostCalls();
  calls.pread = [&asked](int fd, void* out, std::size_t n, off_t at) { return asked.push_back(n), ::pread(fd, out, n, at); };
  const auto readAt = [](FileChannel& ch, std::int64_t at, int n) {
    std::string out(static_cast<std::size_t>(n), '\0');
    // A failed seek gives an empty string, and a negative count is raised to 0 before it is
    // converted to a size, where it would become enormous.
    out.resize(ch.seek(at) ? static_cast<std::size_t>(std::max(ch.read(out.data(), n), 0)) : 0);
    return out;
  };
  for (const bool ahead : {true, false}) {
    asked.clear();
    FileChannel ch;
    ASSERT_TRUE(ch.openInput("C:\\BIG.DAT"));
    ch.setReadAhead(ahead);
    EXPECT_EQ(readAt(ch, 19990, 100), bytes.substr(19990)) << ahead;
    EXPECT_EQ(readAt(ch, 128, 300), bytes.substr(128, 300)) << ahead;
    // A read of nothing must not reach the host: the list expected below has no 0 in it.
    EXPECT_EQ(readAt(ch, 5000, 0), "") << ahead;
    EXPECT_EQ(readAt(ch, 130, 10), bytes.substr(130, 10)) << ahead;  // inside what was read ahead, when it was
    // Off: 100 asked, 10 there, the 90 left asked once more at the end.
    if (!ahead) EXPECT_EQ(asked, (std::vector<std::size_t>{100, 90, 300, 10}));
    // The longest read here wants 300 bytes, so a request above that shows that more was fetched
    // than the caller asked for.
    if (ahead) EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](std::size_t n) { return n > 300; }));
  }
  platform::hostCalls() = platform::realHostCalls();
}

// Emptying the temporary directory is one walk of it: a look at each entry
// and its removal, no search and resolution of every name again.
TEST_F(DosEntries, RemoveAllFilesTakesWhatRemoveFileWouldInOneWalk) {
  const fs::path w = c() / "W";
  fs::create_directories(w / "SUB");
  constexpr int kFiles = 30;
  for (int n = 0; n < kFiles; ++n) hostWrite(w / ("F" + std::to_string(n) + ".DAT"), "x");
  hostWrite(w / ".hidden", "h");
  hostWrite(w / "long host name.txt", "l");
  hostWrite(w / "SUB" / "INNER.TXT", "i");
  hostWrite(w / "KEPT.TXT", "k");
  fs::permissions(w / "KEPT.TXT", fs::perms::owner_read);
  fs::create_symlink(w / "gone", w / "DANGLING");
  FileChannel open;  // a replacement being written: its file is no entry of the directory
  ASSERT_TRUE(open.openOutput("C:\\W\\F0.DAT"));
  // What a save of a process long gone left.
  hostWrite(w / ".kr2147483000-1.tmp", "stale");
  int stats = 0, listings = 0;
  platform::HostCalls& calls = platform::hostCalls();
  calls.stat = [&stats](const char* path, struct stat* st) { return ++stats, ::stat(path, st); };
  calls.lstat = [&stats](const char* path, struct stat* st) { return ++stats, ::lstat(path, st); };
  calls.opendir = [&listings](const char* path) { return ++listings, ::opendir(path); };
  EXPECT_TRUE(platform::removeAllFiles("C:\\W\\"));
  platform::hostCalls() = platform::realHostCalls();
  // The directory holds at least 36 entries: thirty numbered files, the hidden one, the long name,
  // SUB, KEPT.TXT, the link and the leftover. A limit of 42 allows one look at each and a few
  // more, but not a fresh search for each name.
  EXPECT_LE(stats, kFiles + 12);
  EXPECT_EQ(listings, 1);  // the walk clears the leftovers of ended processes too
  EXPECT_EQ(list("C:\\W\\*.*", kAll), (std::vector<std::string>{".", "..", "KEPT.TXT", "SUB"}));
  EXPECT_EQ(hostRead(w / "SUB" / "INNER.TXT"), "i");
  EXPECT_FALSE(fs::exists(w / ".kr2147483000-1.tmp"));
  // The walk removed the old F0.DAT while its replacement was still being written. Closing the
  // channel must nevertheless bring the new file into place.
  ASSERT_TRUE(open.write("n", 1) && open.close());
  EXPECT_EQ(hostRead(w / "F0.DAT"), "n");
  EXPECT_FALSE(platform::removeAllFiles("C:\\NO\\SUCH\\"));
}

TEST_F(DosBlockTransfer, FileIntoBlockAndBack) {
  std::string data(100000, '\0');
  // The byte pattern repeats after 251, which is a prime, so data shifted by a power of two would
  // not match by accident.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(dosWrite("C:\\DATA.BIN", data));

  kestrune::MemBlock block;
  kestrune::allocBlock(block, 100020);
  FileChannel in;
  ASSERT_TRUE(in.openInput("C:\\DATA.BIN"));
  // A count of zero or less reads nothing and leaves the file where it was, as the position check
  // after it confirms.
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 10, 0), 0);
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 10, -5), 0);
  EXPECT_EQ(in.position(), 0);
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 10, 100000), 100000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.span(10, 100000)), 100000), data);
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 0, 100), 0);  // at the end of the file
  ASSERT_TRUE(in.seek(99990));
  // The smallest of three limits decides: 20 bytes are asked for, 10 are left in the file from
  // 99990, and the block of 100020 has room for 5 from 100015.
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 100015, 20), 5);  // the block ends first
  EXPECT_EQ(kestrune::readFileIntoBlock(in, block, 200000, 20), 0);
  ASSERT_TRUE(in.close());

  FileChannel out;
  ASSERT_TRUE(out.openOutput("C:\\COPY.BIN"));
  // Reading is cut to fit, but writing is all or nothing: 100000 + 100 passes the block's end at
  // 100020, so the call fails. The copy equals the data exactly afterwards, which shows that no
  // part of it was written. A length of zero counts as success.
  EXPECT_FALSE(kestrune::writeBlockToFile(out, block, 100000, 100));  // not all inside
  EXPECT_TRUE(kestrune::writeBlockToFile(out, block, 10, 0));
  EXPECT_TRUE(kestrune::writeBlockToFile(out, block, 10, 100000));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(hostRead(c() / "COPY.BIN"), data);

  kestrune::MemBlock empty;
  FileChannel again;
  ASSERT_TRUE(again.openInput("C:\\COPY.BIN"));
  EXPECT_EQ(kestrune::readFileIntoBlock(again, empty, 0, 10), 0);
  EXPECT_FALSE(kestrune::writeBlockToFile(again, block, 0, 10));  // an input channel
}

// Only the platform layer may reach the host's files: the program's own
// code speaks DOS paths. Nor does it start host programs, read the
// environment or draw printed pages itself.
TEST(DosLayering, OnlyThePlatformLayerUsesHostFileCalls) {
  // The search is for plain text, so one of these words in a comment or a string counts as well.
  const char* forbidden[] = {"<sys/stat.h>", "<dirent.h>", "<fcntl.h>",   "<unistd.h>",     "<filesystem>",
                             "std::filesystem", "fopen",   "fstream",     "opendir",        "::open(",
                             "getenv",          "posix_spawn", "<cairo",  "<fontconfig/",   "/etc/"};
  int scanned = 0;
  for (const char* dir : {"app", "core", "screen", "config", "packets", "reading", "replies", "taglines"}) {
    const fs::path base = fs::path(KESTRUNE_SOURCE_DIR) / dir;
    if (!fs::exists(base)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      ++scanned;
      for (const char* word : forbidden)
        EXPECT_EQ(text.find(word), std::string::npos) << entry.path() << " uses " << word;
    }
  }
  // Missing folders are skipped above, so a wrong source path would otherwise pass without a
  // single file being read.
  EXPECT_GT(scanned, 0);
}


// The project's include lines, file by file: "folder/name.h" from the root.
std::map<std::string, std::vector<std::string>> projectIncludes() {
  std::map<std::string, std::vector<std::string>> includes;
  const std::regex line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const char* dir : {"platform", "core", "screen", "app", "config", "packets", "reading", "replies", "taglines"}) {
    const fs::path base = fs::path(KESTRUNE_SOURCE_DIR) / dir;
    if (!fs::exists(base)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      // The path is taken from the project root with forward slashes, the same form as in the
      // include lines, so an included name can be looked up as a key of this map.
      const std::string name = fs::relative(entry.path(), KESTRUNE_SOURCE_DIR).generic_string();
      // The entry is created even if the file includes nothing, so each source file appears in the
      // map.
      auto& list = includes[name];
      std::ifstream in(entry.path());
      std::smatch found;
      for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, found, line)) list.push_back(found[1]);
    }
  }
  return includes;
}

// 0 the platform, 1 the memory blocks and packed dates, 2 the screen
// toolkit, 3 the subsystems, 4 the application.
int layerOf(const std::string& name) {
  // A name without a slash is taken whole, as find() returns npos, and falls through to 3. So does
  // a folder not named here, which means a new low-level or top-level folder needs a line of its
  // own.
  const std::string top = name.substr(0, name.find('/'));
  if (top == "platform") return 0;
  if (top == "core") return 1;
  if (top == "screen") return 2;
  if (top == "app") return 4;
  return 3;
}

// Includes run downward only. The message base never reaches into packets.
TEST(Layering, IncludesRunDownwardOnly) {
  const auto includes = projectIncludes();
  ASSERT_FALSE(includes.empty());
  for (const auto& [file, list] : includes)
    for (const auto& target : list) {
      // Equal layers are allowed, so the subsystems may include one another. The one exception is
      // checked separately below.
      EXPECT_LE(layerOf(target), layerOf(file)) << file << " includes " << target << " from a higher layer";
      if (file.starts_with("reading/")) {
        EXPECT_FALSE(target.starts_with("packets/")) << file << " includes " << target;
      }
    }
}

TEST(Layering, HeadersIncludeNoCircle) {
  const auto includes = projectIncludes();
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  // A depth-first walk in which path holds the headers between the start and the current one.
  // Meeting a header still in state 1 closes a circle, while one in state 2 has been followed to
  // its end and need not be walked again. It is a std::function so that it can call itself.
  std::function<void(const std::string&)> visit = [&](const std::string& header) {
    state[header] = 1;
    path.push_back(header);
    const auto found = includes.find(header);
    // Included names that are not among the scanned files have no list of their own and end the
    // walk there.
    if (found != includes.end())
      for (const auto& next : found->second) {
        if (!next.ends_with(".h")) continue;
        if (state[next] == 1) {
          std::string circle;
          // Printing starts at the first visit of the repeated header, so a path of A, B, C that
          // meets B again reports "B -> C -> B" without A.
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) circle += *at + " -> ";
          ADD_FAILURE() << "include circle: " << circle << next;
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    // The header leaves the path exactly when its state turns from 1 to 2. If the two came apart,
    // a header reached twice by separate ways could be reported as a circle.
    path.pop_back();
    state[header] = 2;
  };
  for (const auto& [file, list] : includes)
    if (file.ends_with(".h") && state[file] == 0) visit(file);
}


// A long file opens with the index of its sections, in the order of their
// markers.
TEST(Layering, SectionIndexesMatchTheirMarkers) {
  // The title is matched as briefly as possible, so the run of dashes closing a marker is not
  // taken into it. An index entry needs three spaces after the slashes, which sets it apart from
  // ordinary comment text.
  const std::regex marker(R"re(^// --- (.+?) -+$)re"), entry(R"re(^//   (.+)$)re");
  for (const char* name : {"platform/dosfs.cpp", "app/script.cpp"}) {
    std::ifstream in(fs::path(KESTRUNE_SOURCE_DIR) / name);
    std::vector<std::string> index, markers;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "// Sections, in order:") << name;
    std::smatch found;
    while (std::getline(in, line) && std::regex_match(line, found, entry)) index.push_back(found[1]);
    // The line that ended the index has been read and is not looked at again, so a marker placed
    // directly below the index, with no other line between, would be missed.
    while (std::getline(in, line))
      if (std::regex_match(line, found, marker)) markers.push_back(found[1]);
    // Two empty lists would compare equal, so a file that had lost both its index and its markers
    // must be caught here.
    EXPECT_FALSE(index.empty()) << name;
    EXPECT_EQ(index, markers) << name;
  }
}

}  // namespace
