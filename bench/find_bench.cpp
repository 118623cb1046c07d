// Find over a large packet through the real program against grep over the
// same texts in one file, each as a whole process, start-up included.
//
//   bench-find_bench [MESSAGES [AREAS [colour [READER]]]]   (default 20000 and 50)
//
// Writes a loaded packet of that many messages of about 2 KB (plain ASCII
// lines under 80 columns) in that many areas straight into a reader home,
// and the same texts one after the other in one file. For a rare word (in
// one message of 1000) and a common one (in most messages) it times
// `grep -c -F -i WORD` over that file, a scripted run of the reader that
// opens Find, searches and quits, and a run that only opens Find and quits,
// with the peak size of each. The number of results the reader found
// (FIND.DAT) must be the number of lines grep counts, up to the 999 that
// Find keeps. With "colour" every message starts with an ANSI colour
// sequence, so that no text is the bytes it shows. READER runs another
// build of the reader on the same packet.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/bench_run.h"

namespace fs = std::filesystem;
using namespace kestrune::bench;

namespace {

constexpr const char* kRareWord = "needle";
constexpr const char* kCommonWord = "modem";
constexpr int kRareEvery = 1000;
constexpr int kMostResults = 999;

bool colourEverywhere = false;

// About 2 KB in lines of up to 72 characters, CR after each line; the rare
// word once in the middle of every 1000th message.
std::string messageText(int n) {
  static const char* const kVocabulary[] = {
      "modem", "board", "sysop", "packet", "reply", "message", "area", "download", "upload", "offline",
      "reader", "door", "mail", "echo", "baud", "caller", "file", "bulletin", "quote", "thread", "node",
      "zone", "network", "weekend", "evening", "problem", "question", "answer", "thanks", "everyone",
      "computer", "printer", "keyboard", "screen", "colour", "archive", "transfer", "protocol", "phone",
      "line", "local", "club", "meeting", "the", "and", "of", "to", "in", "is", "that", "it", "was", "for"};
  constexpr std::uint32_t kCount = sizeof kVocabulary / sizeof kVocabulary[0];
  std::uint32_t seed = static_cast<std::uint32_t>(n) * 2246822519u + 7u;
  std::string text = colourEverywhere ? "\x1b[1;32m" : "", line;
  bool planted = n % kRareEvery != 0;
  while (text.size() < 2000) {
    seed = seed * 1664525u + 1013904223u;
    std::string word = kVocabulary[(seed >> 16) % kCount];
    if (!planted && text.size() > 1000) {
      word = kRareWord;
      planted = true;
    }
    if (line.size() + 1 + word.size() > 72) {
      text += line + "\r";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + "\r";
}

struct Packet {
  std::uintmax_t largestAreaFile = 0;
  std::uintmax_t textBytes = 0;
};

// The packet in home/WORK and the texts in one file, LF line ends.
Packet makePacket(const fs::path& home, const fs::path& texts, int messages, int areas) {
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::string system = systemHeader();
  std::vector<std::string> files(static_cast<std::size_t>(areas));
  std::vector<int> counts(static_cast<std::size_t>(areas), 0);
  std::ofstream all(texts, std::ios::binary | std::ios::trunc);
  Packet packet;
  for (int n = 0; n < messages; ++n) {
    const int area = n % areas;
    const std::string text = messageText(n);
    const BenchHeader h = benchHeader(n);
    files[static_cast<std::size_t>(area)] += messageRecord(h.subject, h.date, h.time, text);
    ++counts[static_cast<std::size_t>(area)];
    std::string plain = text;
    std::replace(plain.begin(), plain.end(), '\r', '\n');
    all.write(plain.data(), static_cast<std::streamsize>(plain.size()));
    packet.textBytes += plain.size();
  }
  for (int a = 0; a < areas; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(a + 1));
    writeFile(home / "WORK" / name, files[static_cast<std::size_t>(a)]);
    packet.largestAreaFile = std::max<std::uintmax_t>(packet.largestAreaFile, files[static_cast<std::size_t>(a)].size());
    system += areaRecord("Area " + std::to_string(a), a + 1, counts[static_cast<std::size_t>(a)]);
  }
  writeFile(home / "WORK" / "SYSTEM.DAT", system);
  return packet;
}

fs::path outputFile;

Run checked(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  const Run run = runProgram(args, environment, outputFile.c_str());
  // grep answers 1 when it matched nothing.
  if (run.status != 0 && run.status != 1) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), run.status);
    std::exit(1);
  }
  return run;
}

