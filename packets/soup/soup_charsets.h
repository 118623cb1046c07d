// The character set of a SOUP article and its identifiers, read from its
// header lines:
//   HEADER        USE
//   Content-Type  its charset= parameter: UTF-8, ISO-8859-1 (Latin-1,
//                 Windows-1252) or US-ASCII; without one the text is
//                 UTF-8 when it is valid UTF-8 and not ASCII, else taken
//                 as it stands
//   Content-Transfer-Encoding
//                 base64 or quoted-printable: the body of a text/* (or
//                 untyped) message is decoded before its charset is read
//   Content-Type  multipart/* with a boundary: the text parts in order,
//                 each decoded and read in its own charset (of
//                 multipart/alternative only the text/plain one, else the
//                 first); each other part, or a text part attached with a
//                 file name, as one line "[Attachment not shown: NAME,
//                 TYPE, SIZE bytes]"; nested up to 8 deep
//   Message-ID    the article's identifier
//   References    the identifiers of the thread; the last is the article
//                 it answers (In-Reply-To when there is no References)
// Header lines may be folded (continued on lines that begin with a blank).
#pragma once

#include <string>

namespace kestrune {

// Converts the reader's current message (soupReader) to code page 437 by
// its character set, lines kept as they are; gives the set's name, empty
// for text taken as it stands.
std::string convertSoupArticle();
// A header value with its encoded words ("=?charset?B?...?=", "?Q?", in a
// charset this program reads) as code page 437 text; blanks between two
// encoded words go, anything else stays as it is.
std::string decodedHeaderWords(const std::string& value);
// The current message's Message-ID and the identifier it answers.
void soupIdentifiers(std::string& messageId, std::string& inReplyTo);
// The article's bytes as a reply packet carries them: code page 437, or
// when headers or text are not ASCII, UTF-8 with its declaration after the
// header lines (headers ending before the empty line).
void declareSoupCharset(std::string& headers, std::string& body);

}  // namespace kestrune
