#include "reading/printing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "config/directories.h"
#include "config/options.h"
#include "core/memblock.h"
#include "platform/dosfs.h"
#include "platform/printer.h"
#include "reading/message_base.h"
#include "reading/message_text.h"
#include "screen/buttons.h"
#include "screen/font_data.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

PrintJob printJob;

namespace {

enum PrintAnswer { PrintChosen = 1, PrintCancelled = 2 };
constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 99;
constexpr int kCopiesFieldWidth = 2;
// A new page starts when the next line would come this many lines from the bottom.
constexpr int kBottomLines = 4;
constexpr int kShownDelaySteps = 10;
constexpr std::size_t kStatusTextWidth = 72;
// Printouts saved in place of printing are PRINT001.PDF to PRINT999.PDF:
// 8.3 names, the first free one taken.
constexpr int kMaxPrintFiles = 999;

// Where the job goes, from the dialog to endPrint.
struct PrintDestination {
  std::string documentName;
  std::string printer;  // empty: a PDF file in the text-export directory
  int copies = 1;
};

PrintDestination destination;

// Dots per inch over a count, to the nearest dot, halves to the even one.
std::int32_t dotsPer(std::int32_t dotsPerInch, double count) {
  return static_cast<std::int32_t>(std::nearbyint(dotsPerInch / count));
}

std::string exportDirectoryPath() {
  std::string directory = options.exportDirectory.empty() ? programDirectory : options.exportDirectory;
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

std::string destinationText(const std::string& printer) {
  return printer.empty() ? "To: a PDF file in " + exportDirectoryPath() : "To: the printer " + printer;
}

// The number a copies field holds, or 0 when it holds none of 1 to 99.
int copiesIn(const std::string& field) {
  if (field.empty() || field.size() > 2) return 0;
  int copies = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    copies = copies * 10 + (c - '0');
  }
  return copies >= kMinCopies && copies <= kMaxCopies ? copies : 0;
}

// The print dialog: where the pages go and, for a printer, how many copies.
// Enter prints, Escape and Cancel cancel; closing the window cancels too.
// Cancel is taken before the copies are looked at.
bool askForPrint(const std::string& documentName, const std::string& printer, int& copies) {
  copies = 1;
  const std::string text = "Print " + documentName + "|" + destinationText(printer);
  const bool toPrinter = !printer.empty();
  setPromptField(0, "1");
  for (;;) {
    int answer = PrintCancelled;
    promptBox(text, toPrinter ? "Copies:" : "", PrintChosen, "Print|Cancel", toPrinter ? kCopiesFieldWidth : 0,
              answer, static_cast<PromptFlags>(PromptKeepValues | PromptEscapeChoosesLast));
    if (input.quitRequested || answer != PrintChosen) return false;
    if (!toPrinter) return true;
    const std::string typed = promptField(0);
    copies = copiesIn(typed);
    if (copies != 0) return true;
    promptOk("The number of copies is 1 to 99.");
    if (input.quitRequested) return false;
    // The message box emptied the slots; the dialog shows what was typed.
    setPromptField(0, typed);
  }
}

// 256 glyphs of 16 rows, by code, from the built-in font's list.
const std::uint8_t* fallbackGlyphs() {
  static std::array<std::uint8_t, 256 * 16> glyphs{};
  static bool built = false;
  if (!built) {
    for (int i = 0; i < 256; ++i) {
      const unsigned char* entry = &kFontList[i * 17];
      std::copy(entry + 1, entry + 17, glyphs.begin() + entry[0] * 16);
    }
    built = true;
  }
  return glyphs.data();
}

bool writePdf(const std::string& path, const std::string& pdf) {
  platform::FileChannel file;
  if (!file.openOutput(path)) return false;
  const bool written = file.write(pdf.data(), static_cast<std::int32_t>(pdf.size()));
  return file.close() && written;
}

void showWhere(const std::string& title, const std::string& where) {
  const std::string shown = where.size() <= kStatusTextWidth ? where : where.substr(where.size() - kStatusTextWidth);
  showStatus(static_cast<int>(std::max(title.size(), shown.size()) + 4), title, shown);
  delay(kShownDelaySteps);
}

// The first PRINTnnn.PDF of the directory that names nothing yet; empty when
// every one is taken.
std::string freePrintFile(const std::string& directory) {
  for (int n = 1; n <= kMaxPrintFiles; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PDF", n);
    const std::string path = directory + name;
    if (platform::fileLength(path) < 0 && !platform::isDirectory(path)) return path;
  }
  return {};
}

void sendPdf(const std::string& pdf) {
  // A name of its own in the scratch directory, for lp to read.
  const std::string path = freePrintFile(temporaryDirectory);
  if (path.empty() || !writePdf(path, pdf)) {
    promptOk("Nothing was printed: the printout could not be written to|" + (path.empty() ? temporaryDirectory : path));
    return;
  }
  std::string problem;
  const bool sent = platform::sendToPrinter(path, destination.documentName, destination.copies, problem);
  platform::removeFile(path);
  if (!sent) {
    promptOk("Nothing was printed on " + destination.printer + ":|" + problem);
    return;
  }
  showWhere("Printed on", destination.printer);
}

void savePdf(const std::string& pdf) {
  const std::string directory = exportDirectoryPath();
  const std::string path = freePrintFile(directory);
  if (path.empty()) {
    promptOk("Nothing was printed: PRINT001.PDF to PRINT999.PDF|are all taken in " + directory);
  } else if (!writePdf(path, pdf)) {
    promptOk("Nothing was printed: the printout could not be saved as|" + path);
  } else {
    showWhere("No printer: the printout was saved as", path);
  }
}

}  // namespace

