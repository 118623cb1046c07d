// The taglines: TAGLINE.DAT's list, the tagline manager (the screen of
// MenuId 6, and its choosing mode for a reply being saved), stealing
// taglines from the loaded packet, importing and exporting them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

struct TaglineList {
  std::vector<std::string> texts;  // in file order
  std::int32_t current = 0;        // the selected tagline; the search starts after it
  std::int32_t top = 0;            // the first row shown
  std::string searchText;          // Locate's; lasts while the manager is open
  // TAGLINE.DAT is there but could not be read whole: nothing may replace it.
  bool unreadable = false;
};

extern TaglineList taglineList;

std::string taglineFilePath();
std::string tempTagFilePath();

// TAGLINE.DAT into the list: missing is empty; a damaged file keeps the
// records before the damage. False when the file is there but cannot be
// read, or holds more taglines than the list: it is never rewritten then.
bool loadTaglines();
// TAGLINE.DAT rewritten whole from the list; false (the old file kept)
// when it could not be, or when the file could not be read at the load.
bool saveTaglines();
// The tagline added at the end, which becomes the current one, and the
// file rewritten.
bool addTagline(const std::string& text);
// The list sorted by its upper-cased texts, keeping the current tagline,
// duplicates that differ only in case dropped, and the file rewritten.
bool sortTaglines();
// The text of tagline i; "" outside the list.
std::string taglineText(std::int32_t i);

// The screen of MenuId 6; stores the MenuId to show next (or -1).
void taglineManager(int& menuId);
// The manager in choosing mode, over the screen as it is: the tagline
// chosen, or "" for Cancel (and when there are none).
std::string chooseTagline();
// One of the taglines, each as likely; "" when there are none.
std::string randomTagline();

// The taglines of the loaded packet's messages into TEMPTAG.DAT, then the
// selection list over them. True when taglines were added.
bool stealTaglines();
// The selection list over TEMPTAG.DAT: the marked ones are added to the
// list and TAGLINE.DAT; TEMPTAG.DAT is gone at the end. True when taglines
// were added.
bool selectTaglines();

}  // namespace kestrune
