// The character sets messages arrive in, and their way into code page 437
// (the set every screen, Find, Export and printing work in) and out of it
// for the boards that take UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::platform {

// How a message's bytes are read. Latin1 reads the bytes 0x80-0x9F as
// Windows-1252 does: mail that says ISO-8859-1 is written that way far more
// often than it holds control characters there.
enum class Charset { Cp437, Utf8, Latin1, Ascii };

// The name shown for it: "CP437", "UTF-8", "ISO-8859-1", "US-ASCII".
const char* charsetName(Charset charset);
// The set a MIME charset label names (case ignored, quotes and blanks
// around it allowed); false for one this program cannot read.
bool charsetOfLabel(std::string_view label, Charset& charset);

bool isAscii(std::string_view text);
bool isValidUtf8(std::string_view text);
// The longest start of text, at most limit bytes, that ends between two
// UTF-8 characters: a field cut by its width never ends in half of one.
std::size_t utf8Boundary(std::string_view text, std::size_t limit);

// Text in code page 437. A character the code page lacks becomes its
// closest form (a letter without its accent, straight quotes, "-", "...",
// "EUR") or "?"; so does a byte that is no UTF-8. ASCII, control
// characters included, stays as it is, and nothing becomes a control
// character that was none.
std::string toCp437(std::string_view text, Charset from);

}  // namespace kestrune::platform
