// The archiver stand-ins, run as the reader runs them: through links named
// PKUNZIP.EXE, PKZIP.EXE, WINZIP.EXE, WINZIP32.EXE and LHA.EXE.
#include <gtest/gtest.h>

#include "platform/archivers/archive_jobs.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// runProgram copies this list to build a child's environment and leaves the test process's own
// variables unchanged.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kStandIn = KESTRUNE_BINARY_DIR "/kestrune-archiver";

// ---- files -------------------------------------------------------------

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, just as an empty file does, so callers
// that must tell the two apart check for existence separately.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Only the ASCII letters change, whatever the locale, so other bytes of a file name pass through
// as they are.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Every entry below `dir`, keyed by relative path: file contents, "<dir>",
// "<link>TARGET" or "<other>". Links are never followed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // The error_code forms keep a missing or unreadable directory from throwing: the walk stops at
  // the first error and returns what it has, which for a missing directory is an empty map.
  std::map<std::string, std::string> all;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(dir).string();
    const fs::file_status st = it->symlink_status();
    // The link test works on symlink_status, which describes the link and not its target. With an
    // ordinary status a link to a regular file would be read through and reported as that file's
    // contents, and the hostile-archive tests could not see it.
    if (fs::is_symlink(st))
      all[rel] = "<link>" + fs::read_symlink(it->path(), ec).string();
    else if (fs::is_directory(st))
      all[rel] = "<dir>";
    else if (fs::is_regular_file(st))
      all[rel] = readFile(it->path());
    else
      all[rel] = "<other>";
  }
  return all;
}

// The same with names upper-cased, for tools that change the case of
// DOS-style names (plain lhasa lower-cases them).
std::map<std::string, std::string> snapshotIgnoringCase(const fs::path& dir) {
  std::map<std::string, std::string> all;
  // Two names that differ only in case fall onto one key. The snapshot is sorted by byte value, so
  // capitals come first and the contents of the lower-case spelling stay.
  for (const auto& [name, contents] : snapshot(dir)) all[upper(name)] = contents;
  return all;
}

// The names directly in `dir`.
std::set<std::string> namesIn(const fs::path& dir) {
  // A missing directory gives an empty set, the same answer as an empty one. Links and
  // subdirectories are listed by name like files, so stray entries of these kinds show up in
  // comparisons too.
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

// ---- archives made byte by byte, for entries no ordinary tool makes -----

uint32_t crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // The low bit is turned into a mask: 0u - 1u is all ones and lets the polynomial through, 0u -
    // 0u is zero and blocks it. Data is taken lowest bit first, as ZIP requires, and empty data
    // gives 0 after the final inversion.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// This is the checksum LHA headers carry for an entry's data. Unlike crc32 it starts from 0 and is
// not inverted at the end, so empty data again gives 0.
uint16_t crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// The low byte goes first on a host of either byte order, as both archive formats demand, and bits
// above the sixteenth are dropped. 0x0314 becomes the bytes 14 03.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  // The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature of a local
  // header.
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct ZipEntry {
  // The constructor lets the test tables write an entry as a short brace list. Left to its
  // defaults, an entry is a regular Unix file with mode 0644.
  ZipEntry(std::string n, std::string d, uint32_t mode = 0100644, bool dos = false)
      : name(std::move(n)), data(std::move(d)), unixMode(mode), madeOnDos(dos) {}
  std::string name;
  std::string data;
  uint32_t unixMode;  // 0120777 makes a symbolic link to `data`
  bool madeOnDos;     // unzip reads '\' as a separator then
};

// The fields that the local and the central header of an entry share.
void putEntryFields(std::string& out, const ZipEntry& e, uint32_t crc) {
  // A DOS date packs years since 1980, month and day into 7, 4 and 5 bits. Here that is 40 << 9 |
  // 1 << 5 | 1 = 20513, the first of January 2020.
  const uint32_t dosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
  put16(out, 20);  // version needed
  put16(out, 0);   // flags
  put16(out, 0);   // stored
  put16(out, 0);   // time
  put16(out, dosDate);
  put32(out, crc);
  // The compressed and the uncompressed size are equal because the entries are stored. Writing
  // both headers through this one function keeps the local and the central copy from disagreeing,
  // which an unpacker could report as damage.
  put32(out, static_cast<uint32_t>(e.data.size()));
  put32(out, static_cast<uint32_t>(e.data.size()));
  put16(out, static_cast<uint32_t>(e.name.size()));
  put16(out, 0);  // extra field length
}

// Stored (uncompressed) entries: local headers, central directory, end.
std::string buildZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    // The offset is taken before the local header is appended, because the central directory must
    // point at the header's first byte. An entry OK.TXT holding "ok" takes 4 + 26 + 6 + 2 = 38
    // bytes, so an entry after it starts at 38.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crc32(e.data);
    put32(out, 0x04034b50);
    putEntryFields(out, e, crc);
    out += e.name + e.data;

    put32(central, 0x02014b50);
    // The high byte names the system the archive was made on, 0 for DOS and 3 for Unix, and the
    // low byte is the format version. A Unix entry gets 3 << 8 | 20 = 0x0314.
    put16(central, (e.madeOnDos ? 0u : 3u) << 8 | 20);
    putEntryFields(central, e, crc);
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    // For a Unix entry the upper 16 bits hold the file mode, so 0100644 becomes 0x81A40000; this
    // is where a symbolic link is marked as one. A DOS entry carries only the archive attribute,
    // and its unixMode is ignored.
    put32(central, e.madeOnDos ? 0x20u : e.unixMode << 16);
    put32(central, offset);
    central += e.name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The number of entries is written twice, once for this disk and once for the whole archive. The
  // fields have 16 bits, which limits the builder to 65535 entries.
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

struct LhaEntry {
  // The defaults describe a stored file from Unix with a level 2 header, no directory and no
  // permission field, so a table row needs only a name and data.
  LhaEntry(std::string n, std::string d, int lvl = 2, std::string dir = "",
           std::string how = "-lh0-", uint16_t mode = 0, char os = 'U')
      : name(std::move(n)), data(std::move(d)), level(lvl), directory(std::move(dir)),
        method(std::move(how)), unixMode(mode), system(os) {}
  std::string name;
  std::string data;
  int level;              // 0 to 3
  std::string directory;  // levels 2 and 3; '/' stands for the 0xFF separator
  std::string method;     // "-lhd-" with a "NAME|TARGET" directory makes a link
  uint16_t unixMode;      // levels 2 and 3; 0 leaves the permission field out
  char system;            // levels 1 to 3: 'M' MS-DOS, 'U' Unix, 0 generic
};

std::string buildLha(const std::vector<LhaEntry>& entries) {
  std::string out;
  for (const LhaEntry& e : entries) {
    // Levels 0 and 1 share one layout, in which a size byte and a checksum byte stand before the
    // body. They have no use for directory or unixMode here, so a path must be part of the name
    // itself.
    if (e.level == 0 || e.level == 1) {
      std::string body = e.method;
      put32(body, static_cast<uint32_t>(e.data.size()));
      put32(body, static_cast<uint32_t>(e.data.size()));
      put32(body, 0x52000000);  // a DOS date in 2021
      body += '\x20';
      body += static_cast<char>(e.level);
      body += static_cast<char>(e.name.size());
      body += e.name;
      put16(body, crc16(e.data));
      if (e.level == 1) {
        body += e.system;
        put16(body, 0);  // no extended headers
      }
      unsigned sum = 0;
      // The checksum covers the body alone, without the size and checksum bytes or the file data.
      // It must be taken after the last body field is added, or the header would be rejected.
      for (unsigned char c : body) sum += c;
      // One byte holds the body size, which is 22 plus the name length at level 0 and 25 plus it
      // at level 1. A.TXT at level 0 gives 27; names longer than 233 or 230 characters would
      // overflow the byte.
      out += static_cast<char>(body.size());
      out += static_cast<char>(sum & 0xFF);
      out += body + e.data;
      continue;
    }
    std::vector<std::string> extensions;
    // The first byte of each extension is its type: 1 for the file name, 2 for the directory and
    // 0x50 for the Unix permissions. The name is added even when empty, as for link entries, so
    // the list has a front element to measure below.
    extensions.push_back("\x01" + e.name);
    if (!e.directory.empty()) {
      std::string dir = e.directory;
      for (char& c : dir)
        if (c == '/') c = '\xFF';
      extensions.push_back("\x02" + dir);
    }
    if (e.unixMode != 0) {
      std::string mode = "\x50";
      put16(mode, e.unixMode);
      extensions.push_back(mode);
    }
    // Level 3 gives every size in 4 bytes.
    const bool wide = e.level == 3;
    // The size fields of the extension chain are 2 bytes wide at level 2 and 4 at level 3. Widths
    // taken from sizeBytes and from this function must agree, or a reader would lose its place in
    // the chain.
    auto putSize = [wide](std::string& to, size_t v) {
      if (wide) {
        put32(to, static_cast<uint32_t>(v));
      } else {
        put16(to, static_cast<uint32_t>(v));
      }
    };
    const size_t sizeBytes = wide ? 4 : 2;
    std::string tail;
    for (size_t i = 0; i < extensions.size(); ++i) {
      tail += extensions[i];
      // Each extension is followed by the size of the next one, counting that extension's own
      // trailing size field, and 0 ends the chain. At level 2, EVIL.TXT with directory LINK/ makes
      // extensions of 9 and 6 bytes: 11 is written before the first, 8 after it and 0 after the
      // second.
      putSize(tail, i + 1 < extensions.size() ? extensions[i + 1].size() + sizeBytes : 0);
    }
    std::string header;
    header += e.method;
    put32(header, static_cast<uint32_t>(e.data.size()));
    put32(header, static_cast<uint32_t>(e.data.size()));
    put32(header, 1610612736);  // a Unix time in 2021
    header += '\x20';
    header += static_cast<char>(e.level);
    put16(header, crc16(e.data));
    header += e.system;
    std::string whole;
    if (wide) {
      put16(whole, 4);
      // The total counts the 2 bytes in front, the 22 bytes gathered so far, this 4-byte field,
      // the 4-byte size of the first extension and the tail. For DOOR.ID the tail is 8 + 4 = 12
      // bytes, which gives 2 + 22 + 8 + 12 = 44.
      put32(header, static_cast<uint32_t>(2 + header.size() + 8 + tail.size()));
    }
    putSize(header, extensions.front().size() + sizeBytes);
    header += tail;
    // At level 2 the total comes first and includes its own 2 bytes. OK.TXT without a directory
    // has a header of 22 + 2 + 9 = 33 bytes, so 35 is written.
    if (!wide) put16(whole, header.size() + 2);
    out += whole + header + e.data;
  }
  // A zero byte where the next header would start is the end mark of an LHA archive. The test that
  // cuts archives short depends on it: without the mark the last cut would not differ from a whole
  // archive.
  out += '\0';
  return out;
}

// ---- running programs ----------------------------------------------------

struct Outcome {
  // This value stays when the program could not be started at all, so it differs from every exit
  // status a finished program can report.
  int exitCode = -1;
  std::string errors;  // what the program wrote on stderr
};

// Runs `argv` (argv[0] a path, or a name looked up in PATH) in `cwd`, with
// PATH replaced when `path` is given; stdout is discarded. With `terminal`
// (a terminal device) the program starts a session that has it as its
// controlling terminal, as when the reader is started from a shell.
Outcome runProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                   const fs::path& errorLog, const std::optional<std::string>& path = {},
                   const std::string& terminal = "") {
  std::vector<std::string> envStrings;
  // The old PATH entry is dropped only when a new one will be added, so the child never sees two.
  // The comparison includes the '=' sign, so other variables whose names merely begin with PATH
  // are kept.
  for (char** e = environ; *e; ++e)
    if (!path || std::string_view(*e).substr(0, 5) != "PATH=") envStrings.emplace_back(*e);
  if (path) envStrings.push_back("PATH=" + *path);
  std::vector<char*> envp;
  // Pointers are collected only after the last string has been added. A growing vector moves its
  // strings, and short ones keep their characters inside the object, so pointers taken earlier
  // could dangle.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An input that ends at once keeps a program from waiting for an answer on stdin. The actions
  // run in the order they are added, so the error log is opened before the change to `cwd`.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (!terminal.empty()) {
    // Opened by the new session's leader, the terminal becomes its own.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The new session is made before the file actions run, and the open leaves out O_NOCTTY, so
    // the session leader acquires the terminal here. Closing descriptor 3 afterwards does not give
    // it up; the program can still reach it as /dev/tty.
    posix_spawn_file_actions_addopen(&actions, 3, terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addclose(&actions, 3);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Outcome outcome;
  // Nothing was started, so there is no child to wait for and no log to read; the caller gets -1
  // and an empty message.
  if (rc != 0) return outcome;
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does it, for example 128 + 9 = 137 for SIGKILL, so a
  // crash never looks like success.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.errors = readFile(errorLog);
  return outcome;
}

bool kernelFencesWrites() {
  // With the version flag, a null pointer and size 0, the call makes no ruleset and only returns
  // the supported Landlock version. It returns -1 where the kernel lacks Landlock or has it turned
  // off.
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u /* version query */) >= 1;
}

