// The directories start-up derives: the program directory from the
// executable's path, and the work, temporary and systems directories below it.
#include "config/directories.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/fileselector.h"

namespace kestrune {
namespace {

TEST(ProgramDirectory, IsTheExecutablesDirectoryInUpperCase) {
  struct Case {
    const char* label;
    std::string path;
    std::string want;
  } cases[] = {
      {"plain", "C:\\KREADER.EXE", "C:\\"},
      {"nested and lower case", "c:\\mail\\reader\\kreader.exe", "C:\\MAIL\\READER\\"},
      {"accented letters", "C:\\\x84T\\K.EXE", "C:\\\x84T\\"},  // 132 stays: only a-z and 224-254 move
      {"Greek small letters", "C:\\\xe0\\K.EXE", "C:\\\xc0\\"},
      {"cut at a NUL", std::string("C:\\A\\K.EXE\0\\B\\", 15), "C:\\A\\"},
      {"no backslash: used whole", "kreader.exe", "KREADER.EXE"},
      // The backslash after the 150th character is cut off with the rest.
      {"only the first 150 characters", "C:\\" + std::string(147, 'D') + "\\K.EXE", "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(programDirectoryOf(c.path), c.want) << c.label;
}

TEST(ProgramDirectory, ResetPutsTheWorkDirectoriesUnderIt) {
  workDirectory = "D:\\ELSEWHERE\\";
  resetDirectories();
  EXPECT_EQ(programDirectory, "C:\\");
  EXPECT_EQ(workDirectory, "C:\\WORK\\");
  EXPECT_EQ(temporaryDirectory, "C:\\WORK\\TEMP\\");
  EXPECT_EQ(systemsDirectory, "C:\\WORK\\SYSTEMS\\");
}

}  // namespace
}  // namespace kestrune
