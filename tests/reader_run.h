// Runs the real program on a script, in a home and with drives of the test's
// own, and reads back what it left: its exit status, its messages, files.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::test {

namespace fs = std::filesystem;

// Sets environment variables for the length of a test and puts the old
// values back.
class EnvironmentOverride {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct ReaderRun {
  int status = -1;
  std::string output;
};

inline fs::path freshTestDirectory(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                    info->test_suite_name() + "-" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string readHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a text, each without its LF or CR LF.
inline std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Runs a shell command line: its exit status and what it wrote, both streams.
inline ReaderRun runCommand(const std::string& command) {
  ReaderRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// A reply packet as the real archivers read it: the names of a ZIP's
// entries, sorted, one a line; one entry's bytes; an LHA archive unpacked by
// jlha into out (made when missing), its exit status.
inline std::string zipEntryNames(const fs::path& archive) {
  return runCommand("unzip -Z1 '" + archive.string() + "' | sort").output;
}
inline std::string zipEntry(const fs::path& archive, const std::string& name) {
  return runCommand("unzip -p '" + archive.string() + "' '" + name + "'").output;
}
inline int unpackLha(const fs::path& archive, const fs::path& out) {
  fs::create_directories(out);
  return runCommand("cd '" + out.string() + "' && jlha xq '" + archive.string() + "'").status;
}

// drives is the KESTRUNE_DRIVES value ("" for none); environment, more
// NAME='value' words for the reader alone (a PATH of its own).
inline ReaderRun runReader(const fs::path& home, const std::string& drives, const std::string& script,
                           const std::string& environment = "") {
  const fs::path file = home.parent_path() / "run.krs";
  std::ofstream(file, std::ios::binary) << script;
  return runCommand("env -u DISPLAY " + environment + " KESTRUNE_HOME='" + home.string() + "' KESTRUNE_DRIVES='" +
                    drives + "' '" + KESTRUNE_READER_EXE + "' --headless --script '" + file.string() + "' 2>&1");
}

// The fields of an OPTIONS.DAT image: length byte and bytes each, as many as
// the image holds.
inline std::vector<std::string> optionFields(const std::string& image) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < image.size()) {
    const std::size_t n = static_cast<unsigned char>(image[at++]);
    fields.push_back(image.substr(at, n));
    at += n;
  }
  return fields;
}

// Sets one field (0-based) of a reader home's OPTIONS.DAT, the others kept.
inline void setOptionField(const fs::path& home, std::size_t index, const std::string& value) {
  const fs::path file = home / "WORK" / "SYSTEMS" / "OPTIONS.DAT";
  std::vector<std::string> fields = optionFields(readHostFile(file));
  if (fields.size() <= index) fields.resize(index + 1);
  fields[index] = value;
  std::string image;
  for (const std::string& field : fields) image += static_cast<char>(field.size()) + field;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << image;
}

// A script text for a field of cells: the text padded with blanks; blanks
// and bytes outside printable ASCII are written as escapes.
inline std::string cells(const std::string& text, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (c <= ' ' || c >= 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The lines of a prompt box without fields, centred as it draws them.
inline std::string promptExpects(const std::vector<std::string>& lines) {
  const int top = 230 - (static_cast<int>(lines.size()) * 20 + 80) / 2;
  std::string script;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    script += "expect " + std::to_string(320 - 4 * static_cast<int>(lines[i].size())) + " " +
              std::to_string(top + 10 + 18 * static_cast<int>(i)) + " Shadow1 " + cells(lines[i], lines[i].size()) +
              "\n";
  }
  return script;
}

// The question that leaving a packet asks, on the line under it what Yes
// deletes (empty: not looked at).
inline std::string deleteQuestion(const std::string& what = "") {
  return promptExpects({"Do you want to delete the current packet?", what});
}

// The prompt of replies that quitting leaves unsent, for the reply packet at
// packetPath, and the Enter that answers it.
inline std::string unsentOnQuit(const std::string& packetPath) {
  return promptExpects({"The reply packet could not be made:", packetPath, "",
                        "Your replies stay in the loaded packet; the reply",
                        "packet is made again when you next quit or load."}) +
         "key Enter\n";
}

// The prompt naming the replies a reply packet leaves out, and its Enter.
inline std::string leftOutPrompt(const std::vector<std::string>& labels) {
  std::vector<std::string> lines = {"These replies belong to no area of this packet", "and are not in the reply packet:",
                                    ""};
  lines.insert(lines.end(), labels.begin(), labels.end());
  lines.insert(lines.end(), {"", "They stay with the loaded packet;", "deleting the packet deletes them."});
  return promptExpects(lines) + "key Enter\n";
}

// The question a load asks before it deletes the replies a reply packet
// left out; the caller answers it (Enter cancels, L loads anyway).
inline std::string leftOutOnLoadQuestion() {
  return promptExpects({"The replies that are not in the reply packet", "are only in the loaded packet.",
                        "Loading another packet deletes them unsent."});
}

// The prompt of a loaded reply packet some of whose replies were in the
// reply store already, and its Enter.
inline std::string alreadyStoredPrompt(const std::string& fileName, int added, int already) {
  return promptExpects({"Of the replies in " + fileName, std::to_string(added) + " were new and were added;",
                        std::to_string(already) + " were in the reply store already", "and were not added again."}) +
         "key Enter\n";
}

// The box that names where a reply packet went.
inline std::string writtenStatus(const std::string& path) {
  return "expect " + std::to_string(320 - 4 * static_cast<int>(path.size())) + " 225 Shadow2 " +
         cells(path, path.size()) + "\n";
}

}  // namespace kestrune::test
