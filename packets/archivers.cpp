#include "packets/archivers.h"

#include <vector>

#include "config/directories.h"
#include "config/options.h"
#include "core/byteview.h"
#include "packets/file_ops.h"
#include "packets/systems.h"
#include "packets/textutil.h"
#include "platform/dosfs.h"
#include "platform/fileid.h"
#include "platform/spawn.h"
#include "reading/message_files.h"
#include "screen/buttons.h"
#include "screen/fileselector.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

int toolSearchWalks = 0;
int toolSearchDirectories = 0;

namespace {

using platform::AttrDirectory;
using platform::AttrHidden;
using platform::AttrReadOnly;
using platform::AttrSystem;

// "C:\A\B\" becomes "C:\A\"; a root stays as it is.
std::string parentDirectory(const std::string& directory) {
  if (directory.size() < 2) return directory;
  const std::size_t before = directory.rfind('\\', directory.size() - 2);
  return before == std::string::npos ? directory : directory.substr(0, before + 1);
}

// Checks the files of one directory for the wanted name (upper case).
void checkFiles(const std::string& directory, const std::string& wanted, platform::FindState& state,
                std::string& toolPath) {
  for (bool found = platform::findFirst(directory + "*.*", AttrReadOnly | AttrHidden | AttrSystem, state);
       found && toolPath.empty(); found = platform::findNext(state)) {
    if ((state.attributes & AttrDirectory) == 0 && upperText(state.name) == wanted &&
        platform::isExecutableFile(directory + state.name))
      toolPath = directory + state.name;
  }
}

// True when the directory is one the walk is already inside of: a host link
// back to an ancestor, which would make the walk go round (and, with two
// such links, take for ever).
bool isInside(const platform::DirectoryIdentity& identity, const platform::DirectoryIdentity* inside, int count) {
  for (int i = 0; i < count; ++i) {
    if (inside[i] == identity) return true;
  }
  return false;
}

// The directories packets are unpacked into and the message base lives in,
// wherever the options put the work directory: a file there may have come
// from a packet, so no tool is ever taken from them (nor from below them).
std::vector<platform::DirectoryIdentity> packetDirectories() {
  std::vector<platform::DirectoryIdentity> all;
  for (const std::string& path : {workDirectory, temporaryDirectory, programDirectory + "WORK\\"}) {
    platform::DirectoryIdentity identity;
    if (!path.empty() && platform::directoryIdentity(path, identity)) all.push_back(identity);
  }
  return all;
}

// One depth-first walk below start (no trailing backslash) for one name:
// each directory's files are checked when the walk enters it.
void walkForTool(const std::string& start, const std::string& wanted, std::string& toolPath) {
  const std::vector<platform::DirectoryIdentity> excluded = packetDirectories();
  platform::FindState table[kToolSearchStates];
  // The directories entered at depths 1 and on, while the walk is inside them.
  platform::DirectoryIdentity inside[kToolSearchStates + 1];
  std::string current = start;
  int depth = 0;
  int previous = 0;
  do {
    const int d = depth;
    bool found;
    if (d == 0) {
      found = true;
    } else if (d >= kToolSearchStates) {
      found = false;  // no search state left: this level is not listed
    } else if (d > previous) {
      found = platform::findFirst(current + "*.*", AttrHidden | AttrSystem | AttrDirectory, table[d]);
    } else {
      found = platform::findNext(table[d]);
    }
    previous = d;
    if (!found) {
      --depth;
      current = parentDirectory(current);
      continue;
    }
    const std::string name = d == 0 ? std::string() : table[d].name;
    if (d == 0 || ((table[d].attributes & AttrDirectory) != 0 && name != "." && name != "..")) {
      platform::DirectoryIdentity identity;
      const bool known = platform::directoryIdentity(current + name + "\\", identity);
      if (known && (isInside(identity, inside + 1, d) || isInside(identity, excluded.data(), static_cast<int>(excluded.size()))))
        continue;
      inside[d + 1] = known ? identity : platform::DirectoryIdentity{};
      ++depth;
      ++toolSearchDirectories;
      current += name + "\\";
      checkFiles(current, wanted, table[0], toolPath);
    }
  } while (depth >= 1 && toolPath.empty());
}

// A name from a packet's own file that may stand for one file of its
// directory, nothing else.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?") == std::string::npos;
}

bool handleSoupFile(const std::string& directory, const std::string& name, bool deleteFiles) {
  if (deleteFiles) return platform::removeFile(directory + name);
  return copyFile(directory + name, temporaryDirectory + name);
}

}  // namespace