// Each test gets a directory tree of its own. `bin` holds the links, `src` the files to pack,
// `work/dest` the place to unpack, and `outside` two files that must survive; `logs` keeps error
// output and prepared archives away from the directories whose contents are compared.
class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrune-archivers-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so `pattern` holds the real
    // directory name afterwards. A fatal failure here keeps the test body from running without a
    // tree.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Whoever adds a directory here must also add it to the list in expectOutsideUntouched, which
    // compares the entries of `root` exactly.
    for (const char* dir : {"bin", "logs", "outside", "src", "work", "work/dest", "empty"})
      fs::create_directories(root / dir);
    // All links lead to the same program, so differences in behaviour come from the name it is
    // started under. Some names differ only in case, which needs a case-sensitive file system. The
    // last two are names it must refuse with its usage message.
    for (const char* name : {"PKUNZIP.EXE", "PKZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE", "LHA.EXE",
                             "pkunzip.exe", "Pkzip.Exe", "lha.exe", "winzip32.EXE",
                             "kestrune-archiver", "ARJ.EXE"})
      fs::create_symlink(kStandIn, root / "bin" / name);
    writeFile(root / "outside" / "SECRET", "secret");
    writeFile(root / "outside" / "VICTIM", "original");
    // The record is taken after both files are written and before a test body runs, so later
    // comparisons show only what the test caused.
    outsideBefore = snapshot(root / "outside");
  }

  void TearDown() override {
    // Archives may have left directories without permissions.
    std::error_code ec;
    // The walk visits a directory before entering it, so the rights added here come in time for
    // the next step. Links are left out because changing permissions follows them and would touch
    // the target.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory() && !it->is_symlink())
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  // The stand-in under `name`, started from `root` as its working directory.
  Outcome standIn(const std::string& name, const std::vector<std::string>& args,
                  const std::optional<std::string>& path = {}, const std::string& terminal = "") {
    // argv[0] is the path of the link and not of the program behind it, since the name is what
    // selects the behaviour.
    std::vector<std::string> argv{(root / "bin" / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, root, root / "logs" / "stderr", path, terminal);
  }

  // A shell script in root/fake that stands in for the real tool `name`;
  // that directory is to be PATH.
  fs::path fakeTool(const std::string& name, const std::string& script) {
    const fs::path fake = root / "fake";
    fs::create_directories(fake);
    writeFile(fake / name, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + script);
    fs::permissions(fake / name, fs::perms::owner_all);
    return fake;
  }

  // A plain real tool, for making or checking archives independently.
  int plainTool(const std::vector<std::string>& argv, const fs::path& cwd) {
    return runProgram(argv, cwd, root / "logs" / "tool-stderr").exitCode;
  }

  // The launcher hands directories over with a trailing '/'.
  std::string dest() const { return (root / "work" / "dest").string() + "/"; }
  // The mask is in the DOS sense, in which *.* also matches names without a dot, such as the
  // sample AREAS.
  std::string srcMask() const { return (root / "src").string() + "/*.*"; }

  // The reply files a packet run leaves in the temporary directory.
  std::map<std::string, std::string> writeSamples(const fs::path& dir) {
    std::string binary;
    // The pattern is the same on every run. The product alone would repeat every 256 bytes; adding
    // i / 13 breaks that cycle, so a block that is lost, doubled or moved changes the contents.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "Line " + std::to_string(i) + " of the reply\r\n";
    // The set covers what packing could spoil: CR LF line ends and a final 0x1A that text
    // conversion would alter, all sorts of byte values, an empty file, a name without a dot, and
    // BIG.TXT with 488890 bytes.
    const std::map<std::string, std::string> samples{
        {"REPLY.MSG", "Hello\r\nWorld\r\n\x1a"},
        {"BINARY.DAT", binary},
        {"BIG.TXT", text},
        {"EMPTY.DAT", ""},
        {"AREAS", "0001\tGeneral\tun\n"},
    };
    for (const auto& [name, contents] : samples) writeFile(dir / name, contents);
    return samples;
  }

  // Besides the files in `outside`, the two directories above DEST are compared, because
  // ../EVIL.TXT would land in `work` and ../../EVIL.TXT in `root`. Callers must have removed their
  // packet from `work`, and must not have made extra directories such as `check` or `fake`.
  void expectOutsideUntouched() {
    EXPECT_EQ(snapshot(root / "outside"), outsideBefore);
    EXPECT_EQ(namesIn(root / "work"), std::set<std::string>{"dest"});
    EXPECT_EQ(namesIn(root),
              (std::set<std::string>{"bin", "empty", "logs", "outside", "src", "work"}));
  }

  fs::path root;
  std::map<std::string, std::string> outsideBefore;
};

bool isOneLine(const std::string& message) {
  // The first newline must also be the last character, so a message without a newline fails as
  // well. The test for emptiness has to come first: for an empty string size() - 1 wraps round to
  // npos, which is what find returns, and the comparison would hold.
  return !message.empty() && message.find('\n') == message.size() - 1;
}

// ---- packing -------------------------------------------------------------

using ArchiverPack = ArchiverTest;

TEST_F(ArchiverPack, ZipFilesComeBackByteForByteThroughPlainUnzip) {
  const auto samples = writeSamples(root / "src");
  for (const char* name : {"PKZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE", "Pkzip.Exe"}) {
    SCOPED_TRACE(name);
    const fs::path archive = root / "work" / "TEMP_REP.ZIP";
    const Outcome packed = standIn(name, {"-a", archive.string(), srcMask()});
    ASSERT_EQ(packed.exitCode, 0) << packed.errors;
    EXPECT_EQ(packed.errors, "");
    // The exact set of names also shows that no scratch file or half-made archive is left beside
    // the result.
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{"TEMP_REP.ZIP", "dest"}));

    const fs::path check = root / "check";
    fs::create_directories(check);
    // Without -j: any stored directory would show up as one.
    ASSERT_EQ(plainTool({"unzip", "-qq", archive.string(), "-d", check.string()}, root), 0);
    EXPECT_EQ(snapshot(check), samples);
    fs::remove_all(check);
    fs::remove(archive);
  }
}

