// Storing an import's messages through storeMessage, next to writing the
// same bytes with one buffered stream per area file on POSIX calls; loading
// and sorting a large area next to reading its file alone; and the memory a
// loaded area holds.
//
//   bench-message_base_bench [messages] [areas] [messages in the loaded area] [scratch directory]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/directories.h"
#include "packets/qwk/messages_dat.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"

using namespace kestrune;

namespace {

namespace fs = std::filesystem;

// The step's own result goes out through ok, since the return value is the time. Each call
// overwrites ok, so it tells only of the latest step.
double secondsOf(const std::function<bool()>& step, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// About 2 KB of text in lines of up to 79 characters, with the QWK line
// separator where a packet has it.
std::string messageText(std::mt19937& random) {
  std::string text;
  // The target is 1800 to 2299 bytes, and the last line is finished past it: lines are 20 to 78
  // letters plus the separator, so a text ends at 2377 bytes at most.
  const std::size_t size = 1800 + random() % 500;
  while (text.size() < size) {
    const std::size_t line = 20 + random() % 59;
    for (std::size_t i = 0; i < line; ++i) text += static_cast<char>('a' + random() % 26);
    text += static_cast<char>(0xE3);
  }
  return text;
}

// Draws a header and its text from the shared generator, so each call moves the sequence on for
// the next. subjects is a divisor and must be at least 1.
MessageHeader messageHeader(std::mt19937& random, int subjects) {
  MessageHeader h;
  h.status = 0;
  // Packed as a DOS date: years since 1980 times 512, month times 32, day. 4 March 1995 is 15 *
  // 512 + 3 * 32 + 4 = 7780. Days stop at 28, so that every month has them.
  h.date = static_cast<std::uint16_t>((1990 + random() % 30 - 1980) * 512 + (1 + random() % 12) * 32 + 1 + random() % 28);
  // Hours times 64 plus minutes: 21:05 is 21 * 64 + 5 = 1349.
  h.time = static_cast<std::uint16_t>((random() % 24) * 64 + random() % 60);
  h.toName = "All";
  h.fromName = "Author " + std::to_string(random() % 500);
  // The two spellings differ only in case, so one subject number turns up in both forms and the
  // sort meets subjects that are equal but for case.
  h.subject = (random() % 2 ? "Re: subject " : "RE: SUBJECT ") + std::to_string(random() % subjects);
  h.text = messageText(random);
  return h;
}

// The bytes storeMessage writes for a header.
std::string recordOf(const MessageHeader& h) {
  auto le = [](std::string& out, std::uint32_t v, int n) {
    // Low byte first: 0x1234 in two bytes becomes 34 12.
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string out;
  // The length counts itself: 4 bytes for it, 6 for status, date and time, and 3 for the count
  // bytes of the strings make 13. With "All", "Author 7", "Re: subject 5" and 2000 bytes of text
  // it is 13 + 3 + 8 + 13 + 2000 = 2037.
  le(out, static_cast<std::uint32_t>(13 + h.toName.size() + h.fromName.size() + h.subject.size() + h.text.size()), 4);
  le(out, h.status, 2);
  le(out, h.date, 2);
  le(out, h.time, 2);
  for (const std::string* s : {&h.toName, &h.fromName, &h.subject}) out += static_cast<char>(s->size()) + *s;
  // One byte replaces one byte, so the length already written still holds.
  for (char c : h.text) out += c == static_cast<char>(0xE3) ? '\r' : c;
  return out;
}

// Builds the packet from nothing: header, areas with a count of 0, the area sort, then the
// messages dealt to the areas in turn, and the system image last. All of it falls within the
// measured time.
bool importThroughStoreMessage(std::vector<MessageHeader>& messages, int areas) {
  clearSystemRecord();
  systemRecord.packetId = "BENCH";
  if (!writeSystemHeader()) return false;
  for (int a = 0; a < areas; ++a) {
    if (!appendArea("Area " + std::to_string(a), "", a, 0)) return false;
  }
  if (!sortAreas()) return false;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto number = static_cast<std::int32_t>(i % static_cast<std::size_t>(areas));
    std::int32_t position = -1;
    std::string name;
    // Sorting may have moved the areas, so the position is looked up from the number for each
    // message and made current before storing.
    findAreaByNumber(number, position, name);
    messageBase.currentArea = position;
    if (!storeMessage(messages[i], number, appendQwkText)) return false;
  }
  return writeSystemImage();
}

// One 64 KB buffer per area file, written with write(2).
bool importOnPosix(const std::vector<std::string>& records, int areas, const fs::path& dir) {
  constexpr std::size_t kBuffer = 65536;
  std::vector<int> fds;
  std::vector<std::string> buffers(static_cast<std::size_t>(areas));
  for (int a = 0; a < areas; ++a) {
    char name[16];
    // Hexadecimal names, as the message base gives its area files: area 10 is A.DAT. main pairs
    // the files of both imports by these names.
    std::snprintf(name, sizeof name, "%X.DAT", a);
    fds.push_back(::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fds.back() < 0) return false;
  }
  // A short write counts as a failure. An empty buffer passes, as writing 0 bytes returns 0.
  auto drain = [&](std::size_t a) {
    const std::string& b = buffers[a];
    const bool ok = ::write(fds[a], b.data(), b.size()) == static_cast<ssize_t>(b.size());
    buffers[a].clear();
    return ok;
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t a = i % static_cast<std::size_t>(areas);
    buffers[a] += records[i];
    // The check comes after the append, so a buffer can pass 64 KB by part of a record and records
    // are never split between two writes.
    if (buffers[a].size() >= kBuffer && !drain(a)) return false;
  }
  bool ok = true;
  // ok stands last in the chain, so that a failure in one file does not keep the later ones from
  // being drained and closed.
  for (std::size_t a = 0; a < fds.size(); ++a) ok = drain(a) && ::close(fds[a]) == 0 && ok;
  return ok;
}

// Removes only the files directly in the directory; WORK's SYSTEMS subdirectory stays for the next
// round.
void clearWork(const fs::path& work) {
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.is_regular_file()) fs::remove(entry.path());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int areas = argc > 2 ? std::atoi(argv[2]) : 50;
  const int areaMessages = argc > 3 ? std::atoi(argv[3]) : 20000;
  // This directory is removed whole at the end, with anything it held before, so an argument
  // should name one kept for the benchmark.
  const fs::path scratch = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / ("kr-mbbench-" + std::to_string(getpid()));
  const fs::path work = scratch / "WORK";
  fs::create_directories(work / "SYSTEMS");
  const fs::path posixDir = scratch / "POSIX";
  fs::create_directories(posixDir);
  setenv("KESTRUNE_HOME", scratch.c_str(), 1);
  platform::initDrives();
  // The DOS names of the directories made above: C:\WORK\0.DAT and work / "0.DAT" are the same
  // file, which the size checks below rely on.
  workDirectory = "C:\\WORK\\";
  systemsDirectory = "C:\\WORK\\SYSTEMS\\";
  initMessageBase();

  std::mt19937 random(2024);
  // Messages and their finished records are made before any timing, so neither import is charged
  // for generating text, nor the POSIX one for building records.
  std::vector<MessageHeader> messages;
  std::vector<std::string> records;
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    messages.push_back(messageHeader(random, 2000));
    records.push_back(recordOf(messages.back()));
    bytes += records.back().size();
  }
  std::printf("%d messages into %d areas, %.1f MB of records\n", count, areas, bytes / 1e6);

