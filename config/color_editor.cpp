/*
 * Runs a modal loop that edits the live palette in place: a slider drag or a number key writes
 * straight into screen.palette, and the sliders are drawn from the values read back from there.
 * colorEditor first copies the part of the palette that OPTIONS.DAT keeps, so that Cancel can
 * write it back, then acts on the sliders, the buttons, the preset keys and the list in that
 * order. The list cursor picks the component whose red, green and blue the sliders show. Both ways
 * of changing colours end with rebuildPalette before the editor is drawn again.
 */
#include "config/color_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/directories.h"
#include "config/help_viewer.h"
#include "config/options.h"
#include "platform/window.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/scroll_list.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

// Keys 1 to 8, one column each.
const unsigned char kColorPresets[kPresetComponentCount][kColorPresetCount][3] = {
    {{0, 240, 0}, {0, 0, 0}, {100, 100, 100}, {220, 0, 0}, {200, 0, 200}, {110, 80, 80}, {255, 255, 0}, {0, 0, 0}},  // 16
    {{0, 0, 0}, {180, 180, 180}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}},  // 17
    {{100, 0, 100}, {128, 128, 128}, {70, 50, 50}, {0, 0, 160}, {90, 0, 90}, {30, 70, 70}, {255, 255, 255}, {255, 255, 255}},  // 18
    {{0, 32, 132}, {16, 16, 16}, {50, 50, 50}, {132, 0, 0}, {50, 0, 50}, {30, 10, 10}, {0, 255, 255}, {255, 255, 255}},  // 19
    {{0, 48, 148}, {180, 180, 180}, {70, 70, 70}, {148, 0, 0}, {100, 0, 100}, {60, 40, 40}, {255, 255, 0}, {255, 255, 255}},  // 20
    {{0, 64, 164}, {180, 180, 180}, {90, 90, 90}, {164, 0, 0}, {130, 0, 130}, {70, 50, 50}, {255, 255, 0}, {255, 255, 255}},  // 21
    {{0, 80, 180}, {180, 180, 180}, {100, 100, 100}, {180, 0, 0}, {150, 0, 150}, {90, 60, 60}, {255, 255, 0}, {255, 255, 255}},  // 22
    {{0, 96, 196}, {220, 220, 220}, {130, 130, 130}, {196, 0, 0}, {170, 0, 170}, {110, 70, 70}, {0, 255, 255}, {255, 255, 255}},  // 23
    {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 0, 255}, {220, 220, 220}, {0, 0, 0}, {0, 0, 0}},  // 24
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 25
    {{0, 255, 0}, {255, 255, 255}, {100, 30, 0}, {255, 0, 0}, {255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {0, 0, 0}},  // 26
    {{0, 16, 116}, {16, 16, 16}, {20, 20, 20}, {116, 0, 0}, {20, 0, 20}, {30, 10, 10}, {0, 0, 0}, {0, 0, 0}},  // 27
    {{0, 32, 132}, {180, 180, 180}, {50, 50, 50}, {132, 0, 0}, {50, 0, 50}, {50, 20, 20}, {0, 255, 255}, {0, 0, 0}},  // 28
    {{0, 48, 148}, {180, 180, 180}, {60, 60, 60}, {148, 0, 0}, {90, 0, 90}, {60, 30, 30}, {0, 255, 255}, {0, 0, 0}},  // 29
    {{0, 64, 164}, {180, 180, 180}, {100, 100, 100}, {164, 0, 0}, {120, 0, 120}, {90, 60, 60}, {0, 255, 255}, {0, 0, 0}},  // 30
    {{0, 80, 180}, {220, 220, 220}, {130, 130, 130}, {180, 0, 0}, {150, 0, 150}, {110, 80, 80}, {0, 0, 0}, {0, 0, 0}},  // 31
    {{180, 180, 180}, {0, 0, 0}, {0, 0, 0}, {180, 180, 180}, {200, 0, 200}, {180, 180, 180}, {0, 0, 0}, {255, 255, 255}},  // 32
    {{0, 0, 0}, {180, 180, 180}, {80, 80, 80}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 255, 255}, {0, 0, 0}},  // 33
    {{0, 180, 0}, {255, 255, 255}, {80, 20, 0}, {220, 0, 0}, {200, 200, 200}, {180, 0, 0}, {180, 0, 0}, {255, 255, 255}},  // 34
    {{0, 255, 0}, {0, 0, 0}, {200, 0, 0}, {255, 255, 0}, {255, 0, 120}, {0, 200, 200}, {0, 0, 0}, {0, 0, 0}},  // 35
    {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},  // 36
    {{255, 255, 255}, {0, 0, 0}, {200, 200, 200}, {255, 255, 255}, {190, 0, 220}, {200, 200, 0}, {0, 0, 0}, {0, 0, 0}},  // 37
    {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},  // 38
    {{255, 0, 0}, {0, 0, 0}, {0, 200, 0}, {0, 0, 255}, {200, 200, 200}, {0, 200, 0}, {0, 255, 255}, {0, 0, 0}},  // 39
    {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}},  // 40
    {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 110, 200}, {0, 0, 0}, {0, 0, 0}},  // 41
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 42
    {{0, 255, 0}, {255, 255, 255}, {70, 30, 30}, {0, 255, 255}, {255, 0, 0}, {120, 100, 0}, {0, 0, 255}, {0, 0, 0}},  // 43
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 44
    {{0, 220, 0}, {0, 0, 0}, {70, 30, 30}, {255, 0, 0}, {200, 0, 200}, {110, 80, 80}, {0, 0, 0}, {0, 0, 0}},  // 45
    {{0, 0, 0}, {180, 180, 180}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, {255, 255, 255}},  // 46
};