// The median time of five runs and the largest peak size among them.
struct Timing {
  double seconds = 0;
  long peakKb = 0;
};

Timing timed(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<double> seconds;
  long peak = 0;
  for (int round = 0; round < 5; ++round) {
    const Run run = checked(args, environment);
    seconds.push_back(run.seconds);
    peak = std::max(peak, run.peakKb);
  }
  return {median(seconds), peak};
}

int linesGrepCounts(const char* word, const fs::path& texts) {
  const std::string command = "grep -c -F -i " + std::string(word) + " '" + texts.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  int count = -1;
  if (pipe && std::fscanf(pipe, "%d", &count) != 1) count = -1;
  if (pipe) pclose(pipe);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int areas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  colourEverywhere = argc > 3 && std::string(argv[3]) == "colour";
  const std::string reader = argc > 4 ? argv[4] : KESTRUNE_READER;
  const fs::path root = fs::temp_directory_path() / ("kestrune-find-bench-" + std::to_string(getpid()));
  const fs::path home = root / "home", texts = root / "texts.txt";
  const Packet packet = makePacket(home, texts, messages, areas);
  outputFile = root / "output.txt";
  const std::vector<std::string> environment = {"KESTRUNE_HOME=" + home.string(), "DISPLAY="};
  writeFile(root / "open.krs", "key f\nkey Home\n");
  const Timing opened = timed({reader, "--headless", "--script", (root / "open.krs").string()}, environment);
  const double budgetMb = 2.0 * static_cast<double>(packet.largestAreaFile) / (1 << 20) + 16;
  std::printf("packet: %d messages of about 2 KB in %d areas%s; texts %.1f MB, largest area file %.1f MB\n", messages,
              areas, colourEverywhere ? ", each with a colour sequence" : "", packet.textBytes / 1048576.0,
              packet.largestAreaFile / 1048576.0);
  std::printf("reader, Find opened:        %.3f s, peak %.1f MB (budget %.1f MB)\n", opened.seconds,
              opened.peakKb / 1024.0, budgetMb);
  for (const char* word : {kRareWord, kCommonWord}) {
    writeFile(root / "search.krs", "key f\nkey n\ntype " + std::string(word) + "\nkey Enter\nkey Home\n");
    const Timing grep = timed({"grep", "-c", "-F", "-i", word, texts.string()}, {});
    const Timing search = timed({reader, "--headless", "--script", (root / "search.krs").string()}, environment);
    const auto found = static_cast<int>(fs::file_size(home / "WORK" / "SYSTEMS" / "FIND.DAT") / 70 - 1);
    const int lines = linesGrepCounts(word, texts);
    std::printf("\"%s\":\n", word);
    std::printf("  grep -c -F -i, one file:  %.3f s, peak %.1f MB, %d lines\n", grep.seconds, grep.peakKb / 1024.0, lines);
    std::printf("  reader, with the search:  %.3f s, peak %.1f MB, %d results%s\n", search.seconds,
                search.peakKb / 1024.0, found, found == std::min(lines, kMostResults) ? "" : " (grep's count differs)");
    std::printf("  whole runs, reader / grep: %.2f (target 3.00); the search alone / grep: %.2f\n",
                search.seconds / grep.seconds, (search.seconds - opened.seconds) / grep.seconds);
  }
  kestrune::bench::removeBenchDirectory(root);
  return 0;
}
