// The external archivers and the small file utilities the packet formats
// share. The reader never packs or unpacks by itself: it starts the ZIP or
// LHA program of the options, hidden, and waits for its end.
#pragma once

#include <string>

namespace kestrune {

constexpr const char* kToolSearchStart = "C:\\";
constexpr const char* kZipUnpackers = "WINZIP32.EXE|WINZIP.EXE|PKUNZIP.EXE";
constexpr const char* kZipPackers = "WINZIP32.EXE|WINZIP.EXE|PKZIP.EXE";
constexpr const char* kLhaTools = "LHA.EXE";
constexpr const char* kZipReplyArchive = "TEMP_REP.ZIP";
constexpr const char* kLhaReplyArchive = "TEMP_REP.LZH";
// Directory-search states of the tool search: 0 lists a directory's files,
// 1-19 the directory levels. Directories more than 19 levels below the
// start are not searched.
constexpr int kToolSearchStates = 20;

// Unpacks directory + fileName into the temporary directory (emptied
// first); an uncompressed SOUP directory is copied instead. False when no
// archiver is configured or found, or when the archiver (or a copy) failed:
// then the temporary directory is emptied again and "Decompression was
// unsuccessful!" has been shown. Whether a run that succeeded produced the
// expected files is for the caller to check.
bool unpackPacket(const std::string& directory, const std::string& fileName, int compression);
// Packs the files of the temporary directory into TEMP_REP.ZIP or
// TEMP_REP.LZH in the reply packet path, for the loaded system's
// compression; archivePath becomes that archive's path (uncompressed: left
// as it is, and true). False when no archiver is configured or found, or
// when it failed: then no archive is left and "Compression was
// unsuccessful!" has been shown.
bool packReplies(std::string& archivePath);
// The same for another compression, with its own status title.
bool packReplies(std::string& archivePath, int compression, const std::string& statusTitle);
// packReplies, then the archive becomes packetPath (an older file of that
// name replaced only by a whole new one) and the options are saved. True
// when the reply packet was made; false leaves the older one as it was.
bool packReplyPacket(const std::string& packetPath);
// The same for another compression (a summary request is packed as its
// summary came), with its own status title.
bool packReplyPacket(const std::string& packetPath, int compression, const std::string& statusTitle);
// The first of the "|"-separated fileNames found on the tree below
// startDirectory, depth first; when none is, the user may choose one. Leaves
// the path, or "", in toolPath. Only executable files count, and the work
// and temporary directories are never searched: a packet's files land there.
void locateTool(const std::string& startDirectory, const std::string& fileNames, std::string& toolPath);
// Walks of the tree the last locateTool made (one per name tried), and the
// directories they entered in all.
extern int toolSearchWalks;
extern int toolSearchDirectories;
// Starts the command line hidden and returns when the program has ended or
// the program is closing (the archiver is then ended). The result is
// the program's exit status (0 for success), platform::kNotStarted or
// platform::kStillRunning.
int runAndWait(const std::string& commandLine);

// The archiver command lines for a tool path; "" for no compression.
std::string unpackCommandLine(const std::string& tool, const std::string& packetPath, int compression);
std::string packCommandLine(const std::string& tool, const std::string& archivePath, int compression);

// The packed archive becomes the reply packet in one step: the output
// channel puts the new file in place only whole, so a failure leaves the old
// packet. The archive is removed once its copy is in place.
bool placeReplyArchive(const std::string& archivePath, const std::string& packetPath);
// Copies the files an uncompressed SOUP packet names in its AREAS file, and
// AREAS itself, into the temporary directory, or deletes them where they
// are. False when one of them could not be copied or deleted (AREAS is then
// left alone, the others not); true without an AREAS file.
bool collectSoupDirectory(const std::string& directory, bool deleteFiles);

}  // namespace kestrune
