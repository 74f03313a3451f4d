#include "editor/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/scramble_text.h"
#include "tests/editor/support/scripted_dialogs.h"
#include "tests/editor/support/temp_folder.h"
#include "tests/editor/support/write_failure.h"

namespace {

std::string Scrambled(std::string text, uint8_t mode) {
  ScrambleText(text.data(), mode);
  return text;
}

TEST(ScrambleText, DecodingRestoresEveryTextAndKeepsControlBytes) {
  std::string allBytes;
  for (int byte = 1; byte < 256; ++byte) {
    allBytes += static_cast<char>(byte);
  }
  const std::vector<std::string> texts = {"", "/home/anna/out\fwalk\f0\f1\f1",
                                          "出力フォルダ\fアニメ", allBytes + allBytes,
                                          std::string(799, 'a')};
  for (const std::string& plain : texts) {
    const std::string encoded = Scrambled(plain, 0);
    ASSERT_EQ(encoded.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const auto before = static_cast<uint8_t>(plain[i]);
      const auto after = static_cast<uint8_t>(encoded[i]);
      if (before < 32) {
        EXPECT_EQ(after, before) << "position " << i;
      } else {
        EXPECT_GE(after, 32) << "position " << i;
      }
    }
    EXPECT_EQ(Scrambled(encoded, kScrambleDecode), plain);
  }
  EXPECT_NE(Scrambled("MyPicture", 0), "MyPicture");
  EXPECT_NE(Scrambled(std::string(8, 'a'), 0), std::string(8, 'a')) << "steps vary by position";
}

class SettingsFile : public ::testing::Test {
 protected:
  // Writes "config.dat" as the editor would: the plain line scrambled, then a line feed.
  void WriteConfig(const std::string& plain, bool lineFeed = true) {
    std::ofstream file("config.dat", std::ios::binary);
    file << Scrambled(plain, 0);
    if (lineFeed) {
      file << '\n';
    }
  }

  void ExpectSettings(const std::string& folder, const std::string& name, int32_t ghost,
                      int32_t reduce, uint8_t autoGenerate) {
    EXPECT_EQ(outputFolder, folder);
    EXPECT_EQ(outputName, name);
    EXPECT_EQ(removeGhost, ghost);
    EXPECT_EQ(reducePoints, reduce);
    EXPECT_EQ(autoGenerateMissingPoints, autoGenerate);
  }