TEST_F(ArchiverPack, LhaFilesComeBackByteForByteThroughPlainLhasa) {
  const auto samples = writeSamples(root / "src");
  for (const char* name : {"LHA.EXE", "lha.exe"}) {
    SCOPED_TRACE(name);
    const fs::path archive = root / "work" / "TEMP_REP.LZH";
    const Outcome packed = standIn(name, {"a", archive.string(), srcMask()});
    ASSERT_EQ(packed.exitCode, 0) << packed.errors;
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{"TEMP_REP.LZH", "dest"}));

    const fs::path check = root / "check";
    fs::create_directories(check);
    ASSERT_EQ(plainTool({"lhasa", "eq", archive.string()}, check), 0);
    std::map<std::string, std::string> expected;
    // lhasa may write names in lower case, so both sides are compared in capitals. The contents
    // are still compared byte for byte.
    for (const auto& [file, contents] : samples) expected[upper(file)] = contents;
    EXPECT_EQ(snapshotIgnoringCase(check), expected);
    fs::remove_all(check);
    fs::remove(archive);
  }
}

// The hidden file, the subdirectory, the link and the old archive are all absent from the expected
// sets, so packing any of them by mistake fails the comparison. The link leads to a readable file,
// so following it would go unnoticed by the tool itself.
TEST_F(ArchiverPack, TakesOnlyVisibleRegularFilesThatMatchTheMask) {
  const auto samples = writeSamples(root / "src");
  writeFile(root / "src" / ".HIDDEN", "hidden");
  fs::create_directories(root / "src" / "SUB");
  writeFile(root / "src" / "SUB" / "INNER.TXT", "inner");
  fs::create_symlink(root / "outside" / "SECRET", root / "src" / "LINK.TXT");
  // An old archive inside the directory being packed is not packed into itself.
  writeFile(root / "src" / "TEMP_REP.ZIP", "old");

  struct Case {
    const char* mask;
    std::set<std::string> names;
  };
  std::set<std::string> all;
  for (const auto& [name, contents] : samples) all.insert(name);
  // The rows show that *.* takes AREAS although it has no dot, that *.dat matches capital names,
  // and that a path ending in '/' with no mask takes everything.
  const Case cases[] = {
      {"*.*", all},
      {"*.MSG", {"REPLY.MSG"}},
      {"*.dat", {"BINARY.DAT", "EMPTY.DAT"}},
      {"AREAS", {"AREAS"}},
      {"", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // The archive lies in the directory being packed. In the first round it is the old text file,
    // in later rounds the result of the round before, so it is replaced each time and still must
    // not contain itself.
    const fs::path archive = root / "src" / "TEMP_REP.ZIP";
    const Outcome packed =
        standIn("PKZIP.EXE", {"-a", archive.string(), (root / "src").string() + "/" + c.mask});
    ASSERT_EQ(packed.exitCode, 0) << packed.errors;
    const fs::path check = root / "check";
    fs::create_directories(check);
    ASSERT_EQ(plainTool({"unzip", "-qq", archive.string(), "-d", check.string()}, root), 0);
    EXPECT_EQ(namesIn(check), c.names);
    fs::remove_all(check);
  }
  EXPECT_EQ(snapshot(root / "outside"), outsideBefore);
}

TEST_F(ArchiverPack, ReplacesAnEarlierArchiveOnlyOnSuccess) {
  writeSamples(root / "src");
  const fs::path archive = root / "work" / "TEMP_REP.ZIP";
  // The earlier file is no valid archive. The ordinary zip adds to an archive that exists and
  // would stumble over this one, so success shows that it was replaced and not updated.
  writeFile(archive, "earlier archive");
  ASSERT_EQ(standIn("PKZIP.EXE", {"-a", archive.string(), srcMask()}).exitCode, 0);
  const fs::path check = root / "check";
  fs::create_directories(check);
  EXPECT_EQ(plainTool({"unzip", "-qq", archive.string(), "-d", check.string()}, root), 0);
  EXPECT_TRUE(fs::exists(check / "REPLY.MSG"));
}

// ---- unpacking -----------------------------------------------------------

using ArchiverUnpack = ArchiverTest;

TEST_F(ArchiverUnpack, ZipMadeByPlainZipComesBackFlatWithTheNdxRule) {
  auto samples = writeSamples(root / "src");
  writeFile(root / "src" / "MESSAGES.NDX", "index");
  writeFile(root / "src" / "lower.ndx", "index too");
  // NDX.TXT has the letters in its name but not as its extension, so it must come out under both
  // sets of switches.
  writeFile(root / "src" / "NDX.TXT", "not an index");
  fs::create_directories(root / "src" / "SUB");
  writeFile(root / "src" / "SUB" / "INNER.TXT", "inner");
  const fs::path packet = root / "work" / "BBS.QWK";
  ASSERT_EQ(plainTool({"zip", "-q", "-r", packet.string(), "."}, root / "src"), 0);
  samples["NDX.TXT"] = "not an index";
  samples["INNER.TXT"] = "inner";

  struct Case {
    const char* program;
    std::vector<std::string> switches;
    bool keepsIndexes;
  };
  // The switches, and not the program name, decide about index files: -x*.ndx leaves them out in
  // any spelling of switch or file, while -e -j keeps them even under PKUNZIP.EXE.
  const Case cases[] = {
      {"PKUNZIP.EXE", {"-e", "-x*.ndx"}, false},
      {"pkunzip.exe", {"-E", "-X*.NDX"}, false},
      {"WINZIP.EXE", {"-e", "-j"}, true},
      {"WINZIP32.EXE", {"-e", "-j"}, true},
      {"winzip32.EXE", {"-e", "-j"}, true},
      // The reader uses "-e -j" for any tool whose path holds WINZIP.
      {"PKUNZIP.EXE", {"-e", "-j"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (" " + c.switches[1]));
    // DEST is made anew for each row, or index files unpacked by an earlier row would remain and
    // spoil the exact comparison.
    fs::remove_all(root / "work" / "dest");
    fs::create_directories(root / "work" / "dest");
    std::vector<std::string> args = c.switches;
    args.push_back(packet.string());
    args.push_back(dest());
    const Outcome unpacked = standIn(c.program, args);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
    EXPECT_EQ(unpacked.errors, "");
    auto expected = samples;
    if (c.keepsIndexes) {
      expected["MESSAGES.NDX"] = "index";
      expected["lower.ndx"] = "index too";
    }
    EXPECT_EQ(snapshot(root / "work" / "dest"), expected);
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{"BBS.QWK", "dest"}));
  }
}

