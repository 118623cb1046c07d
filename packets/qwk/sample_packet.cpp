/*
 * Builds a small QWK packet entirely in memory and writes it as one ZIP file, without calling an
 * archiver. Text builders produce the control, door and bulletin files, while the sample messages
 * are turned into blocks of MESSAGES.DAT; samplePacketFiles pairs each content with its name.
 * storedZipArchive then wraps those pairs in ZIP headers, and placeSamplePacket saves the result
 * when no file of that name exists. Conference numbers, the user's name and the bulletin file
 * names occur in several of the builders and have to agree between them.
 */
#include "packets/qwk/sample_packet.h"

#include <cstdint>

#include "config/directories.h"
#include "core/packed_date.h"
#include "packets/file_ops.h"
#include "packets/qwk/messages_dat.h"
#include "platform/dosfs.h"

namespace kestrune {

namespace {

// Serves both as the user's name in CONTROL.DAT and as the recipient of the private message, so
// the two match.
const char* const kUser = "NEW READER";
const char* const kSysop = "Kestrune Sysop";

// The archive's time stamp: 1 December 2024, 12:00.
constexpr auto kZipDate = static_cast<std::uint16_t>(packDate(2024, 12, 1));
// A DOS time keeps the hour from bit 11 up, above six bits of minutes and five of two-second
// units: 12 * 2048 is 12:00:00.
constexpr std::uint16_t kZipTime = 12 * 2048;

// The end string follows the last line too, and an empty string gives an empty line. The packet's
// text files pass CR LF, message texts a single CR.
std::string lines(std::initializer_list<const char*> text, const char* end) {
  std::string out;
  for (const char* line : text) out += std::string(line) + end;
  return out;
}

// CONTROL.DAT is read by line position, so the empty line and the zeros must stay. The eleventh
// line is the highest conference index, not the count: "3" announces the four number and name
// pairs 0 to 3 after it. Adding a conference means raising it and adding a pair. The last three
// lines name the welcome, news and goodbye files.
std::string controlDat() {
  return lines({"Kestrune Sample BBS", "Anywhere, Earth", "000-000-0000", "Kestrune Sysop, Sysop", "00000,KSAMPLE",
                "12-01-2024,12:00:00", kUser, "", "0", "0", "3", "0", "Main Board", "1", "Reader Help", "2",
                "Colour Gallery", "3", "Sysop's Corner", "HELLO", "NEWS", "GOODBYE"},
               "\r\n");
}

// CONTROLNAME repeats the identifier that stands after the comma in CONTROL.DAT's fifth line;
// change both together.
std::string doorId() {
  return lines({"DOOR = Kestrune Sampler", "VERSION = 1.0", "SYSTEM = Kestrune Sample BBS", "CONTROLNAME = KSAMPLE",
                "CONTROLTYPE = ADD", "CONTROLTYPE = DROP"},
               "\r\n");
}

QwkMessageFields message(int number, std::uint16_t conference, const char* date, const char* time, const char* to,
                         const char* from, const char* subject, std::initializer_list<const char*> text) {
  QwkMessageFields m;
  m.number = number;
  m.conference = conference;
  m.date = date;
  m.time = time;
  m.toName = to;
  m.fromName = from;
  m.subject = subject;
  m.text = lines(text, "\r");
  return m;
}

std::vector<QwkMessageFields> sampleMessages() {
  std::vector<QwkMessageFields> all;
  all.push_back(message(1, 0, "12-02-24", "10:15", "All", "Ada Reader", "Reading offline",
                        {"Does anyone else read all their mail offline?",
                         "I download a packet in the morning and answer at lunch."}));
  // message() sets no reference number, so the answers are tied to the first message only by their
  // "Re:" subjects and the quoted line.
  all.push_back(message(2, 0, "12-02-24", "11:40", "Ada Reader", "Ben Caller", "Re: Reading offline",
                        {" > I download a packet in the morning and answer at lunch.", "",
                         "Same here. The phone bill thanks me."}));
  all.push_back(message(3, 0, "12-03-24", "08:05", "Ben Caller", "Ada Reader", "Re: Re: Reading offline",
                        {"Ha! And nobody sees how long I take to write an answer."}));
  all.push_back(message(4, 1, "12-01-24", "09:30", "All", kSysop, "Loading your own packets",
                        {"Your board's offline door (QWK door, mail door) makes a packet such",
                         "as MYBBS.QWK. Put it anywhere the reader can see (drive D: is your",
                         "home directory) and choose it with \"Load Packet\".", "",
                         "The reader keeps the packet's messages in its work directory until",
                         "you load the next one. It asks whether to delete the packet file",
                         "when you load another packet or quit."}));
  // Adjacent literals with no comma between them join, so "boards " and "colour their" end the
  // first line, and the text has two lines rather than three.
  all.push_back(message(5, 2, "12-01-24", "09:45", "All", kSysop, "ANSI colour",
                        {"\x1b[1;33mYellow\x1b[0m, \x1b[1;32mgreen\x1b[0m and \x1b[1;36mcyan\x1b[0m: boards "
                         "colour their",
                         "messages with ANSI escape sequences."}));
  all.push_back(message(6, 2, "12-01-24", "09:50", "All", kSysop, "PCBoard colour",
                        {"@X0EYellow@X07, @X0Agreen@X07 and @X0Bcyan@X07: PCBoard boards use @X codes."}));
  QwkMessageFields privateNote =
      message(7, 3, "12-01-24", "10:00", kUser, kSysop, "Just for you",
              {"This message is private: only you (and the sysop) can read it on the", "board."});
  // '*' is the QWK status of a private message. message() has no parameter for it, so it is set on
  // the finished fields before they are copied into the list.
  privateNote.status = '*';
  all.push_back(privateNote);
  return all;
}

// The board's welcome screen is the reader's welcome: the importer files it
// as the first bulletin, and the bulletins are the area a load opens on.
std::string welcomeScreen() {
  return lines({"Welcome to Kestrune Reader, and to the Kestrune Sample BBS!", "",
                "This is a sample packet, made by the reader itself, so that you can",
                "try it before your own board sends one. What you read now is the",
                "board's welcome screen: boards send one with their news, and the",
                "reader files both in the BULLETINS area.", "",
                "A packet is the mail a bulletin board or a mail service hands you",
                "in one file. Load one on the System screen with \"Load Packet\";",
                "its conferences and messages then appear here, in the Message",
                "screen. Write answers on the Reply screen: the reader packs them",
                "into a reply packet for you to upload on your next call.", "",
                "Right and Left go from message to message; Ctrl+Down lists the",
                "conferences, Ctrl+Up the messages of this one. The menu bar at the",
                "bottom leads to the other screens (press a name's first letter),",
                "and F1 opens the help on the screen you are on.", "",
                "Look around: the other conferences hold a thread, some colour and",
                "a private message for you. Enjoy!"},
               "\r\n");
}

std::string messagesDat() {
  // The producer block has to come first: a QWK reader takes the first 128 bytes of MESSAGES.DAT
  // as a notice and looks for message headers after it.
  std::string out = qwkProducerBlock("Produced by Kestrune Reader for its sample packet");
  for (const QwkMessageFields& m : sampleMessages()) out += qwkMessageBlocks(m);
  return out;
}

// The CRC-32 that ZIP uses, computed bit by bit without a table. It starts from all ones and is
// inverted at the end, so empty data gives 0.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Taken as unsigned char, since a negative char would be sign-extended and disturb the upper 24
  // bits of the sum.
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Low byte first, as ZIP stores its numbers, whatever the machine's own byte order; bits above the
// sixteenth are dropped. 0x1234 is written as 34 12.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The fields local and central headers share, from "version needed" to the
// name length.
std::string commonFields(const std::string& name, const std::string& data) {
  std::string out;
  // Version 2.0 needed to extract, no flags, method 0 (stored), then time before date.
  for (std::uint32_t v : {20u, 0u, 0u, std::uint32_t{kZipTime}, std::uint32_t{kZipDate}}) put16(out, v);
  put32(out, crc32(data));
  // The compressed and the uncompressed size, equal because the data is stored as it is.
  put32(out, static_cast<std::uint32_t>(data.size()));
  put32(out, static_cast<std::uint32_t>(data.size()));
  put16(out, static_cast<std::uint32_t>(name.size()));
  return out;
}

}  // namespace

// HELLO and NEWS must be spelled as in CONTROL.DAT's closing lines, and the first number in
// BLT-1.1 is a conference listed there.
std::vector<std::pair<std::string, std::string>> samplePacketFiles() {
  return {
      {"CONTROL.DAT", controlDat()},
      {"DOOR.ID", doorId()},
      {"MESSAGES.DAT", messagesDat()},
      {"HELLO", welcomeScreen()},
      {"NEWS", lines({"System news: the sample board never goes down, because it is not", "really there."}, "\r\n")},
      {"BLT-1.1", lines({"Conference bulletin 1 of Reader Help: every conference can have its",
                         "own bulletins, named BLT-conference.number in the packet."},
                        "\r\n")},
  };
}

// Local entries go straight to out while the central directory grows beside it, to be appended
// once every offset is known. The counts are 16-bit and the sizes and offsets 32-bit, the limits
// of a plain ZIP. An empty list gives just the 22-byte end record.
std::string storedZipArchive(const ArchiveFiles& files) {
  std::string out, central;
  for (const auto& [name, data] : files) {
    // Taken before the local header is written, since the central entry must point at that
    // header's signature. CONTROL.DAT is at 0; DOOR.ID follows at 30 header bytes + 11 name bytes
    // + the length of CONTROL.DAT's data.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::string common = commonFields(name, data);
    put32(out, 0x04034b50);
    out += common;
    put16(out, 0);  // extra field
    out += name + data;
    put32(central, 0x02014b50);
    put16(central, 20);  // made by
    central += common;
    for (int i = 0; i < 4; ++i) put16(central, 0);  // extra, comment, disk, internal attributes
    put32(central, 0);                              // external attributes
    put32(central, offset);
    central += name;
  }
  // Must be read before central is appended, while out.size() is still the place where the
  // directory begins.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  // This disk's number and the disk where the directory starts, both 0 for a single file; the
  // entry count is then given twice, for this disk and in total.
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(files.size()));
  put16(out, static_cast<std::uint32_t>(files.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  // Length of the archive comment: none, so the archive ends here.
  put16(out, 0);
  return out;
}

bool placeSamplePacket() {
  // The name is appended without a separator, so programDirectory has to end in one.
  const std::string path = programDirectory + kSamplePacketName;
  if (fileExists(path)) return true;
  const std::string bytes = storedZipArchive(samplePacketFiles());
  platform::FileChannel out;
  // Each step runs only if the one before succeeded, and a failure reported by close also makes
  // the result false.
  return out.openOutput(path) && out.write(bytes.data(), static_cast<std::int32_t>(bytes.size())) && out.close();
}

}  // namespace kestrune
