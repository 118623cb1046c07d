// The summary reader on arbitrary bytes: no crash, no hang, and what it
// promises of its entries, its views and the request file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "reading/summary_index.h"

using namespace kestrune;

namespace {

using kestrune::fuzzing::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SummaryList list = parseSummary(std::string_view(reinterpret_cast<const char*>(data), size));
  std::int32_t headers = 0;
  std::size_t messages = 0;
  for (SummaryEntry& e : list.entries) {
    check(e.text.size() <= static_cast<std::size_t>(kSummaryLineBytes));
    if (e.entryState == SummaryHeader) {
      check(e.entryArea == headers++ && e.number == 0);
      continue;
    }
    check(e.entryArea == kSummaryNoArea || e.entryArea < list.areaCount);
    check(e.text.find_first_of("\r\n") == std::string::npos);
    if (e.entryArea != kSummaryNoArea) ++messages;
    e.entryState = SummaryMarked;
  }
  check(headers == list.areaCount);
  std::size_t viewed = 0;
  for (std::int32_t area = 0; area < list.areaCount && area < 64; ++area) {
    const SummaryView view = buildSummaryView(list, area);
    for (const std::int32_t i : view.entries) {
      check(i >= 0 && static_cast<std::size_t>(i) < list.entries.size());
      check(list.entries[static_cast<std::size_t>(i)].entryArea == area);
    }
    viewed += view.entries.size();
  }
  if (list.areaCount <= 64) check(viewed == messages);
  // Every marked entry of an area is one line of the request, and each area
  // with one adds an empty line and a header.
  const std::string request = summaryRequestText(list);
  check(request.empty() || (request.front() == '\n' && request.back() == '\n'));
  return 0;
}