std::string unpackCommandLine(const std::string& tool, const std::string& packetPath, int compression) {
  if (compression == CompressionZip) {
    const bool winzip = upperText(tool).find("WINZIP") != std::string::npos;
    return tool + (winzip ? " -e -j " : " -e -x*.ndx ") + packetPath + " " + temporaryDirectory;
  }
  if (compression == CompressionLha) return tool + " e " + packetPath + " " + temporaryDirectory;
  return {};
}

std::string packCommandLine(const std::string& tool, const std::string& archivePath, int compression) {
  if (compression == CompressionZip) return tool + " -a " + archivePath + " " + temporaryDirectory + "*.*";
  if (compression == CompressionLha) return tool + " a " + archivePath + " " + temporaryDirectory + "*.*";
  return {};
}

namespace {

// A failed archiver run is said once, here; a closing program is not kept
// open by the message.
bool archiverFailed(const std::string& message) {
  if (input.quitRequested) return false;
  promptOk(message);
  return false;
}

}  // namespace

bool unpackPacket(const std::string& directory, const std::string& fileName, int compression) {
  if (compression == CompressionNone) {
    // What the last packet left there must not pass for this one's files.
    deleteAllFiles(temporaryDirectory);
    if (collectSoupDirectory(directory, false)) return true;
    // A packet without some of its files would load as if it were whole.
    deleteAllFiles(temporaryDirectory);
    return archiverFailed("Decompression was unsuccessful!");
  }
  if (compression != CompressionZip && compression != CompressionLha) return false;
  const bool zip = compression == CompressionZip;
  std::string& setting = zip ? options.zipDecompressor : options.lhaDecompressor;
  if (!fileExists(setting)) {
    if (zip) {
      showStatus(44, "ZIP Decompressor Not Configured", "Trying to locate decompression utility...");
    } else {
      showStatus(44, "LHA Decompressor Not Configured!", "Trying to find decompression utility...");
    }
    locateTool(kToolSearchStart, zip ? kZipUnpackers : kLhaTools, setting);
  }
  if (!fileExists(setting)) return false;
  const std::string commandLine = unpackCommandLine(setting, directory + fileName, compression);
  showStatus(30, "Decompressing Packet...", fileName);
  deleteAllFiles(temporaryDirectory);
  if (runAndWait(commandLine) == 0) return true;
  // Whatever a failed unpack left behind is no packet.
  deleteAllFiles(temporaryDirectory);
  return archiverFailed("Decompression was unsuccessful!");
}

bool packReplies(std::string& archivePath) {
  return packReplies(archivePath, systemRecord.compression, "Compressing Replies...");
}

bool packReplies(std::string& archivePath, int compression, const std::string& statusTitle) {
  if (compression == CompressionNone) return true;
  if (compression != CompressionZip && compression != CompressionLha) return false;
  const bool zip = compression == CompressionZip;
  archivePath = options.replyPacketPath + (zip ? kZipReplyArchive : kLhaReplyArchive);
  if (fileExists(archivePath)) platform::removeFile(archivePath);
  std::string& setting = zip ? options.zipCompressor : options.lhaCompressor;
  if (!fileExists(setting)) {
    showStatus(44, zip ? "ZIP Compressor Not Configured!" : "LHA Compressor Not Configured!",
               "Trying to find compression utility...");
    locateTool(kToolSearchStart, zip ? kZipPackers : kLhaTools, setting);
  }
  if (!fileExists(setting)) return false;
  showStatus(30, statusTitle, "");
  if (runAndWait(packCommandLine(setting, archivePath, compression)) == 0) return true;
  // A part-made archive must not be renamed into a reply packet; the replies
  // stay in the reply store for the next try.
  if (fileExists(archivePath)) platform::removeFile(archivePath);
  return archiverFailed("Compression was unsuccessful!");
}

namespace {

// Loading a packet empties the work directory, and unpacking the temporary
// one: a reply packet put there would be deleted unsent.
bool emptiedByLoads(const std::string& directory) {
  platform::DirectoryIdentity target;
  if (!platform::directoryIdentity(directory, target)) return false;
  for (const std::string& path : {workDirectory, temporaryDirectory}) {
    platform::DirectoryIdentity identity;
    if (platform::directoryIdentity(path, identity) && identity == target) return true;
  }
  return false;
}

}  // namespace

