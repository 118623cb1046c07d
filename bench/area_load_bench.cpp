// Loading a SOUP or Bluewave packet of many areas through the real program
// against unzip alone.
//
//   bench-area_load_bench soup|bluewave [AREAS [MESSAGES]]   (default 3000 and 2)
//
// Makes a packet of that many areas with that many short messages each,
// their names in another order than their numbers, packs it with the real
// zip, times unzip of it into an empty directory, then runs the reader in
// scripted mode (Load Packet, the file; the run ends when the load has).
// Both figures are whole processes, start-up included. KESTRUNE_BENCH_READER
// names another build of the reader to time; KESTRUNE_BENCH_ROUNDS how many
// times each run is timed (3).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace fs = std::filesystem;
using kestrune::bench::median;
using kestrune::bench::Run;
using kestrune::bench::runProgram;
using kestrune::bench::writeFile;

namespace {

// Area n's name: unique, and in name order far from number order.
std::string areaName(int n, int areas) { return "area." + std::to_string((static_cast<long>(n) * 7919) % areas); }

std::string mailMessage(int area, int n) {
  return "From: writer" + std::to_string(n) + "@example.org\nNewsgroups: " + std::to_string(area) +
         "\nSubject: Topic " + std::to_string(n) + "\nDate: Mon, 5 Jan 98 10:07:00 GMT\n\nA short message " +
         std::to_string(n) + " of area " + std::to_string(area) + ".\nIts second line.\n";
}

std::vector<std::string> makeSoupPacket(const fs::path& dir, int areas, int messages) {
  std::string list;
  std::vector<std::string> names = {"AREAS"};
  for (int a = 0; a < areas; ++a) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08d", a);
    list += std::string(prefix) + "\t" + areaName(a, areas) + "\tun\n";
    std::string file;
    for (int m = 0; m < messages; ++m) {
      const std::string text = mailMessage(a, m);
      file += "#! rnews " + std::to_string(text.size()) + "\n" + text;
    }
    writeFile(dir / (std::string(prefix) + ".MSG"), file);
    names.push_back(std::string(prefix) + ".MSG");
  }
  writeFile(dir / "AREAS", list);
  return names;
}

void put(std::string& record, std::size_t at, const std::string& text) { record.replace(at, text.size(), text); }
void putLong(std::string& record, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::vector<std::string> makeBluewavePacket(const fs::path& dir, int areas, int messages) {
  std::string inf(1230, '\0');
  inf[0] = 3;
  put(inf, 76, "Bench Reader");
  put(inf, 192, "Bench Sysop");
  put(inf, 235, "Bench Wave BBS");
  put(inf, 987, "BENCH");
  std::string mix, fti, dat;
  for (int a = 0; a < areas; ++a) {
    std::string area(80, '\0');
    put(area, 0, std::to_string(a));
    put(area, 6, "TAG" + std::to_string(a));
    put(area, 27, areaName(a, areas));
    inf += area;
    std::string record(14, '\0');
    put(record, 0, std::to_string(a));
    putLong(record, 6, static_cast<std::uint32_t>(messages), 2);
    putLong(record, 10, static_cast<std::uint32_t>(fti.size()), 4);
    mix += record;
    for (int m = 0; m < messages; ++m) {
      const std::string text = " A short message " + std::to_string(m) + " of area " + std::to_string(a) +
                               ".\r\nIts second line.\r\n";
      std::string header(186, '\0');
      put(header, 0, "Writer " + std::to_string(m));
      put(header, 36, "All");
      put(header, 72, "Topic " + std::to_string(m));
      put(header, 144, "16 Mar 24  10:10");
      putLong(header, 170, static_cast<std::uint32_t>(dat.size()), 4);
      putLong(header, 174, static_cast<std::uint32_t>(text.size()), 4);
      fti += header;
      dat += text;
    }
  }
  writeFile(dir / "BENCH.INF", inf);
  writeFile(dir / "BENCH.MIX", mix);
  writeFile(dir / "BENCH.FTI", fti);
  writeFile(dir / "BENCH.DAT", dat);
  return {"BENCH.INF", "BENCH.MIX", "BENCH.FTI", "BENCH.DAT"};
}

Run runReader(const std::string& reader, const fs::path& home, const fs::path& script, const fs::path& packet) {
  fs::remove_all(home);
  fs::create_directories(home);
  fs::copy_file(packet, home / packet.filename());
  return runProgram({reader, "--headless", "--script", script.string()}, {"KESTRUNE_HOME=" + home.string(), "DISPLAY="});
}

}  // namespace

