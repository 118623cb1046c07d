// Message text decoding: ANSI sequences, PCBoard codes, word wrap, cleaning,
// plain lines, and the lines as drawn on the screen.
#include "reading/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/font_data.h"
#include "tests/ui_harness.h"

using namespace kestrune;

namespace {

constexpr int kAnsi = DecodeAnsi;
// The cases under Cleaning use both flags, except one that passes DecodeCleaning alone to show
// that it works without ANSI decoding.
constexpr int kClean = DecodeAnsi | DecodeCleaning;
// A std::string rather than a literal, so that kEsc + "31m" concatenates.
const std::string kEsc = "\x1b[";

// Each call decodes into a fresh DecodedText, so no case can pass on cells or colours left by an
// earlier one. The tests of the current message call decodeText on the shared decodedText instead.
DecodedText decode(const std::string& text, int flags) {
  DecodedText d;
  decodeText(text, flags, d);
  return d;
}

// Lines are read through messageLine, which drops trailing blanks. Expected lines are therefore
// written without them, and blanks that matter, such as coloured or cleared cells, have to be
// checked as a Cell.
std::vector<std::string> linesOf(const DecodedText& d) {
  std::vector<std::string> lines;
  for (std::int32_t n = 0; n < d.lineCount; ++n) lines.push_back(messageLine(d, n));
  return lines;
}

std::string repeat(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// The planes hold exactly the decoded lines, and every cell obeys the
// attribute layout.
void expectWellFormed(const DecodedText& d, const std::string& what) {
  // Even empty text decodes to one line. A failing ASSERT leaves only this helper, so the caller
  // goes on with its remaining checks.
  ASSERT_GE(d.lineCount, 1) << what;
  // Both planes are exactly lineCount rows of kLineWidth cells: spare rows used while decoding
  // must be gone from the result.
  ASSERT_EQ(d.characters.size(), d.lineCount * kLineWidth) << what;
  ASSERT_EQ(d.attributes.size(), d.lineCount * kLineWidth) << what;
  // An attribute is 64 for intensity, plus foreground times 8, plus background, with both colours
  // 0 to 7. The largest is 64 + 56 + 7 = 127.
  for (std::int32_t i = 0; i < d.attributes.size(); ++i) ASSERT_LT(d.attributes.get(i), 128) << what << " cell " << i;
}

// One cell to look at: line (0-based), column (1-based), and the character
// and attribute it must hold (-1: not checked).
struct Cell {
  int line, col, character, attribute;
};

// One decoding and all that is expected of it. The text is a std::string because some inputs hold
// NUL bytes, and cells stays empty where the lines alone prove the case.
struct Case {
  const char* what;
  std::string text;
  int flags;
  std::vector<std::string> lines;
  std::vector<Cell> cells;
  bool colourUsed;
};

// A failed expectation does not stop the table; the what text in each message tells which case it
// was.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const DecodedText d = decode(c.text, c.flags);
    expectWellFormed(d, c.what);
    EXPECT_EQ(linesOf(d), c.lines) << c.what;
    EXPECT_EQ(d.colourUsed, c.colourUsed) << c.what;
    for (const Cell& cell : c.cells) {
      const int at = cell.line * kLineWidth + cell.col - 1;
      if (cell.character >= 0) {
        EXPECT_EQ(d.characters.get(at), cell.character) << c.what << " char " << cell.line << "," << cell.col;
      }
      if (cell.attribute >= 0) {
        EXPECT_EQ(d.attributes.get(at), cell.attribute) << c.what << " attr " << cell.line << "," << cell.col;
      }
    }
  }
}

// n lines "L" and the cursor at the start of line n + 1.
std::string lines(int n) { return repeat("L\r", n); }
// The expected side of lines(n): n equal lines, then the tail. With "" as the line it stands for
// rows that a cursor move skipped or a clear blanked.
std::vector<std::string> lineList(int n, std::vector<std::string> tail, const std::string& line = "L") {
  // The parentheses pick the constructor that takes a count and a value.
  std::vector<std::string> all(static_cast<std::size_t>(n), line);
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

}  // namespace

