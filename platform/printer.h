// The printer the program prints on: a virtual one of 300 dots an inch whose
// pages are drawn with cairo into a PDF, in a monospaced font fontconfig finds
// for "Courier", and handed to the host's default printer through lp.
//
// Text comes in code page 437 and is drawn one character a cell, so the box
// characters print as the screen shows them; a character the font lacks is
// drawn from the built-in font's bitmap instead. One document at a time.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune::platform {

constexpr int kPrinterDotsPerInch = 300;

struct Paper {
  std::string name;  // as PAPERSIZE spells it: "letter", "a4"
  int widthDots = 0;
  int heightDots = 0;
};

// The paper PAPERSIZE names, else /etc/papersize, else Letter.
Paper printerPaper();
// The paper of a name (case ignored; libpaper's common names); Letter, with
// known false, for a name it does not know.
Paper paperNamed(const std::string& name, bool* known = nullptr);
// The paper name in a papersize file's text: the first word of the first line
// that is neither blank nor a comment; empty when there is none.
std::string paperNameInFile(const std::string& text);

// The default printer `lpstat -d` names; empty when it names none or lpstat
// is not there.
std::string defaultPrinter();

// Starts a document whose title is documentName (code page 437) on pages of
// the paper. fallbackGlyphs: 256 glyphs of 16 rows of 8 pixels, the most
// significant bit leftmost, for the characters the font lacks. False, with
// problem said, when cairo cannot start one.
bool openPrintDocument(const std::string& documentName, const Paper& paper, const std::uint8_t* fallbackGlyphs,
                       std::string& problem);
// The characters of text in cells of cellWidth x cellHeight dots, the first
// cell's top left at (x, y); cells that would reach past the page's right
// edge are not drawn (the page clips, nothing wraps).
void printCells(int x, int y, int cellWidth, int cellHeight, const std::string& text);
// Ends the page; drawing goes on on a new one.
void nextPrintPage();
// Ends the document: its PDF bytes, or false with problem said when cairo
// failed at any step.
bool closePrintDocument(std::string& pdf, std::string& problem);

// Hands the PDF at dosPath to the default printer with `lp -n copies`
// (argument vector, no shell). False, with problem said, when lp is not on
// PATH or refused the job.
bool sendToPrinter(const std::string& dosPath, const std::string& documentName, int copies, std::string& problem);

}  // namespace kestrune::platform
