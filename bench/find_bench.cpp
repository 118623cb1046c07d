// Find over a large packet through the real program against grep over the
// same texts as plain files.
//
//   bench-find_bench [MESSAGES [AREAS [colour]]]   (default 20000 and 50)
//
// Writes a loaded packet of that many messages of about 2 KB (plain ASCII
// lines under 80 columns) in that many areas straight into a reader home,
// one message in 50 holding the word searched for once, and the same texts
// as one file each. Times `grep -r -c -F -i` over the files, a scripted run
// of the reader that opens Find, searches and quits, and a run that only
// opens Find and quits; the search is the difference. The count the reader
// found (FIND.DAT) must equal the number of files grep counts a match in.
// With "colour" every message starts with an ANSI colour sequence, so that
// every one has to be decoded: the slowest case there is.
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

namespace fs = std::filesystem;

namespace {

constexpr const char* kWord = "needle";
constexpr int kEveryNth = 50;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le(std::uint32_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

// About 2 KB in lines of up to 72 characters, CR after each line; the word
// once in the middle of every 50th message.
bool colourEverywhere = false;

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
  bool planted = n % kEveryNth != 0;
  while (text.size() < 2000) {
    seed = seed * 1664525u + 1013904223u;
    std::string word = kVocabulary[(seed >> 16) % kCount];
    if (!planted && text.size() > 1000) {
      word = kWord;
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

std::string record(const std::string& subject, const std::string& text) {
  const std::string strings = counted("All") + counted("Some Writer") + counted(subject);
  return le(static_cast<std::uint32_t>(10 + strings.size() + text.size()), 4) + le(0, 2) + le(0, 2) + le(0, 2) + strings +
         text;
}

std::string systemHeader() {
  std::string strings = counted("BENCH") + counted("Benchmark BBS");
  for (int i = 0; i < 8; ++i) strings += counted("");
  return le(static_cast<std::uint32_t>(8 + strings.size()), 4) + le(0, 4) + strings;
}

std::string areaRecord(const std::string& name, int number, int count) {
  const std::string tail = counted(name) + counted("");
  return static_cast<char>(10 + tail.size()) + std::string(1, '\0') + le(static_cast<std::uint32_t>(number), 4) +
         le(static_cast<std::uint32_t>(count), 4) + tail;
}

// The packet in home/WORK and the texts as files in texts/, LF line ends.
void makePacket(const fs::path& home, const fs::path& texts, int messages, int areas) {
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::string system = systemHeader();
  std::vector<std::string> files(static_cast<std::size_t>(areas));
  std::vector<int> counts(static_cast<std::size_t>(areas), 0);
  for (int n = 0; n < messages; ++n) {
    const int area = n % areas;
    const std::string text = messageText(n);
    files[static_cast<std::size_t>(area)] += record("Topic " + std::to_string(n % 400), text);
    ++counts[static_cast<std::size_t>(area)];
    const fs::path dir = texts / ("area" + std::to_string(area));
    fs::create_directories(dir);
    std::string plain = text;
    std::replace(plain.begin(), plain.end(), '\r', '\n');
    writeFile(dir / ("msg" + std::to_string(n) + ".txt"), plain);
  }
  for (int a = 0; a < areas; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(a + 1));
    writeFile(home / "WORK" / name, files[static_cast<std::size_t>(a)]);
    system += areaRecord("Area " + std::to_string(a), a + 1, counts[static_cast<std::size_t>(a)]);
  }
  writeFile(home / "WORK" / "SYSTEM.DAT", system);
}

double secondsOf(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  const kestrune::bench::Run run = kestrune::bench::runProgram(args, environment);
  // grep answers 1 when it matched nothing.
  if (run.status != 0 && run.status != 1) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), run.status);
    std::exit(1);
  }
  return run.seconds;
}

// The number of files grep counts at least one matching line in.
int filesGrepMatches(const fs::path& texts) {
  const std::string command = "grep -r -c -F -i " + std::string(kWord) + " '" + texts.string() + "' | grep -vc ':0$'";
  FILE* pipe = popen(command.c_str(), "r");
  int count = -1;
  if (pipe && std::fscanf(pipe, "%d", &count) != 1) count = -1;
  if (pipe) pclose(pipe);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int areas = argc > 2 ? std::atoi(argv[2]) : 50;
  colourEverywhere = argc > 3 && std::string(argv[3]) == "colour";
  const fs::path root = fs::temp_directory_path() / ("kestrune-find-bench-" + std::to_string(getpid()));
  const fs::path home = root / "home", texts = root / "texts";
  makePacket(home, texts, messages, areas);
  writeFile(root / "search.krs", "key f\nkey n\ntype " + std::string(kWord) + "\nkey Enter\nkey Home\n");
  writeFile(root / "open.krs", "key f\nkey Home\n");
  const std::vector<std::string> environment = {"KESTRUNE_HOME=" + home.string(), "DISPLAY="};
  std::vector<double> grepTimes, searchTimes, openTimes;
  for (int round = 0; round < 5; ++round) {
    grepTimes.push_back(secondsOf({"grep", "-r", "-c", "-F", "-i", kWord, texts.string()}, {}));
    openTimes.push_back(secondsOf({KESTRUNE_READER, "--headless", "--script", (root / "open.krs").string()}, environment));
    searchTimes.push_back(
        secondsOf({KESTRUNE_READER, "--headless", "--script", (root / "search.krs").string()}, environment));
  }
  const auto found = fs::file_size(home / "WORK" / "SYSTEMS" / "FIND.DAT") / 70 - 1;
  const double grepSeconds = kestrune::bench::median(grepTimes);
  const double searchSeconds = kestrune::bench::median(searchTimes) - kestrune::bench::median(openTimes);
  std::printf("packet: %d messages of about 2 KB in %d areas%s\n", messages, areas,
              colourEverywhere ? ", each with a colour sequence" : "");
  std::printf("grep -r -c -F -i:        %.3f s, a match in %d files\n", grepSeconds, filesGrepMatches(texts));
  std::printf("reader, Find opened:     %.3f s\n", kestrune::bench::median(openTimes));
  std::printf("reader, with the search: %.3f s, %ju matches\n", kestrune::bench::median(searchTimes), static_cast<std::uintmax_t>(found));
  std::printf("search / grep:           %.2f (target 3.00)\n", searchSeconds / grepSeconds);
  fs::remove_all(root);
  return 0;
}