void beginPrint(const std::string& documentName, bool& ok) {
  ok = false;
  printJob = PrintJob{};
  destination = PrintDestination{documentName, platform::defaultPrinter(), 1};
  if (!askForPrint(documentName, destination.printer, destination.copies)) return;
  const platform::Paper paper = platform::printerPaper();
  std::string problem;
  if (!platform::openPrintDocument(documentName, paper, fallbackGlyphs(), problem)) {
    promptOk("Nothing was printed: the pages could not be drawn.|" + problem);
    return;
  }
  measurePrinter(platform::kPrinterDotsPerInch, paper.heightDots);
  printJob.active = true;
  ok = true;
}

void measurePrinter(std::int32_t dotsPerInch, std::int32_t pageHeight) {
  printJob.lineHeight = dotsPer(dotsPerInch, 6);
  printJob.charWidth = dotsPer(dotsPerInch, 11);
  printJob.leftMargin = dotsPer(dotsPerInch, 2);
  printJob.pageHeight = pageHeight;
  printJob.printY = 0;
}

void printLine(const std::string& text) {
  if (!printJob.active) return;
  if (printJob.pageHeight - kBottomLines * printJob.lineHeight <= printJob.printY) newPrintPage();
  if (!text.empty()) printTextAt(printJob.printY, text);
  printJob.printY += printJob.lineHeight;
}

void printTextAt(std::int32_t y, const std::string& text) {
  if (!printJob.active) return;
  platform::printCells(printJob.leftMargin, y, printJob.charWidth, printJob.lineHeight, text);
}

void newPrintPage() {
  if (!printJob.active) return;
  platform::nextPrintPage();
  printJob.printY = 0;
}

void endPrint() {
  if (!printJob.active) return;
  printJob.active = false;
  std::string pdf, problem;
  if (!platform::closePrintDocument(pdf, problem)) {
    promptOk("Nothing was printed: the pages could not be drawn.|" + problem);
  } else if (!destination.printer.empty()) {
    sendPdf(pdf);
  } else {
    savePdf(pdf);
  }
}

void printMessage() {
  bool ok = false;
  beginPrint(std::string(kProductName) + " - Message", ok);
  if (!ok) return;
  const MessageHeader& h = messageBase.header;
  AreaRecord area;
  const std::string areaName = areaAt(messageBase.currentArea, area) ? shownAreaName(area.areaName) : std::string();
  for (const std::string& line :
       {"Area: " + areaName, "From: " + h.fromName, "To: " + h.toName, "Subject: " + h.subject, std::string()}) {
    printLine(line);
  }
  for (std::int32_t n = 0; n < decodedText.lineCount; ++n) printLine(messageLine(n));
  endPrint();
}

void printLines(std::int32_t count, const std::function<std::string(std::int32_t)>& lineText) {
  bool ok = false;
  beginPrint(std::string(kProductName) + " - Reply Text", ok);
  if (!ok) return;
  for (std::int32_t n = 0; n < count; ++n) {
    std::string line = lineText(n);
    // A paragraph's CR ends the line; it is no character to print.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    printLine(line);
  }
  endPrint();
}

}  // namespace kestrune
