// The one modal dialog: centred text lines, optional labelled one-line input
// fields and a row of buttons, all given as "|"-separated strings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrune {

// Input field i edits slot i of the shared list block (82 bytes a slot).
constexpr int kListSlotSize = 82;
constexpr int kPromptClearedSlots = 21;  // slots emptied when a box opens
constexpr int kPromptButtonWidth = 100;

enum PromptFlags : unsigned {
  PromptClearsValues = 0,      // the fields open empty
  PromptKeepValues = 1u << 0,  // the fields open with the values already in their slots
  // Without fields, Escape chooses the button Enter chooses: for questions
  // whose Enter answer is the refusal.
  PromptEscapeAsEnter = 1u << 1,
  // Escape chooses the last button, with fields too (where it would empty
  // the field): for dialogs whose last button is Cancel.
  PromptEscapeChoosesLast = 1u << 2,
};

// Segments of a "|"-separated string: none for "", else one more than "|"s.
int segmentCount(const std::string& text);
// The length of the longest segment (at least 1 when there is a "|").
int segmentWidth(const std::string& text);
// Segment i (0-based), or "" past the end.
std::string segmentAt(const std::string& text, int index);

// result receives the 1-based number of the chosen button (or enterResult
// when Enter is pressed in the last field); it keeps its value when the box
// ends because the program is closing.
void promptBox(const std::string& text, const std::string& fieldLabels, int enterResult, const std::string& buttons,
               int width, int& result, PromptFlags flags = PromptClearsValues);
// The value of input field i (0-based) as the box left it or will open it
// with PromptKeepValues; a value is cut to the slot's 81 characters.
std::string promptField(int i);
void setPromptField(int i, const std::string& text);

// A box of text lines with one "OK" button, which Enter also answers.
void promptOk(const std::string& text);

// Names a message lists one a line, this many at the most, cut to this width.
constexpr std::size_t kListedNames = 5;
constexpr std::size_t kListedWidth = 60;
// "|name|name...", and "|and N more" for those past kListedNames: the lines
// of a message that names what was skipped or left out.
std::string listedNames(const std::vector<std::string>& names);

}  // namespace kestrune
