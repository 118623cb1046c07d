// Quoting: the Quote Menu driven through the real program from the reply
// editor's Quote button (All, mouse marking, Simple, Reformat, scrolling,
// Tab) with what Send leaves in REPLY.DAT, byte for byte; and the re-flowing
// of quoted text and the initials of names as a table of cases.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "replies/quoting.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The Quote button of the editor, and the Send that stores the reply.
const std::string kOpenQuote =
    "key r\nexpect-title Kestrune Reader - Reply Menu\nkey n\n"
    "expect-title Kestrune Reader - Reply Editor\n"
    "click 600 15\nexpect-title Kestrune Reader - Quote Menu\n";
const std::string kSend =
    "expect-title Kestrune Reader - Reply Editor\nclick 520 75\n"
    "expect-title Kestrune Reader - Reply Menu\nkey q\n";

// The pointer on decoded line n (of the first page), column c.
std::string at(int column, int line) {
  return std::to_string(8 * column + 4) + " " + std::to_string(59 + 16 * line + 8);
}

class QuoteMenuRun : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!home_.empty()) fs::remove_all(home_.parent_path());
  }
  // A packet whose one message, from the author, holds text; the script
  // runs on it and the one stored reply's text comes back.
  std::string quoted(const std::string& author, const std::string& text, const std::string& script) {
    home_ = homeWith({{"General", 0, 0, {messageImage("Joe User", author, "Topic", text)}}});
    const ReaderRun result = runReader(home_, "", script);
    EXPECT_EQ(result.status, 0) << result.output;
    const std::vector<ParsedReply> stored = parseReplies(readHostFile(home_ / "WORK" / "REPLY.DAT"));
    return stored.size() == 1 ? stored[0].text : "<" + std::to_string(stored.size()) + " replies>";
  }
  fs::path home_;
};

TEST_F(QuoteMenuRun, SimpleQuotesEveryLineOfAllBehindTheInitials) {
  EXPECT_EQ(quoted("John Doe", "Hello\rJD> old\r",
                   kOpenQuote + "key a\n" + expectCells(8, 59, "Block1Inverse", "ello", 4) +
                       expectCells(0, 75, "Block1Inverse", "JD> old", 7) + "key s\n" + kSend),
            "JD> Hello\rJD> JD> old\r\r");
}

TEST_F(QuoteMenuRun, ReformatJoinsTheLinesOfEachQuoterAndSeparatesThem) {
  EXPECT_EQ(quoted("John Doe", "MK> first part\rMK> second part\rMy answer.\r",
                   kOpenQuote + "key a\nkey r\n" + kSend),
            "MK> first part second part\r\rJD> My answer.\r\r");
}

TEST_F(QuoteMenuRun, TheQuoteStartsAfterAnEmptyLineAndNeverOnTheTypedLine) {
  const struct {
    const char* typed;  // script lines typed before Quote
    const char* before;  // the text before the quote
  } cases[] = {
      {"", ""},
      {"type Hi\n", "Hi\r\r"},
      {"type x\n", "x\r\r"},
      {"type a\nkey Enter\ntype b\n", "a\rb\r\r"},
      {"type a\nkey Enter\n", "a\r\r"},
      {"type a\nkey Enter\nkey Enter\n", "a\r\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted("John Doe", "Hello\r",
                     std::string("key r\nkey n\nexpect-title Kestrune Reader - Reply Editor\n") + c.typed +
                         "click 600 15\nexpect-title Kestrune Reader - Quote Menu\nkey a\nkey s\n"
                         // Typed after the quote, on the empty line that ends it.
                         "expect-title Kestrune Reader - Reply Editor\ntype Bye\n" +
                         kSend),
              std::string(c.before) + "JD> Hello\r\rBye")
        << c.typed;
    fs::remove_all(home_.parent_path());
  }
}

