// The System screen, where packets are loaded, and the step that leaves the
// loaded packet.
#pragma once

#include <string>

namespace kestrune {

// The screen of MenuId 1: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void systemScreen(int& menuId);
enum Leaving {
  LeavingForQuit,  // the program ends; the loaded packet stays for the next run
  LeavingForLoad,  // another packet takes the work directory
};
// Writes the loaded system's reply packet, then offers to delete the packet
// file while it still exists. When the replies could not be put in a reply
// packet it says so and asks nothing more: for a load the user may cancel
// it (false: the work directory must stay as it is) or go on; on quitting
// the replies stay in the work directory for the next try. A load asks the
// same when the packet was made but left replies out.
bool leavePacket(Leaving why = LeavingForQuit);
// The prompts of a reply packet that could not be made.
std::string unsentRepliesText(Leaving why, const std::string& packetPath);

}  // namespace kestrune