bool packReplyPacket(const std::string& packetPath) {
  return packReplyPacket(packetPath, systemRecord.compression, "Compressing Replies...");
}

bool packReplyPacket(const std::string& packetPath, int compression, const std::string& statusTitle) {
  const std::string directory = packetPath.substr(0, packetPath.rfind('\\') + 1);
  if (emptiedByLoads(directory)) {
    promptOk("Reply packets cannot be kept in|" + directory + "|Loading a packet empties that directory.|"
             "Choose another Reply Packet Path in the Options.");
    return false;
  }
  std::string archivePath;
  const bool packed = packReplies(archivePath, compression, statusTitle) && !archivePath.empty() && fileExists(archivePath) &&
                      placeReplyArchive(archivePath, packetPath);
  pollInput(false);
  saveOptions();
  return packed;
}

void locateTool(const std::string& startDirectory, const std::string& fileNames, std::string& toolPath) {
  toolPath.clear();
  std::string start = upperText(startDirectory);
  const std::string names = upperText(fileNames);
  if (!start.empty() && start.back() == '\\') start.pop_back();
  // Every search has its own state here, so no other search needs restoring.
  toolSearchWalks = 0;
  toolSearchDirectories = 0;
  const int count = segmentCount(names);
  for (int i = 0; i < count && toolPath.empty(); ++i) {
    ++toolSearchWalks;
    walkForTool(start, segmentAt(names, i), toolPath);
  }
  if (fileExists(toolPath)) return;
  int answer = 2;  // a closing program leaves it refused
  promptBox(std::string(kProductName) + " was unable to locate:|" + names + "|Do you want to locate it yourself?", "",
            0, "Locate|Cancel", 0, answer);
  if (answer != 1) return;
  // The selector needs the root with its backslash to list it.
  std::string directory = start + "\\";
  std::string fileName;
  int chosen = 0;
  fileSelector("Locate " + names, directory, fileName, chosen, SelectorExistingFile);
  if (chosen == 1 && !fileName.empty() && fileName.find_first_of("*?") == std::string::npos &&
      fileExists(directory + fileName)) {
    toolPath = directory + fileName;
  }
}

int runAndWait(const std::string& commandLine) {
  const int handle = platform::startProgram(commandLine);
  int status = platform::kNotStarted;
  for (;;) {
    const bool running = platform::programRunning(handle, &status);
    // Waiting on the archiver is work under way, not a wait for input.
    pollInputWhileWorking();
    if (!running) return status;
    if (input.quitRequested) {
      // A closing reader must not leave an archiver writing behind it.
      platform::endProgram(handle);
      return platform::kStillRunning;
    }
  }
}

bool placeReplyArchive(const std::string& archivePath, const std::string& packetPath) {
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(archivePath, image, size)) return false;
  const ByteView view(image, size);
  if (!writeWholeFile(packetPath, std::string_view(reinterpret_cast<const char*>(view.data), view.size))) return false;
  platform::removeFile(archivePath);
  return true;
}

bool collectSoupDirectory(const std::string& directory, bool deleteFiles) {
  const std::string areas = directory + "AREAS";
  if (!fileExists(areas)) return true;
  showStatus(30, "Copying Files...", "");
  std::int64_t position = 0;
  bool whole = true;
  for (;;) {
    platform::FileChannel channel;
    if (!channel.openInput(areas) || !channel.seek(position) || position >= channel.length()) break;
    std::string line;
    readLine(channel, line, true, true, 255);
    position = channel.position();
    channel.close();

    const std::size_t tab1 = line.find('\t');
    const std::string prefix = line.substr(0, tab1);
    std::string encoding;
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 != std::string::npos) {
      const std::size_t tab3 = line.find('\t', tab2 + 1);
      encoding = tab3 == std::string::npos ? line.substr(tab2 + 1, 2) : line.substr(tab2 + 1, tab3 - tab2 - 1);
    }
    if (!plainName(prefix)) continue;
    if (!encoding.empty() && encoding[0] == 'i' && fileExists(directory + prefix + ".IDX")) {
      whole = handleSoupFile(directory, prefix + ".IDX", deleteFiles) && whole;
    } else if (fileExists(directory + prefix + ".MSG")) {
      whole = handleSoupFile(directory, prefix + ".MSG", deleteFiles) && whole;
    }
  }
  // AREAS is left alone after a failure: a delete can be tried again.
  return whole && handleSoupFile(directory, "AREAS", deleteFiles);
}

}  // namespace kestrune