TEST_F(ArchiverUnpack, LhaMadeByJlhaComesBackFlat) {
  const auto samples = writeSamples(root / "src");
  fs::create_directories(root / "src" / "SUB");
  writeFile(root / "src" / "SUB" / "INNER.TXT", "inner");
  const fs::path packet = root / "work" / "BBS.LZH";
  // The names are relative to `src`, where jlha runs, so only INNER.TXT is stored with a directory
  // part.
  std::vector<std::string> jlha{"jlha", "c", packet.string(), "SUB/INNER.TXT"};
  for (const auto& [name, contents] : samples) jlha.push_back(name);
  ASSERT_EQ(plainTool(jlha, root / "src"), 0);
  ASSERT_TRUE(fs::exists(packet));

  for (const char* program : {"LHA.EXE", "lha.exe"}) {
    SCOPED_TRACE(program);
    fs::remove_all(root / "work" / "dest");
    fs::create_directories(root / "work" / "dest");
    const Outcome unpacked = standIn(program, {"e", packet.string(), dest()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
    std::map<std::string, std::string> expected{{"INNER.TXT", "inner"}};
    expected.insert(samples.begin(), samples.end());
    EXPECT_EQ(snapshot(root / "work" / "dest"), expected);
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{"BBS.LZH", "dest"}));
  }
}

