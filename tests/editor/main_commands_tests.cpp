/*
 * Tests the editor's main commands as they act on the global document and settings: the layer
 * table, the current selection, and the start, output and name fields. A ScriptedDialogs member
 * records every message shown and supplies queued answers to file dialogs. The tests cover
 * document checks, layer naming, deleting and swapping, and dropping PNG files with their limits
 * and progress. They also cover count parsing, cutting text at whole UTF-8 characters, and the
 * generate command with its checks, settings file and output. Finally, they cover how failed
 * saves, including failed folder syncs, are reported. Each test starts from one empty layer and
 * two PNG files, a.png at 8 × 6 and b.png at 4 × 4.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/document_check.h"
#include "editor/document_writer.h"
#include "editor/field_text.h"
#include "editor/frame_writer.h"
#include "editor/generate_output.h"
#include "editor/generation_flags.h"
#include "editor/layer_commands.h"
#include "editor/progress.h"
#include "editor/settings.h"
#include "editor/start_folder.h"
#include "kit/kit.h"
#include "support/document_builder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "tests/core/support/test_png.h"
#include "tests/kit/support/folder_sync_failure.h"

namespace {

class MainCommandsTest : public ::testing::Test {
 protected:
  // Layer 0 and key image 0 are selected so that commands acting on the current selection have a
  // valid target.
  void SetUp() override {
    StartWithOneEmptyLayer();
    currentLayer = 0;
    currentKeyImage = 0;
    WriteKeyImagePng((folder.path() / "a.png").string(), 8, 6);
    WriteKeyImagePng((folder.path() / "b.png").string(), 4, 4);
  }

  std::string Png(const char* name) const { return (folder.path() / name).string(); }

  TempFolder folder;
  // messages collects every message box text in order; answers are handed to file dialogs when the
  // code asks for a path.
  ScriptedDialogs dialogs;
};

// CheckDocument reports kNoKeyImages when there is no key image, kCountMismatch when layers hold
// different numbers, kSizeMismatch when a key image's size differs from its layer's, and 0 when
// all agree. ValidateDocument gives the same code and shows exactly one message.
TEST_F(MainCommandsTest, CheckDocumentReportsTheFirstDisagreement) {
  EXPECT_EQ(CheckDocument(), kNoKeyImages);

  AppendKeyImageFromFile(*layerTable[0], Png("a.png"));
  layerTable[0]->width = 8;
  layerTable[0]->height = 6;
  EXPECT_EQ(CheckDocument(), 0);

  // The new layer has no key images against layer 0's one, so the counts now differ.
  AddLayer();
  EXPECT_EQ(CheckDocument(), kCountMismatch);

  // A layer whose size matches but which holds a key image of another size fails, even when
  // the last dropped image set the layer's size back.
  AppendKeyImageFromFile(*layerTable[1], Png("b.png"));
  layerTable[1]->width = 8;
  layerTable[1]->height = 6;
  EXPECT_EQ(CheckDocument(), kSizeMismatch);

  EXPECT_EQ(ValidateDocument(), kSizeMismatch);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "読み込まれた画像のサイズが一致しません");
}

// Names come from layerNameCounter rather than from the layer count: after three names and an
// added layer, refilling names the two layers 3 and 4, and the next added name is 6.
TEST_F(MainCommandsTest, LayerNamesFollowTheRunningNumber) {
  layerNameCounter = 0;
  EXPECT_EQ(NameAddedLayer(), "レイヤー1");
  NameAddedLayer();
  NameAddedLayer();
  AddLayer();
  EXPECT_EQ(RefilledLayerNames(), (std::vector<std::string>{"レイヤー3", "レイヤー4"}));
  EXPECT_EQ(NameAddedLayer(), "レイヤー6");
}

// Four layers in slots 0 to 3. Deleting slot 1 moves slots 2 and 3 down by one and leaves slot 3
// empty. Exchanging swaps the two pointers without copying records.
TEST_F(MainCommandsTest, DeletingALayerClosesTheGapAndSwappingExchangesSlots) {
  for (int i = 0; i < 3; ++i) {
    AddLayer();
  }
  LayerRecord* second = layerTable[2].get();
  LayerRecord* third = layerTable[3].get();
  DeleteLayerSlot(1);
  EXPECT_EQ(layerTable[1].get(), second);
  EXPECT_EQ(layerTable[2].get(), third);
  EXPECT_EQ(layerTable[3], nullptr);

  ExchangeLayerSlots(1, 2);
  EXPECT_EQ(layerTable[1].get(), third);
  EXPECT_EQ(layerTable[2].get(), second);
}

// Files are taken in order until the first refusal, and nothing after a refusal is taken even if
// it is valid. A.PNG is refused, so b.png after it is dropped too. A file named "c" inside a
// folder called x.png.d is taken without a message.
TEST_F(MainCommandsTest, DropTakesPngPathsUntilTheFirstRefusal) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::size_t taken;
    const char* message;
  };
  const std::string inFolder = (folder.path() / "x.png.d").string();
  std::filesystem::create_directory(inFolder);
  WriteKeyImagePng(inFolder + "/c", 8, 6);
  const std::vector<Case> cases = {
      {"all taken", {Png("a.png"), Png("b.png")}, 2, nullptr},
      {"capitals refused",
       {Png("a.png"), Png("A.PNG"), Png("b.png")},
       1,
       "png形式の画像をドラッグドロップして下さい"},
      {".png in a folder name", {inFolder + "/c"}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithOneEmptyLayer();
    dialogs.messages.clear();
    EXPECT_EQ(TakeDroppedKeyImages(c.files).size(), c.taken);
    EXPECT_EQ(layerTable[0]->keyImageCount, static_cast<int32_t>(c.taken));
    if (c.message != nullptr) {
      EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
    }
  }
  // The layer takes the size of the key image dropped last.
  StartWithOneEmptyLayer();
  TakeDroppedKeyImages({Png("a.png"), Png("b.png")});
  EXPECT_EQ(layerTable[0]->width, 4);
  EXPECT_EQ(layerTable[0]->height, 4);
}

// A PNG file of a path exactly `bytes` long: `name` in a folder below `folder` whose name is
// `fill` repeated, made up to the length with 'd's.
std::string WriteLongPathPng(const std::filesystem::path& folder, std::size_t bytes,
                             const std::string& fill, const std::string& name) {
  // The 2 counts the two '/' separators that folder / pad / name inserts, so base is every byte
  // except the padding folder's name.
  const std::size_t base = folder.string().size() + 2 + name.size();
  std::string pad;
  // Whole copies of fill are added while one more still fits, and the rest is filled with 'd'.
  // With "歩" (3 bytes) as fill, the path holds multi-byte characters up to the limit.
  while (base + pad.size() + fill.size() <= bytes) {
    pad += fill;
  }
  pad.append(bytes - base - pad.size(), 'd');
  std::filesystem::create_directories(folder / pad);
  const std::string path = (folder / pad / name).string();
  WriteKeyImagePng(path, 8, 6);
  return path;
}

// A key image's path is kept in 255 bytes and never cut: a longer one stops the drop with a
// message that says why, and the files before it stay.
TEST_F(MainCommandsTest, DropRefusesAPathTooLongToKeepWhole) {
  struct Case {
    const char* name;
    std::string path;
    bool taken;
  };
  // A path of exactly 255 bytes, the largest that a key image keeps whole.
  const std::string atLimit = WriteLongPathPng(folder.path(), 255, "d", "k.png");
  const std::string oneOver = atLimit + "x";  // cut to 255 bytes, the file above
  WriteKeyImagePng(oneOver, 8, 6);
  // The second case's file name ends in "歩" rather than ".png" and is still taken, because its
  // path ends exactly at 255 bytes.
  const std::vector<Case> cases = {
      {"exactly at the limit", atLimit, true},
      {"a three-byte character ending at the limit",
       WriteLongPathPng(folder.path(), 255, "歩", "k.png歩"), true},
      {"one byte over, cut to another file's path", oneOver, false},
      // Cut, it would end in part of the character and lack ".png".
      {"a three-byte character across the limit",
       WriteLongPathPng(folder.path(), 260, "歩", "歩.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithOneEmptyLayer();
    dialogs.messages.clear();
    // The tested path sits between two valid files. A refusal must keep a.png and drop both the
    // tested path and b.png.
    const std::vector<std::string> files = {Png("a.png"), c.path, Png("b.png")};
    const std::vector<std::string> taken = TakeDroppedKeyImages(files);
    if (c.taken) {
      EXPECT_EQ(taken, files);
      ASSERT_EQ(layerTable[0]->keyImageCount, 3);
      // The stored path equals the dropped path byte for byte, so nothing was cut.
      EXPECT_EQ(std::string(layerTable[0]->keyImages[1]->path.data()), c.path);
      EXPECT_TRUE(dialogs.messages.empty());
    } else {
      EXPECT_EQ(taken, std::vector<std::string>{Png("a.png")});
      EXPECT_EQ(layerTable[0]->keyImageCount, 1);
      EXPECT_EQ(dialogs.messages,
                std::vector<std::string>{"ファイルのパスが長すぎます（255バイトまで）\n" + c.path});
    }
  }
}

// Twelve files cycle through a.png, c.png, missing.png and b.png, followed by a refused A.PNG and
// an a.png that must never be reached. Loading the first twelve one by one gives the reference
// records and textures that the drop must reproduce.
TEST_F(MainCommandsTest, DropGivesWhatTakingTheFilesOneByOneGives) {
  // More files than are decoded at once, one half transparent, one missing, and a refusal that
  // ends the drop before the last file.
  TestPng halfTransparent;
  halfTransparent.width = 5;
  halfTransparent.height = 3;
  for (int i = 0; i < 15; ++i) {
    // Alpha runs 0, 18, ..., 252 over the 15 pixels, so premultiplying touches every pixel
    // differently.
    const auto a = static_cast<uint8_t>(i * 18);
    halfTransparent.data.insert(halfTransparent.data.end(), {200, 100, 50, a});
  }
  ASSERT_TRUE(WriteTestPng(Png("c.png"), halfTransparent));
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(Png(std::array{"a.png", "c.png", "missing.png", "b.png"}[i % 4]));
  }
  files.push_back(Png("A.PNG"));
  files.push_back(Png("a.png"));
  // Set for both the reference and the drop, and reset after the drop, so both decode the same
  // way.
  SetPremultiplyOnLoad(1);

  StartWithOneEmptyLayer();
  for (int i = 0; i < 12; ++i) {
    AppendKeyImageFromFile(*layerTable[0], files[i]);
  }
  // Snapshots of the serialized records and of the textures after loading one by one.
  const std::vector<uint8_t> records = DocumentBytes(true);
  const DocumentTextures textures = TexturesNow();

  StartWithOneEmptyLayer();
  std::vector<std::pair<std::string, int32_t>> progress;
  InstallProgressDialogHooks(
      {.open = nullptr, .refresh = [&progress] {
         const std::pair<std::string, int32_t> now{ProgressLabel(), progressPercent};
         if (progress.empty() || progress.back() != now) {
           progress.push_back(now);
         }
       }});
  EXPECT_EQ(TakeDroppedKeyImages(files).size(), 12u);
  InstallProgressDialogHooks({});
  SetPremultiplyOnLoad(0);

  EXPECT_EQ(DocumentBytes(true), records);
  EXPECT_EQ(TexturesNow(), textures);
  EXPECT_EQ(layerTable[0]->width, 4);  // the size of the last file taken
  // missing.png, at index 2, still counts as taken but gets no texture.
  EXPECT_EQ(textures.handles[2], kInvalidImage);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"png形式の画像をドラッグドロップして下さい"});
  std::vector<std::pair<std::string, int32_t>> expected = {{"準備しています・・・", 0}};
  // The percent after i files is 100·i/14 by integer division, 14 being the number of dropped
  // files: 7, 14, ..., 85 at i = 12, then 100 at the end.
  for (int i = 0; i <= 12; ++i) {
    if (expected.back().second != 100 * i / 14 || i == 0) {
      expected.emplace_back("ファイルを読み込んでいます。", 100 * i / 14);
    }
  }
  expected.emplace_back("ファイルを読み込んでいます。", 100);
  EXPECT_EQ(progress, expected);
}

// 998 slots are already filled, so only two of the five dropped files fit before the count reaches
// 1000, and the limit message is shown once.
TEST_F(MainCommandsTest, DropStopsAtAThousandKeyImages) {
  LayerRecord& layer = *layerTable[0];
  for (int i = 0; i < 998; ++i) {
    layer.keyImages[i] = std::make_unique<KeyImageRecord>();
  }
  layer.keyImageCount = 998;
  const std::vector<std::string> five(5, Png("a.png"));
  EXPECT_EQ(TakeDroppedKeyImages(five).size(), 2u);
  EXPECT_EQ(layer.keyImageCount, 1000);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"画像ファイルが多すぎます（1000個まで）"});
}

// Empty, non-numeric and negative text all give 0. A number beyond int32 range is clamped to
// INT32_MAX.
TEST(InBetweenCountTest, OnlyAPositiveNumberCounts) {
  EXPECT_EQ(ParseInBetweenCount("3"), 3);
  EXPECT_EQ(ParseInBetweenCount(""), 0);
  EXPECT_EQ(ParseInBetweenCount("abc"), 0);
  EXPECT_EQ(ParseInBetweenCount("-2"), 0);
  EXPECT_EQ(ParseInBetweenCount("99999999999"), INT32_MAX);
}

// The ASCII case shows that kFieldTextBytes keeps 99 bytes of text. A character that would end
// past byte 99 is dropped whole. For example, 97 'a' plus "歩" would take bytes 98 to 100, so only
// the 97 'a' remain.
TEST(FieldTextTest, ACutKeepsWholeCharactersOnly) {
  const std::string a97(97, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"short text whole", "walk歩", "walk歩"},
      {"three-byte character across the limit", a97 + "歩", a97},
      {"two-byte character across the limit", a97 + "a" + "é", a97 + "a"},
      {"four-byte character across the limit", a97 + "😀", a97},
      {"character ending at the limit", a97.substr(0, 96) + "歩" + "b", a97.substr(0, 96) + "歩"},
      {"ASCII across the limit", std::string(120, 'n'), std::string(99, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutAtWholeCharacter(c.text, kFieldTextBytes), c.kept);
  }
  // A three-byte character cannot fit in 2 bytes, so nothing is kept.
  EXPECT_EQ(CutAtWholeCharacter("歩", 2), "");
}

// Each check shows its message before any dialog opens: an empty document, a missing count, then a
// missing name. No settings file is written until all checks pass.
TEST_F(MainCommandsTest, GenerateCommandChecksBeforeItOpensTheDialog) {
  TempFolder start(TempFolder::Enter);
  std::snprintf(startFolder, sizeof startFolder, "%s", start.path().c_str());
  bool opened = false;
  const auto dialog = [&opened] { opened = true; };

  RunGenerateCommand("", "walk", dialog);
  EXPECT_EQ(dialogs.messages.back(),
            "画像が読み込まれていないか、各レイヤ事の画像数が一致していません。");

  TakeDroppedKeyImages({Png("a.png")});
  RunGenerateCommand("", "walk", dialog);
  EXPECT_EQ(dialogs.messages.back(), "補間画像の枚数を指定して下さい(半角整数)");
  RunGenerateCommand("2", "", dialog);
  EXPECT_EQ(dialogs.messages.back(), "補間画像ファイル名を指定して下さい");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(std::filesystem::exists(start.path() / "config.dat"));

  // A name longer than the field's 99 bytes keeps its whole characters, in memory and in the
  // settings the command writes.
  std::string longName = "walk_";
  // "walk_" plus 40 three-byte characters. Cut at 99 bytes, 31 characters fit (5 + 93 = 98), while
  // a 32nd would end at byte 101.
  for (int i = 0; i < 40; ++i) {
    longName += "歩";
  }
  RunGenerateCommand("2", longName, dialog);
  EXPECT_EQ(std::string(outputName), longName.substr(0, 5 + 31 * 3));
  // The settings are read back from the file the command wrote, showing that the cut name is what
  // was saved.
  ReadSettingsFile();
  EXPECT_EQ(std::string(outputName), longName.substr(0, 5 + 31 * 3));

  opened = false;
  RunGenerateCommand("2", "walk", dialog);
  EXPECT_TRUE(opened);
  EXPECT_EQ(inBetweenCount, 2);
  EXPECT_EQ(dialogs.messages.back(), "補間画像作成完了しました");
  EXPECT_TRUE(std::filesystem::exists(start.path() / "config.dat"));

  // A cancel inside the dialog keeps the completion message back.
  const std::size_t shown = dialogs.messages.size();
  // A dialog that sets generationCancelled suppresses the completion message, and the command
  // clears the flag afterwards.
  RunGenerateCommand("2", "walk", [] { generationCancelled = 1; });
  EXPECT_EQ(dialogs.messages.size(), shown);
  EXPECT_EQ(generationCancelled, 0);
}

// A working directory too long for the start folder is never cut into another folder's path:
// the generate command, returning to the start folder, stays where the editor started.
TEST_F(MainCommandsTest, AStartFolderTooLongToKeepIsNeverCut) {
  TempFolder start(TempFolder::Enter);
  // Three 200-byte levels make the working directory longer than kStartFolderSize can hold.
  const std::string level(200, 's');
  const std::filesystem::path deep = start.path() / level / level / level;
  std::filesystem::create_directories(deep);
  ASSERT_GE(deep.string().size(), kStartFolderSize);
  // The folder that the working directory's first 511 bytes name.
  std::filesystem::create_directories(deep.string().substr(0, kStartFolderSize - 1));
  std::filesystem::current_path(deep);
  TakeStartFolder();

  // The generate command must come back to the deep directory itself, not to the shorter folder
  // its first 511 bytes name, and write config.dat there.
  TakeDroppedKeyImages({Png("a.png")});
  RunGenerateCommand("2", "walk", [] {});
  EXPECT_EQ(dialogs.messages.back(), "補間画像作成完了しました");
  EXPECT_EQ(std::filesystem::current_path(), deep);
  EXPECT_TRUE(std::filesystem::exists(deep / "config.dat"));
}

// One key image with two in-betweens gives positions 0, 1/3 and 2/3, so three frames go into a
// folder named after outputName, and no fourth appears. The working directory returns to the start
// folder afterwards.
TEST_F(MainCommandsTest, CreateOutputWritesFramesIntoTheNamedFolder) {
  TempFolder start(TempFolder::Enter);
  std::snprintf(startFolder, sizeof startFolder, "%s", start.path().c_str());
  std::snprintf(outputFolder, sizeof outputFolder, "%s", folder.path().c_str());
  std::snprintf(outputName, sizeof outputName, "walk");
  TakeDroppedKeyImages({Png("a.png")});
  inBetweenCount = 2;
  autoGenerateMissingPoints = 0;
  bool generated = false;
  CreateOutput(kOutputFrames, [&generated] { generated = true; });
  EXPECT_FALSE(generated);
  EXPECT_EQ(onlyImagesWithoutPoints, 0);
  for (const char* frame : {"walk0000.png", "walk0001.png", "walk0002.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "walk" / frame)) << frame;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "walk" / "walk0003.png"));
  EXPECT_EQ(std::filesystem::current_path(), start.path());

  // With automatic points on, the generate callback runs first, limited to images without points
  // and to all layers.
  autoGenerateMissingPoints = 1;
  CreateOutput(kOutputFrames, [&generated] { generated = true; });
  EXPECT_TRUE(generated);
  EXPECT_EQ(onlyImagesWithoutPoints, 1);
  EXPECT_EQ(generationScope, ScopeAllLayers);
}

TEST_F(MainCommandsTest, OutputThatWasNotWrittenIsReportedOnceAndNeverAsComplete) {
  TempFolder start(TempFolder::Enter);
  std::snprintf(startFolder, sizeof startFolder, "%s", start.path().c_str());
  TakeDroppedKeyImages({Png("a.png")});
  autoGenerateMissingPoints = 0;
  const std::string done = "補間画像作成完了しました";
  const auto generate = [](uint8_t choice) {
    RunGenerateCommand("2", "walk", [choice] { CreateOutput(choice, [] {}); });
  };

  // Frames below a regular file, where no folder can be made.
  std::snprintf(outputFolder, sizeof outputFolder, "%s", Png("a.png").c_str());
  generate(kOutputFrames);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"補間画像を保存できませんでした\n" + Png("a.png") + "/walk"});

  // Playback data in a folder that does not exist: its own message, no completion.
  dialogs.messages.clear();
  dialogs.answers.push_back(Png("missing/walk.tnd"));
  generate(kOutputPlayback);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"再生データを保存できませんでした"});

  // A path too long to keep whole: that message alone, neither a save failure nor completion.
  dialogs.messages.clear();
  // folder + '/' + 200 'd' + '/' + w's + ".tnd" makes 206 bytes besides the folder and the w's, so
  // the length is exactly 400, one over the 399 that is kept.
  const std::string tooLong = folder.path().string() + "/" + std::string(200, 'd') + "/" +
                              std::string(400 - folder.path().string().size() - 206, 'w') + ".tnd";
  ASSERT_EQ(tooLong.size(), 400u);
  dialogs.answers.push_back(tooLong);
  generate(kOutputPlayback);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"ファイルのパスが長すぎます（399バイトまで）\n" + tooLong});

  // Written completely: the completion message alone.
  std::snprintf(outputFolder, sizeof outputFolder, "%s", folder.path().c_str());
  // Both output kinds succeed into the temporary folder and show only the completion message.
  for (uint8_t choice : {kOutputFrames, kOutputPlayback}) {
    SCOPED_TRACE(static_cast<int>(choice));
    dialogs.messages.clear();
    dialogs.answers.push_back(Png("walk.tnd"));
    generate(choice);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{done});
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "walk" / "walk0002.png"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "walk.tnd"));
}

// Each case makes either the sync of a folder or the opening of that folder for its sync fail with
// a chosen errno. The save runs on a new thread, so only that thread's calls fail. The save must
// reach the sync and then report its own not-saved message, never completion.
TEST_F(MainCommandsTest, ASaveWhoseFolderCannotBeSyncedIsReportedAsNotWritten) {
  if (!FolderSyncFailure::Possible()) {
    GTEST_SKIP() << "this system does not let a thread filter its own calls";
  }
  TempFolder start(TempFolder::Enter);
  std::snprintf(startFolder, sizeof startFolder, "%s", start.path().c_str());
  std::snprintf(outputFolder, sizeof outputFolder, "%s", folder.path().c_str());
  TakeDroppedKeyImages({Png("a.png")});
  autoGenerateMissingPoints = 0;
  const auto generate = [](uint8_t choice) {
    RunGenerateCommand("2", "walk", [choice] { CreateOutput(choice, [] {}); });
  };
  const std::string frames = folder.path().string() + "/walk";
  const auto savePlayback = [&] {
    dialogs.answers.push_back(Png("walk.tnd"));
    generate(kOutputPlayback);
  };
  const auto saveWork = [&] {
    dialogs.answers.push_back(Png("walk.tnwk"));
    SaveDocument(0);
  };
  using Call = FolderSyncFailure::Call;
  const struct {
    const char* what;
    std::string syncedFolder;
    Call call;
    int error;
    std::function<void()> save;
    std::string message;
  } cases[] = {
      {"frames", frames, Call::Fsync, EIO, [&] { generate(kOutputFrames); },
       "補間画像を保存できませんでした\n" + frames},
      {"playback data and its atlas", folder.path().string(), Call::Fsync, EIO, savePlayback,
       "再生データを保存できませんでした"},
      {"work data", folder.path().string(), Call::Fsync, EIO, saveWork,
       "作業データを保存できませんでした"},
      // The folder cannot even be opened for its sync.
      {"playback data, out of descriptors", folder.path().string(), Call::OpenFolder, EMFILE,
       savePlayback, "再生データを保存できませんでした"},
      {"work data, a failing disk", folder.path().string(), Call::OpenFolder, EIO, saveWork,
       "作業データを保存できませんでした"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    FolderSyncFailure failure(c.syncedFolder, c.error, c.call);
    SaveOnANewThread(c.save);
    // A count above zero shows that the injected failure was actually hit, so the message check
    // below is meaningful.
    EXPECT_GT(failure.FailedThreads(), 0) << "the folder's sync was reached and made to fail";
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message}) << "and never completion";
  }
}

}  // namespace