// Sums are spelled out as intensity + foreground * 8 + background: bright yellow on blue is 64 + 3
// * 8 + 4 = 92, and the default white on black is 7 * 8 = 56. Values in a list apply from left to
// right, so in "1;32;m" the empty last value counts as 0 and undoes the two before it. colourUsed
// turns true for a colour command even if it changes nothing, but not for a cursor move.
TEST(DecodeText, ColoursAndIntensity) {
  runCases({
      {"red on black", kEsc + "31mred", kAnsi, {"red"}, {{0, 1, 'r', 1 * 8}, {0, 3, 'd', 8}}, true},
      {"bright red", kEsc + "1;31mX", kAnsi, {"X"}, {{0, 1, 'X', 64 + 8}}, true},
      {"0 restores white on black", kEsc + "1;31mA" + kEsc + "0mB", kAnsi, {"AB"}, {{0, 1, 'A', 72}, {0, 2, 'B', 56}}, true},
      {"an empty list is 0", kEsc + "1;32mA" + kEsc + "mB", kAnsi, {"AB"}, {{0, 1, -1, 80}, {0, 2, -1, 56}}, true},
      {"an empty value is 0", kEsc + "1;32;mA", kAnsi, {"A"}, {{0, 1, -1, 56}}, true},
      {"background keeps bright yellow", kEsc + "1;33m" + kEsc + "44mY", kAnsi, {"Y"}, {{0, 1, 'Y', 64 + 24 + 4}}, true},
      {"foreground keeps intensity and background", kEsc + "1;41m" + kEsc + "36mC", kAnsi, {"C"}, {{0, 1, -1, 64 + 48 + 1}}, true},
      {"blink, inverse, hidden and unknown values change nothing", kEsc + "5;7;8;22;99;123456789012mQ", kAnsi, {"Q"},
       {{0, 1, -1, 56}}, true},
      {"no colour command: default attribute", "plain", kAnsi, {"plain"}, {{0, 1, 'p', 56}, {0, 80, ' ', 56}}, false},
      {"a cursor move is no colour command", kEsc + "2Cx", kAnsi, {"  x"}, {}, false},
      {"colours switched off with ANSI", kEsc + "31mred", 0, {"\x1b[31mred"}, {{0, 1, 27, 56}}, false},
  });
}

TEST(DecodeText, CursorMovesSaveAndRestore) {
  runCases({
      {"save and restore", "abc" + kEsc + "s\rdef" + kEsc + "uX", kAnsi, {"abcX", "def"}, {}, false},
      {"restore without save goes to the first cell", "one\rtwo" + kEsc + "uX", kAnsi, {"Xne", "two"}, {}, false},
      {"up stops at the first line", "a\rb\rc" + kEsc + "9AX", kAnsi, {"aX", "b", "c"}, {}, false},
      {"up by one without a number", "a\rb" + kEsc + "AX", kAnsi, {"aX", "b"}, {}, false},
      {"down", kEsc + "3Bx", kAnsi, {"", "", "", "x"}, {}, false},
      {"right stops at column 80", kEsc + "999CX", kAnsi, {std::string(79, ' ') + "X"}, {}, false},
      {"left", "abc" + kEsc + "2DX", kAnsi, {"aXc"}, {}, false},
      {"left stops at column 1", "abc" + kEsc + "99DX", kAnsi, {"Xbc"}, {}, false},
      {"row and column", kEsc + "3;5HX", kAnsi, {"", "", "    X"}, {}, false},
      {"row only", "abc" + kEsc + "2fX", kAnsi, {"abc", "X"}, {}, false},
      {"an empty position is the first cell of the page", "abc\rdef" + kEsc + "HX", kAnsi, {"Xbc", "def"}, {}, false},
      {"a three-digit column is read whole", kEsc + "1;100HX", kAnsi, {std::string(79, ' ') + "X"}, {}, false},
      {"column 0 and row 0 are 1", "abc" + kEsc + "0;0jX", kAnsi, {"Xbc"}, {}, false},
      {"positions address the current 25-line page", lines(29) + "end" + kEsc + "1;1HX", kAnsi,
       lineList(24, {"X", "L", "L", "L", "L", "end"}), {}, false},
      {"tab at column 1 goes to 5", "\tA", kAnsi, {"    A"}, {}, false},
      {"tab at column 4 goes to 10", "abc\tB", kAnsi, {"abc      B"}, {}, false},
      {"tab never passes column 80", kEsc + "78C\tZ", kAnsi, {std::string(79, ' ') + "Z"}, {}, false},
      {"unknown final bytes do nothing", "ab" + kEsc + "5Kc" + kEsc + "?7hd", kAnsi, {"abcd"}, {}, false},
      {"lone ESC is a character", "a\x1b" "b", kAnsi, {"a\x1b" "b"}, {}, false},
      {"ESC at the very end", "a\x1b", kAnsi, {"a\x1b"}, {}, false},
      {"with ANSI off the sequence is text", kEsc + "2Cx", 0, {"\x1b[2Cx"}, {}, false},
      {"lines skipped by a move down are blank", kEsc + "40Bx", kAnsi, lineList(40, {"x"}, ""),
       {{30, 1, ' ', 56}, {39, 80, ' ', 56}}, false},
  });
}

