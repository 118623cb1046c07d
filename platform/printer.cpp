/*
 * Settles the paper size, asks the host for its default printer, passes drawing on to a module
 * loaded on demand and hands the finished file to lp. The drawing calls share one pointer that
 * openPrintDocument fills; until then cells and page ends are ignored and closing reports an
 * error. A printout runs from open through cells and pages to close, which yields PDF bytes.
 * sendToPrinter takes a DOS path, not those bytes, so they have to be stored in a file in between.
 */
#include "platform/printer.h"

#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/hostfile.h"
#include "platform/printer_cairo.h"
#include "platform/program.h"
#include "platform/spawn.h"

namespace kestrune::platform {

namespace {

struct PaperName {
  const char* name;
  double widthInches, heightInches;
};

// Inches in a millimetre: a4's 210 mm come to about 8.27 inches, which paperNamed rounds to 2480
// dots.
constexpr double kMm = 1 / 25.4;
// Names here must be lower case, since paperNamed lowers only the name it is given. The first
// entry is also the answer for an unknown name.
const PaperName kPapers[] = {
    {"letter", 8.5, 11},          {"a4", 210 * kMm, 297 * kMm}, {"legal", 8.5, 14},
    {"a3", 297 * kMm, 420 * kMm}, {"a5", 148 * kMm, 210 * kMm}, {"b5", 176 * kMm, 250 * kMm},
    {"executive", 7.25, 10.5},    {"tabloid", 11, 17},          {"ledger", 17, 11},
    {"statement", 5.5, 8.5},      {"note", 8.5, 11},
};

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Text of nothing but blanks returns early, because npos is no valid start for substr.
std::string trimmed(const std::string& text) {
  const char* const blanks = " \t\r\n";
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

constexpr int kLpstatTimeoutMs = 5000;
// sendToPrinter's message speaks of a minute, so it has to change together with this value.
constexpr int kLpTimeoutMs = 60000;

// The drawing module, loaded by the first printout; null until then and
// after a load that failed.
const PrintDrawing* drawing = nullptr;
}  // namespace


// ---- Paper ------------------------------------------------------------------------------------

Paper paperNamed(const std::string& name, bool* known) {
  const std::string wanted = lowerAscii(trimmed(name));
  // Starting at the first entry means an empty or unknown name still yields usable dimensions;
  // only the known flag tells the difference.
  const PaperName* found = &kPapers[0];
  bool matched = false;
  for (const PaperName& p : kPapers) {
    if (wanted == p.name) {
      found = &p;
      matched = true;
    }
  }
  if (known) *known = matched;
  return {found->name, static_cast<int>(std::lround(found->widthInches * kPrinterDotsPerInch)),
          static_cast<int>(std::lround(found->heightInches * kPrinterDotsPerInch))};
}

std::string paperNameInFile(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline ends at the end of the text; at then moves past the size and
    // stops the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // With no blank in the line, find_first_of gives npos and substr keeps the whole line; "a4
    // office" gives "a4".
    return line.substr(0, line.find_first_of(" \t"));
  }
  return {};
}

Paper printerPaper() {
  const char* variable = std::getenv("PAPERSIZE");
  std::string name = variable ? trimmed(variable) : std::string();
  std::string file;
  // The file is read only when PAPERSIZE is unset or blank. A PAPERSIZE that names an unknown
  // paper does not fall back to the file but ends as Letter in paperNamed.
  if (name.empty() && readHostFile("/etc/papersize", file)) name = paperNameInFile(file);
  return paperNamed(name);
}

// ---- The printer ------------------------------------------------------------------------------

std::string defaultPrinter() {
  std::string output;
  if (runHostProgram({"lpstat", "-d"}, kLpstatTimeoutMs, &output) != 0) return {};
  // "system default destination: NAME", or "no system default destination".
  const std::size_t colon = output.rfind(": ");
  // The answer without a default has no colon followed by a space, so it ends here although lpstat
  // exited with 0.
  if (colon == std::string::npos) return {};
  const std::string name = trimmed(output.substr(colon + 2));
  // Blanks left inside the trimmed text mean it is not a single printer name, so it counts as
  // none.
  return name.find_first_of(" \t\r\n") == std::string::npos ? name : std::string();
}

bool sendToPrinter(const std::string& dosPath, const std::string& documentName, int copies, std::string& problem) {
  const std::string file = hostPathOf(dosPath);
  if (file.empty()) {
    problem = "The printout could not be found again.";
    return false;
  }
  // "--": the file is the file, whatever its name begins with.
  const int status = runHostProgram({"lp", "-n", std::to_string(copies), "-t", cp437ToUtf8(documentName), "--", file},
                                    kLpTimeoutMs);
  // Zero is lp's own success; kNotStarted and kStillRunning come from runHostProgram, and other
  // values are reported as lp's exit status.
  if (status == 0) return true;
  if (status == kNotStarted) {
    problem = "The program lp was not found.";
  } else if (status == kStillRunning) {
    problem = "lp did not finish within a minute.";
  } else {
    problem = "lp refused the printout (exit status " + std::to_string(status) + ").";
  }
  return false;
}

// ---- The document -----------------------------------------------------------------------------

bool openPrintDocument(const std::string& documentName, const Paper& paper, const std::uint8_t* fallbackGlyphs,
                       std::string& problem) {
  // A failed load leaves the pointer null, so the next printout tries again; after a success the
  // module is kept and not looked up twice.
  if (!drawing) {
    std::string why;
    if (void* entry = shippedModuleEntry(kPrintDrawingModule, kPrintDrawingEntry, why))
      drawing = reinterpret_cast<PrintDrawingEntry>(entry)();
    if (!drawing) {
      // Two lines of the box that says it: the host's reason can be long.
      problem = "The printing library could not be loaded:|" + why;
      return false;
    }
  }
  return drawing->open(documentName, paper, fallbackGlyphs, problem);
}

void printCells(int x, int y, int cellWidth, int cellHeight, const std::string& text) {
  if (drawing) drawing->cells(x, y, cellWidth, cellHeight, text);
}

void nextPrintPage() {
  if (drawing) drawing->nextPage();
}

bool closePrintDocument(std::string& pdf, std::string& problem) {
  if (drawing) return drawing->close(pdf, problem);
  pdf.clear();
  problem = "No printout was started.";
  return false;
}

}  // namespace kestrune::platform
