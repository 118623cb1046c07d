// The message archive: how fast it answers a search and opens a result, and
// how large it is beside the texts it keeps.
//
//   bench-archive_bench [MESSAGES [PER_PACKET]]   (default 200000 and 100000)
//
// Loads packets of PER_PACKET new messages of about 1.2 KB each through the
// real program until the archive holds MESSAGES, then, in this process,
// times the first search (which indexes the words of the loads), searches of one and two words and a phrase (each the median of
// nine) and the opening of a result, and compares the database's bytes
// with the bytes of the texts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "config/directories.h"
#include "packets/qwk/messages_dat.h"
#include "packets/qwk/sample_packet.h"
#include "platform/database.h"
#include "platform/dosfs.h"
#include "reading/archive.h"

namespace fs = std::filesystem;
using kestrune::bench::median;
using kestrune::bench::runProgram;

namespace {

// Words of mail, and one word of 5 000 that each message carries: a search
// for it finds one message in 5 000.
std::string messageText(int n) {
  static const char* const kWords[] = {"the", "modem", "board", "sysop", "packet", "reply", "message", "long",
                                       "distance", "call", "files", "upload", "evening", "weekend", "thanks",
                                       "question", "network", "software", "version", "printer", "screen", "zone"};
  constexpr std::uint32_t kCount = sizeof kWords / sizeof kWords[0];
  return kestrune::bench::wordsText(kWords, kCount, static_cast<std::uint32_t>(n) * 2654435761u + 777u,
                                    "rare" + std::to_string(n % 5000) + " ") +
         " n" + std::to_string(n) + "\r";
}

std::string packet(int first, int count) {
  std::string dat = kestrune::qwkProducerBlock("Archive benchmark");
  for (int n = first; n < first + count; ++n) {
    kestrune::QwkMessageFields m;
    m.number = n + 1;
    m.date = "0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10) + "-24";
    m.time = "12:00";
    m.toName = "All";
    m.fromName = "Writer " + std::to_string(n % 97);
    m.subject = "Topic " + std::to_string(n % 400);
    m.text = messageText(n);
    dat += kestrune::qwkMessageBlocks(m);
  }
  const std::string control = "Bench BBS\r\nHere\r\n1\r\nSysop\r\n0,BENCH\r\n\r\nUSER\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain\r\n";
  return kestrune::storedZipArchive({{"CONTROL.DAT", control}, {"MESSAGES.DAT", dat}});
}

double millisecondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int perPacket = std::max(argc > 2 ? std::atoi(argv[2]) : 100000, 1);
  const fs::path root = fs::temp_directory_path() / ("kestrune-archive-bench-" + std::to_string(getpid()));
  const fs::path home = root / "home";
  fs::create_directories(home);
  std::vector<double> loads;
  for (int first = 0, round = 0; first < total; first += perPacket, ++round) {
    std::ofstream(home / "BENCH.QWK", std::ios::binary) << packet(first, std::min(perPacket, total - first));
    std::ofstream(root / "load.krs", std::ios::binary)
        << "key L\ntype BENCH.QWK\nkey Enter\n" << (round > 0 ? "key N\n" : "")
        << "expect-title Kestrune Reader - Message Viewer\n";
    const kestrune::bench::Run run =
        runProgram({KESTRUNE_READER, "--headless", "--script", (root / "load.krs").string()},
                   {"KESTRUNE_HOME=" + home.string(), "DISPLAY="});
    if (run.status != 0) {
      std::fprintf(stderr, "the load of packet %d failed (status %d)\n", round + 1, run.status);
      return 1;
    }
    loads.push_back(run.seconds);
  }
  setenv("KESTRUNE_HOME", home.string().c_str(), 1);
  kestrune::platform::initDrives();
  kestrune::resetDirectories();

  std::printf("archive: %d messages, loaded in packets of %d (median load %.2f s)\n", total, perPacket, median(loads));
  // Whether a load slows down as the archive it adds to grows.
  std::printf("loads in turn:     ");
  for (const double seconds : loads) std::printf(" %.2f", seconds);
  std::printf(" s\n");
  std::vector<kestrune::ArchiveHit> hits;
  // The loads leave their words to the first search.
  std::printf("first search (indexes the words of the loads): %.2f s\n",
              millisecondsOf([&] { kestrune::searchArchive("modem", hits); }) / 1000);
  for (const char* words : {"rare1234", "rare1234 modem", "\"long distance\"", "modem"}) {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) times.push_back(millisecondsOf([&] { kestrune::searchArchive(words, hits); }));
    std::printf("search %-18s %5zu found  %8.2f ms (target 50)\n", words, hits.size(), median(times));
  }
  std::vector<double> opens;
  kestrune::ArchivedMessage message;
  for (int i = 0; i < 9 && !hits.empty(); ++i) {
    opens.push_back(millisecondsOf([&] { kestrune::archivedMessage(hits[static_cast<std::size_t>(i) % hits.size()].id, message); }));
  }
  std::printf("open a result:      %8.2f ms (target 20)\n", median(opens));
  kestrune::platform::Database* db = kestrune::archiveDatabase();
  kestrune::platform::Statement bytes;
  double texts = 0;
  if (db && db->prepare("SELECT sum(length(text)) FROM messages", bytes) &&
      bytes.step() == kestrune::platform::StepResult::Row) {
    texts = static_cast<double>(bytes.columnInt(0));
  }
  kestrune::closeArchive();
  const double file = static_cast<double>(fs::file_size(home / "ARCHIVE.DB"));
  std::printf("size: %.1f MB for %.1f MB of text: %.2f times (target 1.5)\n", file / 1e6, texts / 1e6,
              texts > 0 ? file / texts : 0.0);
  kestrune::bench::removeBenchDirectory(root);
  return 0;
}
