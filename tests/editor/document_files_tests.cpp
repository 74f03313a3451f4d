/*
 * Tests saving a document as work data (`SaveDocument(0)`) or as playback data with an atlas
 * picture beside it (`SaveDocument(1)`), and loading work data back. The fixture resets the editor
 * to one empty layer, points the start folder at a temporary folder and writes an 8×6 key image
 * there. `Save` and `Load` queue the path as the next scripted dialog answer before calling the
 * real entry point; calling `SaveDocument` or `LoadWorkData` with no answer queued acts as a
 * cancelled dialog. Expected files are built with the same record encoders the writer uses, and
 * damaged files are built by editing encoded bytes. `ExpectSoundDocument` then checks that
 * whatever was read still has the shape the editor indexes by.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "core/record_bytes.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/document_writer.h"
#include "editor/generation_flags.h"
#include "editor/preview_pause.h"
#include "editor/progress.h"
#include "editor/start_folder.h"
#include "editor/work_data_reader.h"
#include "kit/kit.h"
#include "tests/editor/support/document_builder.h"
#include "tests/editor/support/scripted_dialogs.h"
#include "tests/editor/support/temp_folder.h"
#include "tests/editor/support/write_failure.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file; a file that cannot be opened yields an empty vector, because the iterator
// range starts at end of stream.
Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Creates or truncates the file, so tests can plant cut or crafted work data under any name.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void Append(Bytes& out, std::span<const uint8_t> bytes) {
  out.reserve(out.size() + bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Encodes the layer into its fixed-size block so a loaded layer can be compared byte for byte with
// the bytes a test expects.
Bytes LayerBlock(const LayerRecord& layer) {
  std::array<uint8_t, kLayerRecordBytes> bytes;
  EncodeLayerRecord(layer, bytes);
  return {bytes.begin(), bytes.end()};
}

// Records every label and percentage the workers report.
struct ProgressLog {
  // Each vector logs a value only when it differs from the last one logged, so refreshes reporting
  // 0, 0, 100 log {0, 100}.
  std::vector<std::string> labels;
  std::vector<int32_t> percents;
  int dialogs = 0;
  // The hooks capture `this`, so a log must stay in place while any save or load that reports to
  // it runs.
  ProgressLog() {
    InstallProgressDialogHooks({.open = [this] { ++dialogs; },
                                .refresh =
                                    [this] {
                                      if (labels.empty() || labels.back() != ProgressLabel()) {
                                        labels.push_back(ProgressLabel());
                                      }
                                      if (percents.empty() || percents.back() != progressPercent) {
                                        percents.push_back(progressPercent);
                                      }
                                    }});
  }
  // Installing empty hooks detaches the log, so later progress reports no longer touch a destroyed
  // object.
  ~ProgressLog() { InstallProgressDialogHooks({}); }
};

class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    StartWithOneEmptyLayer();
    generationCancelled = 0;
    // `strcpy` into the fixed `startFolder` buffer: the temporary folder's path must fit in it.
    std::strcpy(startFolder, folder_.path().c_str());
    keyImagePath_ = (folder_.path() / "key.png").string();
    WriteKeyImagePng(keyImagePath_, 8, 6);
  }

  std::string PathOf(const char* name) const { return (folder_.path() / name).string(); }

  // The answer is queued first because the save dialog consumes the next scripted answer during
  // `SaveDocument`.
  void Save(uint8_t forExport, const std::string& path) {
    dialogs_.answers.push_back(path);
    SaveDocument(forExport);
  }

  void Load(const std::string& path) {
    dialogs_.answers.push_back(path);
    LoadWorkData();
  }

  TempFolder folder_;
  ScriptedDialogs dialogs_;
  std::string keyImagePath_;
};

TEST_F(DocumentFiles, OneKeyImageWithoutPointsIsWrittenByteForByte) {
  AppendKeyImageFromFile(*layerTable[0], keyImagePath_);
  // Leaving the start folder lets the check below show that the save changes back to it.
  std::filesystem::current_path("/");
  ProgressLog progress;
  Save(0, PathOf("walk.tnwk"));

  // The version, the layer, the key image, then its two start triangles of half 0 and of
  // half 1, in that order.
  const KeyImageRecord& keyImage = *layerTable[0]->keyImages[0];
  // The file begins with the two version bytes, the same '1' ' ' that crafted files below start
  // with.
  Bytes expected = {0x31, 0x20};
  std::array<uint8_t, kLayerRecordBytes> layerBytes;
  EncodeLayerRecord(*layerTable[0], layerBytes);
  Append(expected, layerBytes);
  std::array<uint8_t, kKeyImageRecordBytes> keyBytes;
  EncodeKeyImageRecord(keyImage, keyBytes);
  Append(expected, keyBytes);
  // Even with no points, each half has start triangles in slots 0 and 1, and all four are written.
  for (int half = 0; half < 2; ++half) {
    for (int slot = 0; slot < 2; ++slot) {
      ASSERT_TRUE(keyImage.triangles[half][slot]);
      std::array<uint8_t, kMeshTriangleBytes> triangleBytes;
      EncodeMeshTriangle(*keyImage.triangles[half][slot], triangleBytes);
      Append(expected, triangleBytes);
    }
  }
  const Bytes written = FileBytes(PathOf("walk.tnwk"));
  EXPECT_EQ(written.size(), 11738u);
  EXPECT_EQ(written, expected);
  // The layer record starts after the two version bytes, so file offsets 2 and 6 are layer bytes 0
  // and 4, where the enabled flag and the key-image count begin.
  EXPECT_EQ(written[2], 1) << "enabled";
  EXPECT_EQ(written[6], 1) << "key-image count";

  EXPECT_EQ(std::filesystem::current_path(), folder_.path()) << "back in the start folder";
  EXPECT_EQ(progress.dialogs, 1);
  EXPECT_EQ(progress.labels.back(), "作業用データを保存しています");
  // One dialog and only two distinct percentages: a single key image reports just the start and
  // the end.
  EXPECT_EQ(progress.percents, (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(generationCancelled, 0);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(DocumentFiles, PlaybackDataCountsItsLayersAndHasItsAtlasBeside) {
  AppendKeyImageFromFile(*layerTable[0], keyImagePath_);
  Save(1, PathOf("walk.tnd"));

  const Bytes written = FileBytes(PathOf("walk.tnd"));
  ASSERT_GE(written.size(), 4u);
  // Playback data starts with the version and then the layer count, each as a digit and a space.
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x31, 0x20, 0x31, 0x20}));
  // The records are compared after the export has run, so they match only if the export wrote the
  // values it stored into the document.
  EXPECT_EQ(Bytes(written.begin() + 4, written.end()), DocumentBytes(false))
      << "the records carry what the export measured";
  // The atlas takes the data file's name with the `.png` extension.
  EXPECT_TRUE(std::filesystem::exists(PathOf("walk.png")));

  AddLayer();
  AddLayer();
  Save(1, PathOf("walk.tnd"));
  const Bytes threeLayers = FileBytes(PathOf("walk.tnd"));
  // After two more layers the count byte becomes '3'.
  EXPECT_EQ(Bytes(threeLayers.begin(), threeLayers.begin() + 4), (Bytes{0x31, 0x20, 0x33, 0x20}));
}

// A key image whose pairs sit in slots 3 and 7, beside one with a single pair in slot 0.
void BuildTwoLayerDocument(const std::string& keyImagePath) {
  LayerRecord& first = *layerTable[0];
  // Arguments after the slot are half 0's x and y, then half 1's x and y, as the checks on the
  // loaded pairs show.
  KeyImageRecord& sparse = AppendKeyImageFromFile(first, keyImagePath);
  SetPair(sparse, 3, 2, 2, 3, 2);
  SetPair(sparse, 7, 5, 4, 5, 3);
  SetPair(AppendKeyImageFromFile(first, keyImagePath), 0, 4, 1, 4, 2);
  // `AddLayer` returns the index of the new layer.
  LayerRecord& second = *layerTable[AddLayer()];
  AppendKeyImageFromFile(second, keyImagePath);
  AppendKeyImageFromFile(second, keyImagePath);
}

TEST_F(DocumentFiles, SavingCompactsPairsAndLoadingRestoresTheDocument) {
  BuildTwoLayerDocument(keyImagePath_);
  Save(0, PathOf("walk.tnwk"));

  // Saving compacts the live document too: the pairs in slots 3 and 7 move to slots 0 and 1 in
  // that order, and the layer's maximum count becomes 2.
  const KeyImageRecord& sparse = *layerTable[0]->keyImages[0];
  for (int half = 0; half < 2; ++half) {
    ASSERT_TRUE(sparse.points[half][0] && sparse.points[half][1]);
    EXPECT_FALSE(sparse.points[half][3] || sparse.points[half][7]);
  }
  EXPECT_EQ(sparse.points[0][0]->x, 2);
  EXPECT_EQ(sparse.points[1][1]->y, 3);
  EXPECT_EQ(layerTable[0]->maxPointCount, 2);
  // The snapshot is taken after the save, so it already holds the compacted slots that the load
  // must reproduce.
  const Bytes saved = DocumentBytes(true);

  // Resetting first means every record compared below comes from the file.
  StartWithOneEmptyLayer();
  ProgressLog progress;
  std::filesystem::current_path("/");
  Load(PathOf("walk.tnwk"));
  EXPECT_EQ(PresentLayers(), 2);
  EXPECT_EQ(DocumentBytes(true), saved);
  EXPECT_GT(layerTable[1]->keyImages[1]->texture, 0) << "textures are loaded again";
  EXPECT_EQ(std::filesystem::current_path(), folder_.path());
  EXPECT_EQ(progress.labels.back(), "作業用データを読み込んでいます");
  EXPECT_EQ(progress.percents, (std::vector<int32_t>{0, 100}));

  // Saving the loaded document again must give a file of the same size, so a load followed by a
  // save loses nothing.
  Save(0, PathOf("again.tnwk"));
  EXPECT_EQ(FileBytes(PathOf("again.tnwk")).size(), FileBytes(PathOf("walk.tnwk")).size());
}

TEST_F(DocumentFiles, LoadingMakesTheTexturesInDocumentOrder) {
  // More key images than are decoded at once, of two sizes, one whose file is missing.
  WriteKeyImagePng(PathOf("small.png"), 4, 4);
  // `(j + layer) % 3` rotates the three files differently in each layer; the first layer's third
  // key image uses the file that does not exist.
  const char* files[] = {"key.png", "small.png", "missing.png"};
  for (int layer = 0; layer < 2; ++layer) {
    LayerRecord& record = *layerTable[layer == 0 ? 0 : AddLayer()];
    for (int j = 0; j < 7; ++j) {
      AppendKeyImageFromFile(record, PathOf(files[(j + layer) % 3]));
    }
  }
  Save(0, PathOf("walk.tnwk"));
  const Bytes saved = DocumentBytes(true);
  const DocumentTextures textures = TexturesNow();
  // A key image whose file is missing keeps the invalid handle rather than failing the save.
  ASSERT_EQ(textures.handles[2], kInvalidImage);

  StartWithOneEmptyLayer();
  Load(PathOf("walk.tnwk"));
  EXPECT_EQ(DocumentBytes(true), saved);
  // Equal handle lists mean the load created the textures in the same document order as the
  // original.
  EXPECT_EQ(TexturesNow(), textures);
}

TEST_F(DocumentFiles, ShortFilesAndTooManyLayers) {
  // Only byte 0, the enabled flag, is set; every key-image count and word is zero.
  Bytes emptyLayer(kLayerRecordBytes, 0);
  emptyLayer[0] = 1;
  Bytes versionOnly = {'1', ' '};
  Bytes manyLayers = versionOnly;
  // 1001 layers is one more than the load keeps, 1000.
  for (int layer = 0; layer < 1001; ++layer) {
    Append(manyLayers, emptyLayer);
  }
  Bytes cutLayer = versionOnly;
  Append(cutLayer, emptyLayer);
  // The second layer lacks its last byte and is dropped whole, not read with zero fill.
  Append(cutLayer, std::span(emptyLayer).first(emptyLayer.size() - 1));
  struct Case {
    const char* what;
    Bytes bytes;
    int layers;
  };
  const Case cases[] = {
      {"0 bytes", {}, 1},
      {"version only", versionOnly, 1},
      {"a layer cut by one byte is dropped", cutLayer, 1},
      {"1001 layers", manyLayers, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two-layer document is rebuilt for each case, so a load that kept old layers would fail
    // the count and block checks.
    BuildTwoLayerDocument(keyImagePath_);
    WriteFile(PathOf("case.tnwk"), c.bytes);
    Load(PathOf("case.tnwk"));
    // Even a 0-byte file leaves one enabled, empty layer in place of the two that stood before.
    EXPECT_EQ(PresentLayers(), c.layers);
    for (int layer = 0; layer < c.layers; ++layer) {
      EXPECT_EQ(LayerBlock(*layerTable[layer]), emptyLayer) << "layer " << layer;
    }
    StartWithOneEmptyLayer();
  }
}

// Whatever a file claims, the loaded document keeps the shape the rest of the editor indexes
// by: key images in slots 0..count-1 and both ends of every pair present together.
void ExpectSoundDocument() {
  for (const auto& layer : layerTable) {
    if (!layer) {
      continue;
    }
    ASSERT_GE(layer->keyImageCount, 0);
    ASSERT_LE(layer->keyImageCount, kMaxKeyImages);
    for (int slot = 0; slot < kMaxKeyImages; ++slot) {
      // Key images must occupy exactly slots 0 to count−1, with no gaps and nothing past the
      // count.
      ASSERT_EQ(layer->keyImages[slot] != nullptr, slot < layer->keyImageCount) << slot;
    }
    for (int k = 0; k < layer->keyImageCount; ++k) {
      const KeyImageRecord& keyImage = *layer->keyImages[k];
      for (int slot = 0; slot < kMaxPoints; ++slot) {
        // A pair is present in both halves or in neither.
        ASSERT_EQ(keyImage.points[0][slot] != nullptr, keyImage.points[1][slot] != nullptr);
      }
    }
  }
}

// The bytes a key image takes in a file: its record and its present points and triangles.
std::size_t BlockSize(const KeyImageRecord& keyImage) {
  // Absent points and triangles take no bytes, so this gives the offset of the next key image in a
  // saved file.
  std::size_t size = kKeyImageRecordBytes;
  for (int half = 0; half < 2; ++half) {
    for (int slot = 0; slot < kMaxPoints; ++slot) {
      size += keyImage.points[half][slot] ? kControlPointBytes : 0;
      size += keyImage.triangles[half][slot] ? kMeshTriangleBytes : 0;
    }
  }
  return size;
}

TEST_F(DocumentFiles, CutFilesKeepWhatWasReadWhole) {
  BuildTwoLayerDocument(keyImagePath_);
  Save(0, PathOf("walk.tnwk"));
  const Bytes whole = FileBytes(PathOf("walk.tnwk"));

  // Cut inside the second key image's points: the first layer and both its key images stay,
  // the cut key image keeps zeros where its bytes are missing, the second layer is gone.
  const std::size_t firstKeyImageBlock = BlockSize(*layerTable[0]->keyImages[0]);
  // The version, the first layer, the first key image's whole block and the second key image's
  // record, plus 10 bytes into that key image's first point.
  const std::size_t cut = 2 + kLayerRecordBytes + firstKeyImageBlock + kKeyImageRecordBytes + 10;
  ASSERT_LT(cut, whole.size());
  WriteFile(PathOf("cut.tnwk"), Bytes(whole.begin(), whole.begin() + cut));
  Load(PathOf("cut.tnwk"));
  EXPECT_EQ(PresentLayers(), 1);
  ASSERT_EQ(layerTable[0]->keyImageCount, 2);
  const KeyImageRecord& cutShort = *layerTable[0]->keyImages[1];
  ASSERT_TRUE(cutShort.points[0][0] && cutShort.points[1][0]);
  // The cut point records are still created, with the missing bytes read as zero.
  EXPECT_EQ(cutShort.points[1][0]->x, 0) << "bytes past the end read as zero";
  ExpectSoundDocument();

  // Lengths in steps of 127 cut the file inside many different records.
  for (std::size_t length = 0; length < whole.size(); length += 127) {
    SCOPED_TRACE(length);
    WriteFile(PathOf("cut.tnwk"), Bytes(whole.begin(), whole.begin() + length));
    Load(PathOf("cut.tnwk"));
    ExpectSoundDocument();
  }
}

TEST_F(DocumentFiles, MalformedCountsAndPresenceWordsCannotReachOutsideTheDocument) {
  // One layer whose count says 5000 and whose only key-image word is slot 700; the key image
  // claims point slot 2 in half 0 without its partner, and a pair in slot 9.
  LayerRecord layer;
  layer.enabled = 1;
  Bytes layerBytes = LayerBlock(layer);
  const int32_t count = 5000;
  // Offset 4 holds the key-image count; a count of 5000 must not make the loader index past its
  // key-image slots.
  std::memcpy(&layerBytes[4], &count, 4);
  // Key-image presence words start at offset 8, four bytes each.
  layerBytes[8 + 4 * 700] = 0xff;

  KeyImageRecord keyImage;
  std::memcpy(keyImage.path.data(), keyImagePath_.c_str(), keyImagePath_.size());
  std::array<uint8_t, kKeyImageRecordBytes> keyBytes;
  EncodeKeyImageRecord(keyImage, keyBytes);
  // The words for half 0's point slots start at 0, for half 1's at 1200, and for half 0's
  // triangles at 2400, four bytes per slot.
  keyBytes[4 * 2] = 7;              // half 0, slot 2
  keyBytes[4 * 9] = 1;              // half 0, slot 9
  keyBytes[1200 + 4 * 9] = 1;       // half 1, slot 9
  keyBytes[2400 + 4 * 299] = 0x80;  // a triangle in half 0's last slot

  ControlPoint point{.present = 1, .x = 3, .y = 2};
  std::array<uint8_t, kControlPointBytes> pointBytes;
  EncodeControlPoint(point, pointBytes);
  Bytes file = {'1', ' '};
  Append(file, layerBytes);
  Append(file, keyBytes);
  // Entries are appended in the order the reader takes them: half 0's points by slot, its
  // triangle, then half 1's point.
  Append(file, pointBytes);                       // half 0, slot 2
  Append(file, pointBytes);                       // half 0, slot 9
  Append(file, Bytes(kMeshTriangleBytes, 0x55));  // half 0, slot 299
  Append(file, pointBytes);                       // half 1, slot 9
  WriteFile(PathOf("odd.tnwk"), file);

  Load(PathOf("odd.tnwk"));
  ExpectSoundDocument();
  // The one set key-image word becomes a key image in slot 0, whatever the count and the slot
  // claimed.
  ASSERT_EQ(layerTable[0]->keyImageCount, 1);
  const KeyImageRecord& loaded = *layerTable[0]->keyImages[0];
  EXPECT_FALSE(loaded.points[0][2]) << "a lone end of a pair is dropped";
  ASSERT_TRUE(loaded.points[0][9] && loaded.points[1][9]);
  // x = 3 shows that half 1's point was read from the right offset after the triangle.
  EXPECT_EQ(loaded.points[1][9]->x, 3);
  EXPECT_EQ(loaded.width, 8) << "the image is loaded from its path";
}

TEST_F(DocumentFiles, CancelsAndFilesThatCannotBeOpenedChangeNothing) {
  BuildTwoLayerDocument(keyImagePath_);
  const Bytes before = DocumentBytes(false);
  ProgressLog progress;

  // With no queued answer the dialog counts as cancelled, and both kinds of save set
  // `generationCancelled`.
  SaveDocument(0);  // the dialog is cancelled
  EXPECT_EQ(generationCancelled, 1);
  generationCancelled = 0;
  SaveDocument(1);
  EXPECT_EQ(generationCancelled, 1);
  // A cancelled load, a missing file and a folder path all return without a message and without
  // touching the document.
  LoadWorkData();
  Load(PathOf("missing.tnwk"));
  Load(folder_.path().string());

  EXPECT_EQ(DocumentBytes(false), before);
  EXPECT_EQ(progress.dialogs, 0);
  EXPECT_TRUE(dialogs_.messages.empty());
  // Only key.png is in the folder: no cancelled save left a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1)
      << "nothing but the key image";
}

TEST_F(DocumentFiles, AWorkDataFileThatCannotBeCreatedIsReportedAndChangesNothing) {
  BuildTwoLayerDocument(keyImagePath_);
  const Bytes before = DocumentBytes(false);
  WriteFile(PathOf("locked.tnwk"), {'x'});
  std::filesystem::permissions(PathOf("locked.tnwk"), std::filesystem::perms::owner_read);
  std::filesystem::create_symlink("loop-b.tnwk", PathOf("loop-a.tnwk"));
  std::filesystem::create_symlink("loop-a.tnwk", PathOf("loop-b.tnwk"));
  ProgressLog progress;

  // A read-only file, a path inside a folder that does not exist, and a symlink loop each fail to
  // open for writing.
  for (const char* name : {"locked.tnwk", "no-such-folder/walk.tnwk", "loop-a.tnwk"}) {
    SCOPED_TRACE(name);
    dialogs_.messages.clear();
    dialogs_.answers.push_back(PathOf(name));
    EXPECT_EQ(SaveDocument(0), SaveOutcome::Failed);
    EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"作業データを保存できませんでした"});
    // The preview pause is released again after a failed save.
    EXPECT_EQ(previewPauseRequest, 0) << "the preview runs again";
  }
  EXPECT_EQ(DocumentBytes(false), before);
  // The failed save did not overwrite the read-only file.
  EXPECT_EQ(FileBytes(PathOf("locked.tnwk")), Bytes{'x'});
  EXPECT_EQ(progress.dialogs, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 4)
      << "nothing but the key image, the locked file and the two links";
}

TEST_F(DocumentFiles, AFailedWriteKeepsThePreviousFiles) {
  AppendKeyImageFromFile(*layerTable[0], keyImagePath_);
  Save(0, PathOf("walk.tnwk"));
  Save(1, PathOf("walk.tnd"));
  const Bytes workData = FileBytes(PathOf("walk.tnwk"));
  const Bytes playbackData = FileBytes(PathOf("walk.tnd"));
  const Bytes atlas = FileBytes(PathOf("walk.png"));
  // A second picture makes every later atlas differ from the one on disk.
  WriteKeyImagePng(PathOf("second.png"), 5, 7);
  AppendKeyImageFromFile(*layerTable[0], PathOf("second.png"));
  SetPair(*layerTable[0]->keyImages[0], 0, 1, 1, 2, 2);

  {
    WriteFailure diskFull(4096);  // room for the atlas, not for the records
    // Confirms that the earlier atlas plus some margin fits in the 4096-byte allowance, so the
    // failure comes from the records.
    ASSERT_LT(atlas.size() + 200, 4096u);
    Save(0, PathOf("walk.tnwk"));
    Save(1, PathOf("walk.tnd"));
  }
  {
    WriteFailure diskFull(16);  // not even room for the atlas
    Save(1, PathOf("walk.tnd"));
  }
  // An atlas that cannot take the place of what stands under its name: no data either.
  std::filesystem::create_directory(PathOf("fresh.png"));
  Save(1, PathOf("fresh.tnd"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("fresh.tnd")));

  EXPECT_EQ(FileBytes(PathOf("walk.tnwk")), workData);
  EXPECT_EQ(FileBytes(PathOf("walk.tnd")), playbackData);
  EXPECT_EQ(FileBytes(PathOf("walk.png")), atlas);
  const std::string playbackFailed = "再生データを保存できませんでした";
  // One failure for the work data and three for the playback data, in the order of the saves.
  EXPECT_EQ(dialogs_.messages,
            (std::vector<std::string>{"作業データを保存できませんでした", playbackFailed,
                                      playbackFailed, playbackFailed}));
  // No file whose name contains `.tmp` remains after any failed save.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(DocumentFiles, PlaybackDataOrAnAtlasThatCannotBeWrittenIsReportedAndChangesNothing) {
  AppendKeyImageFromFile(*layerTable[0], keyImagePath_);
  Save(1, PathOf("walk.tnd"));
  const Bytes playbackData = FileBytes(PathOf("walk.tnd"));
  const Bytes atlas = FileBytes(PathOf("walk.png"));
  WriteKeyImagePng(PathOf("second.png"), 5, 7);
  AppendKeyImageFromFile(*layerTable[0], PathOf("second.png"));
  // Group read is included so the check below can show that a failed save leaves these exact
  // permissions.
  const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;

  const struct {
    const char* name;
    const char* readOnlyFile;  // made read-only before the export, or none
    SaveOutcome outcome;
  } cases[] = {
      {"walk.tnd", "walk.tnd", SaveOutcome::Failed},
      {"walk.tnd", "walk.png", SaveOutcome::Failed},
      {"missing/walk.tnd", nullptr, SaveOutcome::Failed},
      {"walk.tnd", nullptr, SaveOutcome::Saved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + (c.readOnlyFile ? c.readOnlyFile : ""));
    dialogs_.messages.clear();
    if (c.readOnlyFile) {
      std::filesystem::permissions(PathOf(c.readOnlyFile), readOnly);
    }
    dialogs_.answers.push_back(PathOf(c.name));
    EXPECT_EQ(SaveDocument(1), c.outcome);
    const bool saved = c.outcome == SaveOutcome::Saved;
    // On failure both the data and the atlas stay as they were; on success both change, because
    // the second picture alters the atlas.
    EXPECT_EQ(FileBytes(PathOf("walk.tnd")) == playbackData, !saved);
    EXPECT_EQ(FileBytes(PathOf("walk.png")) == atlas, !saved);
    EXPECT_EQ(dialogs_.messages,
              saved ? std::vector<std::string>{}
                    : std::vector<std::string>{"再生データを保存できませんでした"});
    if (c.readOnlyFile) {
      EXPECT_EQ(std::filesystem::status(PathOf(c.readOnlyFile)).permissions(), readOnly);
      // Write permission is restored so the following cases can save over the file.
      std::filesystem::permissions(PathOf(c.readOnlyFile), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  // key.png, second.png, walk.tnd and walk.png.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 4)
      << "the two key images and the pair, no temporary file";
}

}  // namespace
