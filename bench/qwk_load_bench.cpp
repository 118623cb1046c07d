// Loading a large QWK packet through the real program against unzip alone.
//
//   bench-qwk_load_bench [MESSAGES [CONFERENCES]]   (default 20000 and 50)
//
// Makes a packet of that many messages of about 1.2 KB in that many
// conferences, packs it with the real zip, times unzip of it into an empty
// directory, then runs the reader in scripted mode (Load Packet, the file,
// until the Message screen shows) with the message archive on and with it
// turned off on the Options screen, and a run that only starts and quits.
// The archive on is one that an earlier, small packet of the board began.
// The load is the scripted run less the start-and-quit run. Peak memory is the
// reader's own largest resident size. KESTRUNE_BENCH_READER names another
// build of the reader to time; KESTRUNE_BENCH_ROUNDS how many times each
// run is timed (3).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "packets/qwk/messages_dat.h"

namespace fs = std::filesystem;
using kestrune::QwkMessageFields;
using kestrune::bench::median;
using kestrune::bench::Run;
using kestrune::bench::runProgram;
using kestrune::bench::writeFile;

namespace {

// The number before the list is the highest conference number, one less than the count: for 50
// conferences it is 49, followed by the pairs 0 to 49. makePacket files messages under n %
// conferences, which gives the same range, so each message finds its conference listed here.
std::string controlDat(int conferences) {
  std::string out = "Benchmark BBS\r\nNowhere\r\n000-000-0000\r\nBench Sysop, Sysop\r\n0,BENCH\r\n";
  out += "12-01-2024,12:00:00\r\nREADER\r\n\r\n0\r\n0\r\n" + std::to_string(conferences - 1) + "\r\n";
  for (int c = 0; c < conferences; ++c) out += std::to_string(c) + "\r\nConference " + std::to_string(c) + "\r\n";
  return out + "\r\n\r\n\r\n";
}

// About 1.2 KB of text in lines of up to 70 characters, words drawn from a
// small vocabulary so that it packs about as well as real mail (3 to 4 : 1,
// not the 20 : 1 of one line repeated).
std::string messageText(int n) {
  static const char* const kWords[] = {
      "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
      "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you", "were",
      "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will", "would",
      "who", "so", "no", "modem", "board", "sysop", "packet", "reply", "message", "conference", "download",
      "upload", "offline", "reader", "door", "mail", "echo", "netmail", "baud", "callers", "files", "bulletin",
      "tagline", "quote", "thread", "subject", "node", "point", "zone", "network", "software", "version", "update",
      "weekend", "evening", "morning", "problem", "question", "answer", "thanks", "regards", "everyone", "anyone",
      "computer", "printer", "keyboard", "screen", "colour", "archive", "compressed", "transfer", "protocol",
      "zmodem", "ymodem", "busy", "signal", "phone", "line", "long", "distance", "local", "club", "meeting"};
  constexpr std::uint32_t kCount = sizeof kWords / sizeof kWords[0];
  return kestrune::bench::wordsText(kWords, kCount, static_cast<std::uint32_t>(n) * 2654435761u + 12345u) + "\r";
}

// first: the number of the first message, so that another packet of the
// same board holds other messages.
void makePacket(const fs::path& dir, int messages, int conferences, int first = 1) {
  fs::create_directories(dir);
  writeFile(dir / "CONTROL.DAT", controlDat(conferences));
  writeFile(dir / "DOOR.ID", "DOOR = Bench\r\nVERSION = 1.0\r\n");
  std::ofstream out(dir / "MESSAGES.DAT", std::ios::binary | std::ios::trunc);
  out << kestrune::qwkProducerBlock("Benchmark packet");
  for (int n = first; n < first + messages; ++n) {
    QwkMessageFields m;
    m.number = n;
    m.conference = static_cast<std::uint16_t>(n % conferences);
    m.date = "12-01-24";
    m.time = "12:00";
    m.toName = "All";
    m.fromName = "Writer " + std::to_string(n % 97);
    m.subject = "Topic " + std::to_string(n % 400);
    m.text = messageText(n);
    out << kestrune::qwkMessageBlocks(m);
  }
}

// A home made afresh for each run, from the files of setup when given.
Run runReader(const fs::path& home, const fs::path& script, const fs::path& packet, const fs::path& setup = {}) {
  fs::remove_all(home);
  fs::create_directories(home);
  if (!setup.empty()) fs::copy(setup, home, fs::copy_options::recursive);
  if (!packet.empty()) fs::copy_file(packet, home / packet.filename());
  const char* other = std::getenv("KESTRUNE_BENCH_READER");
  return runProgram({other && *other ? other : KESTRUNE_READER, "--headless", "--script", script.string()},
                    {"KESTRUNE_HOME=" + home.string(), "DISPLAY="});
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int conferences = argc > 2 ? std::atoi(argv[2]) : 50;
  const fs::path root = fs::temp_directory_path() / ("kestrune-qwk-bench-" + std::to_string(getpid()));
  const fs::path packetDir = root / "packet";
  makePacket(packetDir, messages, conferences);
  const fs::path packet = root / "BIG.QWK";
  // A small earlier packet of the same board, of other messages: the
  // archive of a user who loads packets of this board already exists.
  makePacket(root / "earlier", 100, conferences, messages + 1);
  for (const auto& [dir, zipped] : {std::pair{packetDir, packet}, std::pair{root / "earlier", root / "EARLIER.QWK"}}) {
    const std::string zip =
        "cd '" + dir.string() + "' && zip -q '" + zipped.string() + "' CONTROL.DAT DOOR.ID MESSAGES.DAT";
    if (std::system(zip.c_str()) != 0) {
      std::fprintf(stderr, "zip failed\n");
      return 1;
    }
  }
  const auto unpacked = fs::file_size(packetDir / "MESSAGES.DAT");

  writeFile(root / "load.krs", "key L\ntype BIG.QWK\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n");
  writeFile(root / "quit.krs", "wait 300\n");
  // The Options screen's archive row goes On, 90 days, 30 days, Off.
  writeFile(root / "off.krs", "key O\nclick 300 340\nclick 300 340\nclick 300 340\nclick 300 340\nkey S\n");
  if (runReader(root / "offhome", root / "off.krs", {}).status != 0) {
    std::fprintf(stderr, "turning the archive off failed\n");
    return 1;
  }
  writeFile(root / "earlier.krs", "key L\ntype EARLIER.QWK\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n");
  if (runReader(root / "onhome", root / "earlier.krs", root / "EARLIER.QWK").status != 0 ||
      !fs::exists(root / "onhome" / "ARCHIVE.DB")) {
    std::fprintf(stderr, "loading the earlier packet failed\n");
    return 1;
  }
  // Gone, so that the load of the next packet asks nothing about it.
  fs::remove(root / "onhome" / "EARLIER.QWK");
  std::vector<double> unzipTimes, loadTimes, offTimes, baseTimes, copyTimes, createTimes;
  long peakKb = 0, offPeakKb = 0;
  std::uintmax_t largestArea = 0;
  for (int round = 0; round < kestrune::bench::benchRounds(); ++round) {
    fs::remove_all(root / "unzipped");
    fs::create_directories(root / "unzipped");
    unzipTimes.push_back(runProgram({"unzip", "-q", packet.string(), "-d", (root / "unzipped").string()}, {}).seconds);
    // The import reads the messages and writes them once, into one file per
    // conference: a copy of the file by dd, and the files created, are
    // under any load.
    copyTimes.push_back(runProgram({"dd", "if=" + (root / "unzipped" / "MESSAGES.DAT").string(),
                                    "of=" + (root / "copy").string(), "bs=64k", "status=none"},
                                   {})
                            .seconds);
    fs::remove(root / "copy");
    createTimes.push_back(kestrune::bench::fileFloor(root / "floor", conferences, 0).createSeconds);
    const Run base = runReader(root / "home", root / "quit.krs", {});
    const Run off = runReader(root / "home", root / "load.krs", packet, root / "offhome");
    if (off.status != 0 || fs::exists(root / "home" / "ARCHIVE.DB")) {
      std::fprintf(stderr, "the scripted load without the archive failed (status %d)\n", off.status);
      return 1;
    }
    const Run load = runReader(root / "home", root / "load.krs", packet, root / "onhome");
    if (load.status != 0) {
      std::fprintf(stderr, "the scripted load failed (status %d)\n", load.status);
      return 1;
    }
    baseTimes.push_back(base.seconds);
    loadTimes.push_back(load.seconds);
    offTimes.push_back(off.seconds);
    peakKb = std::max(peakKb, load.peakKb);
    offPeakKb = std::max(offPeakKb, off.peakKb);
    for (const auto& e : fs::directory_iterator(root / "home" / "WORK")) {
      if (e.is_regular_file() && e.path().filename() != "SYSTEM.DAT") largestArea = std::max(largestArea, e.file_size());
    }
  }
  const double unzipSeconds = median(unzipTimes);
  const double loadSeconds = median(loadTimes) - median(baseTimes);
  const double budgetKb = 2.0 * static_cast<double>(largestArea) / 1024 + 16 * 1024;
  std::printf("packet: %d messages in %d conferences, %.1f MB unpacked, %.1f MB packed\n", messages, conferences,
              static_cast<double>(unpacked) / 1e6, static_cast<double>(fs::file_size(packet)) / 1e6);
  std::printf("unzip alone:          %.3f s\n", unzipSeconds);
  std::printf("reader start + quit:  %.3f s\n", median(baseTimes));
  std::printf("reader with the load: %.3f s (archive off: %.3f s)\n", median(loadTimes), median(offTimes));
  const double floorSeconds = unzipSeconds + median(baseTimes) + median(copyTimes) + median(createTimes);
  std::printf("floor:                %.3f s = %.2f unzip (unzip + reader start + dd of MESSAGES.DAT %.3f s"
              " + %d files created %.3f s)\n",
              floorSeconds, floorSeconds / unzipSeconds, median(copyTimes), conferences, median(createTimes));
  std::printf("load / unzip:         %.2f (start-up left out)\n", loadSeconds / unzipSeconds);
  std::printf("reader / unzip:       %.2f (start-up included; target 1.15, 1.5 at 1 000)\n",
              median(loadTimes) / unzipSeconds);
  std::printf("archive off / unzip:  %.2f (start-up included)\n", median(offTimes) / unzipSeconds);
  std::printf("archive on / off:     %.2f (target 1.20)\n", median(loadTimes) / median(offTimes));
  std::printf("peak memory:          %.1f MB, archive off %.1f MB\n", static_cast<double>(peakKb) / 1024,
              static_cast<double>(offPeakKb) / 1024);
  std::printf("memory budget:        %.1f MB (twice the largest area file, %.2f MB, + 16 MB)\n", budgetKb / 1024,
              static_cast<double>(largestArea) / 1048576);
  kestrune::bench::removeBenchDirectory(root);
  return 0;
}
