#include "platform/archivers/archive_jobs.h"

#include "platform/archivers/entry_list.h"
#include "platform/archivers/names.h"
#include "platform/archivers/scratch_names.h"
#include "platform/archivers/tool_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kestrune::archivers {

namespace {

// Real tools extract flat; anything deeper came from a hostile archive.
constexpr int kMaxTreeDepth = 64;

int fail(std::string_view program, const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
               message.c_str());
  return 1;
}

std::string lastError() { return std::strerror(errno); }

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

using FileVisitor = std::function<void(const fs::path&, const struct stat&)>;

// Visits the regular files below `dir` without following symbolic links.
// Each directory is opened up to its owner first, so odd modes carried by an
// archive can neither hide files nor block the clean-up.
void walkTree(const fs::path& dir, int depth, const FileVisitor& onFile) {
  if (depth > kMaxTreeDepth) return;
  ::chmod(dir.c_str(), 0700);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      walkTree(entry, depth + 1, onFile);
    else if (S_ISREG(st.st_mode))
      onFile(entry, st);
  }
}

// A fresh private (0700) directory that is removed with all it holds.
class ScratchDir {
 public:
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    if (path_.empty()) return;
    walkTree(path_, 0, [](const fs::path&, const struct stat&) {});
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  // Placed inside `parent` so that results can be renamed into place.
  // Absolute, since tools run with another working directory.
  bool create(const fs::path& parent, std::string_view prefix) {
    std::error_code ec;
    const fs::path base = fs::absolute(parent, ec);
    if (ec) return false;
    // The owner in the name: the reader removes only those of stand-ins that
    // are gone.
    std::string pattern = (base / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool sameContents(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (true) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0 || !fa || !fb) return fa.eof() && fb.eof();
  }
}

struct Extracted {
  fs::path path;
  std::string name;
  mode_t mode = 0;  // as the tool left it
};

// Moves finished files into `dest` under their own names. DOS names ignore
// case, so a file whose name differs only in case is replaced as well.
int moveFlat(const std::vector<Extracted>& files, const fs::path& dest, std::string_view program) {
  std::map<std::string, std::string> present;
  std::error_code ec;
  for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    present.emplace(upperAscii(name), name);
  }
  const mode_t mode = 0666 & ~currentUmask();
  std::string problem;
  for (const Extracted& file : files) {
    const std::string key = upperAscii(file.name);
    const auto found = present.find(key);
    if (found != present.end() && found->second != file.name) {
      const fs::path other = dest / found->second;
      struct stat st {};
      if (::lstat(other.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(other.c_str());
    }
    // Archive modes mean nothing to DOS; the reader must be able to use the file.
    if ((file.mode & 07777) != mode) ::chmod(file.path.c_str(), mode);
    const fs::path target = dest / file.name;
    if (::rename(file.path.c_str(), target.c_str()) != 0) {
      if (problem.empty()) problem = "cannot write " + target.string() + ": " + lastError();
      continue;
    }
    present[key] = file.name;
  }
  return problem.empty() ? 0 : fail(program, problem);
}

// DOS names ignore case, so of the entries that one name stands for only the
// archive's last lands, under its own spelling: lhasa writes an all-capital
// name in lower case, and unzip writes names that differ in case as files of
// their own. A later exact duplicate has already replaced an earlier one.
std::vector<Extracted> latestEntries(std::vector<Extracted> files, const std::vector<StatedEntry>& stated) {
  std::map<std::string, std::string> latest;  // upper-cased name -> the last entry's spelling
  for (const StatedEntry& entry : stated) latest[upperAscii(entry.name)] = entry.name;
  std::sort(files.begin(), files.end(), [](const Extracted& a, const Extracted& b) { return a.path < b.path; });
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < files.size(); ++i) groups[upperAscii(files[i].name)].push_back(i);
  std::vector<Extracted> kept;
  for (const auto& [key, members] : groups) {
    const auto spelling = latest.find(key);
    std::size_t winner = members.back();
    if (spelling != latest.end()) {
      for (const std::size_t i : members)
        if (files[i].name == spelling->second) winner = i;
    }
    kept.push_back(files[winner]);
    // Only the name's case can differ, so only a lone file may take it.
    if (spelling != latest.end() && (members.size() == 1 || kept.back().name == spelling->second))
      kept.back().name = spelling->second;
  }
  return kept;
}

std::uint64_t roundedUp(std::uint64_t size, std::uint64_t block) {
  if (block == 0) return size;
  return size / block * block + (size % block != 0 ? block : 0);
}

std::optional<SpaceOnDisk> hostSpace(const fs::path& dir) {
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) != 0) return std::nullopt;
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  return SpaceOnDisk{static_cast<std::uint64_t>(vfs.f_bavail) * unit, unit};
}