TEST_F(QuoteMenuRun, ADragMarksFromItsStartAndReformatTakesOnlyTheMarkedColumns) {
  // From line 3 column 6 to line 5 column 4: positions 246 to 404.
  const std::string text = "zero\rone\rtwo\rthree four five six\rseven eight\rnine ten eleven\rtwelve\r";
  const std::string drag = "press " + at(6, 3) + "\nmove " + at(3, 4) + "\nmove " + at(4, 5) + "\nrelease\n";
  EXPECT_EQ(quoted("John Doe", text,
                   kOpenQuote + drag + expectCells(48, 107, "Block1Inverse", "four five six", 13) +
                       expectCells(0, 123, "Block1Inverse", "seven eight", 11) +
                       expectCells(0, 139, "Block1Inverse", "nine", 4) + "key r\n" + kSend),
            "JD> four five six seven eight nine\r\r");
  EXPECT_EQ(quoted("John Doe", text, kOpenQuote + drag + "key s\n" + kSend),
            "JD> three four five six\rJD> seven eight\rJD> nine ten eleven\r\r");
}

TEST_F(QuoteMenuRun, BytesABoardWouldMisreadAreLeftOutOfTheQuote) {
  EXPECT_EQ(quoted("John Doe", std::string("Hel\x1Alo\x1B th\0ere\r", 15), kOpenQuote + "key a\nkey s\n" + kSend),
            "JD> Hello there\r\r");
}

TEST_F(QuoteMenuRun, WithoutABlockNothingIsQuotedAndCancelLeavesTheReplyAsItWas) {
  EXPECT_EQ(quoted("John Doe", "Hello\r",
                   kOpenQuote + "key s\n" + promptExpects({"No Block Selected"}) + "key Enter\n" +
                       // A click marks nothing either.
                       "click " + at(2, 0) + "\nkey r\n" + promptExpects({"No Block Selected"}) + "key Enter\n" +
                       "key a\nkey c\nexpect-title Kestrune Reader - Reply Editor\ntype x\n" + kSend),
            "x");
}

TEST_F(QuoteMenuRun, TheViewScrollsAndTabSwitchesCleaning) {
  std::string text = "\r\r";  // blank lines that cleaning drops
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r";
  const fs::path dumps = freshTestDirectory("kr-quote-dumps");
  const auto dump = [&](const std::string& name) { return "text " + (dumps / name).string() + "\n"; };
  const std::string script = kOpenQuote + dump("first") + "key Down\n" + dump("down") + "key End\n" + dump("end") +
                             "key Down\n" + dump("end-down") + "key Up\n" + dump("up") + "key PageUp\n" +
                             dump("pageup") + "key PageDown\n" + dump("pagedown") +
                             // Tab: cleaning off shows the blank lines; the view starts again.
                             "key Tab\n" + dump("tab") +
                             // A drag below the view scrolls it and marks on.
                             "press " + at(0, 24) + "\nmove 4 470\nwait 1500\nrelease\n" +
                             dump("drag") + "key s\n" + kSend;
  const std::string result = quoted("Al", text, script);
  // The first row shows the decoded line; the marker cell covers column 0
  // of line 0.
  const auto row = [&](const std::string& name, int r, const std::string& shown) {
    EXPECT_NE(readHostFile(dumps / name).find(", " + std::to_string(59 + 16 * r) + ", " + shown + "\n"),
              std::string::npos)
        << name << ": " << shown << "\n" << readHostFile(dumps / name);
  };
  row("first", 1, "line 1");
  row("down", 0, "line 1");
  row("end", 0, "line 15");
  row("end", 24, "line 39");
  row("end-down", 0, "line 15");
  row("up", 0, "line 14");
  row("pageup", 1, "line 1");
  row("pagedown", 0, "line 15");
  row("tab", 3, "line 1");
  // Cleaning off: two blank lines first and an empty one last; the drag
  // began on line 24 and scrolled on to the end.
  std::string lines;
  for (int i = 22; i < 40; ++i) lines += "A > line " + std::to_string(i) + "\r";
  EXPECT_EQ(result, lines + "A > \r\r");
  fs::remove_all(dumps);
}