// Clearing leaves the cursor where it is: after "ten" and 2J, 15 lines down, X still lands in
// column 4. Nor does it lengthen the message, so two lines cleared remain two. The boundary cell
// belongs to the erased part on both sides: from column 3 of "abcdef", J leaves "ab" and 1J leaves
// "   def". A line first reached by a line end after the clear starts in the default attribute,
// not in the colour of the clear.
TEST(DecodeText, Clearing) {
  const int blueBackground = 56 + 4;  // white on blue
  runCases({
      {"2J blanks the page in the current attribute", "abc\rdef" + kEsc + "44m" + kEsc + "2J", kAnsi, {"", ""},
       {{0, 1, ' ', blueBackground}, {1, 80, ' ', blueBackground}}, true},
      {"2J reaches line 25 of a 10-line message", lines(9) + "ten" + kEsc + "44m" + kEsc + "2J" + kEsc + "15BX", kAnsi,
       lineList(24, {"   X"}, ""), {{15, 1, ' ', blueBackground}, {24, 4, 'X', blueBackground}}, true},
      {"lines below the cursor come back in the default attribute", "abc" + kEsc + "44m" + kEsc + "2J\r\rX", kAnsi,
       {"", "", "X"}, {{0, 1, ' ', blueBackground}, {1, 1, ' ', 56}, {2, 1, 'X', blueBackground}, {2, 2, ' ', 56}}, true},
      {"J erases from the cursor's cell", "abcdef" + kEsc + "4D" + kEsc + "J", kAnsi, {"ab"}, {}, false},
      {"0J erases to the end of the page", "abc\rdef" + kEsc + "A" + kEsc + "0J", kAnsi, {"abc", ""}, {}, false},
      {"1J erases up to the cursor's cell", "abcdef" + kEsc + "4D" + kEsc + "1J", kAnsi, {"   def"}, {}, false},
      {"J on a later page erases from the cursor", lines(29) + "abcdef" + kEsc + "4D" + kEsc + "J", kAnsi,
       lineList(29, {"ab"}), {}, false},
      {"2J on a later page leaves the lines above it", lines(29) + "end" + kEsc + "2J", kAnsi,
       lineList(24, std::vector<std::string>(6, "")), {}, false},
      {"other J values do nothing", "abc" + kEsc + "5J", kAnsi, {"abc"}, {}, false},
  });
}

