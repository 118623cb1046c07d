// The pages drawn with cairo: a module of its own, loaded when the program
// first prints, so that a run that never prints never maps cairo, fontconfig
// and the libraries they pull in.
#include "platform/printer_cairo.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <vector>

#include "platform/cp437.h"

namespace kestrune::platform::cairo_pages {

namespace {

// ---- The document being drawn ---------------------------------------------------------------

struct Document {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_face_t* face = nullptr;
  FcPattern* font = nullptr;  // the matched font, whose character set says what it has
  // The surface holds a pointer to this string and appends to it through appendPdf, so the string
  // must outlive the surface.
  std::string pdf;
  Paper paper;
  // Borrowed, not copied: the caller's glyph table must stay valid until the document is closed.
  const std::uint8_t* fallback = nullptr;
  std::array<long, 256> glyphOf{};  // the font's glyph of each byte, -1 when it has none
  // The cell size the font was last fitted to. Zero matches no size printCells accepts, so the
  // first text of a document does the fitting.
  int cellWidth = 0, cellHeight = 0;
  double ascent = 0;  // dots from a cell's top to the baseline
};

Document document;

// Cairo calls this with successive pieces of the PDF; closure is the string given when the surface
// was created.
cairo_status_t appendPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Destroying an unfinished surface can still write through appendPdf, so the string is reset only
// after the surface is gone. Null members are skipped, which lets this run with no document open.
void releaseDocument() {
  if (document.cr) cairo_destroy(document.cr);
  if (document.surface) cairo_surface_destroy(document.surface);
  if (document.face) cairo_font_face_destroy(document.face);
  if (document.font) FcPatternDestroy(document.font);
  document = Document{};
}

// The monospaced font fontconfig gives for "Courier"; null when there is none.
FcPattern* courierFont() {
  if (!FcInit()) return nullptr;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("Courier:spacing=mono"));
  if (!wanted) return nullptr;
  // Fontconfig expects both substitutions before a match: the first applies the configured rules,
  // the second fills in defaults. The match is the nearest font found, which need not be Courier
  // itself.
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  FcChar8* file = nullptr;
  // A match that names no font file is treated as no font; the pattern is freed here because the
  // caller gets null.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    FcPatternDestroy(match);
    return nullptr;
  }
  return match;
}

// Which bytes the font draws and with which glyph.
void mapGlyphs() {
  // Everything starts as missing, so the early return below leaves the whole code page to the
  // fallback bitmaps.
  document.glyphOf.fill(-1);
  FcCharSet* characters = nullptr;
  // The character set still belongs to the pattern and must not be freed here.
  if (!document.font || FcPatternGetCharSet(document.font, FC_CHARSET, 0, &characters) != FcResultMatch) return;
  // Glyph numbers do not depend on size, so they can be looked up before fitFontToCells has scaled
  // the font.
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(document.cr);
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t code = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    if (!FcCharSetHasChar(characters, code)) continue;
    const std::string utf8 = cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Only a character that becomes exactly one glyph fits the one-glyph-a-cell scheme, and glyph
    // 0 is the font's mark for a missing character. Cairo allocates the array because glyphs is
    // null, hence the free below.
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1 && glyphs[0].index != 0)
      document.glyphOf[byte] = static_cast<long>(glyphs[0].index);
    cairo_glyph_free(glyphs);
  }
}

// Scales the font so that its characters fill a cell: the advance is the
// cell's width and ascent plus descent its height.
void fitFontToCells(int cellWidth, int cellHeight) {
  if (cellWidth == document.cellWidth && cellHeight == document.cellHeight) return;
  document.cellWidth = cellWidth;
  document.cellHeight = cellHeight;
  if (!document.face) return;
  // Measuring at size 1 makes cell size divided by measured size the scale itself. An advance of
  // 0.6 and a height of 1.2 in a 30 x 60 cell give 50 both ways; an ascent of 0.8 then puts the
  // baseline 40 dots down.
  cairo_set_font_size(document.cr, 1);
  cairo_font_extents_t font{};
  cairo_font_extents(document.cr, &font);
  cairo_text_extents_t m{};
  cairo_text_extents(document.cr, "M", &m);
  // All characters should advance alike in a monospaced font, so "M" stands for them; the font's
  // widest advance serves when "M" has none.
  const double advance = m.x_advance > 0 ? m.x_advance : font.max_x_advance;
  const double height = font.ascent + font.descent;
  if (advance <= 0 || height <= 0) return;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, cellWidth / advance, cellHeight / height);
  cairo_set_font_matrix(document.cr, &matrix);
  document.ascent = font.ascent * cellHeight / height;
}

// A character from the built-in font: its 8 x 16 pixels stretched over the cell.
void drawFallbackGlyph(double x, double y, std::uint8_t byte) {
  if (!document.fallback) return;
  // Pixel sizes may be fractions: a 30 x 50 cell has pixels of 3.75 x 3.125 dots.
  const double w = document.cellWidth / 8.0, h = document.cellHeight / 16.0;
  for (int row = 0; row < 16; ++row) {
    // Sixteen bytes a glyph, so row 2 of byte 65 is at 1042.
    const std::uint8_t bits = document.fallback[byte * 16 + row];
    for (int column = 0; column < 8; ++column)
      if (bits & (0x80 >> column)) cairo_rectangle(document.cr, x + column * w, y + row * h, w, h);
  }
  // The rectangles were only gathered into a path; this one fill paints them and empties the path
  // for the next glyph.
  cairo_fill(document.cr);
}