namespace {

// The help viewer takes this as its search text and scrolls to the first line holding it, so the
// wording has to match a line of the help text; case does not matter.
const char* const kHelpTopic = "- Adjust Interface Colors";
const char* const kSave = "Save";
const char* const kCancel = "Cancel";
constexpr Rect kPanel{130, 50, 510, 430};
constexpr Rect kSaveButton{415, 360, 499, 390};
constexpr Rect kCancelButton{415, 390, 499, 420};
// 17 rows of 16 pixels from y 80 end at 352, the same as kSliderBottom. The knob for 255 starts at
// y 335 and ends at 351, so it still fits in the column.
constexpr int kVisibleRows = 17;
constexpr int kListTop = 80;
constexpr int kSliderX = 415;
constexpr int kSliderGap = 30;  // between the red, green and blue columns
constexpr int kSliderCells = 3;
constexpr int kSliderTop = 60;  // a press counts from the headings down
constexpr int kSliderBottom = 352;
constexpr int kMaxChannel = 255;
// The palette image's header and entries 0-48, as OPTIONS.DAT keeps it.
constexpr int kSavedPaletteBytes = kPaletteFieldSize;
// Of an entry's four bytes the editor changes the first three. Header and entries 0 to 48 together
// make 4 + 49 * 4 = 200 bytes.
constexpr int kPaletteHeaderBytes = 4;
constexpr int kPaletteEntryBytes = 4;

// The click area follows from the other figures and has to change with them: 32 cells of 8 pixels
// reach from x 140 to 396, and 17 rows of 16 from y 80 to 352.
constexpr ListLayout kComponentList = [] {
  ListLayout layout;
  layout.rows = kVisibleRows;
  layout.x = 140;
  layout.y = kListTop;
  layout.cells = 32;
  layout.clickArea = {140, 80, 396, 352};
  layout.upButton = {228, 360, 268, 390};
  layout.downButton = {268, 360, 308, 390};
  // The editor draws and handles its own Cancel, which must also put the palette back.
  layout.cancelButton = false;
  return layout;
}();

// The columns start at x 415, 445 and 475. Each is three cells, 24 pixels, wide, which leaves 6
// pixels between neighbours.
int sliderX(int channel) { return kSliderX + kSliderGap * channel; }
Rect sliderColumn(int channel) { return {sliderX(channel), kSliderTop, sliderX(channel) + 8 * kSliderCells, kSliderBottom}; }

// Where channel 0-2 of a component's palette entry lies in the image.
int channelAt(int component, int channel) {
  // A component is not its own palette index, hence paletteIndexOf. For a palette index of 5,
  // channel 2 (blue) lies at 4 + 5 * 4 + 2 = 26.
  return kPaletteHeaderBytes + paletteIndexOf(component) * kPaletteEntryBytes + channel;
}

// An entry outside the components gives an empty row instead of reading past kColorLabels.
ListRow componentRow(std::int32_t entry) {
  if (entry < 0 || entry >= kColorComponentCount) return {"", Block1};
  return {kColorLabels[entry], Block1};
}

// Each column cleared, then its value drawn where it puts the knob.
void drawSliders(int component) {
  // The knob can stand at any pixel height, not just on a row, so the whole column is wiped to
  // remove the old one.
  for (int channel = 0; channel < 3; ++channel) {
    for (int row = 0; row < kVisibleRows; ++row) {
      drawText(sliderX(channel), kListTop + 16 * row, Block1, kSliderCells, "");
    }
    // The number is the knob: 200 is written with its top at y 80 + 200 = 280, which dragSlider
    // turns back into 200.
    const int value = screen.palette.get(channelAt(component, channel));
    std::string number(kSliderCells, ' ');
    putRightAligned(number, kSliderCells, value);
    drawText(sliderX(channel), kListTop + value, Highlight, kSliderCells, number);
  }
  // Just the three columns go from page 1 to the shown page 0, which keeps the redraw during a
  // drag small.
  copyRect(1, 0, {sliderX(0), kListTop, sliderX(2) + 8 * kSliderCells, kSliderBottom});
}

void drawColorEditor(ScrollList& list) {
  // Page 1 is also the page helpHook insists on before it answers F1.
  setDrawPage(1);
  drawButton(kPanel, "");
  drawText(192, 60, Shadow1, 0, "Interface Component");
  drawText(sliderX(0) + 8, 60, Shadow1, 0, "R");
  drawText(sliderX(1) + 8, 60, Shadow1, 0, "G");
  drawText(sliderX(2) + 8, 60, Shadow1, 0, "B");
  drawListArrows(list.layout);
  drawText(164, 400, Shadow2, 0, "Number keys select presets");
  drawButton(kSaveButton, kSave, ButtonHotkey);
  drawButton(kCancelButton, kCancel, ButtonHotkey);
  drawListRows(list);
  drawSliders(list.cursor);
  setScreenTitle(" - Adjust Interface Colors");
}

// Follows the mouse while a button is held: the knob's top is the value.
// A window closed mid-drag ends it with the value reached.
void dragSlider(int component, int channel) {
  // The body runs before the button is tested, so a press already released by the next poll still
  // sets its value.
  do {
    // A mouse at y 280 gives 200. The column reaches beyond the scale at both ends, so y 70 is
    // held to 0 and y 350 to 255.
    const int value = std::clamp(input.mouseY - kListTop, 0, kMaxChannel);
    screen.palette.set(channelAt(component, channel), static_cast<std::uint8_t>(value));
    drawSliders(component);
    pollInput(true);
  } while (input.mouseButtons != 0 && !input.quitRequested);
}

// preset must be 1 to 8, as it indexes the table less one: component 16 with preset 3 reads
// kColorPresets[0][2], which is 100, 100, 100. Components below 16 take the default colours
// whatever the preset, so edits to them are lost too.
void applyPreset(int preset) {
  setPaletteEntry(kPaletteBlack, 0, 0, 0);
  setPaletteEntry(kPaletteWhite, 255, 255, 255);
  for (int component = 0; component < kColorComponentCount; ++component) {
    const unsigned char* rgb = component < kFirstPresetComponent
                                   ? kDefaultColours[component]
                                   : kColorPresets[component - kFirstPresetComponent][preset - 1];
    setPaletteEntry(paletteIndexOf(component), rgb[0], rgb[1], rgb[2]);
  }
  // Once, after all the entries are in place.
  rebuildPalette();
}

// A failed save is said and the editor stays, so the colours can be saved
// again or cancelled.
bool saveColors() {
  if (saveOptions()) return true;
  promptOk("The colours could not be saved!|" + systemsDirectory + kOptionsFileName);
  return false;
}

}  // namespace

