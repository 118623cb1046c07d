// A loaded packet written straight into a reader home for the benchmarks:
// SYSTEM.DAT's header and area records and the message records of the area
// files, byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_run.h"

namespace kestrune::bench {

inline std::string le(std::uint32_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

inline std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

inline std::string messageRecord(const std::string& subject, std::uint16_t date, std::uint16_t time, const std::string& text) {
  const std::string strings = counted("All") + counted("Some Writer") + counted(subject);
  return le(static_cast<std::uint32_t>(10 + strings.size() + text.size()), 4) + le(0, 2) + le(date, 2) + le(time, 2) +
         strings + text;
}

inline std::string systemHeader() {
  std::string strings = counted("BENCH") + counted("Benchmark BBS");
  for (int i = 0; i < 8; ++i) strings += counted("");
  return le(static_cast<std::uint32_t>(8 + strings.size()), 4) + le(0, 4) + strings;
}

inline std::string areaRecord(const std::string& name, int number, int count) {
  const std::string tail = counted(name) + counted("");
  return static_cast<char>(10 + tail.size()) + std::string(1, '\0') + le(static_cast<std::uint32_t>(number), 4) +
         le(static_cast<std::uint32_t>(count), 4) + tail;
}

// The subject, date and time of the nth message: threads that run through
// the packet, some subjects the beginnings of others, in case variants, and
// dates and times that repeat, so that a message list holds ties.
struct BenchHeader {
  std::string subject;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

inline BenchHeader benchHeader(int n) {
  BenchHeader h;
  const int thread = (n * 7919) % 997;
  h.subject = (n % 3 == 0 ? "Re: Topic " : n % 3 == 1 ? "TOPIC " : "topic ") + std::to_string(thread);
  if (n % 5 == 0) h.subject += " and more";
  h.date = static_cast<std::uint16_t>((10 + n % 7) * 512 + (1 + n % 12) * 32 + 1 + n % 28);
  h.time = static_cast<std::uint16_t>((n % 24) * 64 + n % 3);
  return h;
}

}  // namespace kestrune::bench