TEST_F(ArchiverUnpack, LhaNamesKeepTheArchivesSpelling) {
  // lhasa writes an all-capital name of a DOS or generic header in lower
  // case; the files are named as the archive spells them.
  struct Case {
    const char* what;
    std::vector<LhaEntry> entries;
    std::map<std::string, std::string> lands;
  };
  const std::map<std::string, std::string> spelled{
      {"KESTRUNE.MSG", "m"}, {"lower.txt", "l"}, {"Mixed.Txt", "x"}, {"DEEP.TXT", "d"}};
  // The same four files are built for each header level. From level 2 on the directory goes into
  // its own field; below that it is part of the name, written with a backslash. Level 0 has no
  // system byte, so `os` has no effect there.
  auto entries = [](int level, char os) {
    return std::vector<LhaEntry>{{"KESTRUNE.MSG", "m", level, "", "-lh0-", 0, os},
                                 {"lower.txt", "l", level, "", "-lh0-", 0, os},
                                 {"Mixed.Txt", "x", level, "", "-lh0-", 0, os},
                                 level >= 2 ? LhaEntry{"DEEP.TXT", "d", level, "SUB/", "-lh0-", 0, os}
                                            : LhaEntry{"SUB\\DEEP.TXT", "d", level, "", "-lh0-", 0, os}};
  };
  const Case cases[] = {
      {"level 0", entries(0, 'M'), spelled},
      {"level 1 from DOS", entries(1, 'M'), spelled},
      {"level 1 from Unix", entries(1, 'U'), spelled},
      {"level 2 generic", entries(2, '\0'), spelled},
      {"level 2 from DOS", entries(2, 'M'), spelled},
      {"level 3 from DOS", entries(3, 'M'), spelled},
      // Spellings that disagree leave the tool's own.
      {"one name spelled two ways", {{"A.TXT", "one", 0}, {"a.txt", "two", 0}}, {{"a.txt", "two"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "work" / "dest");
    fs::create_directories(root / "work" / "dest");
    const fs::path packet = root / "work" / "BBS.LZH";
    writeFile(packet, buildLha(c.entries));
    const Outcome unpacked = standIn("LHA.EXE", {"e", packet.string(), dest()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
    EXPECT_EQ(snapshot(root / "work" / "dest"), c.lands);
  }
}

// The file control.dat must disappear when CONTROL.DAT arrives, or DEST would hold an old and a
// new file that DOS treats as one. KEEP.ME shows that files the packet does not name stay.
TEST_F(ArchiverUnpack, OverwritesFilesWhateverTheCaseOfTheirNames) {
  writeFile(root / "work" / "dest" / "control.dat", "old lower-case");
  writeFile(root / "work" / "dest" / "MESSAGES.DAT", "old");
  writeFile(root / "work" / "dest" / "KEEP.ME", "kept");
  const fs::path packet = root / "work" / "BBS.QWK";
  writeFile(packet, buildZip({{"CONTROL.DAT", "new control"}, {"MESSAGES.DAT", "new messages"}}));
  const Outcome unpacked = standIn("PKUNZIP.EXE", {"-e", "-x*.ndx", packet.string(), dest()});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
  EXPECT_EQ(snapshot(root / "work" / "dest"),
            (std::map<std::string, std::string>{{"CONTROL.DAT", "new control"},
                                                {"MESSAGES.DAT", "new messages"},
                                                {"KEEP.ME", "kept"}}));
}

TEST_F(ArchiverUnpack, UnpackedFilesAreReadableAndWritableWhateverTheArchiveSays) {
  const fs::path packet = root / "work" / "BBS.QWK";
  // The three modes are a file with no rights at all, one that nobody may write, and one that is
  // set-uid and executable for everyone. The first two would keep the owner from reading or
  // replacing the file.
  writeFile(packet, buildZip({{"NONE.DAT", "no rights", 0100000},
                              {"READONLY.DAT", "read only", 0100444},
                              {"SETUID.DAT", "set-uid", 0104777}}));
  ASSERT_EQ(standIn("WINZIP.EXE", {"-e", "-j", packet.string(), dest()}).exitCode, 0);
  for (const char* name : {"NONE.DAT", "READONLY.DAT", "SETUID.DAT"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(stat((root / "work" / "dest" / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IRUSR | S_IWUSR), static_cast<mode_t>(S_IRUSR | S_IWUSR));
    // Neither set-id nor execute bits may survive for owner, group or others, even where the
    // archive asks for them.
    EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID | S_IXUSR | S_IXGRP | S_IXOTH), 0u);
  }
}

// ---- hostile archives ----------------------------------------------------

using ArchiverSafety = ArchiverTest;

// Whatever an entry is called, a file lands only in DEST under a plain name,
// and a link entry never lands or leads anywhere.
void expectOnlyPlainFiles(const fs::path& dest) {
  // The kinds are recognised by the markers snapshot puts in place of contents, so test entries
  // must not hold data that begins with such a marker. A '/' in a key means that something lies in
  // a subdirectory.
  for (const auto& [name, contents] : snapshot(dest)) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(contents.substr(0, 5), "<dir>") << name;
    EXPECT_NE(contents.substr(0, 6), "<link>") << name;
    EXPECT_NE(contents, "<other>") << name;
  }
}

TEST_F(ArchiverSafety, HostileZipEntriesStayInsideDest) {
  const std::string outside = (root / "outside").string();
  struct Case {
    std::vector<ZipEntry> entries;
    std::map<std::string, std::string> lands;  // when the unpack succeeds
    // False: these must land, others may (unzip renames "." and ".." its own way).
    bool onlyThese = true;
  };
  const ZipEntry ok{"OK.TXT", "ok"};
  // An entry that carries a path is expected under its last component: SUB/../../../EVIL.TXT lands
  // as EVIL.TXT. In each row OK.TXT stands last, so its arrival shows that the odd entry did not
  // stop the rest.
  const Case cases[] = {
      {{{"/abs/EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{outside + "/ABS.TXT", "e"}, ok}, {{"ABS.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"../EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"../../outside/EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"SUB/../../../EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"C:\\EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"C:\\EVIL.TXT", "e", 0, true}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"a\\..\\..\\EVIL.TXT", "e"}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"a\\..\\..\\EVIL.TXT", "e", 0, true}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"..\\..\\outside\\EVIL.TXT", "e", 0, true}, ok}, {{"EVIL.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"..", "e"}, {".", "e"}, {"", "e"}, ok}, {{"OK.TXT", "ok"}}, false},
      // A link to a directory outside, then a file through it.
      {{{"LINK", outside, 0120777}, {"LINK/THROUGH.TXT", "e"}, ok},
       {{"THROUGH.TXT", "e"}, {"OK.TXT", "ok"}}},
      // A link to a file outside, then a file of the same name.
      {{{"DUP.TXT", outside + "/VICTIM", 0120777}, {"DUP.TXT", "e"}, ok},
       {{"DUP.TXT", "e"}, {"OK.TXT", "ok"}}},
      {{{"SECRET.TXT", outside + "/SECRET", 0120777}, ok}, {{"OK.TXT", "ok"}}},
      {{{"../../outside/", "", 0040755}, ok}, {{"OK.TXT", "ok"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n++) + ": " + c.entries.front().name);
    // The whole of `work` is rebuilt, not only DEST, so that something a previous entry left there
    // cannot be blamed on the next.
    fs::remove_all(root / "work");
    fs::create_directories(root / "work" / "dest");
    const fs::path packet = root / "work" / "dest" / "EVIL.QWK";
    writeFile(packet, buildZip(c.entries));
    const Outcome unpacked = standIn("PKUNZIP.EXE", {"-e", "-x*.ndx", packet.string(), dest()});
    // The packet lies in DEST itself and has to go before the checks, because it would otherwise
    // count as a file that landed.
    fs::remove(packet);
    expectOutsideUntouched();
    expectOnlyPlainFiles(root / "work" / "dest");
    const auto landed = snapshot(root / "work" / "dest");
    // Two endings are accepted: success with the expected files, or a refusal that leaves DEST
    // empty. A failure after some files have landed is an error in this test.
    if (unpacked.exitCode == 0 && c.onlyThese) {
      EXPECT_EQ(landed, c.lands);
    } else if (unpacked.exitCode == 0) {
      for (const auto& [name, contents] : c.lands) {
        const auto found = landed.find(name);
        EXPECT_TRUE(found != landed.end() && found->second == contents) << name;
      }
    } else {
      EXPECT_TRUE(landed.empty());
    }
  }
}

TEST_F(ArchiverSafety, HostileLhaEntriesStayInsideDest) {
  const std::string outside = (root / "outside").string();
  struct Case {
    std::vector<LhaEntry> entries;
  };
  const LhaEntry ok{"OK.TXT", "ok"};
  // A link entry has an empty name, the method -lhd- and a directory of the form NAME|TARGET.
  // buildLha turns each '/' of that field into 0xFF, in the target as well, so the reader restores
  // both parts.
  const Case cases[] = {
      {{{"..\\..\\outside\\EVIL.TXT", "e", 0}, ok}},
      {{{"../../outside/EVIL.TXT", "e", 0}, ok}},
      {{{outside + "/EVIL.TXT", "e", 0}, ok}},
      {{{"C:\\EVIL.TXT", "e", 0}, ok}},
      {{{"EVIL.TXT", "e", 2, "../../outside/"}, ok}},
      {{{"EVIL.TXT", "e", 2, outside + "/"}, ok}},
      {{{"../../outside/EVIL.TXT", "e", 2}, ok}},
      {{{"..", "e", 2}, {".", "e", 2}, ok}},
      // A link to a directory outside, then a file through it.
      {{{"", "", 2, "LINK|" + outside + "/", "-lhd-", 0120777},
        {"EVIL.TXT", "e", 2, "LINK/"},
        ok}},
      {{{"", "", 2, "LINK|../../outside/", "-lhd-", 0120777},
        {"EVIL.TXT", "e", 2, "LINK/"},
        ok}},
      // A link to a file outside, then a file of the same name.
      {{{"", "", 2, "DUP.TXT|" + outside + "/VICTIM", "-lhd-", 0120777},
        {"DUP.TXT", "e", 2},
        ok}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n++));
    fs::remove_all(root / "work");
    fs::create_directories(root / "work" / "dest");
    const fs::path packet = root / "work" / "dest" / "EVIL.LZH";
    writeFile(packet, buildLha(c.entries));
    const Outcome unpacked = standIn("LHA.EXE", {"e", packet.string(), dest()});
    fs::remove(packet);
    expectOutsideUntouched();
    expectOnlyPlainFiles(root / "work" / "dest");
    const auto landed = snapshot(root / "work" / "dest");
    if (unpacked.exitCode == 0) {
      // On success only OK.TXT is demanded by name. Whatever else landed has already been judged
      // by the two checks above, so the test does not fix how lhasa renames the other entries.
      EXPECT_EQ(landed.count("OK.TXT"), 1u);
    } else {
      EXPECT_TRUE(landed.empty());
    }
  }
}

// The real tool is not trusted alone: one that misbehaves still cannot
// write outside its work directory, and what it leaves that is no regular
// file never reaches DEST.
TEST_F(ArchiverSafety, AMisbehavingToolCannotReachOutside) {
  // The script below really tries to change `outside`, and it runs with the test's own user
  // rights. Without the kernel's fence those attempts would succeed, so the test has nothing to
  // show there.
  if (!kernelFencesWrites()) GTEST_SKIP() << "the kernel has no Landlock";
  const std::string outside = (root / "outside").string();
  const fs::path fake = fakeTool("unzip",
                                 "echo evil > '" + outside + "/WRITTEN' 2>/dev/null\n"
                                 "echo evil > '" + outside + "/VICTIM' 2>/dev/null\n"
                                 "rm -f '" + outside + "/SECRET' 2>/dev/null\n"
                                 "mkdir '" + outside + "/DIR' 2>/dev/null\n"
                                 "ln -s '" + outside + "/SECRET' LINK.TXT\n"
                                 "mkfifo FIFO.TXT\n"
                                 "echo good > GOOD.TXT\n"
                                 "echo twice > TWICE.TXT\n"
                                 "ln TWICE.TXT TWICE2.TXT\n"
                                 "exit 0\n");
  const fs::path packet = root / "work" / "BBS.QWK";
  // The fake never reads the packet, but it is a well-formed one, so a refusal could not be put
  // down to a damaged archive.
  writeFile(packet, buildZip({{"ANY.TXT", "any"}}));
  const Outcome unpacked =
      standIn("PKUNZIP.EXE", {"-e", "-x*.ndx", packet.string(), dest()}, fake.string());
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.errors;
  EXPECT_EQ(snapshot(root / "outside"), outsideBefore);
  EXPECT_EQ(snapshot(root / "work" / "dest"),
            (std::map<std::string, std::string>{{"GOOD.TXT", "good\n"}}));
}

// A real tool that wants to ask (unzip for a password) must not find the
// terminal the reader was started from: it would wait there for ever.
TEST_F(ArchiverSafety, TheToolHasNoTerminalToAskOn) {
  // O_NOCTTY keeps the test process itself from taking the terminal as its own. The other side can
  // be opened only after grantpt and unlockpt, which is why the calls stand in this order.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr)
    GTEST_SKIP() << "no terminal devices";
  const std::string terminal = ptsname(master);
  // The attempt runs in a subshell because a failed redirection on exec ends the shell that runs
  // it. Only the subshell ends then, and the script goes on to write GOOD.TXT. ASKED.TXT is
  // therefore the sign that a terminal was found.
  const fs::path fake = fakeTool("unzip",
                                 "if (exec 3</dev/tty); then echo asked > ASKED.TXT; fi\n"
                                 "echo good > GOOD.TXT\n");
  const fs::path packet = root / "work" / "BBS.QWK";
  writeFile(packet, buildZip({{"ANY.TXT", "any"}}));
  // The fake itself can reach the terminal of such a session.
  const Outcome direct = runProgram({(fake / "unzip").string()}, root / "work" / "dest", root / "logs" / "fake",
                                    std::nullopt, terminal);
  EXPECT_EQ(direct.exitCode, 0);
  const bool reachable = fs::exists(root / "work" / "dest" / "ASKED.TXT");
  fs::remove_all(root / "work" / "dest");
  fs::create_directories(root / "work" / "dest");

  const Outcome unpacked =
      standIn("PKUNZIP.EXE", {"-e", "-x*.ndx", packet.string(), dest()}, fake.string(), terminal);
  ::close(master);
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.errors;
  if (!reachable) GTEST_SKIP() << "a session cannot take a terminal here";
  EXPECT_EQ(snapshot(root / "work" / "dest"), (std::map<std::string, std::string>{{"GOOD.TXT", "good\n"}}));
}

TEST_F(ArchiverSafety, EndedWhileItsToolRunsItEndsTheToolAndLeavesNoScratchDirectory) {
  // The tool may write only where it unpacks, in the scratch directory.
  const fs::path fake = fakeTool("unzip", "echo $$ > TOOLPID.TMP && mv TOOLPID.TMP TOOLPID\nexec sleep 60\n");
  // The scratch directory's name is not known here, so the whole of DEST is searched. Until the
  // file appears the result is empty, which keeps the wait below going.
  const auto toolPidText = [&] {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root / "work" / "dest", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename() == "TOOLPID") return readFile(it->path());
    return std::string();
  };
  const fs::path packet = root / "work" / "BBS.QWK";
  writeFile(packet, buildZip({{"ANY.TXT", "any"}}));
  std::vector<std::string> args = {(root / "bin" / "PKUNZIP.EXE").string(), "-e", "-x*.ndx", packet.string(), dest()};
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> envStrings = {"PATH=" + fake.string()};
  std::vector<char*> envp = {envStrings[0].data(), nullptr};
  pid_t standIn = -1;
  ASSERT_EQ(posix_spawn(&standIn, argp[0], nullptr, nullptr, argp.data(), envp.data()), 0);
  // The wait ends as soon as the number can be read and gives up after 5000 rounds of at least a
  // millisecond, a little over five seconds.
  for (int i = 0; i < 5000 && toolPidText().empty(); ++i) usleep(1000);
  const pid_t tool = static_cast<pid_t>(std::atol(toolPidText().c_str()));
  // An empty text converts to 0. Going on with that would make the kill with signal 0 below ask
  // about the test's own process group instead of the tool.
  ASSERT_GT(tool, 0);
  // As the reader ends it when its window is closed.
  ::kill(standIn, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(standIn, &status, 0), standIn);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  // Signal 0 is not delivered; it only asks whether the process exists. One that has ended but has
  // not been waited for still counts as existing, so the tool must have been collected by now too.
  EXPECT_NE(::kill(tool, 0), 0);  // the tool went with it
  EXPECT_EQ(namesIn(root / "work" / "dest"), std::set<std::string>{});
}

// ---- failures ------------------------------------------------------------

using ArchiverFailure = ArchiverTest;

TEST_F(ArchiverFailure, DamagedArchivesFailAndLeaveDestAsItWas) {
  writeSamples(root / "src");
  // The good archives are kept in `logs` because each round deletes and rebuilds `work`.
  const fs::path zipped = root / "logs" / "good.zip";
  const fs::path lhaed = root / "logs" / "good.lzh";
  ASSERT_EQ(plainTool({"zip", "-q", zipped.string(), "BIG.TXT", "BINARY.DAT", "REPLY.MSG"},
                      root / "src"),
            0);
  ASSERT_EQ(plainTool({"jlha", "c", lhaed.string(), "BIG.TXT", "BINARY.DAT", "REPLY.MSG"},
                      root / "src"),
            0);
  const fs::path lockedZip = root / "logs" / "locked.zip";
  ASSERT_EQ(plainTool({"zip", "-q", "-P", "secret", lockedZip.string(), "REPLY.MSG"}, root / "src"), 0);
  // The second call adds to the same archive without a password, so it holds one locked and one
  // open entry. Unpacking only the open one must still count as a failure.
  ASSERT_EQ(plainTool({"zip", "-q", lockedZip.string(), "BIG.TXT"}, root / "src"), 0);
  const std::string zip = readFile(zipped);
  const std::string lha = readFile(lhaed);
  const std::string locked = readFile(lockedZip);
  // The bytes are taken by value, so the good archive stays intact for other rows. XOR with a
  // value other than 0 changes the byte whatever it was.
  auto flipped = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
  };
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> switches;
    std::optional<std::string> bytes;  // none: the packet does not exist
  };
  const Case cases[] = {
      {"zip cut in half", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, zip.substr(0, zip.size() / 2)},
      {"zip without its end", "WINZIP.EXE", {"-e", "-j"}, zip.substr(0, zip.size() - 10)},
      {"zip with a damaged byte", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, flipped(zip, 200)},
      {"zip of no bytes", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, std::string()},
      {"text named as a zip", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, std::string("not a zip\r\n")},
      {"zip that does not exist", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, std::nullopt},
      {"zip with an entry locked by a password", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, locked},
      {"lha cut in half", "LHA.EXE", {"e"}, lha.substr(0, lha.size() / 2)},
      {"lha with a damaged byte", "LHA.EXE", {"e"}, flipped(lha, lha.size() / 2)},
      {"lha of no bytes", "LHA.EXE", {"e"}, std::string()},
      {"text named as an lha", "LHA.EXE", {"e"}, std::string("not an lha archive\r\n")},
      {"lha that does not exist", "LHA.EXE", {"e"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "work");
    fs::create_directories(root / "work" / "dest");
    writeFile(root / "work" / "dest" / "OLD.TXT", "old");
    const fs::path packet = root / "work" / "PACKET";
    // A row without bytes leaves the packet missing, whereas an empty string makes a packet of
    // length 0. Both must fail, and they are separate rows for each format.
    if (c.bytes) writeFile(packet, *c.bytes);
    std::vector<std::string> args = c.switches;
    args.push_back(packet.string());
    args.push_back(dest());
    const Outcome unpacked = standIn(c.program, args);
    EXPECT_NE(unpacked.exitCode, 0);
    // The reader's user gets one line to read, so output of the real tool, which may run to many
    // lines, must not come through as it is.
    EXPECT_TRUE(isOneLine(unpacked.errors)) << unpacked.errors;
    EXPECT_EQ(snapshot(root / "work" / "dest"),
              (std::map<std::string, std::string>{{"OLD.TXT", "old"}}));
  }
}

TEST_F(ArchiverFailure, AnLhaArchiveCutShortAnywhereFailsAndLeavesNothing) {
  // lhasa takes an archive that ends inside a header for a whole one, and
  // one cut at the end of an entry looks whole to it too.
  writeFile(root / "src" / "CONTROL.DAT", "Kestrune BBS\r\nSomewhere\r\n");
  writeFile(root / "src" / "MESSAGES.DAT", std::string(300, 'm') + "end");
  writeFile(root / "src" / "DOOR.ID", "DOOR = Test\r\n");
  const fs::path made = root / "logs" / "three.lzh";
  ASSERT_EQ(plainTool({"jlha", "c", made.string(), "CONTROL.DAT", "MESSAGES.DAT", "DOOR.ID"}, root / "src"), 0);
  // The first archive has the headers jlha writes, the second has three other levels side by side.
  // Each level states its length differently, so an unpacker must measure all of them to notice a
  // cut.
  struct Case {
    const char* what;
    std::string whole;
  } cases[] = {
      {"made by jlha", readFile(made)},
      {"levels 0, 1 and 3", buildLha({{"CONTROL.DAT", "control", 0},
                                      {"MESSAGES.DAT", std::string(200, 'm'), 1, "", "-lh0-", 0, 'M'},
                                      {"DOOR.ID", "door", 3}})},
  };
  const fs::path packet = root / "work" / "BBS.LZH";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(packet, c.whole);
    ASSERT_EQ(standIn("LHA.EXE", {"e", packet.string(), dest()}).exitCode, 0);
    EXPECT_EQ(namesIn(root / "work" / "dest").size(), 3u);
    int accepted = 0;
    // Every shorter length is tried, starting with an empty file. The built archive has entries of
    // 42, 239 and 48 bytes and the end mark, 330 bytes in all: cuts at 42 and 281 fall between
    // entries, and the cut at 329 lacks only the end mark.
    for (std::size_t cut = 0; cut < c.whole.size(); ++cut) {
      fs::remove_all(root / "work" / "dest");
      fs::create_directories(root / "work" / "dest");
      writeFile(packet, c.whole.substr(0, cut));
      const Outcome unpacked = standIn("LHA.EXE", {"e", packet.string(), dest()});
      if (unpacked.exitCode == 0) ++accepted;
      EXPECT_TRUE(unpacked.exitCode != 0 && isOneLine(unpacked.errors)) << "cut at " << cut << ": " << unpacked.errors;
      EXPECT_TRUE(namesIn(root / "work" / "dest").empty()) << "cut at " << cut;
    }
    EXPECT_EQ(accepted, 0);
    // Bytes after the end mark, such as a transfer's padding, are no harm.
    writeFile(packet, c.whole + std::string(100, '\x1a'));
    EXPECT_EQ(standIn("LHA.EXE", {"e", packet.string(), dest()}).exitCode, 0);
  }
}