// The first digit of @X is the background, the second the foreground, both in PC order, where red
// and blue are swapped against ANSI. So 4E is background 4, which becomes 1, and foreground E = 8
// + 6, which becomes 8 + 3: 11 * 8 + 1 = 89. Only the foreground can be bright, hence C0 gives 1.
// A valid code, @CLS included, changes how a later "@ " is read, while a malformed one stays as
// text and changes nothing.
TEST(DecodeText, PcboardCodes) {
  runCases({
      {"@X1F bright white on blue", "@X1Fhi", kAnsi, {"hi"}, {{0, 1, 'h', 15 * 8 + 4}}, true},
      {"PC colour numbers become ANSI ones", "@X4Ez", kAnsi, {"z"}, {{0, 1, -1, 11 * 8 + 1}}, true},
      {"a bright background loses its intensity", "@XC0z", kAnsi, {"z"}, {{0, 1, -1, 1}}, true},
      {"@X07 is the default", "a@X1Fb@X07c", kAnsi, {"abc"}, {{0, 2, -1, 124}, {0, 3, -1, 56}}, true},
      {"lower case is text", "@x1f", kAnsi, {"@x1f"}, {}, false},
      {"lower-case digits are text", "@X1fq", kAnsi, {"@X1fq"}, {}, false},
      {"a character outside the digits is text", "@XG1a", kAnsi, {"@XG1a"}, {}, false},
      {"@X cut off at the end", "ab@X1", kAnsi, {"ab@X1"}, {}, false},
      {"@X at the very end", "ab@X", kAnsi, {"ab@X"}, {}, false},
      {"@ at the very end", "ab@", kAnsi, {"ab@"}, {}, false},
      {"@CLS and @NOMORE disappear", "a@CLSb@NOMOREc", kAnsi, {"abc"}, {}, false},
      {"@CLS does not clear", "a\rb@CLS", kAnsi, {"a", "b"}, {}, false},
      {"@NOMORE cut off is text", "a@NOMOR", kAnsi, {"a@NOMOR"}, {}, false},
      {"a blank after @ drops it once codes were seen", "@CLSx @ y", kAnsi, {"x  y"}, {}, false},
      {"before any code the @ stays", "x @ y", kAnsi, {"x @ y"}, {}, false},
      {"an invalid code is no code", "@XZZ @ y", kAnsi, {"@XZZ @ y"}, {}, false},
      {"e-mail addresses stay", "sysop@bbs.example", kAnsi, {"sysop@bbs.example"}, {}, false},
      {"with ANSI off codes are text", "@X1Fhi@CLS", 0, {"@X1Fhi@CLS"}, {{0, 1, '@', 56}}, false},
  });
}

// A header block goes only if it opens with "Path:" or "Received: ", holds a From: line, and is
// followed by a blank line and some text. Without that last condition a message made of headers
// alone would come out empty. Cleaning leaves at least one line, and lines that move up bring
// their attributes along.
TEST(DecodeText, Cleaning) {
  // Decoded with and without cleaning. The final line end opens a sixth, empty line, which the
  // uncleaned result shows and cleaning removes.
  const std::string news = "Path: news!host\rFrom: someone@host\rNewsgroups: a.b\r\rBody text\r";
  runCases({
      {"a news header block goes", news, kClean, {"Body text"}, {}, false},
      {"cleaning off shows it", news, kAnsi, {"Path: news!host", "From: someone@host", "Newsgroups: a.b", "", "Body text", ""},
       {}, false},
      {"a mail header block goes, any case", "received: from x\rfrom: a@b\rSubject: s\r\rText", kClean, {"Text"}, {},
       false},
      {"RECEIVED: wants its blank", "Received:x\rFrom: a\r\rText", kClean, {"Received:x", "From: a", "", "Text"}, {},
       false},
      {"without From: the block stays", "Path: a\r\rBody", kClean, {"Path: a", "", "Body"}, {}, false},
      {"a header block with nothing after it stays", "Path: x\rFrom: y\r", kClean, {"Path: x", "From: y"}, {}, false},
      {"blank lines after the header block go too", "Path: x\rFrom: y\r\r\r\rBody", kClean, {"Body"}, {}, false},
      {"control lines and blank lines around the text go", "\x01MSGID: 1\r\rHello\r\rWorld\r\r\x01PATH: 2\r", kClean,
       {"Hello", "", "World"}, {}, false},
      {"with ANSI off lines of escape sequences are text", kEsc + "2J\r" + kEsc + "1mBold\r" + kEsc + "0m", DecodeCleaning,
       {"\x1b[2J", "\x1b[1mBold", "\x1b[0m"}, {}, false},
      // ^A kludges are hidden wherever they are; other control lines inside stay.
      {"kludge lines inside the text go", "a\r\x01X\rb", kClean, {"a", "b"}, {}, false},
      {"control lines inside the text stay", "a\r\x02X\rb", kClean, {"a", "\x02X", "b"}, {}, false},
      {"indented lines count as text", "\r   indented   \r", kClean, {"   indented"}, {}, false},
      {"an all-blank message keeps one line", "\r\r\r", kClean, {""}, {}, false},
      {"a one-line message is left alone", "  x", kClean, {"  x"}, {}, false},
      {"moved lines keep their colours", "\r\r" + kEsc + "31mred\r", kClean, {"red"}, {{0, 1, 'r', 8}}, true},
  });
}