TEST_F(QuoteMenuRun, AQuoteStopsAtTheReplysLastLine) {
  std::string base;
  for (int i = 0; i < 495; ++i) base += "a\r";
  std::string message, quote;
  for (int i = 0; i < 12; ++i) {
    message += "line " + std::to_string(i) + "\r";
    quote += "JD> line " + std::to_string(i) + "\r";
  }
  home_ = homeWith({{"General", 0, 0, {messageImage("Joe User", "John Doe", "Topic", message)}}});
  std::ofstream(home_ / "WORK" / "REPLY.DAT", std::ios::binary) << replyImage("John Doe", "Joe User", "Re", base);
  const ReaderRun result = runReader(home_, "",
                                     "key r\nkey Enter\nexpect-title Kestrune Reader - Reply Editor\nkey Ctrl+End\n"
                                     "click 600 15\nexpect-title Kestrune Reader - Quote Menu\nkey a\nkey s\n" +
                                         kSend);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<ParsedReply> stored = parseReplies(readHostFile(home_ / "WORK" / "REPLY.DAT"));
  ASSERT_EQ(stored.size(), 1u);
  const std::string full = base + "\r" + quote + "\r";
  const std::string& text = stored[0].text;
  // Lines 0 to 500: the 495 lines, the empty one and what fits of the quote.
  EXPECT_EQ(text, full.substr(0, text.size()));
  EXPECT_GE(text.size(), base.size() + 1 + 4 * 10);
  EXPECT_LT(text.size(), full.size());
}

// ---- Reformat and initials, unit by unit -----------------------------------

TEST(QuoteInitials, EveryNameGivesAPrefixFromItsOwnCharacters) {
  const struct {
    const char* name;
    const char* initials;
  } cases[] = {
      {"John Doe", "JD"}, {"Cher", "C "}, {"Joe <jsmith>", "J"}, {"", ""},          {"   ", ""},
      {"  John Doe", "JD"}, {"John ", "J "}, {"A B C", "AB"},   {"X", "X "},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteInitials(c.name), c.initials) << "'" << c.name << "'";
}