// On DOS these names mean one file, so just one may arrive, with both the spelling and the
// contents of the entry that stands later. Directories are removed first, which is why
// sub/mixed.txt competes with the two names before it.
TEST_F(ArchiverUnpack, OfNamesThatDifferOnlyInCaseTheLaterEntryWins) {
  struct Case {
    const char* what;
    const char* program;
    std::string archive;
    std::map<std::string, std::string> lands;
  } cases[] = {
      {"zip, lower case first", "PKUNZIP.EXE",
       buildZip({{"a.txt", "first"}, {"B.DAT", "b"}, {"A.TXT", "second"}}),
       {{"A.TXT", "second"}, {"B.DAT", "b"}}},
      {"zip, upper case first", "PKUNZIP.EXE",
       buildZip({{"A.TXT", "first"}, {"B.DAT", "b"}, {"a.txt", "second"}}),
       {{"a.txt", "second"}, {"B.DAT", "b"}}},
      {"zip, three spellings", "WINZIP.EXE",
       buildZip({{"Mixed.Txt", "first"}, {"MIXED.TXT", "second"}, {"sub/mixed.txt", "third"}}),
       {{"mixed.txt", "third"}}},
      {"lha from Unix, lower case first", "LHA.EXE",
       buildLha({{"a.txt", "first"}, {"B.DAT", "b"}, {"A.TXT", "second"}}),
       {{"A.TXT", "second"}, {"B.DAT", "b"}}},
      {"lha from Unix, upper case first", "LHA.EXE",
       buildLha({{"A.TXT", "first"}, {"B.DAT", "b"}, {"a.txt", "second"}}),
       {{"a.txt", "second"}, {"B.DAT", "b"}}},
      {"lha from DOS, lower case first", "LHA.EXE",
       buildLha({{"a.txt", "first", 1, "", "-lh0-", 0, 'M'}, {"A.TXT", "second", 1, "", "-lh0-", 0, 'M'}}),
       {{"A.TXT", "second"}}},
      {"lha from DOS, upper case first", "LHA.EXE",
       buildLha({{"A.TXT", "first", 0}, {"a.txt", "second", 0}}), {{"a.txt", "second"}}},
      // As for names spelled the same.
      {"zip, the same name twice", "PKUNZIP.EXE", buildZip({{"A.TXT", "first"}, {"A.TXT", "second"}}),
       {{"A.TXT", "second"}}},
      {"lha, the same name twice", "LHA.EXE", buildLha({{"A.TXT", "first"}, {"A.TXT", "second"}}),
       {{"A.TXT", "second"}}},
  };
  const fs::path packet = root / "work" / "PACKET";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "work" / "dest");
    fs::create_directories(root / "work" / "dest");
    writeFile(packet, c.archive);
    const std::string program = c.program;
    // Each program gets the switches it accepts. `program` is a std::string because comparing the
    // table's char pointers would compare addresses and not text.
    const std::vector<std::string> args =
        program == "LHA.EXE" ? std::vector<std::string>{"e", packet.string(), dest()}
        : program == "WINZIP.EXE" ? std::vector<std::string>{"-e", "-j", packet.string(), dest()}
                                  : std::vector<std::string>{"-e", "-x*.ndx", packet.string(), dest()};
    const Outcome unpacked = standIn(c.program, args);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
    EXPECT_EQ(snapshot(root / "work" / "dest"), c.lands);
  }
}