// Wrapping is decided line by line. Words move down whole unless the line moves the cursor, even
// after its edge, or is drawn with block characters in a text with escape sequences; then it
// breaks at column 80 exactly. Colour sequences alone do not prevent word wrap, and block
// characters without any escape sequence do not either.
TEST(DecodeText, WordWrapAtColumn80) {
  // The lengths put the edge where it matters. After 74 letters, " one " ends in column 79 and the
  // t of "two" takes column 80, so the w forces the wrap and the t has to move too. 76 letters and
  // " end" fill 80 columns exactly, and 69 letters after a move of 5 end in column 74 again.
  const std::string a69(69, 'a'), a74(74, 'a'), b76(76, 'b');
  runCases({
      {"100 letters without blanks", std::string(100, 'x'), kAnsi, {std::string(80, 'x'), std::string(20, 'x')}, {},
       false},
      {"a word crossing column 80 moves on", a74 + " one two", kAnsi, {a74 + " one", "two"},
       {{0, 79, ' ', 56}, {0, 80, ' ', 56}, {1, 1, 't', 56}}, false},
      {"a line of exactly 80 columns and its line end are one line", b76 + " end\rnext", kAnsi, {b76 + " end", "next"}, {},
       false},
      {"80 letters and a line end", std::string(80, 'c') + "\rd", kAnsi, {std::string(80, 'c'), "d"}, {}, false},
      {"the moved word keeps its colour, the cells it left take the current one",
       "@X04" + a74 + " one @X02two", kAnsi, {a74 + " one", "two"},
       {{0, 79, ' ', 8}, {0, 80, ' ', 16}, {1, 1, 't', 16}, {1, 2, 'w', 16}}, true},
      {"after a colour sequence words still wrap", kEsc + "0m" + a74 + " one two", kAnsi, {a74 + " one", "two"}, {},
       true},
      {"every line after a colour sequence wraps at words", kEsc + "1;33mTitle\r" + kEsc + "0m" + a74 + " one two\r" +
       a74 + " six seven", kAnsi, {"Title", a74 + " one", "two", a74 + " six", "seven"}, {}, true},
      {"a line that moves the cursor breaks hard", kEsc + "5C" + a69 + " one two", kAnsi,
       {"     " + a69 + " one t", "wo"}, {}, false},
      {"so does a line that moves it after the edge", a74 + " one two" + kEsc + "Cx", kAnsi, {a74 + " one t", "wo x"},
       {}, false},
      {"a cursor move on the line before does not", kEsc + "2Cx\r" + a74 + " one two", kAnsi,
       {"  x", a74 + " one", "two"}, {}, false},
      {"ANSI art rows of 80 columns stay whole", kEsc + "32m\xb3" + std::string(78, ' ') + "\xb3\xb3" + std::string(78, ' ') + "\xb3",
       kAnsi, {"\xb3" + std::string(78, ' ') + "\xb3", "\xb3" + std::string(78, ' ') + "\xb3"}, {}, true},
      {"an art row of blocks and letters runs on whole", kEsc + "31m" + std::string(70, '\xdb') + " ANSI ARTS" + "BBS" +
       kEsc + "0m", kAnsi, {std::string(70, '\xdb') + " ANSI ARTS", "BBS"}, {}, true},
      {"prose after ANSI art wraps at words", kEsc + "32m" + std::string(80, '\xc4') + "\r" + a74 + " one two", kAnsi,
       {std::string(80, '\xc4'), a74 + " one", "two"}, {}, true},
      {"block characters without escape sequences wrap at words", std::string(74, '\xdb') + " one two", kAnsi,
       {std::string(74, '\xdb') + " one", "two"}, {}, false},
      {"with ANSI off the escape characters are text and words wrap", kEsc + "0m" + a74 + " one two", 0,
       {"\x1b[0m" + a74, "one two"}, {}, false},
      {"a blank in column 80 moves nothing", std::string(79, 'e') + " f", kAnsi, {std::string(79, 'e'), "f"}, {}, false},
      {"a long line of words wraps again and again", repeat("word ", 40), kAnsi,
       {repeat("word ", 15) + "word", repeat("word ", 15) + "word", repeat("word ", 7) + "word"}, {}, false},
      {"a tab after column 80 keeps the wrap", std::string(80, 'k') + "\tl", kAnsi, {std::string(80, 'k'), "l"}, {},
       false},
      {"a cursor move at column 80 cancels the wrap", std::string(80, 'g') + kEsc + "Dh", kAnsi,
       {std::string(78, 'g') + "hg"}, {}, false},
  });
}