  TempFolder folder_{TempFolder::Enter};
};

TEST_F(SettingsFile, MissingFileGivesDefaultsWithTheHomeFolder) {
  ASSERT_EQ(setenv("HOME", "/home/tweenary-test", 1), 0);
  ReadSettingsFile();
  ExpectSettings("/home/tweenary-test", "MyPicture", 0, 0, 1);
}

TEST_F(SettingsFile, AFolderNamedLikeTheFileReadsAsAMissingFile) {
  ASSERT_EQ(setenv("HOME", "/home/tweenary-test", 1), 0);
  ASSERT_TRUE(std::filesystem::create_directory("config.dat"));
  ReadSettingsFile();
  ExpectSettings("/home/tweenary-test", "MyPicture", 0, 0, 1);
}

TEST_F(SettingsFile, ReadingRules) {
  struct Case {
    const char* what;
    std::string plain;
    bool lineFeed;
    std::string folder, name;
    int32_t ghost, reduce;
    uint8_t autoGenerate;
  };
  const Case cases[] = {
      {"five fields", "/out\fwalk\f1\f1\f0", true, "/out", "walk", 1, 1, 0},
      {"four fields keep the start value", "/out\fwalk\f0\f1", true, "/out", "walk", 0, 1, 1},
      {"no line feed at the end", "/out\fwalk\f0\f0\f0", false, "/out", "walk", 0, 0, 0},
      {"no form feed", "/only/a/folder", true, "/only/a/folder", "", 0, 0, 1},
      {"empty line", "", true, "", "", 0, 0, 1},
      {"last byte of a flag decides", "a\fb\f10\f01\fx", true, "a", "b", 0, 1, 1},
      {"empty flag fields change nothing", "a\fb\f\f\f", true, "a", "b", 0, 0, 1},
      {"fields beyond the fifth are ignored", "a\fb\f1\f0\f0\f1\fzzz", true, "a", "b", 1, 0, 0},
      {"text fields as they are", "/作品/出力\fアニメ 1", true, "/作品/出力", "アニメ 1", 0, 0, 1},
      {"only the first line counts", "a\fb\f1\f1\f1\n/x\fy\f0\f0\f0", true, "a", "b", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig(c.plain, c.lineFeed);
    ReadSettingsFile();
    ExpectSettings(c.folder, c.name, c.ghost, c.reduce, c.autoGenerate);
  }
}

TEST_F(SettingsFile, OverlongLinesAndFieldsStayInsideTheirBuffers) {
  // A 500-byte folder keeps its first 399 bytes; the name after it is read whole.
  WriteConfig(std::string(500, 'f') + "\fname\f1");
  ReadSettingsFile();
  ExpectSettings(std::string(399, 'f'), "name", 1, 0, 1);

  // A character across the 399th byte goes whole: "/f" and 133 three-byte characters keep
  // 132 of them, which the next start can still show.
  std::string folder = "/f";
  for (int i = 0; i < 133; ++i) {
    folder += "歩";
  }
  WriteConfig(folder + "\fname");
  ReadSettingsFile();
  ExpectSettings(folder.substr(0, 2 + 132 * 3), "name", 0, 0, 1);

  // Only the first 800 bytes form the line: the form feed at byte 800 and the flag after it
  // are not read, and a line without any line feed ends at the end of the file.
  WriteConfig("x\f" + std::string(798, 'n') + "\f1\f1", false);
  ReadSettingsFile();
  ExpectSettings("x", std::string(399, 'n'), 0, 0, 1);
}

void SetSettings(const char* folder, const char* name, int32_t ghost, int32_t reduce,
                 uint8_t autoGenerate) {
  std::strcpy(outputFolder, folder);
  std::strcpy(outputName, name);
  removeGhost = ghost;
  reducePoints = reduce;
  autoGenerateMissingPoints = autoGenerate;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(SettingsFile, WrittenSettingsReadBackTheSame) {
  SetSettings("/home/アンナ/作品 2024", "歩き walk", 0, 1, 0);
  WriteSettingsFile(SettingsFields::AllFive);

  const std::string bytes = FileBytes("config.dat");
  const std::string plain = "/home/アンナ/作品 2024\f歩き walk\f0\f1\f0";
  ASSERT_EQ(bytes.size(), plain.size() + 1);
  EXPECT_EQ(bytes.back(), '\n');
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '\f') {
      EXPECT_EQ(bytes[i], '\f') << "position " << i;
    } else {
      EXPECT_GE(static_cast<uint8_t>(bytes[i]), 32) << "position " << i;
    }
  }

  SetSettings("junk", "junk", 1, 0, 1);
  ReadSettingsFile();
  ExpectSettings("/home/アンナ/作品 2024", "歩き walk", 0, 1, 0);
}

TEST_F(SettingsFile, TheFourFieldFormLeavesAutomaticGenerationOn) {
  SetSettings("/out", "walk", 0, 1, 0);
  WriteSettingsFile(SettingsFields::FirstFour);
  ReadSettingsFile();
  ExpectSettings("/out", "walk", 0, 1, 1);
}

TEST_F(SettingsFile, AFailedWriteKeepsThePreviousFileAndTellsTheUser) {
  SetSettings("/previous/folder", "previous", 0, 0, 1);
  WriteSettingsFile(SettingsFields::AllFive);
  const std::string previous = FileBytes("config.dat");

  ScriptedDialogs dialogs;
  SetSettings("/a/new/folder/that/does/not/fit", "new", 0, 1, 0);
  {
    WriteFailure diskFull;
    WriteSettingsFile(SettingsFields::AllFive);
  }
  EXPECT_EQ(FileBytes("config.dat"), previous);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"設定ファイルを保存できませんでした"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
      << "the temporary file is removed";
}

TEST_F(SettingsFile, AReadOnlyFileIsLeftAloneWithoutAMessage) {
  SetSettings("/kept", "kept", 0, 0, 1);
  WriteSettingsFile(SettingsFields::AllFive);
  const std::string kept = FileBytes("config.dat");
  std::filesystem::permissions("config.dat", std::filesystem::perms::owner_read);

  ScriptedDialogs dialogs;
  SetSettings("/other", "other", 0, 0, 1);
  WriteSettingsFile(SettingsFields::AllFive);
  EXPECT_EQ(FileBytes("config.dat"), kept);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
