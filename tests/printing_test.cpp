// Printing through the real program: the print dialog, the pages of a
// message and of a reply read back from the PDF with poppler's tools, the
// PDF saved in the export directory when there is no printer, lp given the
// copies when there is one, and every failure said. Tests never print: the
// reader's PATH holds only the test's own lp and lpstat, or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "reading/printing.h"
#include "screen/font_data.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

bool havePoppler() { return runCommand("command -v pdfinfo pdftotext >/dev/null 2>&1").status == 0; }

// GTEST_SKIP returns from the function it stands in, so this has to be a macro written directly in
// the test body. Inside a helper function it would leave only the helper and the test would run
// on.
#define SKIP_WITHOUT_POPPLER() \
  if (!havePoppler()) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed"

// Takes the number from the "Pages:" line of pdfinfo; stoi skips the blanks after the colon.
// Output without that line gives -1, which no expected page count equals, so the test fails with a
// comparison instead of an exception.
int pdfPages(const fs::path& pdf) {
  const std::string info = runCommand("pdfinfo '" + pdf.string() + "' 2>&1").output;
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The error output is merged in, so a failed conversion shows up in the text that the assertions
// print. pdftotext ends a page with a form feed, which the reply test uses to cut out page 1.
std::string pdfText(const fs::path& pdf) { return runCommand("pdftotext -layout '" + pdf.string() + "' - 2>&1").output; }

// The gray levels of a rectangle of page 1 in dots (pdftoppm at 300 dots an
// inch), row by row; empty when it could not be rendered.
std::vector<unsigned char> pagePixels(const fs::path& pdf, int x, int y, int width, int height) {
  // With -singlefile, pdftoppm adds only the extension and no page number, so the result is
  // crop.pgm beside the PDF.
  const fs::path out = pdf.parent_path() / "crop";
  runCommand("pdftoppm -gray -r 300 -f 1 -l 1 -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
             std::to_string(width) + " -H " + std::to_string(height) + " -singlefile '" + pdf.string() + "' '" +
             out.string() + "'");
  const std::string image = readHostFile(out.string() + ".pgm");
  std::istringstream header(image);
  std::string magic;
  int w = 0, h = 0, maxValue = 0;
  header >> magic >> w >> h >> maxValue;
  // In a binary PGM exactly one whitespace byte separates the maximum value from the samples,
  // hence the 1. When the header could not be read, tellg gives -1 and start becomes 0; the checks
  // on the next line then reject the image.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  if (magic != "P5" || w != width || h != height || image.size() < start + static_cast<std::size_t>(w * h)) return {};
  return std::vector<unsigned char>(image.begin() + static_cast<std::ptrdiff_t>(start), image.end());
}

// Counts the pixels darker than half of the 0 to 255 range, so the faint edge of a smoothed
// character is not taken for ink.
int inkIn(const std::vector<unsigned char>& pixels) {
  int dark = 0;
  for (unsigned char p : pixels) dark += p < 128;
  return dark;
}

// 250 decoded lines: a box drawn with code page 437's line characters, then
// numbered lines.
std::string longMessageText() {
  // The box takes three lines and the numbering starts at 4, so the number in a line is also its
  // place in the message: 3 + 247 = 250 lines. Lines end in a bare CR, and the box bytes are code
  // page 437, not UTF-8.
  std::string text = "\xDA\xC4\xC4\xC4\xC4\xBF\r\xB3 ok \xB3\r\xC0\xC4\xC4\xC4\xC4\xD9\r";
  for (int n = 4; n <= 250; ++n) text += "Line " + std::to_string(n) + "\r";
  return text;
}

// 47 characters, 60 x's and END make 110, or 119 with "Subject: " before them. Cut at 88 cells,
// the printed line keeps 32 of the x's and loses END.
const std::string kLongSubject = "Zed: a subject far longer than a printed line: " + std::string(60, 'x') + "END";

// The order matters to the scripts: the viewer opens on the long message, and one press of Right
// reaches the one with the long subject.
std::vector<FixtureArea> printPacket() {
  return {{"General Chat", 1, 0,
           {messageImage("ALL", "Jane Roe", "Printing test", longMessageText()),
            messageImage("ALL", "Jane Roe", kLongSubject, "Short one\r")}}};
}

// The dialog's two lines, its box without a copies field or with one.
std::string dialogExpects(const std::string& document, const std::string& destination, bool copies) {
  // The box is centred on the screen. A copies field makes it 20 pixels taller, so its text starts
  // 10 pixels higher.
  const int top = copies ? 170 : 180;
  const std::string lines[2] = {"Print " + document, destination};
  std::string script;
  // Cells are 8 pixels wide and a line is centred on x = 320, so it starts 4 pixels further left
  // for each character. "To: a PDF file in C:\" has 21 characters and starts at 320 - 84 = 236;
  // the second line is 18 pixels below the first.
  for (int i = 0; i < 2; ++i)
    script += "expect " + std::to_string(320 - 4 * static_cast<int>(lines[i].size())) + " " +
              std::to_string(top + 18 * i) + " Shadow1 " + cells(lines[i], lines[i].size()) + "\n";
  return script;
}

const std::string kMessageDocument = "Kestrune Reader - Message";
const std::string kToPdf = "To: a PDF file in C:\\";

// The status box naming where the pages went, and the wait until it has
// gone (keys pressed while it shows are not taken).
std::string savedStatus(const std::string& path) {
  return "expect " + std::to_string(320 - 4 * static_cast<int>(path.size())) + " 225 Shadow2 " +
         cells(path, path.size()) + "\nwait 2000\n";
}

// Checks the message box and closes it with Enter, so the steps that follow in a script reach the
// window behind it.
std::string said(const std::vector<std::string>& lines) { return promptExpects(lines) + "key Enter\n"; }

// The dialog is gone: the viewer's keys work again.
const std::string kViewerTakesKeys =
    "key Ctrl+Down\nexpect-title Kestrune Reader - Area Index\nkey Escape\n"
    "expect-title Kestrune Reader - Message Viewer\nkey q\n";

// Gives each test a fresh reader home with an empty bin directory beside it. What the stubs record
// also goes beside the home, not in it, so printFiles sees only what the reader saved. As long as
// a test adds no stub, the reader finds neither lpstat nor lp and turns to the PDF file.
class PrintRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = homeWith(printPacket(), 0, 0);
    stubs_ = home_.parent_path() / "bin";
    fs::create_directories(stubs_);
  }
  // A program of the test's on the reader's PATH.
  void stub(const std::string& name, const std::string& body) {
    // The script sets its own PATH because it inherits the reader's, which holds only the stubs;
    // without that line cp would not be found. The stream is a temporary, so the file is complete
    // and closed before the next line makes it executable.
    std::ofstream(stubs_ / name) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body;
    fs::permissions(stubs_ / name, fs::perms::owner_all);
  }
  // A default printer named Laser whose lp records its arguments and the file.
  void stubPrinter() {
    stub("lpstat", "echo 'system default destination: Laser'\n");
    // The arguments are written one to a line. The empty loop runs through them and leaves the
    // last one, the file to print, in $last. The stub has to copy that file because the reader
    // deletes it once lp is done.
    stub("lp", "printf '%s\\n' \"$@\" > '" + (home_.parent_path() / "lp-args").string() +
                   "'\nfor last; do :; done\ncp \"$last\" '" + (home_.parent_path() / "lp.pdf").string() + "'\n");
  }
  // The paper is always named, so page counts do not depend on the settings of the machine the
  // tests run on.
  ReaderRun run(const std::string& script, const std::string& paper = "letter", const std::string& drives = "") {
    return runReader(home_, drives, script, "PATH='" + stubs_.string() + "' PAPERSIZE=" + paper);
  }
  // Looks only at the top level of the home and only for the extension in capitals. The order of
  // the names is unspecified, so callers use the list for counting or deleting.
  std::vector<std::string> printFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_))
      if (entry.path().extension() == ".PDF") names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path home_, stubs_;
};

}  // namespace

