#include "reading/printing.h"

#include "screen/promptbox.h"

namespace kestrune {

PrintJob printJob;

void beginPrint(const std::string& documentName, bool& ok) {
  ok = false;
  promptOk("Printing is not available yet.");
}

void printLine(const std::string& text) {}
void printTextAt(std::int32_t y, const std::string& text) {}
void newPrintPage() {}
void endPrint() { printJob.active = false; }
void printMessage() {}
void printLines(std::int32_t count, const std::function<std::string(std::int32_t)>& lineText) {}

}  // namespace kestrune