bool openPrintDocument(const std::string& documentName, const Paper& paper, const std::uint8_t* fallbackGlyphs,
                       std::string& problem) {
  // A document still open is dropped, its output with it.
  releaseDocument();
  document.paper = paper;
  document.fallback = fallbackGlyphs;
  // PDF sizes are in points: 0.24 a dot, so Letter's 2550 x 3300 dots become 612 x 792.
  constexpr double kPointsPerDot = 72.0 / kPrinterDotsPerInch;
  document.surface = cairo_pdf_surface_create_for_stream(appendPdf, &document.pdf, paper.widthDots * kPointsPerDot,
                                                         paper.heightDots * kPointsPerDot);
  // Given a failed surface, cairo_create returns a context carrying that error, so the one check
  // below covers both calls.
  document.cr = cairo_create(document.surface);
  const cairo_status_t status = cairo_status(document.cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    problem = std::string("cairo: ") + cairo_status_to_string(status);
    releaseDocument();
    return false;
  }
  cairo_pdf_surface_set_metadata(document.surface, CAIRO_PDF_METADATA_TITLE, cp437ToUtf8(documentName).c_str());
  // From here coordinates are in dots, as printCells receives them.
  cairo_scale(document.cr, kPointsPerDot, kPointsPerDot);
  cairo_set_source_rgb(document.cr, 0, 0, 0);
  document.font = courierFont();
  if (document.font) {
    document.face = cairo_ft_font_face_create_for_pattern(document.font);
    cairo_set_font_face(document.cr, document.face);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics are rounded to whole device units, which would spoil the measuring at size 1
    // in fitFontToCells.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(document.cr, options);
    cairo_font_options_destroy(options);
  }
  // Has to follow the font setup, since it reads the scaled font from the context.
  mapGlyphs();
  return true;
}

void printCells(int x, int y, int cellWidth, int cellHeight, const std::string& text) {
  if (!document.cr || cellWidth <= 0 || cellHeight <= 0) return;
  fitFontToCells(cellWidth, cellHeight);
  std::string utf8;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const double left = x + static_cast<double>(i) * cellWidth;
    // The page width decides: on 2550 dots, cells of 30 from x = 0 leave room for 85, and the 86th
    // would end at 2580.
    if (left + cellWidth > document.paper.widthDots) break;
    const auto byte = static_cast<std::uint8_t>(text[i]);
    // A zero byte draws nothing but keeps its cell, as positions come from the index.
    if (byte == 0) continue;
    const long glyph = document.face ? document.glyphOf[byte] : -1;
    if (glyph < 0) {
      // Fallback characters are drawn at once while font glyphs wait for the single call at the
      // end; each has its own cell, so the order does not matter.
      if (byte != ' ') drawFallbackGlyph(left, y, byte);
      continue;
    }
    const std::string character = cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    utf8 += character;
    glyphs.push_back({static_cast<unsigned long>(glyph), left, y + document.ascent});
    // Ties the character's UTF-8 bytes to its one glyph, so the PDF keeps the text behind the
    // shapes; a box character takes three bytes.
    clusters.push_back({static_cast<int>(character.size()), 1});
  }
  if (glyphs.empty()) return;
  cairo_show_text_glyphs(document.cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
}

void nextPrintPage() {
  // Cairo keeps the font and scale across pages, so nothing needs setting up again.
  if (document.cr) cairo_show_page(document.cr);
}

bool closePrintDocument(std::string& pdf, std::string& problem) {
  pdf.clear();
  if (!document.cr) {
    problem = "No printout was started.";
    return false;
  }
  // The drawing status is taken before finishing. Finishing sends the rest of the PDF through
  // appendPdf, so the bytes are complete, and the surface's status final, only afterwards.
  cairo_status_t status = cairo_status(document.cr);
  cairo_surface_finish(document.surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(document.surface);
  const bool ok = status == CAIRO_STATUS_SUCCESS && !document.pdf.empty();
  if (ok) {
    // The bytes must leave the document before releaseDocument resets it.
    pdf.swap(document.pdf);
  } else {
    problem = std::string("cairo: ") + cairo_status_to_string(status);
  }
  releaseDocument();
  return ok;
}
}  // namespace

}  // namespace kestrune::platform::cairo_pages

// C linkage keeps the name unmangled, so it can be looked up at run time. The table is static, so
// the returned pointer stays valid while the module is loaded.
extern "C" const kestrune::platform::PrintDrawing* kestrune_print_drawing() {
  namespace pages = kestrune::platform::cairo_pages;
  static const kestrune::platform::PrintDrawing drawing{pages::openPrintDocument, pages::printCells, pages::nextPrintPage,
                                                       pages::closePrintDocument};
  return &drawing;
}