// The entries' stated sizes against the room in the destination, before
// anything is unpacked: a small archive may state gigabytes. An entry that
// holds more than it states is the real tool's to refuse.
std::string roomProblem(const ExtractJob& job, const Listing& listing) {
  const std::optional<SpaceOnDisk> space =
      job.spaceOnDisk ? job.spaceOnDisk(job.destination) : hostSpace(job.destination);
  if (!space) return {};
  std::uint64_t needed = 0;
  for (const StatedEntry& entry : listing.entries) {
    if (!job.excludeMask.empty() && dosMaskMatches(job.excludeMask, entry.name)) continue;
    needed += roundedUp(entry.size, space->blockSize);
    if (needed > space->available)
      return "not enough room in " + job.destination + " for " + job.archive + ": it needs " +
             std::to_string(needed) + " bytes or more, " + std::to_string(space->available) + " are free";
  }
  return {};
}

// The archive's headers, read to its end: the real tools unpack an archive
// that ends inside an LHA header as though it were whole.
int checkArchive(const ExtractJob& job, std::string_view program, Listing& listing) {
  const FileSource source(job.archive);
  if (!source.isOpen()) return fail(program, "cannot read archive " + job.archive);
  listing = job.format == Format::Zip ? listZipArchive(source) : listLhaArchive(source);
  if (listing.status == ListingStatus::CutShort)
    return fail(program, job.archive + " is cut short: " + listing.problem);
  if (listing.status == ListingStatus::Damaged) return fail(program, job.archive + " is damaged: " + listing.problem);
  const std::string problem = roomProblem(job, listing);
  return problem.empty() ? 0 : fail(program, problem);
}

}  // namespace

