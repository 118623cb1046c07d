// The System screen, where packets are loaded, and the step that leaves the
// loaded packet.
#pragma once

namespace kestrune {

// The screen of MenuId 1: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void systemScreen(int& menuId);
// Writes the loaded system's reply packet, then offers to delete the packet
// file while it still exists.
void leavePacket();

}  // namespace kestrune
