// The pieces under the board extensions, case by case: code page 437 from
// UTF-8 and Latin-1 with the closest forms, never half a UTF-8 character at
// a field's cut, the HEADERS.DAT reader and its bounds, the lines at the
// top of a QWK text and only there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "packets/qwk/headers_dat.h"
#include "packets/qwk/qwk_replies.h"
#include "packets/qwk/qwke.h"
#include "packets/soup/soup_charsets.h"
#include "platform/charset.h"

using namespace kestrune;
using platform::Charset;

// Bad input is replaced byte by byte, good input character by character. The overlong C0 AF gives
// two question marks and the surrogate ED A0 80 three, hence five, while a valid three-byte and a
// valid four-byte character without a closest form give one each. The smiling face would be byte
// 01 in code page 437, so it becomes a question mark. Literals such as "\xA2" "dz" are split
// because a hex escape would otherwise swallow the d.
TEST(Charset, TextBecomesCodePage437WithTheClosestForms) {
  struct Case {
    const char* what;
    std::string text;
    Charset from;
    std::string expected;
  } cases[] = {
      {"letters code page 437 has", "caf\xC3\xA9 \xC3\xBC\xC3\x9F", Charset::Utf8, "caf\x82 \x81\xE1"},
      {"quotes, dashes, the euro", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99 \xE2\x80\x93 \xE2\x80\x94 \xE2\x82\xAC",
       Charset::Utf8, "\"q\" 's' - - EUR"},
      {"letters without their accent", "\xC3\xA3\xC3\xB5 \xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x93", Charset::Utf8, "ao L\xA2" "dz oe"},
      {"no closest form", "\xE3\x81\x93\xF0\x9F\x98\x80", Charset::Utf8, "??"},
      {"bytes that are no UTF-8", "a\xC3(b\xFF", Charset::Utf8, "a?(b?"},
      {"an overlong form and a surrogate", "\xC0\xAF\xED\xA0\x80", Charset::Utf8, "?????"},
      {"control characters stay, pictures never become them", "\x01" "A\x1B[1m \xE2\x98\xBA\xE2\x80\xA2", Charset::Utf8,
       "\x01" "A\x1B[1m ?\xF9"},
      {"Latin-1", "caf\xE9 \xE0 \xFF", Charset::Latin1, "caf\x82 \x85 \x98"},
      {"Latin-1 as Windows writes it", "\x93q\x94 \x96 \x80 \x81", Charset::Latin1, "\"q\" - EUR ?"},
      {"ASCII with a stray byte", "ok\xE9", Charset::Ascii, "ok?"},
      {"code page 437 as it stands", "\x82\xE3", Charset::Cp437, "\x82\xE3"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::toCp437(c.text, c.from), c.expected) << c.what;
}

// The result is a byte count no larger than the limit or the text. With é in bytes 2 and 3, a
// limit of 3 falls inside it and gives 2. A lead byte whose rest is missing is dropped even at the
// end of the text, but continuation bytes with no lead before them are cut at the plain limit, so
// "\x80\x80" at 1 gives 1.
TEST(Charset, AFieldCutByItsWidthNeverEndsInHalfACharacter) {
  struct Case {
    std::string text;
    std::size_t limit, expected;
  } cases[] = {
      {"abc", 25, 3},       {"ab\xC3\xA9", 3, 2},      {"ab\xC3\xA9", 4, 4},      {"ab\xC3", 3, 2},
      {"\xE3\x81\x93x", 2, 0}, {"\xE3\x81\x93x", 3, 3}, {"\xF0\x9F\x98\x80", 3, 0}, {"\x80\x80", 1, 1},
      {"", 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::utf8Boundary(c.text, c.limit), c.expected) << c.text;
}

TEST(Charset, LabelsNameTheSetsThisProgramReads) {
  // Starts as a set that no label below names, so the first comparison shows that the call really
  // wrote its result.
  Charset c = Charset::Cp437;
  EXPECT_TRUE(platform::charsetOfLabel("\"utf-8\"", c));
  EXPECT_EQ(c, Charset::Utf8);
  EXPECT_TRUE(platform::charsetOfLabel("iso-8859-1", c));
  EXPECT_EQ(c, Charset::Latin1);
  EXPECT_TRUE(platform::charsetOfLabel("US-ASCII", c));
  EXPECT_EQ(c, Charset::Ascii);
  EXPECT_FALSE(platform::charsetOfLabel("KOI8-R", c));
}

// A section's name is a hexadecimal offset, blanks inside the brackets allowed. Keys match in
// either case, end in a colon or an equals sign, and lose the blanks around their values; of two
// equal keys the first one counts. Lines before the first section open none, and neither does [not
// hex], which leaves three sections.
TEST(HeadersDat, SectionsInBothKeyFormsAndLineEnds) {
  HeadersDat h;
  parseHeadersDat("preamble: no section\n[80]\r\nSUBJECT:  A long subject  \r\nto = Bob Long\r\nUtf8: TRUE\r\n"
                  "Subject: second value ignored\r\n[1a0]\nSender=Ann\nMessage-ID: <1@x>\nIn-Reply-To: <0@x>\n"
                  "WhenWritten: 20240102030405-0500 012c\n[not hex]\nSubject: lost\n[ 200 ]\nutf8 = false\n",
                  h);
  ASSERT_EQ(h.sections.size(), 3u);
  const HeadersSection* first = headersSectionAt(h, 0x80);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->subject, "A long subject");
  EXPECT_EQ(first->to, "Bob Long");
  EXPECT_TRUE(first->utf8);
  const HeadersSection* second = headersSectionAt(h, 0x1a0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sender, "Ann");
  EXPECT_EQ(second->messageId, "<1@x>");
  EXPECT_EQ(second->inReplyTo, "<0@x>");
  EXPECT_EQ(second->whenWritten, "20240102030405-0500 012c");
  EXPECT_FALSE(second->utf8);
  // One section with the flag is enough to set this for the whole file.
  EXPECT_TRUE(h.anyUtf8);
  EXPECT_EQ(headersSectionAt(h, 0x200)->utf8, false);
  EXPECT_EQ(headersSectionAt(h, 0x300), nullptr);
}

// The image is about 4 MB: 100000 lines of 19 bytes with an unknown key, then a key and a value of
// 1 MiB each. The long value is cut to exactly kMaxHeadersValue, and the To line behind it must
// still be found, so a cut must not end the section.
TEST(HeadersDat, AHugeSectionAndAHugeKeyAreBounded) {
  std::string image = "[80]\n";
  for (int i = 0; i < 100000; ++i) image += "X-Seen-By: 1/2 3/4\n";
  image += std::string(1 << 20, 'K') + ": value\n";
  image += "Subject: " + std::string(1 << 20, 's') + "\n";
  image += "To: after them\n";
  HeadersDat h;
  const auto start = std::chrono::steady_clock::now();
  parseHeadersDat(image, h);
  // The limit is generous for one pass over the image; it is there to catch work that grows with
  // the square of the input.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const HeadersSection* s = headersSectionAt(h, 0x80);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->subject.size(), kMaxHeadersValue);
  EXPECT_EQ(s->to, "after them");
}

// A To or Subject line counts as confirmed when the header's shorter value is the start of the
// line's value. "Everybody, thanks" does not start with "Everybody In The Whole Wi", so that line
// stays in the text as the writer's own words.
TEST(QwkeLines, OnlyTheTopOfTheTextAndOnlyWhatTheHeaderConfirms) {
  struct Case {
    const char* what;
    std::string text, to, subject, rest;
  } cases[] = {
      {"QWKE lines and the empty line after them go", "To: Everybody In The Whole Wide World\rSubject: " +
           std::string("A subject longer than the field\r\rBody\r"),
       "Everybody In The Whole Wide World", "A subject longer than the field", "Body\r"},
      {"control lines stay, QWKE lines among them go", "@MSGID: <1@x>\rSubject: A subject longer than the field\r"
                                                     "\x01PID: y\rBody",
       "Everybody In The Whole Wi", "A subject longer than the field", "@MSGID: <1@x>\r\x01PID: y\rBody"},
      {"below the top they are text", "Hello\rSubject: A subject longer than the field\r", "Everybody In The Whole Wi",
       "A subject longer than t", "Hello\rSubject: A subject longer than the field\r"},
      {"a first line the header does not confirm is text", "To: Everybody, thanks\rBody", "Everybody In The Whole Wi",
       "A subject longer than t", "To: Everybody, thanks\rBody"},
  };
  for (const Case& c : cases) {
    // takeTopKludges cuts the lines it takes out of its argument, so each case works on a copy.
    std::string text = c.text;
    const TopKludges k = takeTopKludges(text, "Everybody In The Whole Wi", "Ann", "A subject longer than t");
    EXPECT_EQ(text, c.rest) << c.what;
    // Without a confirmed line the header's cut value stands, which is why the later cases expect
    // the short forms.
    EXPECT_EQ(k.hasTo ? k.to : "Everybody In The Whole Wi", c.to) << c.what;
    EXPECT_EQ(k.hasSubject ? k.subject : "A subject longer than t", c.subject) << c.what;
  }
  // The identifier may be marked by @ or by byte 01; the first one found is kept, so "other" does
  // not replace <1@x>.
  std::string text = "@MSGID: <1@x>\r@REPLY: <0@x>\r\x01MSGID: other\rBody";
  const TopKludges k = takeTopKludges(text, "", "", "");
  EXPECT_EQ(k.messageId, "<1@x>");
  EXPECT_EQ(k.reply, "<0@x>");
  // The CHRS mark counts only at the start of a line, whether the text begins there or an LF comes
  // before it, and the name matches in either case. The byte E3 ends the line here, as the text's
  // character set is not yet known.
  EXPECT_TRUE(chrsSaysUtf8("\x01" "CHRS: UTF-8 4\xE3" "Body"));
  EXPECT_TRUE(chrsSaysUtf8("x\n\x01" "CHRS: utf-8"));
  EXPECT_FALSE(chrsSaysUtf8("x \x01" "CHRS: UTF-8"));
  EXPECT_FALSE(chrsSaysUtf8("\x01" "CHRS: CP437 2"));
  // The flag says whether the text is UTF-8. Without it E3 is a line end and becomes CR while LF
  // stays; with it E3 belongs to a character, and CR LF, LF and CR each become a single CR.
  EXPECT_EQ(qwkLinesOf("a\xE3" "b\nc", false), "a\rb\nc");
  EXPECT_EQ(qwkLinesOf("\xE3\x81\x93\r\nb\nc\rd", true), "\xE3\x81\x93\rb\rc\rd");
}

// A reply to a board that reads the extensions: QWKE lines for what the
// header cuts, none for what fits; for a board that does not, none.
TEST(QwkeLines, RepliesCarryThemForValuesOverTwentyFive) {
  // Offsets below 128 lie in the header block and the text starts at 128. The To field begins at
  // 21, after 1 + 7 + 8 + 5 bytes, and is 25 wide; the reference sits at 108 and is 8 wide.
  QwkReply reply;
  reply.to = "Everybody In The Whole Wide World";
  reply.subject = "Short";
  reply.text = "Hi\r";
  reply.reference = 42;
  reply.extended = true;
  std::string blocks = qwkReplyBlocks(reply, 0);
  EXPECT_EQ(blocks.substr(108, 8), "42      ");
  EXPECT_EQ(blocks.substr(21, 25), "EVERYBODY IN THE WHOLE WI");
  // The line with the full name takes 37 bytes, two E3 end it and add the empty line, then "Hi",
  // its E3 and one blank of padding make 43. "Short" fits its field and so gets no line.
  EXPECT_EQ(blocks.substr(128, 43), "To: Everybody In The Whole Wide World\xE3\xE3Hi\xE3 ");
  reply.extended = false;
  blocks = qwkReplyBlocks(reply, 0);
  EXPECT_EQ(blocks.substr(128, 4), "Hi\xE3 ");
  // Zero means a reply to no message, and the field is then left blank instead of holding a 0.
  reply.reference = 0;
  EXPECT_EQ(qwkReplyBlocks(reply, 0).substr(108, 8), std::string(8, ' '));
}

// A reply packet read back with its HEADERS.DAT: a UTF-8 reply's lines end
// in LF, its 0xE3 bytes are characters, its section gives the whole
// subject; a reply without a section is read as code page 437.
TEST(QwkeLines, AUtf8ReplyReadBackKeepsItsCharacters) {
  // Sets the exact width both ways: short text is filled with blanks, long text is cut. The
  // header's offsets depend on that.
  const auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const auto blocks = [&](const std::string& subject, const std::string& text) {
    std::string body = text;
    // Adds at least one blank even when the text fills its blocks exactly: 128 bytes become 256.
    body.resize((body.size() / 128 + 1) * 128, ' ');
    // The fields add up to 128 bytes. The block count includes the header itself, so a text of up
    // to 127 bytes is written as 2. The zero bytes need the counted constructor, since a literal
    // would stop at the first of them.
    std::string h = " " + pad("0", 7) + "06-15-24" + "10:20" + pad("ALL", 25) + pad("ME", 25) + pad(subject, 25) +
                    pad("", 12) + pad("7", 8) + pad(std::to_string(body.size() / 128 + 1), 6) + "\xE1" +
                    std::string(4, '\0') + " ";
    return h + body;
  };
  const std::string first = blocks("Caf\xC3\xA9", "Subject: Caf\xC3\xA9 and a subject longer than that\n\n"
                                                 "\xE3\x81\x93 line\nnext\n");
  // The leading block puts the first header at offset 128, which is section [80]. That message
  // takes two blocks, so the second one starts at 0x180, where no section exists.
  const std::string file = pad("MYBBS", 128) + first + blocks("Plain", "a\xE3" "b\xE3");
  HeadersDat headers;
  parseHeadersDat("[80]\nUtf8: true\nSubject: Caf\xC3\xA9 and a subject longer than that\n", headers);
  std::vector<QwkReply> replies;
  EXPECT_TRUE(parseQwkReplies(ByteView(file), 41000, replies, &headers).ok());
  ASSERT_EQ(replies.size(), 2u);
  // The section's subject replaces the field's and is converted: the two bytes of é become 82. The
  // Subject line and the empty line after it are gone from the text, and so is the padding.
  EXPECT_EQ(replies[0].subject, "Caf\x82 and a subject longer than that");
  EXPECT_EQ(replies[0].text, "? line\rnext\r");
  EXPECT_EQ(replies[0].reference, 7);
  EXPECT_EQ(replies[1].subject, "Plain");
  EXPECT_EQ(replies[1].text, "a\rb\r");
}

// The message step of a QWK import: identifiers from HEADERS.DAT before the
// @MSGID lines, the ^ACHRS line making the text UTF-8.
TEST(QwkeLines, TheMessageStepGivesIdentifiersAndTheCharacterSet) {
  // Without a section the identifiers come from the text. Their lines stay in it, with LF turned
  // into CR, and é is converted because of the CHRS line. The LF at the very end leaves no CR
  // behind.
  MessageHeader m;
  m.toName = "All";
  m.fromName = "Ann";
  m.subject = "Hi";
  m.text = "@MSGID: <1@x>\n@REPLY: <0@x>\n\x01" "CHRS: UTF-8 4\nCaf\xC3\xA9\n";
  QwkExtensionsSeen seen;
  applyQwkExtensions(m, nullptr, seen);
  EXPECT_EQ(m.messageId, "<1@x>");
  EXPECT_EQ(m.inReplyTo, "<0@x>");
  EXPECT_EQ(m.charset, "UTF-8");
  EXPECT_EQ(m.text, "@MSGID: <1@x>\r@REPLY: <0@x>\r\x01" "CHRS: UTF-8 4\rCaf\x82");
  EXPECT_FALSE(seen.qwke);
  // The same message goes through a second time, so the reply identifier and the charset from the
  // first call must be cleared when neither source gives them. The section's <2@x> wins over the
  // line's <1@x>.
  HeadersSection section;
  section.messageId = "<2@x>";
  m.text = "@MSGID: <1@x>\xE3" "Body";
  applyQwkExtensions(m, &section, seen);
  EXPECT_EQ(m.messageId, "<2@x>");
  EXPECT_EQ(m.inReplyTo, "");
  EXPECT_EQ(m.charset, "");
  EXPECT_EQ(m.text, "@MSGID: <1@x>\rBody");
}

// The message step decides from the first line alone whether a text needs
// reading at all: whatever it decides, the stored text is the one the top
// block leaves.
TEST(QwkeLines, TheFirstLineDecidesWhatTheMessageStepTakes) {
  // Only a confirmed To, From or Subject line sets qwke; a kludge at the top gives an identifier
  // without setting it. The empty line after a taken line goes as well, even where CR ends the one
  // and E3 the other. Once "Thanks" has closed the top, a later @MSGID is plain text.
  struct Case {
    const char* what;
    std::string text, stored, messageId;
    bool qwke;
  } cases[] = {
      {"plain text", "Thanks\xE3" "Body\xE3", "Thanks\rBody\r", "", false},
      {"a To: line the header does not confirm", "To: All of you, thanks\xE3" "Body", "To: All of you, thanks\rBody",
       "", false},
      {"a confirmed To: line and the empty line after it", "To: All\xE3\xE3" "Body", "Body", "", true},
      {"a From: line ended by CR", "From: Ann\r\xE3" "Body", "Body", "", true},
      {"a kludge at the top", "\x01MSGID: <3@x>\xE3" "Body", "\x01MSGID: <3@x>\rBody", "<3@x>", false},
      {"an identifier below the top", "Thanks\xE3@MSGID: <1@x>\xE3", "Thanks\r@MSGID: <1@x>\r", "", false},
  };
  for (const Case& c : cases) {
    MessageHeader m;
    m.toName = "All";
    m.fromName = "Ann";
    m.subject = "Hi";
    m.text = c.text;
    QwkExtensionsSeen seen;
    // The step returns the function that has to write the text, so the check is made on the record
    // it fills and not on m.text.
    const AppendStoredText append = applyQwkExtensions(m, nullptr, seen);
    std::string record;
    append(record, m.text);
    EXPECT_EQ(record, c.stored) << c.what;
    EXPECT_EQ(m.messageId, c.messageId) << c.what;
    EXPECT_EQ(seen.qwke, c.qwke) << c.what;
  }
}

// Encoded words of mail and news headers: B and Q, blanks between two words
// dropped and other blanks kept, a charset this program does not read or a
// word that is not one left as it stands, never a control byte made.
TEST(HeaderWords, EncodedWordsBecomeTheirTextAndNothingElseChanges) {
  // In Q an underscore stands for a blank, and a language suffix such as *fr is ignored. A word is
  // left alone if its encoding is neither B nor Q, if it has a blank inside or if its end is
  // absent; the blank between two such words stays too. Decoded bytes 01 and 0D become blanks. Two
  // words may also touch, as in the last case.
  struct Case {
    const char* value;
    const char* shown;
  } cases[] = {
      {"=?UTF-8?B?Wm/Dqw==?=", "Zo\x89"},
      {"=?utf-8?q?Caf=C3=A9_au?= =?UTF-8?Q?_lait?=", "Caf\x82 au lait"},
      {"Re: =?ISO-8859-1?Q?=E9t=E9?=  and more", "Re: \x82t\x82  and more"},
      {"=?iso-8859-1*fr?q?d=E9j=E0?=", "d\x82j\x85"},
      {"=?x-unknown?Q?kept?= as it is", "=?x-unknown?Q?kept?= as it is"},
      {"=?UTF-8?X?z?= =?UTF-8?Q?no end", "=?UTF-8?X?z?= =?UTF-8?Q?no end"},
      {"=?UTF-8?Q?with space?=", "=?UTF-8?Q?with space?="},
      {"=?us-ascii?Q?a=01b=0Dc?=", "a b c"},
      {"plain = text ?= here", "plain = text ?= here"},
      {"=?UTF-8?B?4oKs?==?UTF-8?Q?x?=", "EURx"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodedHeaderWords(c.value), c.shown) << c.value;
}