// Sequences run to their final letter whatever lies between, so in "1\r \r2\rtext" the first t
// ends the sequence and "ext" remains. Overlong parameters are cut off but still consumed: the
// 2000 empty values count as 0, and the 31 after them is lost.
TEST(DecodeText, BadInputStaysInsideThePlanes) {
  // The NUL needs the counted constructor; the literal "\0" would give an empty string.
  const std::vector<std::string> oneByte = {"\x1b", "@", "\r", "\t", "x", std::string(1, '\0'), "[", "\xff"};
  // Each byte also goes through the decoder with ANSI off and with cleaning, as these take
  // different paths at the end of the text.
  for (const std::string& text : oneByte) {
    for (int flags : {0, kAnsi, kClean}) expectWellFormed(decode(text, flags), "one byte");
  }
  runCases({
      {"empty text", "", kClean, {""}, {}, false},
      {"a sequence that never ends", "abc" + kEsc + "12;34", kAnsi, {"abc"}, {}, false},
      {"digits to the end", "abc" + kEsc + std::string(5000, '7'), kAnsi, {"abc"}, {}, false},
      {"line ends and blanks are parameters too", "abc" + kEsc + "1\r \r2\rtext", kAnsi, {"abcext"}, {}, false},
      {"a parameter run past the scratch buffer still ends at its letter",
       kEsc + std::string(5000, '1') + "CX", kAnsi, {std::string(79, ' ') + "X"}, {}, false},
      {"colour values past the scratch buffer are dropped", kEsc + repeat(";", 2000) + "31mX", kAnsi, {"X"},
       {{0, 1, 'X', 56}}, true},
      {"negative numbers read as none", kEsc + "-5Bx" + kEsc + "-3;-9Hy", kAnsi, {"y", "x"}, {}, false},
      {"NUL bytes are characters", std::string("a\0b", 3), kAnsi, {std::string("a\0b", 3)}, {}, false},
  });
}

// The number of lines is bounded by the text's length, not by the numbers in it, so a short
// message cannot demand gigabytes of planes.
TEST(DecodeText, CursorMovesFarDownStopAtTheLastLine) {
  // The largest 32-bit value, a number too long for 64 bits, and a row given as a position must
  // all end at the same limit.
  for (const std::string move : {"2147483647B", "99999999999999999999B", "999999;1H"}) {
    const DecodedText d = decode(kEsc + move + "x" + kEsc + "Ay", kAnsi);
    expectWellFormed(d, move);
    // One line per byte of text plus the spare lines. The 7 are the bytes around the move: two for
    // the opening escape, "x", three for the move up, and "y".
    const std::int32_t limit = kSpareDecodedLines + static_cast<std::int32_t>(move.size()) + 7;
    EXPECT_EQ(d.lineCount, limit) << move;
    EXPECT_EQ(messageLine(d, limit - 1), "x") << move;
    // The move up keeps the column, so y stands in column 2, above and to the right of x.
    EXPECT_EQ(messageLine(d, limit - 2), " y") << move;
    // A line the cursor jumped over must read as blank, not as leftover memory.
    EXPECT_EQ(messageLine(d, 5), "") << move;
  }
  // Many moves: the planes never pass one line per byte and the spare lines.
  const std::string many = repeat(kEsc + "999999B*", 3000);
  // Each of the 3000 pieces is 10 bytes long. Moves made on the last line stay there, and so do
  // characters past its column 80.
  const DecodedText d = decode(many, kAnsi);
  expectWellFormed(d, "many moves");
  EXPECT_EQ(d.lineCount, kSpareDecodedLines + static_cast<std::int32_t>(many.size()));
  EXPECT_EQ(messageLine(d, d.lineCount - 1), std::string(80, '*')) << "the last line takes the rest";
}