TEST_F(ArchiverFailure, AnArchiveThatWouldNotFitIsRefusedBeforeUnpacking) {
  // Two megabytes of zeros pack into a few kilobytes; the file system the
  // destination lies on has one megabyte left.
  writeFile(root / "src" / "ZEROS.DAT", std::string(1 << 20, '\0'));
  writeFile(root / "src" / "MORE.DAT", std::string(1 << 20, '\0'));
  writeFile(root / "src" / "MESSAGES.DAT", "messages");
  const fs::path zipped = root / "logs" / "big.zip";
  const fs::path lhaed = root / "logs" / "big.lzh";
  ASSERT_EQ(plainTool({"zip", "-q", zipped.string(), "ZEROS.DAT", "MORE.DAT", "MESSAGES.DAT"}, root / "src"), 0);
  ASSERT_EQ(plainTool({"jlha", "c", lhaed.string(), "ZEROS.DAT", "MORE.DAT", "MESSAGES.DAT"}, root / "src"), 0);
  // The archive itself is far smaller than any free space in the table, so a refusal can only come
  // from the size of the unpacked files.
  ASSERT_LT(fs::file_size(zipped), 64u * 1024);
  // Sizes count in whole blocks of 4096 bytes. The two files of 1 << 20 bytes fill theirs exactly
  // and the 8 bytes of MESSAGES.DAT take one more, so (2 << 20) + 4096 = 2101248 bytes are needed;
  // one byte less is refused.
  struct Case {
    const char* what;
    kestrune::archivers::Format format;
    fs::path archive;
    std::uint64_t available;
    bool fits;
  } cases[] = {
      {"zip, one megabyte free", kestrune::archivers::Format::Zip, zipped, 1 << 20, false},
      {"lha, one megabyte free", kestrune::archivers::Format::Lha, lhaed, 1 << 20, false},
      {"zip, just too little", kestrune::archivers::Format::Zip, zipped, (2 << 20) + 4095, false},
      {"zip, just enough", kestrune::archivers::Format::Zip, zipped, (2 << 20) + 4096, true},
      {"lha, just enough", kestrune::archivers::Format::Lha, lhaed, (2 << 20) + 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "work" / "dest");
    fs::create_directories(root / "work" / "dest");
    writeFile(root / "work" / "dest" / "OLD.TXT", "old");
    kestrune::archivers::ExtractJob job;
    job.format = c.format;
    job.archive = c.archive.string();
    job.destination = dest();
    std::string asked;
    // Replacing the question about free space lets the test choose the answer, so it needs no
    // small file system. It also records the directory asked about, which must be the destination.
    job.spaceOnDisk = [&](const fs::path& dir) {
      asked = dir.string();
      return std::optional<kestrune::archivers::SpaceOnDisk>({c.available, 4096});
    };
    testing::internal::CaptureStderr();
    // The job is called directly in the test process, because the replaced function could not be
    // handed to a separate program; this is also why stderr is captured here.
    const int status = kestrune::archivers::extractArchive(job, "PKUNZIP.EXE");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked, dest());
    if (c.fits) {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_EQ(namesIn(root / "work" / "dest"),
                (std::set<std::string>{"MESSAGES.DAT", "MORE.DAT", "OLD.TXT", "ZEROS.DAT"}));
    } else {
      EXPECT_NE(status, 0);
      EXPECT_TRUE(isOneLine(errors)) << errors;
      EXPECT_NE(errors.find("not enough room"), std::string::npos) << errors;
      EXPECT_EQ(snapshot(root / "work" / "dest"), (std::map<std::string, std::string>{{"OLD.TXT", "old"}}));
    }
  }
}