int main(int argc, char** argv) {
  const bool soup = argc < 2 || std::strcmp(argv[1], "bluewave") != 0;
  const int areas = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int messages = argc > 3 ? std::atoi(argv[3]) : 2;
  const char* other = std::getenv("KESTRUNE_BENCH_READER");
  const std::string reader = other && *other ? other : KESTRUNE_READER;
  const fs::path root = fs::temp_directory_path() / ("kestrune-area-bench-" + std::to_string(getpid()));
  const fs::path packetDir = root / "packet";
  fs::create_directories(packetDir);
  const std::vector<std::string> names =
      soup ? makeSoupPacket(packetDir, areas, messages) : makeBluewavePacket(packetDir, areas, messages);
  const std::string packetName = soup ? "NEWS.ZIP" : "BENCH.ZIP";
  const fs::path packet = root / packetName;
  // zip reads the names from its input: thousands of them would not fit a
  // command line.
  std::string list;
  for (const std::string& name : names) list += name + "\n";
  writeFile(root / "names", list);
  const std::string zip = "cd '" + packetDir.string() + "' && zip -q '" + packet.string() + "' -@ < '" +
                          (root / "names").string() + "'";
  if (std::system(zip.c_str()) != 0) {
    std::fprintf(stderr, "zip failed\n");
    return 1;
  }
  // The script ends with the load: the window closes once the program is
  // done with it, however long it takes. What it stored is checked after.
  // The wait costs nothing once the packet is in; it spans the unpack for
  // earlier readers, which took waiting for the archiver for idling.
  writeFile(root / "load.krs", "key L\ntype " + packetName + "\nkey Enter\nwait 2000\n");
  writeFile(root / "quit.krs", "wait 300\n");
  std::vector<double> unzipTimes, loadTimes, baseTimes, createTimes, removeTimes;
  std::uintmax_t areaBytes = 0;
  for (int round = 0; round < kestrune::bench::benchRounds(); ++round) {
    fs::remove_all(root / "unzipped");
    fs::create_directories(root / "unzipped");
    unzipTimes.push_back(runProgram({"unzip", "-q", packet.string(), "-d", (root / "unzipped").string()}, {}).seconds);
    const Run load = runReader(reader, root / "home", root / "load.krs", packet);
    std::error_code error;
    const auto stored = fs::file_size(root / "home" / "WORK" / "SYSTEM.DAT", error);
    if (load.status != 0 || error || stored < static_cast<std::uintmax_t>(areas) * 11) {
      std::fprintf(stderr, "the scripted load failed (status %d)\n", load.status);
      return 1;
    }
    loadTimes.push_back(load.seconds);
    areaBytes = 0;
    for (const auto& e : fs::directory_iterator(root / "home" / "WORK")) {
      if (e.is_regular_file() && e.path().filename() != "SYSTEM.DAT") areaBytes += e.file_size();
    }
    // Under any load: the reader's start, one file per area, and for SOUP
    // reading and removing as many unpacked files.
    fs::remove_all(root / "home");
    fs::create_directories(root / "home");
    baseTimes.push_back(runProgram({reader, "--headless", "--script", (root / "quit.krs").string()},
                                   {"KESTRUNE_HOME=" + (root / "home").string(), "DISPLAY="})
                            .seconds);
    const kestrune::bench::FileFloor files =
        kestrune::bench::fileFloor(root / "floor", areas, static_cast<std::size_t>(areaBytes / areas));
    createTimes.push_back(files.createSeconds);
    removeTimes.push_back(files.readSeconds + files.removeSeconds);
  }
  std::printf("packet: %s, %d areas of %d messages, %.1f MB packed\n", soup ? "SOUP" : "Bluewave", areas, messages,
              static_cast<double>(fs::file_size(packet)) / 1e6);
  std::printf("unzip alone:          %.3f s\n", median(unzipTimes));
  std::printf("reader with the load: %.3f s (start-up included)\n", median(loadTimes));
  std::printf("reader / unzip:       %.2f (target 2.00)\n", median(loadTimes) / median(unzipTimes));
  const double floorSeconds =
      median(unzipTimes) + median(baseTimes) + median(createTimes) + (soup ? median(removeTimes) : 0.0);
  char removal[96] = "";
  if (soup) std::snprintf(removal, sizeof removal, " + as many unpacked files read and removed %.3f s", median(removeTimes));
  std::printf("floor:                %.3f s = %.2f unzip (unzip + reader start %.3f s + %d area files created %.3f s%s)\n",
              floorSeconds, floorSeconds / median(unzipTimes), median(baseTimes), areas, median(createTimes), removal);
  kestrune::bench::removeBenchDirectory(root);
  return 0;
}
