#include "editor/work_file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

TEST(ChooseWorkFile, AsksForTheRightKindOfFile) {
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
  EXPECT_EQ(workSave.filterDescription, "Tweenar(*.tnwk)");
  EXPECT_EQ(workSave.filterPattern, "*.tnwk");
  EXPECT_EQ(workSave.defaultExtension, "tnwk");

  const FileDialogRequest& open = dialogs.requests[1];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.title, "ファイルを開く");
  EXPECT_EQ(open.defaultExtension, "tnwk");

  const FileDialogRequest& exportSave = dialogs.requests[2];
  EXPECT_EQ(exportSave.filterDescription, "Tweenar(*.tnd)");
  EXPECT_EQ(exportSave.filterPattern, "*.tnd");
  EXPECT_EQ(exportSave.defaultExtension, "tnd");
}

// A dialog opens in the folder of the path chosen last, proposing its name without the
// extension; the output folder applies while that path names no folder.
TEST(ChooseWorkFile, OpensInTheFolderOfTheLastChoice) {
  std::strcpy(outputFolder, "/home/anna/out");
  ScriptedDialogs dialogs;
  dialogs.answers = {"walk.tnwk", "/home/anna/work/walk.tnwk", "/data.v2/run", std::nullopt};
  char path[kWorkPathSize] = {};
  for (int dialog = 0; dialog < 4; ++dialog) {
    ChooseWorkFile(0, path, dialog % 2);
  }

  const std::pair<const char*, const char*> expected[] = {
      {"/home/anna/out", "walk"},   // no folder in the last choice
      {"/home/anna/work", "walk"},  // the last choice's folder, not the output folder
      {"/", "data"},                // cut at the folder's '.', which leaves a file at the root
  };
  ASSERT_EQ(dialogs.requests.size(), 4u);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(dialogs.requests[i + 1].initialFolder, expected[i].first) << i;
    EXPECT_EQ(dialogs.requests[i + 1].proposedName, expected[i].second) << i;
  }
}

// A chosen path that does not fit is refused with a message that says why, never cut.
TEST(ChooseWorkFile, APathTooLongForItsBufferIsRefusedAndNeverCut) {
  ScriptedDialogs dialogs;
  const std::string fits = "/" + std::string(393, 'a') + ".tnwk";  // 400 bytes with the zero
  const std::string tooLong = "/" + std::string(394, 'a') + ".tnwk";
  // 399 bytes, a three-byte character across the open dialog's limit of 397
  const std::string acrossOpenLimit = "/" + std::string(395, 'a') + "歩";
  dialogs.answers = {tooLong, fits, fits, acrossOpenLimit};
  char path[kWorkPathSize] = {};
  EXPECT_EQ(ChooseWorkFile(0, path, 1), 0);
  EXPECT_EQ(ChooseWorkFile(0, path, 1), 1);
  EXPECT_EQ(path, fits);
  EXPECT_EQ(ChooseWorkFile(0, path, 0), 0) << "the open dialog's buffer is two bytes shorter";
  EXPECT_EQ(ChooseWorkFile(0, path, 0), 0);
  EXPECT_EQ(path, fits);
  EXPECT_EQ(dialogs.messages,
            (std::vector<std::string>{
                "ファイルのパスが長すぎます（399バイトまで）\n" + tooLong,
                "ファイルのパスが長すぎます（397バイトまで）\n" + fits,
                "ファイルのパスが長すぎます（397バイトまで）\n" + acrossOpenLimit}));
}

}  // namespace