TEST_F(ArchiverFailure, AMissingRealToolFailsAndWritesNothing) {
  writeSamples(root / "src");
  const fs::path zipPacket = root / "logs" / "BBS.QWK";
  const fs::path lhaPacket = root / "logs" / "BBS.LZH";
  // The packets are made with the real tools before PATH is replaced, so that only the missing
  // tool can cause the failure.
  ASSERT_EQ(plainTool({"zip", "-q", zipPacket.string(), "REPLY.MSG"}, root / "src"), 0);
  ASSERT_EQ(plainTool({"jlha", "c", lhaPacket.string(), "REPLY.MSG"}, root / "src"), 0);
  const std::string archive = (root / "work" / "TEMP_REP").string();
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* tool;
  };
  const Case cases[] = {
      {"PKUNZIP.EXE", {"-e", "-x*.ndx", zipPacket.string(), dest()}, "unzip"},
      {"WINZIP.EXE", {"-e", "-j", zipPacket.string(), dest()}, "unzip"},
      {"PKZIP.EXE", {"-a", archive, srcMask()}, "zip"},
      {"WINZIP32.EXE", {"-a", archive, srcMask()}, "zip"},
      {"LHA.EXE", {"e", lhaPacket.string(), dest()}, "lhasa"},
      {"LHA.EXE", {"a", archive, srcMask()}, "jlha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
    const Outcome outcome = standIn(c.program, c.args, (root / "empty").string());
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(isOneLine(outcome.errors)) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.tool), std::string::npos) << outcome.errors;
    EXPECT_EQ(namesIn(root / "work"), std::set<std::string>{"dest"});
  }
}

TEST_F(ArchiverFailure, AFailedPackKeepsTheEarlierArchiveAndLeavesNoPart) {
  writeSamples(root / "src");
  const fs::path fake = root / "fake";
  fs::create_directories(fake);
  // A zip that writes half an archive and fails, and a jlha that reports
  // success after writing rubbish, as the real one does when it skips files.
  writeFile(fake / "zip", "#!/bin/sh\necho partial > reply.zip\nexit 12\n");
  writeFile(fake / "jlha", "#!/bin/sh\necho rubbish > \"$2\"\nexit 0\n");
  fs::permissions(fake / "zip", fs::perms::owner_all);
  fs::permissions(fake / "jlha", fs::perms::owner_all);
  // These scripts do not set a PATH of their own, so the system directories follow. The fake
  // directory comes first, so its zip and jlha are found before real ones.
  const std::string path = fake.string() + ":/usr/bin:/bin";
  struct Case {
    const char* program;
    const char* command;
    const char* archive;
  };
  for (const Case& c : {Case{"PKZIP.EXE", "-a", "TEMP_REP.ZIP"}, Case{"LHA.EXE", "a", "TEMP_REP.LZH"}}) {
    SCOPED_TRACE(c.program);
    const fs::path archive = root / "work" / c.archive;
    writeFile(archive, "earlier archive");
    const Outcome outcome = standIn(c.program, {c.command, archive.string(), srcMask()}, path);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(isOneLine(outcome.errors)) << outcome.errors;
    EXPECT_EQ(readFile(archive), "earlier archive");
    // The exact set shows that neither the partial archive nor a scratch directory remains beside
    // the earlier one.
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{c.archive, "dest"}));
    fs::remove(archive);
  }
}

TEST_F(ArchiverFailure, NothingToPackFailsWithoutAnArchive) {
  // The directory is not empty, but it holds only a hidden file and a subdirectory, which packing
  // skips, so the selection comes out empty.
  writeFile(root / "src" / ".HIDDEN", "hidden");
  fs::create_directories(root / "src" / "SUB");
  for (const auto& [program, command] :
       {std::pair{"PKZIP.EXE", "-a"}, std::pair{"LHA.EXE", "a"}}) {
    SCOPED_TRACE(program);
    const Outcome outcome =
        standIn(program, {command, (root / "work" / "TEMP_REP").string(), srcMask()});
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(isOneLine(outcome.errors)) << outcome.errors;
    EXPECT_EQ(namesIn(root / "work"), std::set<std::string>{"dest"});
  }
}

// ---- command lines -------------------------------------------------------

using ArchiverCommandLine = ArchiverTest;

TEST_F(ArchiverCommandLine, BlanksQuotesAndShellCharactersAreJustNames) {
  // The text is used as part of directory names and holds separators, quotes, substitutions and
  // wildcards of the shell. Run as a command, it would create a file called PWNED, which is looked
  // for at the end.
  const std::string odd = "a b;$(touch PWNED)'`touch PWNED`&|<>\"*?[x]";
  const fs::path src = root / "work" / ("src " + odd);
  const fs::path out = root / "work" / "dest" / ("out " + odd);
  fs::create_directories(src);
  // Most of these names would be read as a switch, a file list, a mask or an option if they
  // reached the real tool unprotected on its command line.
  const std::map<std::string, std::string> files{
      {"-rf", "dash"},     {"--", "two dashes"},   {"-x*.txt", "switch-like"},
      {"*", "star"},       {"@list", "at"},        {"w=dir", "lha option-like"},
      {"it's;$(touch PWNED).txt", "quote"}, {"a b c.txt", "blanks"},
  };
  for (const auto& [name, contents] : files) writeFile(src / name, contents);
  struct Case {
    const char* packer;
    const char* packCommand;
    const char* unpacker;
    std::vector<std::string> unpackSwitches;
    const char* archiveName;
  };
  const Case cases[] = {
      {"PKZIP.EXE", "-a", "PKUNZIP.EXE", {"-e", "-x*.ndx"}, "a b;$(touch x)'.zip"},
      {"WINZIP.EXE", "-a", "WINZIP.EXE", {"-e", "-j"}, "-a b`touch x`.zip"},
      {"LHA.EXE", "a", "LHA.EXE", {"e"}, "a b;$(touch x)'.lzh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packer);
    fs::create_directories(out);
    const fs::path archive = root / "work" / c.archiveName;
    // The directory part contains *, ? and [x] as well, so only the last component may be treated
    // as a mask. Expanding the whole path would find a different directory or none.
    const Outcome packed = standIn(c.packer, {c.packCommand, archive.string(), src.string() + "/*.*"});
    ASSERT_EQ(packed.exitCode, 0) << packed.errors;
    std::vector<std::string> args = c.unpackSwitches;
    args.push_back(archive.string());
    args.push_back(out.string() + "/");
    const Outcome unpacked = standIn(c.unpacker, args);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.errors;
    EXPECT_EQ(snapshot(out), files);
    fs::remove_all(out);
    fs::remove(archive);
  }
  // Nothing ran that the names spelled.
  for (const auto& [name, contents] : snapshot(root)) {
    const std::string base = fs::path(name).filename();
    EXPECT_NE(base, "PWNED");
    EXPECT_NE(base, "x");
  }
}

TEST_F(ArchiverCommandLine, UnknownCommandLinesGetUsageAndExit2) {
  // The packet is valid, so the refusals come from the command line alone. A row that was accepted
  // by mistake would succeed and be noticed by its exit status.
  writeFile(root / "work" / "P.ZIP", buildZip({{"A.TXT", "a"}}));
  const std::string packet = (root / "work" / "P.ZIP").string();
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  // The rows differ from an accepted line by a missing or extra argument, another switch, an empty
  // packet name, or a command meant for a different program. The last two use well-formed
  // arguments under names that are not archivers the program knows.
  const Case cases[] = {
      {"PKUNZIP.EXE", {}},
      {"PKUNZIP.EXE", {"-e", "-x*.ndx", packet}},
      {"PKUNZIP.EXE", {"-e", "-x*.ndx", packet, dest(), "extra"}},
      {"PKUNZIP.EXE", {"-e", "-x*.txt", packet, dest()}},
      {"PKUNZIP.EXE", {"-d", "-x*.ndx", packet, dest()}},
      {"PKUNZIP.EXE", {"-a", packet, srcMask()}},
      {"PKUNZIP.EXE", {"-e", "-x*.ndx", "", dest()}},
      {"PKZIP.EXE", {"-e", "-j", packet, dest()}},
      {"PKZIP.EXE", {"-a", packet}},
      {"WINZIP.EXE", {"-x", packet, dest()}},
      {"LHA.EXE", {"x", packet, dest()}},
      {"LHA.EXE", {"e", packet}},
      {"LHA.EXE", {"-e", packet, dest()}},
      {"kestrune-archiver", {"-e", "-j", packet, dest()}},
      {"ARJ.EXE", {"e", packet, dest()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with " + std::to_string(c.args.size()) + " arguments");
    const Outcome outcome = standIn(c.program, c.args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.errors.find("usage"), std::string::npos) << outcome.errors;
    // Nothing may be created before the command line has been accepted, so `work` must hold just
    // the packet and DEST.
    EXPECT_EQ(namesIn(root / "work"), (std::set<std::string>{"P.ZIP", "dest"}));
  }
}

}  // namespace
