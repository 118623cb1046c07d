// Sections, in order:
//   State and errors
//   Temporary files
//   Directory listings
//   Resolution
//   Drives
//   Searches
//   Channels
//   Errors
//   Directory entries

#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/dosfs_names.h"
#include "platform/hostcalls.h"

namespace kestrune::platform {

// --- State and errors --------------------------------------------------------

namespace detail {

struct Entry {
  std::string host;
  std::string dos;
  bool aliased = false;
  bool gone = false;  // removed by this layer since the directory was read
};

struct Listing {
  std::vector<Entry> entries;  // in the order the directory gave them
  std::unordered_map<std::string, std::size_t> byKey;  // upper-cased DOS name
  bool caseTwins = false;  // two host names differ only in case
};

}  // namespace detail

namespace {

namespace dn = dosnames;
using detail::Entry;
using detail::Listing;
using detail::Stamp;

constexpr std::size_t kBufferSize = 32768;
constexpr std::size_t kMostCachedDirectories = 64;

struct CachedDirectory {
  Stamp stamp;
  // The directory's time had moved on when it was read, so any later change
  // shows as a new time. Listings read within the same clock tick as a change
  // are read again before they are shown.
  bool settled = false;
  std::shared_ptr<Listing> listing;
};

struct Layer {
  bool initialized = false;
  std::array<std::string, kDriveCount> roots;
  std::unordered_map<std::string, CachedDirectory> cache;
  std::vector<gid_t> groups;
  unsigned tempCounter = 0;
  std::string home;         // the reader's home as named, host path
  std::string homeProblem;  // why it cannot hold the reader's files; empty when it can
  std::vector<std::string> driveProblems;
  // Directories cleared of stale temporary files, as they were just after
  // that or after this layer's own later changes: one another program
  // changed since is cleared again before it is written.
  std::unordered_map<std::string, Stamp> swept;
};

Layer& layer() {
  static Layer l;
  return l;
}

void ensureDrives() {
  if (!layer().initialized) initDrives();
}

Stamp stampOf(const struct stat& st) {
  return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

bool settledAfter(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long ms = (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000LL +
                       (static_cast<long long>(now.tv_nsec) - st.st_mtim.tv_nsec) / 1000000LL;
  return ms > 50;
}

std::string join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool statPath(const std::string& path, struct stat& st) {
  return hostCalls().stat(path.c_str(), &st) == 0 || hostCalls().lstat(path.c_str(), &st) == 0;
}

// The layer's last error, and why the last path failed to resolve (for the
// calls that then fail because of it).
int lastErrorCode = DosErrorNone;
int pathProblem = DosErrorNone;

// DOS has one code where the host has several, and one errno can mean
// different DOS faults: EIO is a read fault or a write fault by the call.
int dosErrorOf(int hostError, int ioFault) {
  switch (hostError) {
    case ENOENT: return DosErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosErrorPathNotFound;
    case EMFILE:
    case ENFILE: return DosErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY: return DosErrorAccessDenied;
    case EBADF: return DosErrorInvalidHandle;
    case ENOMEM: return DosErrorInsufficientMemory;
    case EXDEV: return DosErrorNotSameDevice;
    case EIO: return ioFault;
    case EBUSY:
    case ETXTBSY: return DosErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosErrorDiskFull;
    case EEXIST: return DosErrorFileExists;
    default: return DosErrorGeneralFailure;
  }
}

bool fail(int dosError) {
  lastErrorCode = dosError;
  return false;
}

bool failHost(int ioFault = DosErrorGeneralFailure) { return fail(dosErrorOf(errno, ioFault)); }

bool writable(const struct stat& st) {
  const uid_t uid = geteuid();
  if (uid == 0 || uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  const auto& groups = layer().groups;
  if (st.st_gid == getegid() || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
    return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

std::uint8_t attributesOf(const struct stat& st, bool hidden) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= AttrDirectory;
  else if (S_ISREG(st.st_mode))
    a |= AttrArchive;
  else
    a |= AttrSystem;
  if (hidden) a |= AttrHidden;
  if (!writable(st)) a |= AttrReadOnly;
  return a;
}

bool admitted(std::uint8_t attributes, int mask) {
  return (attributes & (AttrHidden | AttrSystem | AttrDirectory) & ~mask) == 0;
}

void setEntry(FindState& state, const std::string& dosName, const struct stat& st, bool hidden) {
  state.name = dosName;
  state.attributes = attributesOf(st, hidden);
  state.size = S_ISREG(st.st_mode) ? static_cast<std::uint32_t>(std::min<std::int64_t>(st.st_size, UINT32_MAX)) : 0;
  std::tm t{};
  const time_t seconds = st.st_mtim.tv_sec;
  localtime_r(&seconds, &t);
  if (t.tm_year < 80) {
    state.date = 1 * 32 + 1;
    state.time = 0;
  } else if (t.tm_year > 207) {
    state.date = 127 * 512 + 12 * 32 + 31;
    state.time = 23 * 2048 + 59 * 32 + 29;
  } else {
    state.date = static_cast<std::uint16_t>((t.tm_year - 80) * 512 + (t.tm_mon + 1) * 32 + t.tm_mday);
    state.time = static_cast<std::uint16_t>(t.tm_hour * 2048 + t.tm_min * 32 + std::min(t.tm_sec, 59) / 2);
  }
}

// --- Temporary files ---------------------------------------------------------

// An output channel writes its file under the hidden name ".kr<pid>-<n>.tmp"
// beside the target until it is closed. A process killed meanwhile leaves it
// there; no listing shows such a file, and it is removed once its process
// no longer runs.
constexpr const char* kTemporaryPrefix = ".kr";
constexpr const char* kTemporarySuffix = ".tmp";

std::string temporaryName(unsigned counter) {
  return kTemporaryPrefix + std::to_string(getpid()) + "-" + std::to_string(counter) + kTemporarySuffix;
}

bool allDigits(std::string_view text) {
  return !text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a temporary file's name; 0 when the name is none.
pid_t temporaryOwner(std::string_view name) {
  const std::string_view prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos || !allDigits(middle.substr(0, dash)) || !allDigits(middle.substr(dash + 1)))
    return 0;
  const long long pid = std::stoll(std::string(middle.substr(0, dash)));
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// Only a process that is gone for certain: one that runs under another
// user answers "no permission", and this process's own files are in use.
bool ownerIsGone(pid_t pid) { return pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

Stamp stampOfDirectory(const std::string& directory);

void removeStaleIn(const std::string& directory) {
  DIR* dir = hostCalls().opendir(directory.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* d = hostCalls().readdir(dir)) {
    const pid_t owner = temporaryOwner(d->d_name);
    if (owner != 0 && ownerIsGone(owner)) stale.emplace_back(d->d_name);
  }
  hostCalls().closedir(dir);
  for (const std::string& name : stale) hostCalls().unlink(join(directory, name).c_str());
  layer().swept[directory] = stampOfDirectory(directory);
}

// Before this layer writes a directory: the leftovers of processes that
// died are cleared, but a directory that only this layer changed since it
// was last cleared is not read again, so an import writing thousands of
// files does not list its directory for each. current is the directory's
// stamp as the call's own resolution just saw it; the stamp once cleared
// comes back.
Stamp sweepBeforeWriting(const std::string& directory, const Stamp& current) {
  if (directory.empty()) return current;
  const auto it = layer().swept.find(directory);
  if (it != layer().swept.end() && it->second == current) return current;
  removeStaleIn(directory);
  return stampOfDirectory(directory);
}

// --- Directory listings ------------------------------------------------------

std::shared_ptr<Listing> readListing(const std::string& directory) {
  DIR* dir = hostCalls().opendir(directory.c_str());
  if (!dir) return nullptr;
  std::vector<std::string> names;
  while (const dirent* d = hostCalls().readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (temporaryOwner(d->d_name) != 0) continue;
    names.emplace_back(d->d_name);
  }
  hostCalls().closedir(dir);
  auto listing = std::make_shared<Listing>();
  std::vector<dn::NamedEntry> named = dn::nameEntries(names);
  listing->entries.reserve(named.size());
  listing->byKey.reserve(named.size());
  for (auto& n : named) {
    if (n.dos.empty()) continue;
    const std::size_t index = listing->entries.size();
    auto [it, fresh] = listing->byKey.emplace(dn::upperAscii(n.dos), index);
    if (!fresh) {
      listing->caseTwins = true;
      if (n.host < listing->entries[it->second].host) it->second = index;
    }
    listing->entries.push_back(Entry{std::move(n.host), std::move(n.dos), n.aliased, false});
  }
  return listing;
}

// A listing of the directory as it is now. Searches shown to the user want
// one read after the directory's last change had settled.
std::shared_ptr<const Listing> listingOf(const std::string& directory, const struct stat& dirStat,
                                         bool wantSettled) {
  auto& cache = layer().cache;
  auto it = cache.find(directory);
  if (it != cache.end() && it->second.stamp == stampOf(dirStat) && (it->second.settled || !wantSettled))
    return it->second.listing;
  auto listing = readListing(directory);
  if (!listing) {
    if (it != cache.end()) cache.erase(it);
    return nullptr;
  }
  if (it == cache.end() && cache.size() >= kMostCachedDirectories) cache.clear();
  cache[directory] = CachedDirectory{stampOf(dirStat), settledAfter(dirStat), listing};
  return listing;
}

// Brings a kept listing up to date with a change this layer made, when the
// listing was current just before it; otherwise forgets it. A removal that
// could change other entries' aliases forgets it too.
void noteChange(const std::string& directory, const Stamp& before, const std::string& removed,
                const std::string& added) {
  auto& cache = layer().cache;
  auto it = cache.find(directory);
  const auto swept = layer().swept.find(directory);
  const bool sweptBefore = swept != layer().swept.end() && swept->second == before;
  const bool keptBefore = it != cache.end() && it->second.stamp == before;
  // One look at the directory after the change serves both.
  struct stat st{};
  const bool statted = (sweptBefore || keptBefore) && hostCalls().stat(directory.c_str(), &st) == 0;
  // The clearing stays good after a change that began with the directory as it was cleared.
  if (sweptBefore) swept->second = statted ? stampOf(st) : Stamp{};
  if (it == cache.end()) return;
  CachedDirectory& cached = it->second;
  auto forget = [&] { cache.erase(it); };
  if (!keptBefore) return forget();
  if (cached.listing.use_count() > 1) cached.listing = std::make_shared<Listing>(*cached.listing);
  Listing& listing = *cached.listing;
  if (!removed.empty()) {
    std::string dos;
    if (listing.caseTwins || !dn::dosFormOfHostName(removed, dos) || dos.find('~') != std::string::npos)
      return forget();
    const auto found = listing.byKey.find(dn::upperAscii(dos));
    if (found == listing.byKey.end() || listing.entries[found->second].host != removed) return forget();
    listing.entries[found->second].gone = true;
    listing.byKey.erase(found);
  }
  if (!added.empty()) {
    std::string dos;
    if (!dn::dosFormOfHostName(added, dos)) return forget();
    if (!listing.byKey.emplace(dn::upperAscii(dos), listing.entries.size()).second) return forget();
    listing.entries.push_back(Entry{added, dos, false, false});
  }
  if (!statted) return forget();
  cached.stamp = stampOf(st);
  cached.settled = false;
}

// --- Resolution --------------------------------------------------------------

struct Found {
  std::string host;       // the full host path
  std::string directory;  // host directory holding it; empty for a root
  std::string name;       // host name within that directory
  std::string dosName;    // as shown
  bool exists = false;
  bool root = false;
  struct stat st{};  // of the entry, when it exists
  bool haveDirectoryStat = false;
  struct stat directoryStat{};
};

std::string spelling(const std::string& dosName, int variant) {
  const std::string name = variant == 0 ? dosName : variant == 1 ? dn::upperAscii(dosName) : dn::lowerAscii(dosName);
  return dn::hostFormOfDosName(name);
}

void setFound(Found& f, const std::string& host) {
  f.exists = true;
  f.host = host;
  const std::size_t slash = host.rfind('/');
  f.directory = host.substr(0, slash == 0 ? 1 : slash);
  f.name = host.substr(slash + 1);
  if (!dn::dosFormOfHostName(f.name, f.dosName)) f.dosName.clear();
}

void notFound(const std::string& directory, const std::string& part, Found& f) {
  f.exists = false;
  f.directory = directory;
  f.name = spelling(part, 0);
  f.host = join(directory, f.name);
  f.dosName = part;
}

// The entry of a directory listing that a DOS name stands for.
void lookUp(const Listing& listing, const std::string& directory, const std::string& part, Found& f) {
  const auto it = listing.byKey.find(dn::upperAscii(part));
  if (it != listing.byKey.end()) {
    const Entry& e = listing.entries[it->second];
    const std::string host = join(directory, e.host);
    if (statPath(host, f.st)) {
      setFound(f, host);
      f.dosName = e.dos;
      return;
    }
  }
  notFound(directory, part, f);
}

// Resolves the first count components of a parsed path. False when the path
// cannot name anything: the drive is not mapped or a directory on the way is
// missing. Otherwise f tells whether the entry exists, and where it would be
// created with the program's spelling.
bool resolve(int drive, const std::vector<std::string>& parts, std::size_t count, Found& f) {
  const std::string& root = layer().roots[static_cast<std::size_t>(drive)];
  f = Found();
  if (root.empty()) return false;
  if (count == 0) {
    f.host = root;
    f.root = true;
    f.exists = hostCalls().stat(root.c_str(), &f.st) == 0 && S_ISDIR(f.st.st_mode);
    return true;
  }
  // As spelled, in upper case, in lower case: the whole path at once.
  std::vector<std::string> tried;
  const std::string& part = parts[count - 1];
  for (int variant = 0; variant < 3; ++variant) {
    std::string directory = root;
    for (std::size_t i = 0; i + 1 < count; ++i) directory = join(directory, spelling(parts[i], variant));
    std::string host = join(directory, spelling(part, variant));
    if (std::find(tried.begin(), tried.end(), host) != tried.end()) continue;
    if (hostCalls().stat(host.c_str(), &f.st) == 0) {
      setFound(f, host);
      if (f.dosName.empty()) f.dosName = part;
      return true;
    }
    tried.push_back(std::move(host));
    // The directory as spelled, with a listing still current, answers for
    // the name at once: the usual case when files are being created.
    if (variant == 0) {
      const auto it = layer().cache.find(directory);
      struct stat dirStat{};
      if (it != layer().cache.end() && hostCalls().stat(directory.c_str(), &dirStat) == 0 &&
          it->second.stamp == stampOf(dirStat)) {
        const auto listing = it->second.listing;
        f.haveDirectoryStat = true;
        f.directoryStat = dirStat;
        lookUp(*listing, directory, part, f);
        return true;
      }
    }
  }
  // Otherwise one component at a time.
  Found parent;
  if (!resolve(drive, parts, count - 1, parent) || !parent.exists || !S_ISDIR(parent.st.st_mode)) return false;
  f.haveDirectoryStat = true;
  f.directoryStat = parent.st;
  for (int variant = 0; variant < 3; ++variant) {
    std::string host = join(parent.host, spelling(part, variant));
    if (std::find(tried.begin(), tried.end(), host) != tried.end()) continue;
    tried.push_back(host);
    if (statPath(host, f.st)) {
      setFound(f, host);
      if (f.dosName.empty()) f.dosName = part;
      return true;
    }
  }
  if (auto listing = listingOf(parent.host, parent.st, false)) {
    lookUp(*listing, parent.host, part, f);
  } else {
    notFound(parent.host, part, f);
  }
  return true;
}

bool resolvePath(const std::string& dosPath, Found& f, dn::DosPath* parsed = nullptr) {
  ensureDrives();
  dn::DosPath p;
  pathProblem = DosErrorPathNotFound;
  if (!dn::parseDosPath(dosPath, false, p)) return false;
  if (!resolve(p.drive, p.parts, p.parts.size(), f)) {
    if (layer().roots[static_cast<std::size_t>(p.drive)].empty()) pathProblem = DosErrorInvalidDrive;
    return false;
  }
  if (parsed) *parsed = std::move(p);
  return true;
}

// A file (not a directory, not a drive) that the path names.
bool resolveFile(const std::string& dosPath, Found& f) {
  dn::DosPath p;
  return resolvePath(dosPath, f, &p) && !p.parts.empty() && !p.trailingSeparator;
}

Stamp stampOfDirectory(const std::string& directory) {
  struct stat st{};
  if (hostCalls().stat(directory.c_str(), &st) != 0) return Stamp{};
  return stampOf(st);
}

Stamp directoryStamp(const Found& f) {
  if (f.haveDirectoryStat) return stampOf(f.directoryStat);
  return stampOfDirectory(f.directory);
}

bool renameNoReplace(const std::string& from, const std::string& to) {
  if (hostCalls().renameNoReplace(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st{};
  if (hostCalls().lstat(to.c_str(), &st) == 0) {
    errno = EACCES;
    return false;
  }
  return hostCalls().rename(from.c_str(), to.c_str()) == 0;
}

std::string absoluteHostDirectory(std::string path) {
  if (path.empty()) return {};
  if (path.front() != '/') {
    char cwd[PATH_MAX];
    if (!hostCalls().getcwd(cwd, sizeof cwd)) return {};
    path = join(cwd, path);
  }
  if (char* real = hostCalls().realpath(path.c_str())) {
    path = real;
    std::free(real);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Returns the errno of the last mkdir that failed for another reason than
// the directory being there already, 0 when none did.
int makeHostDirectories(const std::string& path) {
  int failure = 0;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    if (hostCalls().mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) failure = errno;
    if (slash == std::string::npos) break;
  }
  return failure;
}

// Makes the home when missing; says why it cannot hold the reader's files.
std::string prepareHome(const std::string& path) {
  const int failure = makeHostDirectories(path);
  struct stat st{};
  if (hostCalls().stat(path.c_str(), &st) != 0) {
    return std::string("it cannot be created (") + std::strerror(failure ? failure : errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "it is a file, not a directory";
  if (hostCalls().access(path.c_str(), W_OK | X_OK) != 0) return "it is not writable";
  return {};
}

// The home named by the environment, or the problem of naming none. A
// relative name would depend on where the reader was started, so it is
// refused rather than made there.
std::string namedHome(const std::string& home, std::string& problem) {
  std::string reader = environment("KESTRUNE_HOME");
  if (!reader.empty()) {
    if (reader.front() != '/') problem = "KESTRUNE_HOME is a relative path; it must start with /";
    return reader;
  }
  std::string data = environment("XDG_DATA_HOME");
  if (data.empty() || data.front() != '/') data = home.empty() ? "" : join(home, ".local/share");
  if (data.empty()) problem = "neither KESTRUNE_HOME nor HOME names a directory";
  return data.empty() ? std::string() : join(data, "kestrune-reader");
}

// DosErrorNone, or why the write stopped.
int writeAll(int fd, const char* data, std::size_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = hostCalls().pwrite(fd, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing and reports nothing has found no room.
    if (n == 0) return DosErrorDiskFull;
    if (n < 0) return dosErrorOf(errno, DosErrorWriteFault);
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return DosErrorNone;
}

}  // namespace

// --- Drives ------------------------------------------------------------------

namespace {

// "L=DIRECTORY", "L=" or "L": a drive letter and what it maps to.
bool isDriveEntry(const std::string& item) {
  const char c = item.empty() ? 0 : item[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && (item.size() == 1 || item[1] == '=');
}

// KESTRUNE_DRIVES, entry by entry. An entry that cannot be taken maps
// nothing and is remembered for the start-up report: ";" separates entries,
// so a directory holding one arrives as an entry and a piece that is none,
// and mapping the part before the ";" would give the drive another
// directory than the one meant.
void mapExtraDrives(Layer& l, const std::string& drives) {
  const std::array<std::string, kDriveCount> defaults = l.roots;
  std::string previous;  // the entry before, while it held a directory
  bool previousMissing = false;  // and was reported as missing
  for (std::size_t start = 0; start <= drives.size();) {
    std::size_t end = drives.find(';', start);
    if (end == std::string::npos) end = drives.size();
    const std::string item = drives.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    // A bare letter is no documented entry ("H=" takes a drive away); after
    // a directory it is the rest of that directory's name.
    if (!isDriveEntry(item) || (item.size() == 1 && !previous.empty())) {
      if (!previous.empty()) {
        // Its first part is no directory of its own to report.
        if (previousMissing) l.driveProblems.pop_back();
        previousMissing = false;
        const std::size_t index = static_cast<std::size_t>(dn::upperAscii(previous.substr(0, 1))[0] - 'A');
        if (index < kDriveCount) l.roots[index] = defaults[index];
        l.driveProblems.push_back(previous + ";" + item + ": a directory holding \";\" cannot be mapped");
        previous += ";" + item;
      } else {
        l.driveProblems.push_back(item + ": not a drive entry such as F=/mnt/usb");
      }
      continue;
    }
    previous = item.size() > 2 ? item : "";
    previousMissing = false;
    const char letter = dn::upperAscii(item.substr(0, 1))[0];
    if (letter < 'A' || letter > 'P') {
      l.driveProblems.push_back(item + ": only the drives A to P can be mapped");
      previous.clear();
      continue;
    }
    const std::string directory = item.size() > 2 ? absoluteHostDirectory(item.substr(2)) : "";
    struct stat st{};
    if (!directory.empty() && (hostCalls().stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      l.driveProblems.push_back(item + ": no such directory");
      previousMissing = true;
    }
    l.roots[static_cast<std::size_t>(letter - 'A')] = directory;
  }
}

}  // namespace


void initDrives() {
  Layer& l = layer();
  l.initialized = true;
  l.cache.clear();
  l.swept.clear();
  l.driveProblems.clear();
  l.roots.fill({});
  const int groupCount = getgroups(0, nullptr);
  l.groups.assign(groupCount > 0 ? static_cast<std::size_t>(groupCount) : 0, 0);
  if (groupCount > 0) getgroups(groupCount, l.groups.data());

  std::string home = environment("HOME");
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  l.homeProblem.clear();
  l.home = namedHome(home, l.homeProblem);
  if (l.homeProblem.empty()) l.homeProblem = prepareHome(l.home);
  // A file or nothing at all cannot be drive C:; an unwritable directory can,
  // for reading what is there.
  struct stat st{};
  if (!l.home.empty() && l.home.front() == '/' && hostCalls().stat(l.home.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    l.roots[2] = absoluteHostDirectory(l.home);
  }
  if (!home.empty()) l.roots[3] = absoluteHostDirectory(home);
  l.roots[4] = "/";

  mapExtraDrives(l, environment("KESTRUNE_DRIVES"));
}

const std::vector<std::string>& driveMapProblems() {
  ensureDrives();
  return layer().driveProblems;
}

std::string homeHostPath() {
  ensureDrives();
  return layer().home;
}

std::string homeProblem() {
  ensureDrives();
  return layer().homeProblem;
}

DriveType driveType(int letterIndex) {
  ensureDrives();
  if (letterIndex < 0 || letterIndex >= kDriveCount) return DriveType::NoDrive;
  return layer().roots[static_cast<std::size_t>(letterIndex)].empty() ? DriveType::NoDrive : DriveType::Fixed;
}

std::string hostPathOf(const std::string& dosPath) {
  ensureDrives();
  dn::DosPath p;
  if (!dn::parseDosPath(dosPath, true, p)) return {};
  Found f;
  if (!p.parts.empty() && dn::hasWildcards(p.parts.back())) {
    if (!resolve(p.drive, p.parts, p.parts.size() - 1, f) || !f.exists || !S_ISDIR(f.st.st_mode)) return {};
    return join(f.host, dn::hostFormOfDosName(p.parts.back()));
  }
  if (!resolve(p.drive, p.parts, p.parts.size(), f)) return {};
  if (p.parts.empty() || p.trailingSeparator) {
    if (!f.exists || !S_ISDIR(f.st.st_mode)) return {};
    return f.host.back() == '/' ? f.host : f.host + "/";
  }
  return f.host;
}

// --- Searches ----------------------------------------------------------------

bool findFirst(const std::string& pattern, int attributeMask, FindState& state) {
  ensureDrives();
  state = FindState();
  state.attributeMask = attributeMask;
  dn::DosPath p;
  if (!dn::parseDosPath(pattern, true, p) || p.parts.empty() || p.trailingSeparator) return false;
  const std::string& mask = p.parts.back();
  Found f;
  if (!dn::hasWildcards(mask)) {
    if (!resolve(p.drive, p.parts, p.parts.size(), f) || !f.exists) return false;
    setEntry(state, f.dosName, f.st, f.name.front() == '.');
    return admitted(state.attributes, attributeMask);
  }
  if (!resolve(p.drive, p.parts, p.parts.size() - 1, f) || !f.exists || !S_ISDIR(f.st.st_mode)) return false;
  state.pattern = dn::maskPattern(mask);
  state.listing = listingOf(f.host, f.st, true);
  if (state.pattern.empty() || !state.listing) return false;
  state.hostDirectory = f.host;
  state.dotEntries = p.parts.size() > 1;
  return findNext(state);
}

bool findNext(FindState& state) {
  if (!state.listing) return false;
  const auto& entries = state.listing->entries;
  const std::size_t dots = state.dotEntries ? 2 : 0;
  while (state.next < dots + entries.size()) {
    const std::size_t i = state.next++;
    const Entry* e = i < dots ? nullptr : &entries[i - dots];
    if (e && e->gone) continue;
    const std::string dosName = e ? e->dos : i == 0 ? "." : "..";
    if (!dn::maskMatches(state.pattern, dosName)) continue;
    struct stat st{};
    const std::string host = e ? join(state.hostDirectory, e->host) : i == 0 ? state.hostDirectory
                                                                             : join(state.hostDirectory, "..");
    if (!statPath(host, st)) continue;
    setEntry(state, dosName, st, e && e->host.front() == '.');
    if (admitted(state.attributes, state.attributeMask)) return true;
  }
  state.listing.reset();
  return false;
}

// --- Channels ----------------------------------------------------------------

FileChannel::~FileChannel() {
  if (mode_ == Mode::Output)
    discard();
  else
    close();
}

FileChannel::FileChannel(FileChannel&& other) noexcept { *this = std::move(other); }

FileChannel& FileChannel::operator=(FileChannel&& other) noexcept {
  if (this != &other) {
    if (mode_ == Mode::Output)
      discard();
    else
      close();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    failed_ = other.failed_;
    error_ = other.error_;
    position_ = other.position_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
    bufferFill_ = std::exchange(other.bufferFill_, 0);
    bufferDirty_ = std::exchange(other.bufferDirty_, false);
    readAhead_ = other.readAhead_;
    tempPath_ = std::move(other.tempPath_);
    targetPath_ = std::move(other.targetPath_);
    targetDirectory_ = std::move(other.targetDirectory_);
    targetName_ = std::move(other.targetName_);
    replacing_ = other.replacing_;
  }
  return *this;
}

bool FileChannel::openInput(const std::string& dosPath) { return open(dosPath, Mode::Input); }
bool FileChannel::openOutput(const std::string& dosPath) { return open(dosPath, Mode::Output); }
bool FileChannel::openAppend(const std::string& dosPath) { return open(dosPath, Mode::Append); }
bool FileChannel::openUpdate(const std::string& dosPath) { return open(dosPath, Mode::Update); }

bool FileChannel::failWith(int dosError) {
  error_ = dosError;
  return fail(dosError);
}

bool FileChannel::open(const std::string& dosPath, Mode mode) {
  close();
  error_ = DosErrorNone;
  Found f;
  if (!resolveFile(dosPath, f)) return failWith(pathProblem);
  // DOS refuses to open a directory or to write a read-only file.
  if (f.exists && !S_ISREG(f.st.st_mode)) return failWith(DosErrorAccessDenied);
  if (f.exists && mode != Mode::Input && !writable(f.st)) return failWith(DosErrorAccessDenied);
  if (!f.exists && (mode == Mode::Input || mode == Mode::Update)) return failWith(DosErrorFileNotFound);
  int fd = -1;
  int why = DosErrorNone;
  const auto noteFailure = [&] {
    if (fd < 0 && why == DosErrorNone) why = dosErrorOf(errno, DosErrorGeneralFailure);
  };
  std::int64_t start = 0;
  switch (mode) {
    case Mode::Input:
      fd = hostCalls().open(f.host.c_str(), O_RDONLY | O_CLOEXEC, 0);
      noteFailure();
      break;
    case Mode::Update:
      fd = hostCalls().open(f.host.c_str(), O_RDWR | O_CLOEXEC, 0);
      noteFailure();
      break;
    case Mode::Append:
      if (f.exists) {
        fd = hostCalls().open(f.host.c_str(), O_WRONLY | O_CLOEXEC, 0);
        noteFailure();
        start = f.st.st_size;
      } else {
        const Stamp before = sweepBeforeWriting(f.directory, directoryStamp(f));
        fd = hostCalls().open(f.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        noteFailure();
        if (fd >= 0) noteChange(f.directory, before, "", f.name);
      }
      break;
    case Mode::Output: {
      // A link is followed, so the link itself stays.
      targetPath_ = f.host;
      struct stat link{};
      if (f.exists && hostCalls().lstat(f.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = hostCalls().realpath(f.host.c_str())) {
          targetPath_ = real;
          std::free(real);
        }
      }
      const std::size_t slash = targetPath_.rfind('/');
      targetDirectory_ = targetPath_.substr(0, slash == 0 ? 1 : slash);
      targetName_ = targetPath_.substr(slash + 1);
      replacing_ = f.exists;
      const Stamp swept = sweepBeforeWriting(
          targetDirectory_, targetDirectory_ == f.directory ? directoryStamp(f) : stampOfDirectory(targetDirectory_));
      // A new file is written unnamed and linked in at the end; an old one
      // is replaced by renaming a hidden sibling over it.
      static const bool unnamedFiles = hostCalls().access("/proc/self/fd", X_OK) == 0;
      if (!f.exists && unnamedFiles)
        fd = hostCalls().open(targetDirectory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd < 0) {
        const Stamp before = swept;
        // Not named after the target, whose name may already be as long as
        // a name can be.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
          tempPath_ = join(targetDirectory_, temporaryName(++layer().tempCounter));
          fd = hostCalls().open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
          if (fd < 0 && errno != EEXIST) break;
        }
        noteFailure();
        // The sibling is no name of the directory's; a kept listing stays.
        if (fd >= 0) noteChange(targetDirectory_, before, "", "");
      }
      // A replaced file keeps its permissions (a private file stays
      // private), or it is not replaced.
      if (fd >= 0 && f.exists && hostCalls().fchmod(fd, f.st.st_mode & 07777) != 0) {
        why = dosErrorOf(errno, DosErrorGeneralFailure);
        hostCalls().close(fd);
        hostCalls().unlink(tempPath_.c_str());
        fd = -1;
      }
      break;
    }
  }
  if (fd < 0) {
    tempPath_.clear();
    return failWith(why == DosErrorNone ? DosErrorGeneralFailure : why);
  }
  fd_ = fd;
  mode_ = mode;
  failed_ = false;
  position_ = start;
  bufferFill_ = 0;
  bufferDirty_ = false;
  readAhead_ = true;
  return true;
}

bool FileChannel::flush() {
  if (!bufferDirty_) return true;
  bufferDirty_ = false;
  const int why = writeAll(fd_, buffer_.data(), bufferFill_, bufferStart_);
  bufferFill_ = 0;
  if (why == DosErrorNone) return true;
  failed_ = true;
  return failWith(why);
}

std::int32_t FileChannel::read(void* buffer, std::int32_t count) {
  if (fd_ < 0 || count <= 0 || !buffer || mode_ == Mode::Output || mode_ == Mode::Append) return 0;
  if (!flush()) return 0;
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  const auto wanted = static_cast<std::size_t>(count);
  while (done < wanted) {
    if (bufferFill_ > 0 && position_ >= bufferStart_ &&
        position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
      const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t n = std::min(bufferFill_ - offset, wanted - done);
      std::memcpy(out + done, buffer_.data() + offset, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    const bool direct = !readAhead_ || wanted - done >= kBufferSize;
    if (!direct) buffer_.resize(kBufferSize);
    char* target = direct ? out + done : buffer_.data();
    const std::size_t ask = direct ? wanted - done : kBufferSize;
    ssize_t n;
    do n = hostCalls().pread(fd_, target, ask, position_);
    while (n < 0 && errno == EINTR);
    if (n < 0) failWith(dosErrorOf(errno, DosErrorReadFault));
    if (n <= 0) break;
    if (direct) {
      done += static_cast<std::size_t>(n);
      position_ += n;
    } else {
      bufferStart_ = position_;
      bufferFill_ = static_cast<std::size_t>(n);
    }
  }
  return static_cast<std::int32_t>(done);
}

bool FileChannel::write(const void* data, std::int32_t count) {
  if (fd_ < 0 || mode_ == Mode::Input || count < 0 || (!data && count > 0)) return failWith(DosErrorInvalidHandle);
  if (count == 0) return true;
  const auto n = static_cast<std::size_t>(count);
  const bool follows = bufferDirty_ && bufferStart_ + static_cast<std::int64_t>(bufferFill_) == position_;
  if (!follows || bufferFill_ + n > kBufferSize) {
    if (!flush()) return false;
    bufferFill_ = 0;
    bufferStart_ = position_;
  }
  if (n >= kBufferSize) {
    if (const int why = writeAll(fd_, static_cast<const char*>(data), n, position_); why != DosErrorNone) {
      failed_ = true;
      return failWith(why);
    }
  } else {
    buffer_.resize(kBufferSize);
    std::memcpy(buffer_.data() + bufferFill_, data, n);
    bufferFill_ += n;
    bufferDirty_ = true;
  }
  position_ += static_cast<std::int64_t>(n);
  return true;
}

bool FileChannel::seek(std::int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  if (bufferDirty_ && position != bufferStart_ + static_cast<std::int64_t>(bufferFill_) && !flush()) return false;
  position_ = position;
  return true;
}

std::int64_t FileChannel::length() {
  if (fd_ < 0) return -1;
  flush();
  struct stat st{};
  return hostCalls().fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool FileChannel::close() {
  if (fd_ < 0) return false;
  bool ok = flush() && !failed_;
  if (mode_ == Mode::Output) {
    ok = putInPlace(ok);
  } else {
    if (hostCalls().close(fd_) != 0) ok = failWith(dosErrorOf(errno, DosErrorWriteFault));
    fd_ = -1;
  }
  bufferFill_ = 0;
  bufferDirty_ = false;
  position_ = 0;
  return ok;
}

// Closes an output channel's file and gives it the target's name when every
// step so far succeeded; otherwise the file goes and the target stays as it was.
bool FileChannel::putInPlace(bool ok) {
  // A replaced file's old contents are gone once the rename lands, so the
  // new ones must be on the disk first.
  const auto hostFailed = [this] { return failWith(dosErrorOf(errno, DosErrorWriteFault)); };
  if (ok && replacing_ && hostCalls().fsync(fd_) != 0) ok = hostFailed();
  // Taken at the last moment: a kept listing is brought up to date only
  // when nothing else changed the directory while the file was written.
  const Stamp before = stampOfDirectory(targetDirectory_);
  bool linked = false;
  if (ok && tempPath_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    ok = linked = hostCalls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, targetPath_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!ok) hostFailed();
  }
  // A close can be the first to report a failed write (full disk, network
  // file systems): a file linked in before is taken out again, it was new.
  if (hostCalls().close(fd_) != 0 && ok) ok = hostFailed();
  fd_ = -1;
  if (linked && !ok) hostCalls().unlink(targetPath_.c_str());
  if (!tempPath_.empty()) {
    if (ok && hostCalls().rename(tempPath_.c_str(), targetPath_.c_str()) != 0) ok = hostFailed();
    if (!ok) hostCalls().unlink(tempPath_.c_str());
  }
  if (ok) noteChange(targetDirectory_, before, "", replacing_ ? "" : targetName_);
  tempPath_.clear();
  return ok;
}

void FileChannel::discard() {
  if (fd_ < 0) return;
  hostCalls().close(fd_);
  fd_ = -1;
  if (mode_ == Mode::Output && !tempPath_.empty()) hostCalls().unlink(tempPath_.c_str());
  tempPath_.clear();
  bufferFill_ = 0;
  bufferDirty_ = false;
  position_ = 0;
}

// --- Errors ------------------------------------------------------------------

int lastError() { return lastErrorCode; }
void clearLastError() { lastErrorCode = DosErrorNone; }

std::string errorText(int dosError) {
  switch (dosError) {
    case DosErrorNone: return "";
    case DosErrorFileNotFound: return "the file was not found";
    case DosErrorPathNotFound: return "the path was not found";
    case DosErrorTooManyOpenFiles: return "too many files are open";
    case DosErrorAccessDenied: return "access is denied";
    case DosErrorInvalidHandle: return "the file is not open";
    case DosErrorInsufficientMemory: return "there is not enough memory";
    case DosErrorInvalidDrive: return "the drive does not exist";
    case DosErrorNotSameDevice: return "the drives are not the same";
    case DosErrorWriteFault: return "the disk could not be written";
    case DosErrorReadFault: return "the disk could not be read";
    case DosErrorSharingViolation: return "the file is in use";
    case DosErrorDiskFull: return "the disk is full";
    case DosErrorFileExists: return "the file already exists";
    default: return "the disk failed";
  }
}

// --- Directory entries -------------------------------------------------------

void removeStaleTemporaries(const std::string& dosDirectory) {
  Found f;
  if (resolvePath(dosDirectory, f) && f.exists && S_ISDIR(f.st.st_mode)) removeStaleIn(f.host);
}

bool makeDirectory(const std::string& dosPath) {
  Found f;
  dn::DosPath p;
  if (!resolvePath(dosPath, f, &p)) return fail(pathProblem);
  // DOS answers a name that is taken with "access denied".
  if (p.parts.empty() || f.exists) return fail(DosErrorAccessDenied);
  const Stamp before = sweepBeforeWriting(f.directory, directoryStamp(f));
  if (hostCalls().mkdir(f.host.c_str(), 0777) != 0) return failHost();
  noteChange(f.directory, before, "", f.name);
  return true;
}

bool removeDirectory(const std::string& dosPath) {
  Found f;
  if (!resolvePath(dosPath, f)) return fail(pathProblem);
  if (f.root) return fail(DosErrorAccessDenied);
  if (!f.exists || !S_ISDIR(f.st.st_mode)) return fail(DosErrorPathNotFound);
  const Stamp before = sweepBeforeWriting(f.directory, directoryStamp(f));
  if (hostCalls().rmdir(f.host.c_str()) != 0) return failHost();
  layer().cache.erase(f.host);
  noteChange(f.directory, before, f.name, "");
  return true;
}

bool removeFile(const std::string& dosPath) {
  Found f;
  if (!resolveFile(dosPath, f)) return fail(pathProblem);
  if (!f.exists) return fail(DosErrorFileNotFound);
  if (S_ISDIR(f.st.st_mode) || (S_ISREG(f.st.st_mode) && !writable(f.st))) return fail(DosErrorAccessDenied);
  const Stamp before = sweepBeforeWriting(f.directory, directoryStamp(f));
  if (hostCalls().unlink(f.host.c_str()) != 0) return failHost();
  noteChange(f.directory, before, f.name, "");
  return true;
}

bool removeAllFiles(const std::string& dosDirectory) {
  Found d;
  if (!resolvePath(dosDirectory, d)) return fail(pathProblem);
  if (!d.exists || !S_ISDIR(d.st.st_mode)) return fail(DosErrorPathNotFound);
  DIR* dir = hostCalls().opendir(d.host.c_str());
  if (!dir) return failHost();
  // The one walk also clears what output channels of processes no longer
  // running left; those of channels in use are no entries of the directory.
  std::vector<std::string> names, stale;
  while (const dirent* e = hostCalls().readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const pid_t owner = temporaryOwner(e->d_name);
    if (owner == 0) {
      names.emplace_back(e->d_name);
    } else if (ownerIsGone(owner)) {
      stale.emplace_back(e->d_name);
    }
  }
  hostCalls().closedir(dir);
  for (const std::string& name : stale) hostCalls().unlink(join(d.host, name).c_str());
  for (const dn::NamedEntry& n : dn::nameEntries(names)) {
    if (n.dos.empty()) continue;
    const std::string host = join(d.host, n.host);
    struct stat st{};
    if (!statPath(host, st) || S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !writable(st))) continue;
    hostCalls().unlink(host.c_str());
  }
  // Many names went at once: a listing is read again when one is wanted.
  layer().swept[d.host] = stampOfDirectory(d.host);
  layer().cache.erase(d.host);
  return true;
}

bool renameFile(const std::string& fromPath, const std::string& toPath) {
  Found from, to;
  dn::DosPath pf, pt;
  if (!resolvePath(fromPath, from, &pf)) return fail(pathProblem);
  if (!from.exists) return fail(DosErrorFileNotFound);
  if (from.root) return fail(DosErrorAccessDenied);
  if (!resolvePath(toPath, to, &pt)) return fail(pathProblem);
  if (pt.parts.empty()) return fail(DosErrorAccessDenied);
  if (pf.drive != pt.drive) return fail(DosErrorNotSameDevice);
  std::string target = to.host, targetName = to.name;
  if (to.exists) {
    // Only a new spelling of the same entry; DOS refuses a taken name.
    if (to.host != from.host) return fail(DosErrorAccessDenied);
    targetName = spelling(pt.parts.back(), 0);
    if (targetName == from.name) return true;
    target = join(from.directory, targetName);
  }
  const bool sameDirectory = to.directory == from.directory;
  const Stamp fromBefore = sweepBeforeWriting(from.directory, directoryStamp(from));
  const Stamp toBefore = sameDirectory ? fromBefore : sweepBeforeWriting(to.directory, directoryStamp(to));
  if (!renameNoReplace(from.host, target)) return failHost();
  if (sameDirectory) {
    noteChange(from.directory, fromBefore, from.name, targetName);
  } else {
    noteChange(from.directory, fromBefore, from.name, "");
    noteChange(to.directory, toBefore, "", targetName);
  }
  return true;
}

std::int64_t fileLength(const std::string& dosPath) {
  Found f;
  if (!resolveFile(dosPath, f) || !f.exists || !S_ISREG(f.st.st_mode)) return -1;
  return static_cast<std::int64_t>(f.st.st_size);
}

bool isDirectory(const std::string& dosPath) {
  Found f;
  return resolvePath(dosPath, f) && f.exists && S_ISDIR(f.st.st_mode);
}

std::string dosNameOfHostName(const std::string& dosDirectory, const std::string& hostName) {
  Found f;
  if (hostName.empty() || !resolvePath(dosDirectory, f) || !f.exists || !S_ISDIR(f.st.st_mode)) return {};
  const auto listing = listingOf(f.host, f.st, true);
  if (!listing) return {};
  const std::string wanted = dn::hostFormOfDosName(hostName);
  const std::string folded = dn::lowerAscii(wanted);
  const Entry* match = nullptr;
  for (const Entry& e : listing->entries) {
    if (e.gone || dn::lowerAscii(e.host) != folded) continue;
    if (e.host == wanted) return e.dos;
    if (!match) match = &e;
  }
  return match ? match->dos : std::string();
}

}  // namespace kestrune::platform