int extractArchive(const ExtractJob& job, std::string_view program) {
  struct stat st {};
  if (::stat(job.archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(program, "cannot read archive " + job.archive);
  const fs::path dest(job.destination);
  std::error_code ec;
  if (!fs::is_directory(dest, ec)) return fail(program, "no such directory " + job.destination);
  const char* toolName = job.format == Format::Zip ? "unzip" : "lhasa";
  const auto tool = findTool(toolName);
  if (!tool) return fail(program, std::string("cannot find ") + toolName + " on PATH");
  Listing listing;
  if (const int refused = checkArchive(job, program, listing); refused != 0) return refused;

  ScratchDir scratch;
  if (!scratch.create(dest, kUnpackScratchPrefix))
    return fail(program, "cannot make a work directory in " + job.destination + ": " + lastError());
  // The tool sees only names made here, so nothing in the packet's own name
  // can read as an option, a wildcard or a name to add a suffix to.
  const fs::path packet = scratch.path() / (job.format == Format::Zip ? "packet.zip" : "packet.lzh");
  const fs::path out = scratch.path() / "out";
  const fs::path source = fs::absolute(job.archive, ec);
  if (ec || ::symlink(source.c_str(), packet.c_str()) != 0 || ::mkdir(out.c_str(), 0700) != 0)
    return fail(program, "cannot prepare a work directory in " + job.destination);

  std::vector<std::string> args;
  if (job.format == Format::Zip) {
    args = {"-qq", "-o", "-j", "-C", packet.string()};
    if (!job.excludeMask.empty()) {
      args.push_back("-x");
      args.push_back(job.excludeMask);
    }
  } else {
    args = {"eiq", packet.string()};
  }
  const ToolResult run = runTool(*tool, args, ToolRun{out, out});
  if (!run.started) return fail(program, run.problem);
  // For unzip 1 means warnings only, such as a stripped absolute path.
  const bool succeeded =
      run.exitStatus == 0 || (job.format == Format::Zip && run.exitStatus == 1);
  if (!succeeded)
    return fail(program, std::string(toolName) + " could not unpack " + job.archive + " (exit " +
                             std::to_string(run.exitStatus) + ")");

  std::vector<Extracted> files;
  walkTree(out, 0, [&](const fs::path& path, const struct stat& fileStat) {
    // A second link could tie the file to one outside the destination.
    if (fileStat.st_nlink != 1) return;
    const std::string name(entryBaseName(path.filename().string()));
    if (!isPlainFileName(name)) return;
    if (!job.excludeMask.empty() && dosMaskMatches(job.excludeMask, name)) return;
    files.push_back({path, name, fileStat.st_mode});
  });
  if (files.empty()) return fail(program, "no files found in " + job.archive);
  return moveFlat(latestEntries(std::move(files), listing.entries), dest, program);
}

namespace {

// jlha reports success even when it skipped a file or wrote nothing, so the
// new archive is unpacked once more and compared with its sources.
bool lhaArchiveHolds(const fs::path& archive, const fs::path& dir,
                     const std::vector<std::string>& names, const fs::path& lhasa,
                     const fs::path& scratch, std::string& problem) {
  const fs::path check = scratch / "check";
  if (::mkdir(check.c_str(), 0700) != 0) {
    problem = "cannot check the new archive: " + lastError();
    return false;
  }
  const ToolResult run = runTool(lhasa, {"eiq", archive.string()}, ToolRun{check, check});
  if (!run.started || run.exitStatus != 0) {
    problem = "the new archive does not unpack";
    return false;
  }
  std::map<std::string, fs::path> unpacked;
  walkTree(check, 0, [&](const fs::path& path, const struct stat&) {
    unpacked.emplace(upperAscii(path.filename().string()), path);
  });
  if (unpacked.size() != names.size()) {
    problem = "the new archive lacks files";
    return false;
  }
  for (const std::string& name : names) {
    const auto found = unpacked.find(upperAscii(name));
    if (found == unpacked.end() || !sameContents(found->second, dir / name)) {
      problem = "the new archive does not hold " + name + " as it is";
      return false;
    }
  }
  return true;
}

}  // namespace

int packArchive(const PackJob& job, std::string_view program) {
  const std::string& sourcePattern = job.sourceMask;
  const size_t slash = sourcePattern.rfind('/');
  std::error_code ec;
  const fs::path dir =
      fs::absolute(slash == std::string::npos ? std::string(".") : sourcePattern.substr(0, slash + 1), ec);
  std::string mask = slash == std::string::npos ? sourcePattern : sourcePattern.substr(slash + 1);
  if (mask.empty()) mask = "*.*";
  if (ec || !fs::is_directory(dir, ec)) return fail(program, "no such directory for " + sourcePattern);

  const fs::path archive(job.archive);
  if (!isPlainFileName(archive.filename().string()))
    return fail(program, "not an archive name: " + job.archive);
  const fs::path archiveDir = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
  struct stat archiveStat {};
  const bool archiveExists = ::stat(archive.c_str(), &archiveStat) == 0;
  if (archiveExists && !S_ISREG(archiveStat.st_mode))
    return fail(program, "not a file: " + job.archive);

  // As PKZIP without its hidden/system switch: visible regular files only.
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (archiveExists && st.st_dev == archiveStat.st_dev && st.st_ino == archiveStat.st_ino)
      continue;
    if (dosMaskMatches(mask, name)) names.push_back(name);
  }
  if (ec) return fail(program, "cannot list " + dir.string() + ": " + ec.message());
  if (names.empty()) return fail(program, "no files match " + sourcePattern);
  std::sort(names.begin(), names.end());

  const char* toolName = job.format == Format::Zip ? "zip" : "jlha";
  const auto tool = findTool(toolName);
  if (!tool) return fail(program, std::string("cannot find ") + toolName + " on PATH");
  std::optional<fs::path> lhasa;
  if (job.format == Format::Lha && !(lhasa = findTool("lhasa")))
    return fail(program, "cannot find lhasa on PATH (needed to check the new archive)");

  ScratchDir scratch;
  if (!scratch.create(archiveDir, kPackScratchPrefix))
    return fail(program, "cannot make a work directory beside " + job.archive + ": " + lastError());
  const fs::path built = scratch.path() / (job.format == Format::Zip ? "reply.zip" : "reply.lzh");

  std::vector<std::string> args;
  ToolRun how;
  if (job.format == Format::Zip) {
    // Absolute source names, "-nw" and "--": every name is taken literally.
    args = {"-q", "-j", "-X", "-nw", built.filename().string(), "--"};
    for (const std::string& name : names) args.push_back((dir / name).string());
    how.workingDirectory = scratch.path();
  } else {
    // jlha stores names as given, so it runs in the directory itself; it
    // reads every argument after the archive as a file name.
    args = {"c", built.string()};
    args.insert(args.end(), names.begin(), names.end());
    how.workingDirectory = dir;
  }
  const ToolResult run = runTool(*tool, args, how);
  if (!run.started) return fail(program, run.problem);
  if (run.exitStatus != 0)
    return fail(program, std::string(toolName) + " could not pack " + sourcePattern + " (exit " +
                             std::to_string(run.exitStatus) + ")");
  struct stat builtStat {};
  if (::stat(built.c_str(), &builtStat) != 0 || !S_ISREG(builtStat.st_mode))
    return fail(program, std::string(toolName) + " wrote no archive");
  std::string problem;
  if (job.format == Format::Lha &&
      !lhaArchiveHolds(built, dir, names, *lhasa, scratch.path(), problem))
    return fail(program, problem);

  ::chmod(built.c_str(), 0666 & ~currentUmask());
  if (::rename(built.c_str(), archive.c_str()) != 0)
    return fail(program, "cannot write " + job.archive + ": " + lastError());
  return 0;
}

}  // namespace kestrune::archivers