TEST(PrintGeometry, ThreeHundredDotsAnInchMakeSixtyTwoLinesOnLetter) {
  using namespace kestrune;
  // At 300 dots an inch a line of 50 dots is a sixth of an inch. Letter is 11 inches or 3300 dots
  // high, room for 66 such lines, but a page ends after 62.
  measurePrinter(300, platform::paperNamed("letter").heightDots);
  EXPECT_EQ(printJob.lineHeight, 50);
  EXPECT_EQ(printJob.charWidth, 27);
  EXPECT_EQ(printJob.leftMargin, 150);
  EXPECT_EQ(printJob.pageHeight, 3300);
  // No document is open: the lines only move printY.
  printJob.active = true;
  // Empty lines and lines with text alternate because both must move printY by one line height: 62
  // x 50 = 3100.
  for (int n = 0; n < 62; ++n) printLine(n % 2 ? "text" : "");
  EXPECT_EQ(printJob.printY, 3100);
  printLine("the 63rd line");
  EXPECT_EQ(printJob.printY, 50);  // on a new page
  // Measuring again also puts printY back to 0. Had it stayed at the 50 left by the line above,
  // the 67 lines would not end at 67 x 50 = 3350.
  measurePrinter(300, platform::paperNamed("a4").heightDots);
  for (int n = 0; n < 67; ++n) printLine("");
  EXPECT_EQ(printJob.printY, 3350);
  printLine("");
  EXPECT_EQ(printJob.printY, 50);
  printJob.active = false;
}

