// The interface colour editor, opened by the Options screen's "Adjust
// Colors": red, green and blue sliders for each of the 47 colour components,
// and eight built-in sets of interface colours chosen by the number keys.
#pragma once

namespace kestrune {

constexpr int kColorPresetCount = 8;
constexpr int kFirstPresetComponent = 16;  // the ANSI colours 0-15 have one set
constexpr int kPresetComponentCount = 31;  // components 16-46

// The presets by component 16-46, then by preset 1-8: red, green, blue.
// Preset 1 is the colours of a first start.
extern const unsigned char kColorPresets[kPresetComponentCount][kColorPresetCount][3];

// Modal, drawn on page 1; the caller redraws its screen afterwards. "Save"
// writes the options at once, "Cancel" puts back the palette as it was when
// the editor opened; closing the window keeps the colours shown.
void colorEditor();

}  // namespace kestrune
