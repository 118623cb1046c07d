// Printing of messages, replies and help text as fixed-pitch lines: six
// lines and eleven characters an inch, a half-inch left margin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrune {

// The job between beginPrint and endPrint, in printer dots.
struct PrintJob {
  bool active = false;
  std::int32_t lineHeight = 0;  // round(vertical dpi / 6)
  std::int32_t charWidth = 0;   // round(horizontal dpi / 11)
  std::int32_t leftMargin = 0;  // round(horizontal dpi / 2)
  std::int32_t pageHeight = 0;  // printable height
  std::int32_t printY = 0;      // top of the next line on the page
};

extern PrintJob printJob;

// The job's measures for a printer of dotsPerInch across and down whose
// printable height is pageHeight dots; printY at the top.
void measurePrinter(std::int32_t dotsPerInch, std::int32_t pageHeight);
// Asks for the destination and copies; ok is false when the user cancelled
// or the job could not start (said to the user).
void beginPrint(const std::string& documentName, bool& ok);
// One line at printY, a new page first when it would come too near the
// bottom; an empty line still advances.
void printLine(const std::string& text);
// The text of one line at y on the current page, at the left margin.
void printTextAt(std::int32_t y, const std::string& text);
// Ends the current page; the next line goes to the top of a new one.
void newPrintPage();
// Ends the job and hands it to the printer or the PDF file.
void endPrint();
// The viewer's Print: the current message with its header lines.
void printMessage();
// The reply editor's Print: display lines 0 .. count - 1, no header.
void printLines(std::int32_t count, const std::function<std::string(std::int32_t)>& lineText);

}  // namespace kestrune
