// DOS drives and file services on the host's file system.
//
// The program names every file with a DOS path: a drive letter, backslashes,
// 8.3 names. This is the only place that turns such a path into a host path.
//
// Drives: C: is the reader's home (KESTRUNE_HOME, an absolute path, else
// $XDG_DATA_HOME/kestrune-reader, else ~/.local/share/kestrune-reader; made
// with its parents when missing; homeProblem says why one cannot serve),
// D: the user's home, E: the root. KESTRUNE_DRIVES
// ("F=/mnt/usb;G=/srv/bbs") adds or replaces letters A-P; "H=" takes a letter
// away. The program directory is C:\ (the executable is C:\KREADER.EXE).
//
// Paths: a path without a drive is on C:; every drive's current directory is
// its root. ".." stops at the root, so nothing outside a drive's directory can
// be named. A path longer than 255 bytes, a component that is not an 8.3 name,
// a character DOS forbids or a drive that is not mapped makes the operation
// fail. (DOS would cut an over-long name to 8.3; here it fails rather than
// touch a file the program did not name.) Host links are followed wherever
// they lead, as the user's own arrangement: the archiver stand-ins unpack
// regular files only, so no packet can plant one.
//
// Names: lookups ignore case. A host name that is valid UTF-8, shows in code
// page 437 and is an 8.3 name is shown as spelled (in code page 437); any
// other gets an alias such as DOCU3F~1 or 5A0C1E~1.TXT: up to four letters or
// digits of the name, hexadecimal digits of a hash of the whole host name up
// to six characters, "~1", up to three letters or digits of the extension.
// An alias holds only A-Z, 0-9, "_", "-" and "~", never a blank or a shell
// character. It depends on the host name alone, so it stays the same across
// listings, runs and the coming and going of other files; only when it meets
// a real name or another alias does it change: the count goes up to ~4, then
// two letters give way to more hash digits (DO5A0C~1), then all six are hash
// (aliases are handed out in byte order of the host names, real names first).
// The alias opens the file. A new file is
// created with the program's spelling.
//
// A name costs one stat when it exists as spelled or in upper or lower case.
// Other spellings and aliases read the directory once; the listing is kept
// until the directory's modification time changes (this layer's own changes
// update it in place).
//
// Attributes: read-only when the permission bits that apply to this user
// forbid writing (for root, the owner's), hidden for dot files, system for
// anything neither a regular file nor a directory, archive on every regular
// file; there are no volume labels, so the volume bit selects nothing.
//
// Output channels put their file in place only when closed after every write
// succeeded: a new file is written unnamed and linked in whole (or, where the
// host cannot, under a hidden sibling name); an existing one is replaced by
// renaming a hidden sibling over it, after its contents reached the disk. A
// failed, cut short or unfinished save leaves the old file as it was.
// The hidden siblings never show in listings; one that a killed process
// left behind is removed when this layer next writes its directory (once a
// run) or at start-up. So does
// a failed write, sync, rename or link at any step, and close() says so. Every
// host call goes through the table of platform/hostcalls.h, where tests make
// any one of them fail.
//
// Errors: a call that fails records a DOS extended error code (the numbers
// of INT 21h function 59h) where the failure happens: a DOS rule it breaks
// (an unmapped drive, a read-only file) or the host's errno translated, as
// listed beside each code. The channel keeps its own; every failing call
// that opens, reads, writes or changes an entry also sets the layer's last
// error, which stays until the next failure or clearLastError(). Queries
// (fileLength, isDirectory, searches) leave it alone.
//
// Kept listings trust the directory's modification time. A change another
// program makes while this layer is changing the same directory, within the
// same clock tick, can stay unseen by alias and mixed-case lookups until the
// directory changes again; searches read such a directory anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::platform {

enum class DriveType { NoDrive, Fixed };
constexpr int kDriveCount = 16;  // A: to P:

// Reads the drive map from the environment and forgets cached listings.
// Every other call maps the drives on first use if this was not called.
void initDrives();
// The KESTRUNE_DRIVES entries the last mapping could not take as they stand,
// one line each ("Z=/tmp: only the drives A to P can be mapped"): a piece
// that is no entry, a letter outside A-P, a directory holding ";" (the
// drive keeps its default), a directory that does not exist (the drive is
// mapped to it all the same, as a drive without its medium).
const std::vector<std::string>& driveMapProblems();
DriveType driveType(int letterIndex);
// The reader's home as the environment names it (host path; may be relative
// or empty when that is its problem).
std::string homeHostPath();
// Why the home cannot hold the reader's files ("it is not writable"), empty
// when it can. A relative KESTRUNE_HOME is refused, not made where the
// reader happens to start; C: is then not mapped.
std::string homeProblem();
// The host path a DOS path names (an existing entry, or what would be created;
// a last component with wildcards and a trailing backslash are kept). Empty
// when the path is not valid or its directory does not exist. For handing
// paths to other programs only.
std::string hostPathOf(const std::string& dosPath);

// DOS attribute bits.
enum : std::uint8_t {
  AttrReadOnly = 1,
  AttrHidden = 2,
  AttrSystem = 4,
  AttrVolume = 8,
  AttrDirectory = 16,
  AttrArchive = 32,
};
// A search mask that finds every file and subdirectory, hidden and system
// ones included.
constexpr int kAttrEveryEntry = AttrReadOnly | AttrHidden | AttrSystem | AttrDirectory;

