// The drawing of printed pages, which lives in a module of its own
// (kestrune-printing.so) so that cairo and fontconfig are loaded only by a
// run that prints. The module gives one table of the document functions of
// platform/printer.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/printer.h"

namespace kestrune::platform {

struct PrintDrawing {
  bool (*open)(const std::string& documentName, const Paper& paper, const std::uint8_t* fallbackGlyphs,
               std::string& problem);
  void (*cells)(int x, int y, int cellWidth, int cellHeight, const std::string& text);
  void (*nextPage)();
  bool (*close)(std::string& pdf, std::string& problem);
};

inline constexpr const char* kPrintDrawingModule = "kestrune-printing.so";
// The module's one entry, which gives its table.
inline constexpr const char* kPrintDrawingEntry = "kestrune_print_drawing";
using PrintDrawingEntry = const PrintDrawing* (*)();

}  // namespace kestrune::platform

extern "C" __attribute__((visibility("default"))) const kestrune::platform::PrintDrawing* kestrune_print_drawing();