// A run for size, mixing both kinds of colour code with wrapped and unwrapped lines.
TEST(DecodeText, SeveralMegabytes) {
  std::string text;
  // Every third entry ends in a blank and so runs into the next one. Such a pair is too long for
  // one row and takes two, which keeps the number of rows close to the number of entries, over
  // 80000 at roughly 73 bytes each.
  for (int i = 0; text.size() < 6'000'000; ++i) {
    text += (i % 7 == 0 ? kEsc + "1;3" + std::to_string(i % 8) + "m@X1F" : std::string()) + "Line " + std::to_string(i) +
            " of a long file list, with words enough to wrap now and then" + (i % 3 ? "\r" : " ");
  }
  const DecodedText d = decode(text, kClean);
  expectWellFormed(d, "megabytes");
  EXPECT_GT(d.lineCount, 80000);
  EXPECT_EQ(messageLine(d, 0).substr(0, 7), "Line 0 ");
  // Holds wherever the loop stops: a last blank is dropped by messageLine, and the empty line
  // after a last line end by cleaning.
  EXPECT_TRUE(messageLine(d, d.lineCount - 1).ends_with("then")) << messageLine(d, d.lineCount - 1);
}

TEST(MessageLine, TrailingBlanksGoLeadingStay) {
  const DecodedText d = decode("  two blanks first  \r\r" + kEsc + "31m   " + kEsc + "C", kAnsi);
  EXPECT_EQ(messageLine(d, 0), "  two blanks first");
  EXPECT_EQ(messageLine(d, 1), "");
  EXPECT_EQ(messageLine(d, 2), "");
  EXPECT_EQ(messageLine(d, 3), "") << "past the end";
  EXPECT_EQ(messageLine(d, -1), "") << "before the start";
  const DecodedText none;
  EXPECT_EQ(messageLine(none, 0), "") << "nothing decoded";
}

TEST(MessageLine, TheCurrentMessage) {
  decodeText("first\rsecond", kAnsi, decodedText);
  EXPECT_EQ(messageLine(1), "second");
  decodeText("other", kAnsi, decodedText);
  EXPECT_EQ(messageLine(0), "other");
  EXPECT_EQ(messageLine(1), "");
}

// ---- Drawn lines ----------------------------------------------------------

namespace {

// Compares drawn pixels on page 1 with the font itself. The text to draw comes from the shared
// decodedText, so each test decodes into that first.
class DrawMessageLine : public test::UiTest {
 protected:
  // searchText is shared state; left set, it would highlight matches in the tests that follow.
  void TearDown() override {
    searchText.clear();
    test::UiTest::TearDown();
  }
  // A glyph takes 17 entries in the font, and its 16 rows start at the second, so the top row of
  // 'A' (65) is entry 65 * 17 + 1 = 1106. The highest bit is the leftmost pixel.
  static bool ink(int code, int row, int col) { return kFontList[code * 17 + 1 + row] & (0x80 >> col); }
  // Every pixel of cell `cell` in the strip at y on page 1: glyph code in ink on paper.
  static void expectCell(int cell, int y, int code, int inkComponent, int paperComponent, const std::string& what) {
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 8; ++col) {
        const int want = ink(code, row, col) ? inkComponent : paperComponent;
        // ASSERT ends the check at the first wrong pixel; a wrong colour would otherwise report up
        // to 128 failures for one cell.
        ASSERT_EQ(test::pageComponent(1, cell * 8 + col, y + row), want)
            << what << ": cell " << cell << " pixel " << col << "," << row;
      }
    }
  }
};

}  // namespace

// Once the message has used colour, cells are drawn in their own attributes: intensity adds 8 to
// the foreground, so bright red is 1 + 8 = 9. @X takes just two digits, so in "@X1ED" the D is
// text.
TEST_F(DrawMessageLine, CellsInTheirAnsiColours) {
  decodeText("A" + kEsc + "1;31mB" + kEsc + "44mC" + kEsc + "0m@X1ED\xdb ", kAnsi, decodedText);
  drawMessageLine(0, 0, 93);
  expectCell(0, 93, 'A', 7, 0, "default attribute: white on black");
  expectCell(1, 93, 'B', 9, 0, "bright red");
  expectCell(2, 93, 'C', 9, 4, "bright red on blue");
  expectCell(3, 93, 'D', 11, 4, "@X1E: bright yellow on blue");
  // Given as 0xdb because the char '\xdb' can be negative, which would index before the font.
  expectCell(4, 93, 0xdb, 11, 4, "a full block");
  expectCell(5, 93, ' ', 11, 4, "a blank written in colour");
  // A cell the text did not reach shows 7 on 0 here, not the 16 on 17 used when a message has no
  // colour command.
  expectCell(79, 93, ' ', 7, 0, "unwritten cell");
}