// DOS extended error codes, with the host errno each one stands for.
enum DosError : int {
  DosErrorNone = 0,
  DosErrorFileNotFound = 2,        // ENOENT for the entry itself
  DosErrorPathNotFound = 3,        // ENOENT, ENOTDIR on the way; a name DOS cannot form
  DosErrorTooManyOpenFiles = 4,    // EMFILE, ENFILE
  DosErrorAccessDenied = 5,        // EACCES, EPERM, EROFS, ENOTEMPTY, EISDIR; a read-only file
  DosErrorInvalidHandle = 6,       // EBADF; a channel that is not open or does not read/write
  DosErrorInsufficientMemory = 8,  // ENOMEM
  DosErrorInvalidDrive = 15,       // a drive letter that is not mapped
  DosErrorNotSameDevice = 17,      // EXDEV; a rename across drives
  DosErrorWriteFault = 29,         // EIO while writing, syncing or closing
  DosErrorReadFault = 30,          // EIO while reading
  DosErrorGeneralFailure = 31,     // any other errno
  DosErrorSharingViolation = 32,   // EBUSY, ETXTBSY
  DosErrorDiskFull = 39,           // ENOSPC, EDQUOT, EFBIG; a write that took nothing
  DosErrorFileExists = 80,         // EEXIST
};
// The code of the last failed call (DosErrorNone when none failed since the
// last clearLastError()).
int lastError();
void clearLastError();
// A short text for a user: "the disk is full", "access is denied"; empty for
// DosErrorNone.
std::string errorText(int dosError);

namespace detail {
struct Listing;
// When a directory was last seen, to tell whether a kept listing still holds.
struct Stamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};
}  // namespace detail

// One directory search. The caller owns it; any number may run at once, and a
// copy continues on its own.
struct FindState {
  // The entry found last.
  std::string name;  // DOS name as shown: the 8.3 spelling or the alias
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
  std::uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2

  // The search itself; the layer's business.
  std::shared_ptr<const detail::Listing> listing;
  std::string hostDirectory;
  std::string pattern;  // 11-character mask form; empty: single entry
  std::size_t next = 0;
  int attributeMask = 0;
  bool dotEntries = false;
};

// Files, and entries with the hidden, system or directory attribute only when
// the mask holds each of those attributes. Subdirectories list "." and ".."
// first. Wildcards "*" and "?" work per 8.3 field: "*.*" matches every name,
// "*" only names without an extension.
bool findFirst(const std::string& pattern, int attributeMask, FindState& state);
bool findNext(FindState& state);

// A file opened the way a DOS handle is. Input reads; output creates a new
// file (replacing the old one only at a successful close); append writes at
// the end, creating the file when missing; update reads and writes in place.
// Append and update change the file as they go. Destroying a channel closes
// it; an output channel that was not closed successfully leaves no trace.
struct FileChannel {
  FileChannel() = default;
  ~FileChannel();
  FileChannel(FileChannel&& other) noexcept;
  FileChannel& operator=(FileChannel&& other) noexcept;
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  bool openInput(const std::string& dosPath);
  bool openOutput(const std::string& dosPath);
  bool openAppend(const std::string& dosPath);
  bool openUpdate(const std::string& dosPath);
  bool isOpen() const { return fd_ >= 0; }

  // Bytes read; 0 at the end, on error or on a channel that does not read.
  std::int32_t read(void* buffer, std::int32_t count);
  bool write(const void* data, std::int32_t count);
  // Off (until the next open): reads go to the file as asked, none is
  // filled ahead. For reads scattered over a large file, where each fill
  // would be for nothing.
  void setReadAhead(bool on) { readAhead_ = on; }
  // Any position from 0 on; writing past the end extends the file.
  bool seek(std::int64_t position);
  std::int64_t position() const { return position_; }
  std::int64_t length();  // -1 when not open
  // False when any write failed or the file could not be put in place.
  bool close();
  // Why the last open, read, write or close of this channel failed; kept
  // until the next open.
  int error() const { return error_; }

 private:
  enum class Mode { Input, Output, Append, Update };
  bool open(const std::string& dosPath, Mode mode);
  bool failWith(int dosError);
  bool flush();
  bool putInPlace(bool ok);
  void discard();

  int fd_ = -1;
  Mode mode_ = Mode::Input;
  bool failed_ = false;
  int error_ = DosErrorNone;
  std::int64_t position_ = 0;
  // Bytes read ahead, or bytes waiting to be written, from bufferStart_ on.
  std::vector<char> buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferFill_ = 0;
  bool bufferDirty_ = false;
  bool readAhead_ = true;
  // Output: the sibling being written, the file it becomes, its directory.
  std::string tempPath_;
  std::string targetPath_;
  std::string targetDirectory_;
  std::string targetName_;
  bool replacing_ = false;
};

// Removes the temporary files that output channels of processes no longer
// running left in the directory (a save killed part-way). Writing into a
// directory does the same the first time this process writes there.
void removeStaleTemporaries(const std::string& dosDirectory);
bool makeDirectory(const std::string& dosPath);
bool removeDirectory(const std::string& dosPath);  // only an empty one
bool removeFile(const std::string& dosPath);       // not read-only ones
// Removes every file of the directory that removeFile would (subdirectories
// and read-only files stay), in one walk of the directory. False when it is
// not there.
bool removeAllFiles(const std::string& dosDirectory);
// Within one drive; the new name must not exist yet.
bool renameFile(const std::string& fromPath, const std::string& toPath);
std::int64_t fileLength(const std::string& dosPath);  // -1 when not a file
bool isDirectory(const std::string& dosPath);
// The DOS name (as listed: the 8.3 spelling or the alias) of the entry of a
// directory whose host name is hostName, given in code page 437 with case
// ignored (the exact spelling wins over others); empty when there is none.
// A long name as the user knows it from the host finds its file this way.
std::string dosNameOfHostName(const std::string& dosDirectory, const std::string& hostName);

}  // namespace kestrune::platform
