// The reply menu: the replies written for the loaded packet, and the start
// of a new reply.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// The screen of MenuId 3: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void replyMenu(int& menuId);
// The whole screen; the 20 list rows. The list keeps the selected reply in
// view.
void drawReplyMenu();
void drawReplyList();

// Writes a new reply with the current reply's to, from and subject as the
// caller set them: chooses its area, fills what is empty, runs the editor
// and, on Send, adds the tagline and stores the reply. saved: 1 when a reply
// was stored, else 0.
void newReply(int& saved);

// The tagline as it ends a reply: CR, "... ", the tagline and CR, with one
// more CR first when the text does not end in one. Added whole, within
// 40000 bytes of text and the last line, or not at all; false when not.
bool appendTagline(const std::string& tagline);

}  // namespace kestrune
