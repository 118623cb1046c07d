// The interface colours: labels and the colours loaded at start-up.
#pragma once

namespace kestrune {

// The interface colours, numbered as the palette and OPTIONS.DAT keep them;
// each with the label the colour editor shows (kColorLabels).
enum class ColorComponent {
  AnsiBlack = 0,                //  0 "ANSI Black"
  AnsiRed,                      //  1 "ANSI Red"
  AnsiGreen,                    //  2 "ANSI Green"
  AnsiYellow,                   //  3 "ANSI Yellow"
  AnsiBlue,                     //  4 "ANSI Blue"
  AnsiMagenta,                  //  5 "ANSI Magenta"
  AnsiCyan,                     //  6 "ANSI Cyan"
  AnsiWhite,                    //  7 "ANSI White"
  AnsiBrightBlack,              //  8 "ANSI High Intensity Black"
  AnsiBrightRed,                //  9 "ANSI High Intensity Red"
  AnsiBrightGreen,              // 10 "ANSI High Intensity Green"
  AnsiBrightYellow,             // 11 "ANSI High Intensity Yellow"
  AnsiBrightBlue,               // 12 "ANSI High Intensity Blue"
  AnsiBrightMagenta,            // 13 "ANSI High Intensity Magenta"
  AnsiBrightCyan,               // 14 "ANSI High Intensity Cyan"
  AnsiBrightWhite,              // 15 "ANSI High Intensity White"
  DefaultAnsiForeground,        // 16 "Default ANSI Foreground"
  DefaultAnsiBackground,        // 17 "Default ANSI Background"
  BackgroundColor,              // 18 "Background Color"
  UpButtonOuterShadow,          // 19 "UP Button Outer Shadow"
  UpButtonInnerShadow,          // 20 "UP Button Inner Shadow"
  UpButtonFace,                 // 21 "UP Button Face"
  UpButtonInnerHighlight,       // 22 "UP Button Inner Highlight"
  UpButtonOuterHighlight,       // 23 "UP Button Outer Highlight"
  UpButtonTextInk,              // 24 "UP Button Text"
  UpButtonTextShadow,           // 25 "UP Button Text Shadow"
  UpButtonHotkey,               // 26 "UP Button Hotkey Highlight"
  DownButtonOuterShadow,        // 27 "DOWN Button Outer Shadow"
  DownButtonInnerShadow,        // 28 "DOWN Button Inner Shadow"
  DownButtonFace,               // 29 "DOWN Button Face"
  DownButtonInnerHighlight,     // 30 "DOWN Button Inner Highlight"
  DownButtonOuterHighlight,     // 31 "DOWN Button Outer Highlight"
  DownButtonTextInk,            // 32 "DOWN Button Text"
  DownButtonTextShadow,         // 33 "DOWN Button Text Shadow"
  DownButtonHotkey,             // 34 "DOWN Button Hotkey Highlight"
  BlockText1Foreground,         // 35 "Block Text #1 Foreground"
  BlockText1Background,         // 36 "Block Text #1 Background"
  BlockText2Foreground,         // 37 "Block Text #2 Foreground"
  BlockText2Background,         // 38 "Block Text #2 Background"
  HighlightForeground,          // 39 "Drag/Search Highlight Foreground"
  HighlightBackground,          // 40 "Drag/Search Highlight Background"
  ShadowText1Foreground,        // 41 "Shadow Text #1 Foreground"
  ShadowText1Background,        // 42 "Shadow Text #1 Background"
  ShadowText2Foreground,        // 43 "Shadow Text #2 Foreground"
  ShadowText2Background,        // 44 "Shadow Text #2 Background"
  TitleGraphicForeground,       // 45 "Title Graphic Foreground"
  TitleGraphicBackground,       // 46 "Title Graphic Background"
};

constexpr int kColorComponentCount = 47;
static_assert(static_cast<int>(ColorComponent::TitleGraphicBackground) == kColorComponentCount - 1);

extern const char* const kColorLabels[kColorComponentCount];
// Components 0-15: the ANSI text colours; 16-46: interface preset 1.
extern const unsigned char kDefaultColours[kColorComponentCount][3];

}  // namespace kestrune