TEST(PrintGeometry, PaperComesByItsNameAndLetterWhenThereIsNone) {
  using kestrune::platform::paperNamed;
  // Names match whatever their case and the blanks around them; an unknown or empty name gives
  // Letter and known = false. Sizes are in dots at 300 an inch: Letter is 8.5 x 300 = 2550 wide,
  // and A4's 297 mm / 25.4 x 300 = 3507.9 rounds to 3508.
  struct Case {
    const char* name;
    int width, height;
    bool known;
  } cases[] = {{"letter", 2550, 3300, true}, {"A4", 2480, 3508, true}, {" legal\n", 2550, 4200, true},
               {"a5", 1748, 2480, true},     {"folio?", 2550, 3300, false}, {"", 2550, 3300, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
    // fails.
    bool known = !c.known;
    const kestrune::platform::Paper paper = paperNamed(c.name, &known);
    EXPECT_EQ(paper.widthDots, c.width) << c.name;
    EXPECT_EQ(paper.heightDots, c.height) << c.name;
    EXPECT_EQ(known, c.known) << c.name;
  }
  // The first line that is neither blank nor a comment counts, without its surrounding blanks; the
  // "letter" after it is ignored.
  EXPECT_EQ(kestrune::platform::paperNameInFile("# the paper\n\n  a4  \nletter\n"), "a4");
  EXPECT_EQ(kestrune::platform::paperNameInFile("# only a comment\n"), "");
}

TEST_F(PrintRun, AMessageWithoutAPrinterBecomesAPdfInTheExportDirectory) {
  SKIP_WITHOUT_POPPLER();
  struct Case {
    const char* paper;
    int pages;  // 255 lines: 62 a page on Letter, 67 on A4
  } cases[] = {{"letter", 5}, {"a4", 4}};
  for (const Case& c : cases) {
    // The printout of the previous paper has to go first, or this one would be saved as
    // PRINT002.PDF. printFiles returns a finished list, so deleting does not disturb a directory
    // walk.
    for (const std::string& name : printFiles()) fs::remove(home_ / name);
    const ReaderRun result = run("key m\nkey p\n" + dialogExpects(kMessageDocument, kToPdf, false) + "key Enter\n" +
                                     savedStatus("C:\\PRINT001.PDF") + "expect-title Kestrune Reader - Message Viewer\n"
                                     "key q\n",
                                 c.paper);
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_TRUE(fs::exists(home_ / "PRINT001.PDF")) << c.paper;
    EXPECT_EQ(pdfPages(home_ / "PRINT001.PDF"), c.pages) << c.paper;
    const std::string text = pdfText(home_ / "PRINT001.PDF");
    for (const char* line : {"Area: General Chat", "From: Jane Roe", "To: ALL", "Subject: Printing test",
                             "┌────┐", "│ ok │", "└────┘", "Line 4", "Line 62", "Line 250"})
      EXPECT_NE(text.find(line), std::string::npos) << c.paper << ": " << line << "\n" << text.substr(0, 400);
  }
  const std::string info = runCommand("pdfinfo '" + (home_ / "PRINT001.PDF").string() + "'").output;
  EXPECT_NE(info.find("Kestrune Reader - Message\n"), std::string::npos) << info;  // its title
  // pdfinfo gives the page size in points, 72 to the inch: 2480 dots x 72 / 300 = 595.2. Letter
  // would be 612.
  EXPECT_NE(info.find("595.2"), std::string::npos) << info;  // A4, the last one printed
}

TEST_F(PrintRun, ASecondPrintoutTakesTheNextFreeNameAndOverwritesNothing) {
  std::ofstream(home_ / "PRINT001.PDF") << "the user's own";
  // Both printouts come from one run of the reader, so the second must also step over the file
  // that the first has just saved.
  const ReaderRun result = run("key m\nkey p\nkey Enter\n" + savedStatus("C:\\PRINT002.PDF") +
                               "expect-title Kestrune Reader - Message Viewer\nkey p\nkey Enter\n" +
                               savedStatus("C:\\PRINT003.PDF") + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "PRINT001.PDF"), "the user's own");
  // Comparing only the signature at the start of the file keeps this test independent of poppler.
  EXPECT_EQ(readHostFile(home_ / "PRINT002.PDF").substr(0, 5), "%PDF-");
  EXPECT_EQ(readHostFile(home_ / "PRINT003.PDF").substr(0, 5), "%PDF-");
}

