#include "editor/work_file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "editor/settings.h"
#include "tests/editor/support/scripted_dialogs.h"

namespace {

TEST(StripExtensionInPlace, CutsAtTheLastDotOfTheWholePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/out/walk.tnwk", "/out/walk"}, {"/out/walk.old.tnd", "/out/walk.old"},
      {"/my.work/walk", "/my"},        {".tnwk", ""},
      {"/out/walk", "/out/walk"},      {"", ""},
  };
  for (const auto& [before, after] : cases) {
    char path[kWorkPathSize] = {};
    std::strcpy(path, before);
    StripExtensionInPlace(path);
    EXPECT_STREQ(path, after) << before;
  }
}

TEST(ChooseWorkFile, AsksForTheRightKindOfFileAndProposesTheLastChoice) {
  std::strcpy(outputFolder, "/home/anna/out");
  ScriptedDialogs dialogs;
  dialogs.answers = {"/home/anna/out/walk.tnwk", "/data.v2/run", "/home/anna/out/run.tnd",
                     std::nullopt};
  char path[kWorkPathSize] = {};

  ASSERT_EQ(ChooseWorkFile(0, path, 1), 1);
  EXPECT_STREQ(path, "/home/anna/out/walk.tnwk");
  ASSERT_EQ(ChooseWorkFile(1, path, 0), 1);  // an open dialog always asks for work data
  EXPECT_STREQ(path, "/data.v2/run");
  ASSERT_EQ(ChooseWorkFile(1, path, 1), 1);
  std::strcpy(path, "unchanged");
  EXPECT_EQ(ChooseWorkFile(0, path, 0), 0);
  EXPECT_STREQ(path, "unchanged");

  ASSERT_EQ(dialogs.requests.size(), 4u);
  const FileDialogRequest& workSave = dialogs.requests[0];
  EXPECT_TRUE(workSave.save);
  EXPECT_EQ(workSave.title, "名前をつけてファイルを保存");
  EXPECT_EQ(workSave.initialFolder, "/home/anna/out");
  EXPECT_EQ(workSave.filterDescription, "Tweenar(*.tnwk)");
  EXPECT_EQ(workSave.filterPattern, "*.tnwk");
  EXPECT_EQ(workSave.defaultExtension, "tnwk");

  const FileDialogRequest& open = dialogs.requests[1];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.title, "ファイルを開く");
  EXPECT_EQ(open.defaultExtension, "tnwk");
  EXPECT_EQ(open.proposedPath, "/home/anna/out/walk");

  const FileDialogRequest& exportSave = dialogs.requests[2];
  EXPECT_EQ(exportSave.filterDescription, "Tweenar(*.tnd)");
  EXPECT_EQ(exportSave.filterPattern, "*.tnd");
  EXPECT_EQ(exportSave.defaultExtension, "tnd");
  EXPECT_EQ(exportSave.proposedPath, "/data") << "cut at the folder's '.'";

  EXPECT_EQ(dialogs.requests[3].proposedPath, "/home/anna/out/run");
}

TEST(ChooseWorkFile, APathTooLongForItsBufferIsNeverCut) {
  ScriptedDialogs dialogs;
  const std::string fits = "/" + std::string(393, 'a') + ".tnwk";  // 400 bytes with the zero
  const std::string tooLong = "/" + std::string(394, 'a') + ".tnwk";
  dialogs.answers = {tooLong, fits, fits};
  char path[kWorkPathSize] = {};
  EXPECT_EQ(ChooseWorkFile(0, path, 1), 0);
  EXPECT_EQ(ChooseWorkFile(0, path, 1), 1);
  EXPECT_EQ(path, fits);
  EXPECT_EQ(ChooseWorkFile(0, path, 0), 0) << "the open dialog's buffer is two bytes shorter";
}

}  // namespace