void colorEditor() {
  // Taken before any input is read, so it holds the colours the editor was opened with, whatever
  // drags and presets follow.
  std::uint8_t saved[kSavedPaletteBytes];
  for (int i = 0; i < kSavedPaletteBytes; ++i) saved[i] = screen.palette.get(i);
  ScrollList list;
  list.layout = kComponentList;
  list.count = kColorComponentCount;
  list.row = componentRow;
  drawColorEditor(list);
  // The press that opened the editor must end first, or it could act on whatever lies under the
  // mouse here.
  waitForRelease();
  // A closed window leaves the loop without saving or restoring anything here.
  while (!input.quitRequested) {
    pollInput(false);
    // The viewer draws on its own page, then copies page 1 back to the window and clears the key,
    // so nothing needs redrawing here and the rest of this pass sees no key.
    helpHook(kHelpTopic);
    bool redraw = false;
    for (int channel = 0; channel < 3; ++channel) {
      if (!mouseIn(sliderColumn(channel))) continue;
      dragSlider(list.cursor, channel);
      // dragSlider leaves this to its caller, so it runs once a drag and not at every mouse move.
      rebuildPalette();
      redraw = true;
      break;
    }
    if (redraw) {
      drawColorEditor(list);
      continue;
    }
    if (buttonActivated(kSaveButton, kSave, ButtonHotkey)) {
      // After a failure the prompt has been drawn over the editor, hence the full redraw.
      if (saveColors()) return;
      drawColorEditor(list);
      continue;
    }
    if (buttonActivated(kCancelButton, kCancel, ButtonHotkey)) {
      // Puts back every byte that was copied, header included; the rebuild then has to follow as
      // after any other change of entries.
      for (int i = 0; i < kSavedPaletteBytes; ++i) screen.palette.set(i, saved[i]);
      rebuildPalette();
      return;
    }
    if (input.keyChar >= '1' && input.keyChar <= '9') {
      // 9 is the start-up set again, as 1.
      applyPreset(input.keyChar == '9' ? 1 : input.keyChar - '0');
      drawColorEditor(list);
      continue;
    }
    // Input that leaves the cursor on the same component changes none of the three values, so the
    // sliders are redrawn just when it has moved.
    const std::int32_t before = list.cursor;
    if (applyListInput(list) != ListResult::None && list.cursor != before) drawSliders(list.cursor);
  }
}

}  // namespace kestrune
