// kestrune-archiver: answers to the DOS archiver names it is linked under
// (PKUNZIP.EXE, PKZIP.EXE, WINZIP.EXE, WINZIP32.EXE, LHA.EXE), accepts the
// reader's fixed command lines and has the host's real archivers do the work.
#include "platform/archivers/archive_jobs.h"
#include "platform/archivers/names.h"
#include "platform/archivers/tool_runner.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kestrune::archivers::Format;

// Each name has its own bit so that a form can serve several names at once; kNone shares no bit
// with any form.
enum Persona : unsigned { kNone = 0, kPkUnzip = 1, kPkZip = 2, kWinZip = 4, kLha = 8 };

// Only the part after the last slash counts, in either case: "/x/pkunzip.exe" gives kPkUnzip. The
// match must be exact, so a name without ".EXE" gives kNone.
Persona personaOf(std::string_view argv0) {
  const size_t slash = argv0.rfind('/');
  const std::string name =
      kestrune::archivers::upperAscii(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
  if (name == "PKUNZIP.EXE") return kPkUnzip;
  if (name == "PKZIP.EXE") return kPkZip;
  if (name == "WINZIP.EXE" || name == "WINZIP32.EXE") return kWinZip;
  if (name == "LHA.EXE") return kLha;
  return kNone;
}

enum class Action { Extract, Pack };

// One accepted command line: one or two switches in fixed order, then exactly two operands.
// personas is a union of Persona bits.
struct Form {
  unsigned personas;
  Format format;
  Action action;
  std::array<std::string_view, 2> switches;  // empty entries are unused
  // Passed on to the extract job as it stands; it is not parsed out of the switch, so the two must
  // be kept in step by hand.
  std::string_view excludeMask;
};

// Every PKUNZIP-like name takes both unpack forms: the reader picks "-e -j"
// whenever the tool's path contains WINZIP, whatever the file is called.
constexpr Form kForms[] = {
    {kPkUnzip | kWinZip, Format::Zip, Action::Extract, {"-e", "-x*.ndx"}, "*.ndx"},
    {kPkUnzip | kWinZip, Format::Zip, Action::Extract, {"-e", "-j"}, ""},
    {kPkZip | kWinZip, Format::Zip, Action::Pack, {"-a", ""}, ""},
    {kLha, Format::Lha, Action::Extract, {"e", ""}, ""},
    {kLha, Format::Lha, Action::Pack, {"a", ""}, ""},
};

// Status 2 keeps a refused command line apart from a failed job, which returns 1.
int usage(std::string_view program) {
  std::fprintf(stderr,
               "%.*s: unknown command line\n"
               "usage: PKUNZIP.EXE -e -x*.ndx PACKET DEST | PKUNZIP.EXE -e -j PACKET DEST\n"
               "       PKZIP.EXE -a ARCHIVE DIR/*.*\n"
               "       WINZIP.EXE (or WINZIP32.EXE) -e -j PACKET DEST | -a ARCHIVE DIR/*.*\n"
               "       LHA.EXE e ARCHIVE DEST | LHA.EXE a ARCHIVE DIR/*.*\n",
               static_cast<int>(program.size()), program.data());
  return 2;
}

// DOS switches ignore case.
bool sameSwitch(std::string_view given, std::string_view wanted) {
  return kestrune::archivers::upperAscii(given) == kestrune::archivers::upperAscii(wanted);
}

// The result points into the static table, so it stays valid; null means that no form fits.
const Form* matchForm(Persona persona, const std::vector<std::string_view>& args) {
  for (const Form& form : kForms) {
    if ((form.personas & persona) == 0) continue;
    const size_t switchCount = form.switches[1].empty() ? 1 : 2;
    // The count must be exact: "-e -j PACKET DEST" is 2 + 2 arguments, "e ARCHIVE DEST" is 1 + 2.
    // It also keeps the indexing below in range.
    if (args.size() != switchCount + 2) continue;
    bool same = true;
    for (size_t i = 0; i < switchCount; ++i) same = same && sameSwitch(args[i], form.switches[i]);
    if (same && !args[switchCount].empty() && !args[switchCount + 1].empty()) return &form;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // An ignored SIGCHLD would be inherited and make waiting for tools fail.
  std::signal(SIGCHLD, SIG_DFL);
  kestrune::archivers::passEndingSignalsToTools();
  // With argc 0, argv[0] is a null pointer, from which no string_view may be built.
  const std::string_view argv0 = argc > 0 ? argv[0] : "kestrune-archiver";
  const size_t slash = argv0.rfind('/');
  const std::string_view program = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);

  const Persona persona = personaOf(argv0);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Form* form = persona == kNone ? nullptr : matchForm(persona, args);
  if (form == nullptr) return usage(program);

  // Index of the first operand: four arguments give 2, three give 1. A matched form has at least
  // three, so the subtraction cannot wrap.
  const size_t operands = args.size() - 2;
  if (form->action == Action::Extract) {
    // spaceOnDisk stays unset, so the room check uses the host's own figures.
    kestrune::archivers::ExtractJob job;
    job.format = form->format;
    job.archive = std::string(args[operands]);
    job.destination = std::string(args[operands + 1]);
    job.excludeMask = std::string(form->excludeMask);
    return kestrune::archivers::extractArchive(job, program);
  }
  kestrune::archivers::PackJob job;
  job.format = form->format;
  job.archive = std::string(args[operands]);
  job.sourceMask = std::string(args[operands + 1]);
  return kestrune::archivers::packArchive(job, program);
}
