#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/viewer/support/playback_fixture.h"
#include "viewer/sibling_files.h"
#include "viewer/single_instance.h"

namespace {

std::string Step(const std::string& current, bool next) {
  char block[kPathBlockSize] = "unchanged";
  StepToSiblingFile(block, current, FolderOfPath(current), next);
  return std::string(PathBlockText(block));
}

void Touch(const std::string& path) {
  ASSERT_TRUE(WriteFileBytes(path, {'1'}));
}

TEST(SiblingFiles, StepsThroughTheFolderInNameOrderWrappingAround) {
  TempFolder folder;
  // Written out of order, among other files and a folder whose name ends in .tnd.
  for (const char* name : {"c.tnd", "a.tnd", "b.tnd", "a.png", "b.tnd.bak"}) {
    Touch(folder.file(name));
  }
  std::filesystem::create_directory(folder.file("d.tnd"));
  const std::string a = folder.file("a.tnd");
  const std::string b = folder.file("b.tnd");
  const std::string c = folder.file("c.tnd");

  const struct {
    std::string from;
    std::string next;
    std::string previous;
  } cases[] = {{a, b, c}, {b, c, a}, {c, a, b}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(Step(c.from, true), c.next);
    EXPECT_EQ(Step(c.from, false), c.previous);
  }

  // Right and Left in one frame: both step from the file still shown, Left last.
  char block[kPathBlockSize] = {};
  StepToSiblingFile(block, b, FolderOfPath(b), true);
  StepToSiblingFile(block, b, FolderOfPath(b), false);
  EXPECT_EQ(PathBlockText(block), a);
}

TEST(SiblingFiles, AloneMissingOrTooLongLeavesTheChoiceAlone) {
  TempFolder folder;
  const std::string only = folder.file("only.tnd");
  Touch(only);
  EXPECT_EQ(Step(only, true), only);
  EXPECT_EQ(Step(only, false), only);
  EXPECT_EQ(Step(folder.file("gone.tnd"), true), "unchanged");

  // The chosen path would not fit the block: it is not cut into another file's name.
  const std::string deep =
      folder.path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
  std::filesystem::create_directories(deep);
  const std::string current = deep + "/" + std::string(60, 'a') + ".tnd";
  Touch(current);
  Touch(deep + "/" + std::string(200, 'b') + ".tnd");
  ASSERT_LE(current.size(), kMaxViewerPathLength);
  EXPECT_EQ(Step(current, true), "unchanged");
}

// Relative paths stay relative to the directory the viewer was started in, step after step.
TEST(SiblingFiles, RelativePathsStepWithoutChangingDirectory) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("sub"));
  for (const char* name : {"one.tnd", "two.tnd", "sub/one.tnd", "sub/two.tnd"}) {
    Touch(folder.file(name));
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  EXPECT_EQ(Step("one.tnd", true), "two.tnd");
  EXPECT_EQ(Step("sub/one.tnd", true), "sub/two.tnd");
  EXPECT_EQ(Step("sub/two.tnd", true), "sub/one.tnd");
  std::filesystem::current_path(previous);
}

}  // namespace