// The strip's top is the third argument plus 16 for each line between the second argument and the
// first: 100 + (1 - 0) * 16 = 116. The value 18 is the untouched page.
TEST_F(DrawMessageLine, WithoutColourCommandsTheDefaultColours) {
  decodeText("plain\rtext", kAnsi, decodedText);
  drawMessageLine(1, 0, 100);  // line 1 at 100 + 16
  expectCell(0, 116, 't', 16, 17, "default foreground and background");
  expectCell(79, 116, ' ', 16, 17, "the whole width");
  EXPECT_EQ(test::pageComponent(1, 0, 100), 18) << "nothing drawn where line 0 would go";
  // The first row below the strip, 116 + 16.
  EXPECT_EQ(test::pageComponent(1, 0, 132), 18);
}

// The message has used colour, yet a line it does not have takes 16 on 17, not its red background
// or 7 on 0.
TEST_F(DrawMessageLine, LinesPastTheEndAreBlankInTheDefaultColours) {
  decodeText(kEsc + "41mred background", kAnsi, decodedText);
  drawMessageLine(3, 2, 93);  // past the end, at 93 + 16
  for (int cell : {0, 40, 79}) expectCell(cell, 109, ' ', 16, 17, "past the end");
}

TEST_F(DrawMessageLine, LinesOffThePageDrawNothing) {
  // White on white, so each pixel drawn is 7 whatever the glyph, and one column of pixels is
  // enough to find a stray strip.
  decodeText(kEsc + "47m" + std::string(80, '\xdb'), kAnsi, decodedText);
  // Page 2 is cleared first so that rows running over the end of page 1 would show up there.
  setDrawPage(2);
  clearPage();
  setDrawPage(1);
  // The distance from the smallest 32-bit number, or that distance times 16, does not fit in 32
  // bits; a wrapped result could land on the page.
  for (std::int32_t n : {-1000000, 1000000, 2147483647}) drawMessageLine(n, -2147483647 - 1, 0);
  drawMessageLine(0, 30, 0);   // y = -480
  drawMessageLine(0, 1, 0);    // y = -16
  drawMessageLine(0, -30, 0);  // y = 480
  drawMessageLine(0, -29, 0);  // y = 464: the rows past the page stay off page 2
  for (int y = 0; y < kPageHeight; ++y) {
    // Only the call at y = 464 leaves a mark, from that row to the end of the page.
    ASSERT_EQ(test::pageComponent(1, 3, y), y < 464 ? 18 : 7) << y;
    ASSERT_EQ(test::pageComponent(2, 3, y), 18) << y;
  }
}

// The search ignores case, and "catcat" gives two matches side by side, cells 28 to 33.
TEST_F(DrawMessageLine, EveryOccurrenceOfTheSearchTextHighlighted) {
  decodeText(kEsc + "32mThe cat sat on the CAT mat; catcat", kAnsi, decodedText);
  searchText = "CAT";
  drawMessageLine(0, 0, 200);
  const std::string line = messageLine(0);
  std::vector<int> highlighted;
  for (int cell = 0; cell < kLineWidth; ++cell) {
    // Row 15 of a glyph is blank: the paper shows which colours the cell got.
    if (test::pageComponent(1, cell * 8, 215) == 39) highlighted.push_back(cell);
  }
  EXPECT_EQ(highlighted, (std::vector<int>{4, 5, 6, 19, 20, 21, 28, 29, 30, 31, 32, 33}));
  expectCell(4, 200, 'c', 40, 39, "highlight keeps the line's own letters");
  expectCell(19, 200, 'C', 40, 39, "upper case in the text");
  expectCell(0, 200, 'T', 2, 0, "the rest in its colour");
}

// "AA" occurs in "aaa" at cells 0 and 1, so cells 0 to 2 light up. A search that resumed after the
// end of each match would miss the second and leave cell 2 plain.
TEST_F(DrawMessageLine, OverlappingOccurrences) {
  decodeText("aaa b", kAnsi, decodedText);
  searchText = "AA";
  drawMessageLine(0, 0, 0);
  for (int cell = 0; cell < 5; ++cell) {
    EXPECT_EQ(test::pageComponent(1, cell * 8, 15), cell < 3 ? 39 : 17) << cell;
  }
}