  bool ok = false;
  // The fastest round counts, as it is the least disturbed by other work on the host; 1e9 gives
  // way to the first time measured.
  double best = 1e9, posixBest = 1e9;
  for (int round = 0; round < 3; ++round) {
    // Emptied outside the timed step, so that every round creates its files anew.
    clearWork(work);
    best = std::min(best, secondsOf([&] { return importThroughStoreMessage(messages, areas); }, ok));
    if (!ok) return std::printf("storing failed\n"), 1;
    clearWork(posixDir);
    posixBest = std::min(posixBest, secondsOf([&] { return importOnPosix(records, areas, posixDir); }, ok));
    if (!ok) return std::printf("posix writing failed\n"), 1;
  }
  for (int a = 0; a < areas; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "%X.DAT", a);
    // The ratio means something only if both sides wrote as much. Sizes are compared, not
    // contents.
    if (fs::file_size(work / name) != fs::file_size(posixDir / name)) return std::printf("files differ\n"), 1;
  }
  std::printf("storeMessage import     %8.3f s   posix buffered streams %8.3f s   ratio %.2f\n", best, posixBest,
              best / posixBest);

  // One large area: loadArea with its sort, next to reading the file alone.
  clearWork(work);
  messages.clear();
  // By default 20000 messages share 2000 subjects, about ten to each, so the sort has threads to
  // group.
  for (int i = 0; i < areaMessages; ++i) messages.push_back(messageHeader(random, areaMessages / 10));
  // A single area gets number 0, hence 0.DAT below.
  if (!importThroughStoreMessage(messages, 1)) return std::printf("storing failed\n"), 1;
  loadSystem(AreasWithMessages);
  const std::uintmax_t fileSize = fs::file_size(work / "0.DAT");
  std::vector<char> buffer(fileSize);
  double readBest = 1e9, loadBest = 1e9, sortBest = 1e9;
  for (int round = 0; round < 5; ++round) {
    readBest = std::min(readBest, secondsOf([&] {
                          platform::FileChannel in;
                          return in.openInput("C:\\WORK\\0.DAT") &&
                                 in.read(buffer.data(), static_cast<std::int32_t>(fileSize)) == static_cast<std::int32_t>(fileSize);
                        }, ok));
    messageBase.currentArea = 0;
    loadBest = std::min(loadBest, secondsOf([&] {
                          loadArea();
                          // The count shows that every message stored was loaded; a wrong one ends
                          // the benchmark.
                          return messageBase.messageList.size() == static_cast<std::size_t>(areaMessages);
                        }, ok));
    if (!ok) return std::printf("loading failed\n"), 1;
    // Sorts the list loadArea has just left, so it excludes reading the file.
    sortBest = std::min(sortBest, secondsOf([] { sortMessages(); return true; }, ok));
  }
  std::printf("loadArea of %d messages %8.3f s   (sort alone %.3f s)   reading the file alone %8.3f s\n", areaMessages,
              loadBest, sortBest, readBest);
  // Capacity rather than size, since that is what stays allocated; an entry of the message list
  // counts as 4 bytes.
  const double held = messageBase.areaImage.bytes.capacity() + messageBase.messageList.capacity() * 4.0;
  // An estimate, not a measurement: 20000 messages add 480000 bytes while sorting.
  const double sortPeak = held + areaMessages * 24.0;  // the keys and, while threads are named, a pointer each
  std::printf("memory: area file %.1f MB, system image %d bytes; held %.1f MB (%.2f x), while sorting %.1f MB (%.2f x)\n",
              fileSize / 1e6, messageBase.systemSize, held / 1e6, held / (fileSize + messageBase.systemSize),
              sortPeak / 1e6, sortPeak / (fileSize + messageBase.systemSize));
  resetMessageBase();
  fs::remove_all(scratch);
  return 0;
}
