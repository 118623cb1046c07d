// The quote menu: the message being answered, decoded as the viewer shows it,
// in which a block is marked with the mouse (or "All") and put into the reply
// at the editor's cursor, each line behind the author's initials ("Simple")
// or re-flowed by quoter ("Reformat").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// Positions are 80 x line + column within the decoded text, both ends of the
// block included; -1 when unset. A block exists only when neither end is -1.
struct QuoteView {
  std::int32_t quoteTop = 0;  // the decoded line in the first row
  std::int32_t lineCount = 0;
  std::int32_t blockStart = -1, blockEnd = -1;
  std::int32_t dragRow = 0, dragColumn = 0;  // the mouse marker cell
  std::int32_t anchorRow = 0;                // the row last redrawn in a drag
};

extern QuoteView quoteView;

// The editor opens: the view at the top, the marker at the first cell.
void resetQuoteView();

// The screen; returns once a quote went in, on Cancel, or when the program
// is closing.
void quoteMenu();

// The quote prefix of an author's name: its first character and the first
// character of its second word, or the first character and a blank for a
// single word; the first character alone when the second is "<"; "" for a
// name of blanks. Blanks around the name do not count.
std::string quoteInitials(const std::string& fromName);

// The quoted lines, each ending in CR, that Simple and Reformat put in for
// the lines of the block (firstLine's text starting at its column
// blockStart % 80, lastLine's ending at blockEnd % 80), without the empty
// lines that open and close a quote.
std::string simpleQuoteText(const std::vector<std::string>& lines, const std::string& initials);
std::string reformatQuoteText(const std::vector<std::string>& lines, std::int32_t firstColumn,
                              std::int32_t lastColumn, const std::string& initials);

}  // namespace kestrune