TEST_F(PrintRun, WhenEveryNameIsTakenNothingIsOverwritten) {
  // Each file holds its own number, so an overwritten one can be told from an untouched one. The
  // longest name has 12 characters and its ending zero, which fits the 16 bytes.
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "PRINT%03d.PDF", n);
    std::ofstream(home_ / name) << n;
  }
  const ReaderRun result =
      run("key m\nkey p\nkey Enter\n" +
          said({"Nothing was printed: PRINT001.PDF to PRINT999.PDF", "are all taken in C:\\"}) + kViewerTakesKeys);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(readHostFile(home_ / "PRINT999.PDF"), "999");
  // Still 999 files: the reader did not make up a name outside the range either.
  EXPECT_EQ(printFiles().size(), 999u);
}

TEST_F(PrintRun, AHeaderLineLongerThanThePageIsCutNotWrapped) {
  SKIP_WITHOUT_POPPLER();
  const ReaderRun result = run("key m\nkey Right\nkey p\nkey Enter\n" + savedStatus("C:\\PRINT001.PDF") + "key q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string text = runCommand("pdftotext '" + (home_ / "PRINT001.PDF").string() + "' -").output;
  // (2550 - 150) / 27: 88 cells fit across Letter.
  const std::string shown = ("Subject: " + kLongSubject).substr(0, 88);
  // The line break right after the 88th character shows that the line ends there. Had it been
  // wrapped, END would turn up on a following line, which the next check rules out.
  EXPECT_NE(text.find(shown + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("END"), std::string::npos) << text;
  EXPECT_NE(text.find("Short one"), std::string::npos) << text;
}

TEST_F(PrintRun, TheHelpTextPrintsWholeOrItsMarkedBlock) {
  SKIP_WITHOUT_POPPLER();
  const std::string shipped = readHostFile(std::string(KESTRUNE_BINARY_DIR) + "/k_reader.txt");
  const int lines = static_cast<int>(std::count(shipped.begin(), shipped.end(), '\n'));
  // The checks below use the lines with index 63 and 64 and need a second page, so a help text of
  // 64 lines or fewer would make them meaningless.
  ASSERT_GT(lines, 64);
  const std::string help = "key F1\nexpect-title Kestrune Reader - Help Menu\n";
  // The whole text: a line lower than 3300 - 3 x 50 dots starts a page, so
  // 64 lines go on a Letter page.
  ReaderRun result = run(help + "key P\n" + dialogExpects("Help Text", kToPdf, false) + "key Enter\n" +
                         savedStatus("C:\\PRINT001.PDF") + "expect-title Kestrune Reader - Help Menu\nkey E\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // Division rounded up: 64 lines give 1 page, 65 give 2 and 129 give 3.
  EXPECT_EQ(pdfPages(home_ / "PRINT001.PDF"), (lines + 63) / 64);
  std::string text = pdfText(home_ / "PRINT001.PDF");
  for (const char* line : {"HELP TEXT", "- Message Viewer", "- Reply Editor"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Line 63 is the last of page 1 and line 64 the first of page 2.
  std::vector<std::string> shippedLines;
  // Keeps only text that ends in a line feed, so the list has exactly the number of entries
  // counted in lines and the indexes below stay in range.
  for (std::size_t at = 0, end; (end = shipped.find('\n', at)) != std::string::npos; at = end + 1)
    shippedLines.push_back(shipped.substr(at, end - at));
  const auto page = [&](int n) {
    const std::string number = std::to_string(n);
    return runCommand("pdftotext -layout -f " + number + " -l " + number + " '" +
                      (home_ / "PRINT001.PDF").string() + "' -").output;
  };
  // These indexes count from 0, so 63 is the 64th line. An empty line leaves nothing to search for
  // in the PDF, so the loops move to the nearest line with text, backwards on page 1 and forwards
  // on page 2.
  int lastOfPage1 = 63, firstOfPage2 = 64;
  while (lastOfPage1 > 0 && shippedLines[lastOfPage1].empty()) --lastOfPage1;
  while (firstOfPage2 + 1 < lines && shippedLines[firstOfPage2].empty()) ++firstOfPage2;
  EXPECT_NE(page(1).find(shippedLines[lastOfPage1]), std::string::npos) << shippedLines[lastOfPage1];
  EXPECT_EQ(page(2).find(shippedLines[lastOfPage1]), std::string::npos) << shippedLines[lastOfPage1];
  EXPECT_NE(page(2).find(shippedLines[firstOfPage2]), std::string::npos) << shippedLines[firstOfPage2];

  // Lines 3 to 5 marked with Ctrl-clicks: Block (Enter) prints only them.
  const auto row = [](int r) { return std::to_string(91 + 16 * r + 3); };
  result = run(help + "key Home\nclick 100 " + row(3) + " Ctrl\nrclick 100 " + row(5) + " Ctrl\nkey P\n" +
               promptExpects({"Print entire text", "or just the marked block?"}) + "key Enter\n" +
               dialogExpects("Help Text", kToPdf, false) + "key Enter\n" + savedStatus("C:\\PRINT002.PDF") + "key E\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(pdfPages(home_ / "PRINT002.PDF"), 1);
  text = pdfText(home_ / "PRINT002.PDF");
  // The first two phrases lie inside the marked block and the next two outside it. They are quoted
  // from the shipped help text, so rewording its opening lines means changing them here.
  EXPECT_NE(text.find("packets. You call your bulletin boards"), std::string::npos) << text;
  EXPECT_NE(text.find("your replies without being connected"), std::string::npos) << text;
  EXPECT_EQ(text.find("HELP TEXT"), std::string::npos) << text;
  EXPECT_EQ(text.find("that you upload on your next call"), std::string::npos) << text;

  // Cancel in the dialog prints nothing.
  result = run(help + "key P\n" + dialogExpects("Help Text", kToPdf, false) + "key Escape\n" +
               "expect-title Kestrune Reader - Help Menu\nkey E\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // The two files are those of the printouts above; the cancelled one added none.
  EXPECT_EQ(printFiles().size(), 2u);
}

TEST_F(PrintRun, AReplyPrintsItsTextWithoutHeaderOrCarriageReturns) {
  SKIP_WITHOUT_POPPLER();
  // The doubled backslash hands the escape on to the script, where the type command turns it into
  // the single byte 0xB3. The click at (600, 45) opens the print dialog.
  const ReaderRun result = run(
      "key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\n"
      "type first paragraph\nkey Enter\ntype second\nkey Enter\nkey Enter\ntype \\xB3 last\n"
      "click 600 45\n" +
      dialogExpects("Kestrune Reader - Reply Text", kToPdf, false) + "key Enter\n" + savedStatus("C:\\PRINT001.PDF") +
      "expect-title Kestrune Reader - Reply Editor\nclick 600 75\nkey y\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  ASSERT_TRUE(fs::exists(home_ / "PRINT001.PDF"));
  EXPECT_EQ(pdfPages(home_ / "PRINT001.PDF"), 1);
  const std::string text = pdfText(home_ / "PRINT001.PDF");
  // Everything up to the first form feed is page 1. Comparing it whole shows that no header
  // precedes the text and that the empty paragraph stays an empty line.
  EXPECT_EQ(text.substr(0, text.find('\f')), "first paragraph\nsecond\n\n│ last\n") << text;
  // The cell after "first paragraph" stays white: the CR is not printed as
  // the note code page 437 shows for it.
  const std::vector<unsigned char> afterFirst = pagePixels(home_ / "PRINT001.PDF", 150 + 15 * 27, 0, 27, 50);
  // An empty result would count as no ink and let the next check pass without having looked at
  // anything.
  ASSERT_FALSE(afterFirst.empty());
  EXPECT_EQ(inkIn(afterFirst), 0);
  // The counter-check: the cell just to the left does hold ink, so the white cell was cut out at
  // the right place and not from an empty part of the page.
  EXPECT_GT(inkIn(pagePixels(home_ / "PRINT001.PDF", 150 + 14 * 27, 0, 27, 50)), 0);  // the "h"
}

TEST_F(PrintRun, WithoutTheFontsCharactersThePagesShowTheBuiltInFont) {
  SKIP_WITHOUT_POPPLER();
  // A fontconfig that knows no fonts: every character comes from the
  // built-in 8 x 16 font, each pixel 27 / 8 x 50 / 16 dots.
  const fs::path config = home_.parent_path() / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig/>\n";
  // Calls runReader directly because run() has no way to pass the additional FONTCONFIG_FILE
  // setting.
  const ReaderRun result = runReader(home_, "", "key m\nkey p\nkey Enter\n" + savedStatus("C:\\PRINT001.PDF") + "key q\n",
                                     "PATH='" + stubs_.string() + "' PAPERSIZE=letter FONTCONFIG_FILE='" +
                                         config.string() + "'");
  ASSERT_EQ(result.status, 0) << result.output;
  // Line 6 of the page: the box's top left corner and its line, then "A" of "Area" on line 1.
  struct Cell {
    // The code is the code page 437 byte; x and y are the top left dot of its cell. 0xC4 is one
    // cell of 27 dots right of the corner, and 0xB3 one line of 50 dots below it.
    unsigned char code;
    int x, y;
  } cells[] = {{0xDA, 150, 250}, {0xC4, 177, 250}, {'A', 150, 0}, {0xB3, 150, 300}};
  for (const Cell& c : cells) {
    const std::vector<unsigned char> pixels = pagePixels(home_ / "PRINT001.PDF", c.x, c.y, 27, 50);
    ASSERT_EQ(pixels.size(), 27u * 50u) << int(c.code);
    const unsigned char* glyph = nullptr;
    // A record of the font is 17 bytes, the character code and then its 16 rows. The record is
    // searched for by its code, so its position in the list does not matter.
    for (int i = 0; i < 256; ++i)
      if (kestrune::kFontList[i * 17] == c.code) glyph = &kestrune::kFontList[i * 17 + 1];
    ASSERT_NE(glyph, nullptr);
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 8; ++column) {
        // Samples the middle of each enlarged font pixel, away from edges that rounding may shift:
        // column 0 is read at dot 1 and column 7 at dot 25, row 15 at dot 48. The highest index,
        // 48 x 27 + 25 = 1321, stays below the 1350 pixels. The leftmost column is the top bit of
        // the row.
        const int px = static_cast<int>((column + 0.5) * 27 / 8), py = static_cast<int>((row + 0.5) * 50 / 16);
        const bool ink = pixels[static_cast<std::size_t>(py * 27 + px)] < 128;
        EXPECT_EQ(ink, (glyph[row] & (0x80 >> column)) != 0) << int(c.code) << " row " << row << " column " << column;
      }
    }
  }
}

TEST_F(PrintRun, LpGetsTheCopiesWhenLpstatNamesADefaultPrinter) {
  stubPrinter();
  const ReaderRun result = run("key m\nkey p\n" + dialogExpects(kMessageDocument, "To: the printer Laser", true) +
                               "expect 342 220 Block1 1\nkey Backspace\ntype 3\nkey Enter\n" +
                               savedStatus("Laser") + "expect-title Kestrune Reader - Message Viewer\nkey q\n");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string args = readHostFile(home_.parent_path() / "lp-args");
  // Compared only up to the "--" that ends the options, since what follows is the name of the
  // temporary file. The 3 is what the script typed after deleting the 1 offered in the field.
  EXPECT_EQ(args.substr(0, args.find("--\n") + 3), "-n\n3\n-t\nKestrune Reader - Message\n--\n") << args;
  EXPECT_EQ(readHostFile(home_.parent_path() / "lp.pdf").substr(0, 5), "%PDF-");
  // Asks for poppler here instead of skipping, so the checks of lp's arguments and of the leftover
  // files run without it too.
  if (havePoppler()) {
    EXPECT_EQ(pdfPages(home_.parent_path() / "lp.pdf"), 5);
  }
  EXPECT_TRUE(printFiles().empty());                              // nothing saved in its place
  EXPECT_TRUE(fs::is_empty(home_ / "WORK" / "TEMP"));  // the copy lp read is gone
}

TEST_F(PrintRun, CancelPrintsNothingWhateverWasTyped) {
  stubPrinter();
  // Escape, Cancel clicked over copies that are no number, Cancel after a
  // refused count, and the window closed at the dialog.
  const std::string cancels[] = {
      "key p\nkey Escape\n",
      "key p\ntype x\nclick 370 270\n",
      "key p\nkey Backspace\ntype 0\nkey Enter\n" + said({"The number of copies is 1 to 99."}) +
          "expect 342 220 Block1 0\nclick 370 270\n",
  };
  for (const std::string& cancel : cancels) {
    const ReaderRun result = run("key m\n" + cancel + kViewerTakesKeys);
    ASSERT_EQ(result.status, 0) << cancel << result.output;
  }
  ReaderRun result = run("key m\nkey p\n" + dialogExpects(kMessageDocument, "To: the printer Laser", true) + "close\n");
  ASSERT_EQ(result.status, 0) << result.output;
  // One check covers the four runs above, because nothing removes lp-args between them: a single
  // call of lp would have left it.
  EXPECT_FALSE(fs::exists(home_.parent_path() / "lp-args"));
  // Without a printer: Escape, the Cancel button and its key.
  fs::remove(stubs_ / "lpstat");
  // The button is clicked 10 pixels higher than above because the box has no copies field. For the
  // same reason the key c can choose Cancel: there is no field to take the letter.
  for (const char* cancel : {"key Escape\n", "click 370 260\n", "key c\n"}) {
    result = run("key m\nkey p\n" + dialogExpects(kMessageDocument, kToPdf, false) + cancel +
                 kViewerTakesKeys);
    ASSERT_EQ(result.status, 0) << cancel << result.output;
  }
  EXPECT_TRUE(printFiles().empty());
  EXPECT_FALSE(fs::exists(home_.parent_path() / "lp-args"));
}

TEST_F(PrintRun, EveryFailureIsSaidAndNothingIsReportedAsPrinted) {
  // The first two cases have a default printer, so the failure is lp's and names Laser. In the
  // other two there is none and saving the PDF fails. The third keeps an lp that would exit with
  // 3, and the expected message shows that it was not asked.
  struct Case {
    const char* what;
    std::string lpstat, lp;  // stub bodies; empty: none
    std::string exportDirectory;
    std::vector<std::string> saidLines;
  } cases[] = {
      {"no lp", "echo 'system default destination: Laser'\n", "", "",
       {"Nothing was printed on Laser:", "The program lp was not found."}},
      {"lp refuses", "echo 'system default destination: Laser'\n", "exit 2\n", "",
       {"Nothing was printed on Laser:", "lp refused the printout (exit status 2)."}},
      {"no default printer", "echo 'no system default destination'\nexit 1\n", "exit 3\n", "F:\\",
       {"Nothing was printed: the printout could not be saved as", "F:\\PRINT001.PDF"}},
      {"unwritable export directory", "", "", "F:\\",
       {"Nothing was printed: the printout could not be saved as", "F:\\PRINT001.PDF"}},
  };
  for (const Case& c : cases) {
    // All cases share one home, so the stubs of the previous case are taken away first; removing a
    // file that does not exist is no error.
    fs::remove(stubs_ / "lpstat");
    fs::remove(stubs_ / "lp");
    if (!c.lpstat.empty()) stub("lpstat", c.lpstat);
    if (!c.lp.empty()) stub("lp", c.lp);
    // The changed option stays in the home for the cases after it. The two that need F: therefore
    // come last, and a case relying on the original directory belongs before them.
    if (!c.exportDirectory.empty()) setOptionField(home_, 8, c.exportDirectory);
    // F: is a directory nobody can write in, root included.
    const ReaderRun result = run("key m\nkey p\nkey Enter\n" + said(c.saidLines) +
                                     "expect-title Kestrune Reader - Message Viewer\nkey q\n",
                                 "letter", "F=/proc");
    ASSERT_EQ(result.status, 0) << c.what << "\n" << result.output;
    EXPECT_TRUE(printFiles().empty()) << c.what;
    // The file made for lp must be gone after a failure as well, not only after a successful
    // printout.
    EXPECT_TRUE(fs::is_empty(home_ / "WORK" / "TEMP")) << c.what;
  }
}