TEST(ReformatQuote, LinesAreReflowedByQuoterWithoutLosingAWord) {
  const std::string word75(75, 'w');
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi";  // 72
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string out;
  };
  const Case cases[] = {
      {"the design's example", {"MK> first part", "MK> second part", "My answer."},
       "MK> first part second part\r\rJD> My answer.\r"},
      {"a grin is no marker, a colon is", {"Nice <g> idea", "  : colon quote"}, "JD> Nice <g> idea\r\r> colon quote\r"},
      {"nested quotes of one quoter collapse", {"JD>> deeper", "JD> flat"}, "JD> deeper flat\r"},
      {"an arrow marker", {"AB-> text"}, "AB> text\r"},
      {"a word of 75 is cut after its 70th character", {word75},
       "JD> " + word75.substr(0, 70) + "\rJD> " + word75.substr(70) + "\r"},
      {"a long word after a cut makes progress and no empty line", {"ab " + word75, "cd"},
       "JD> ab\rJD> " + word75.substr(0, 70) + "\rJD> " + word75.substr(70) + " cd\r"},
      {"a long word last in the block comes out whole", {"ab " + word75},
       "JD> ab\rJD> " + word75.substr(0, 70) + "\rJD> " + word75.substr(70) + "\r"},
      {"a long paragraph comes out whole", {words, words, words, words},
       "JD> " + words.substr(0, 69) + "\rJD> xi " + words.substr(0, 66) + "\rJD> nu xi " + words.substr(0, 63) +
           "\rJD> mu nu xi " + words.substr(0, 56) + "\rJD> lambda mu nu xi\r"},
      {"a long paragraph before a change of quoter comes out whole", {"MK> " + words, "MK> " + words, "mine"},
       "MK> " + words.substr(0, 69) + "\rMK> xi " + words.substr(0, 66) + "\rMK> nu xi\r\rJD> mine\r"},
      {"a run that ran out exactly is still set apart", {"MK> " + std::string(70, 'm'), "mine"},
       "MK> " + std::string(70, 'm') + "\r\rJD> mine\r"},
      {"empty lines do not end a paragraph", {"one", "", "two"}, "JD> one two\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reformatQuoteText(c.lines, 0, 79, "JD"), c.out) << c.what;
  }
  // Lines of 79 characters add more than one quoted line takes out: what
  // the source lines leave pending comes out at the end and at the change of
  // quoter, every word of it, in lines of at most 70 characters.
  std::vector<std::string> many;
  std::string all;
  for (int i = 0; i < 20; ++i) {
    std::string line;
    for (int w = 0; line.size() + 8 <= 79; ++w) line += (line.empty() ? "" : " ") + std::string("w") +
                                                        std::to_string(100000 + 20 * i + w);
    many.push_back(line);
    all += (all.empty() ? "" : " ") + line;
  }
  for (const bool quoterChanges : {false, true}) {
    std::vector<std::string> lines = many;
    if (quoterChanges) lines.push_back("MK> last");
    const std::string out = reformatQuoteText(lines, 0, 79, "JD");
    std::string joined;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find('\r', at)) != std::string::npos; at = end + 1) {
      const std::string line = out.substr(at, end - at);
      if (line.empty() || line.starts_with("MK> ")) break;
      ASSERT_TRUE(line.starts_with("JD> ")) << line;
      EXPECT_LE(line.size(), 74u) << line;
      joined += (joined.empty() ? "" : " ") + line.substr(4);
    }
    EXPECT_EQ(joined, all) << out;
    if (quoterChanges) {
      EXPECT_TRUE(out.ends_with("\r\rMK> last\r")) << out;
    }
  }
  EXPECT_EQ(reformatQuoteText({"three four", "seven", "nine ten"}, 6, 3, "JD"), "JD> four seven nine\r")
      << "the marked columns of the first and the last line";
  EXPECT_EQ(reformatQuoteText({"JD> one", "MK> two"}, 0, 2, "X"), "JD> one\r")
      << "a block ending in the marker takes nothing of that line";
}

// Lines of markers, grins, colons, dashes and words in any order: no hang,
// no line without text, none longer than 70 characters behind its prefix.
TEST(ReformatQuote, AnyLinesComeOutInShortLinesWithText) {
  std::mt19937 random(7);
  const std::string pieces[] = {">", ">>", "<", "<g>", ":", "-", " ", "  ", "JD", "word", std::string(75, 'w'), "a"};
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> lines(random() % 6 + 1);
    for (std::string& line : lines) {
      for (int n = static_cast<int>(random() % 12); n > 0 && line.size() < 80; --n) {
        line += pieces[random() % std::size(pieces)];
      }
      line.resize(std::min<std::size_t>(line.size(), 80));
    }
    const std::string out = reformatQuoteText(lines, static_cast<std::int32_t>(random() % 80),
                                              static_cast<std::int32_t>(random() % 80), "JD");
    std::size_t at = 0;
    for (std::size_t end; (end = out.find('\r', at)) != std::string::npos; at = end + 1) {
      const std::string line = out.substr(at, end - at);
      if (line.empty()) continue;
      const std::size_t marker = line.find("> ");
      ASSERT_NE(marker, std::string::npos) << line;
      EXPECT_LE(marker, 2u) << line;
      EXPECT_GT(line.size(), marker + 2) << "an empty quoted line";
      EXPECT_LE(line.size() - marker - 2, 70u) << line;
    }
    EXPECT_EQ(at, out.size());
  }
}

TEST(SimpleQuote, LinesAreCutTo78) {
  EXPECT_EQ(simpleQuoteText({std::string(80, 'x'), "JD> old"}, "JD"),
            "JD> " + std::string(74, 'x') + "\rJD> JD> old\r");
}

}  // namespace
