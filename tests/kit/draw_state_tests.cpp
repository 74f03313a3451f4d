#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/kit.h"
#include "tests/kit/support/kit_pixels.h"

namespace {

class DrawStateTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetKitDrawing(); }
};

TEST_F(DrawStateTest, NewTargetIsTransparentBlackAndClearUsesTheClearColourWithAlphaZero) {
  const int target = CreateRenderTarget(7, 5, 1);
  ASSERT_GE(target, 1);
  EXPECT_EQ(PixelsOf(target), std::vector<Pixel>(35, 0));
  int width = 0;
  int height = 0;
  ASSERT_EQ(GetImageSize(target, &width, &height), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);

  ASSERT_EQ(SetDrawTarget(target), 0);
  SetDrawClipRect(1, 1, 2, 2);  // clearing ignores the clip
  SetClearColor(255, 255, 255);
  ASSERT_EQ(ClearDrawTarget(), 0);
  EXPECT_EQ(PixelsOf(target), std::vector<Pixel>(35, PackPixel(255, 255, 255, 0)));
}

TEST_F(DrawStateTest, TargetsAndHandlesFailCleanly) {
  EXPECT_EQ(GetDrawTarget(), kBackBuffer);
  EXPECT_EQ(SetDrawTarget(kBackBuffer), -1);  // no back buffer yet
  EXPECT_EQ(ClearDrawTarget(), -1);
  ASSERT_TRUE(CreateBackBuffer(800, 800));
  EXPECT_EQ(SetDrawTarget(kBackBuffer), 0);

  const int target = CreateRenderTarget(4, 4, 1);
  EXPECT_EQ(SetDrawTarget(target), 0);
  EXPECT_EQ(GetDrawTarget(), target);
  EXPECT_EQ(SetDrawTarget(-1), -1);
  EXPECT_EQ(SetDrawTarget(target + 100), -1);
  EXPECT_EQ(GetDrawTarget(), target);

  int width = -5;
  int height = -5;
  EXPECT_EQ(GetImageSize(-1, &width, &height), -1);
  EXPECT_EQ(width, -5);  // nothing written on failure
  EXPECT_EQ(height, -5);
  EXPECT_EQ(DeleteImage(target), 0);
  EXPECT_EQ(DeleteImage(target), -1);
  EXPECT_EQ(GetImageSize(target, &width, &height), -1);

  for (const auto& [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {40000, 4}}) {
    EXPECT_EQ(CreateRenderTarget(w, h, 1), -1) << w << "x" << h;
  }
  EXPECT_EQ(SetBlendMode(2, 255), -1);
  EXPECT_EQ(SetTextureFilter(5), -1);
}

TEST_F(DrawStateTest, HandlesCanBeMadeAndFreedFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures] {
      for (int i = 0; i < 200; ++i) {
        const int image = CreateRenderTarget(16, 16, 1);
        if (image < 1 || DeleteImage(image) != 0)
          ++failures;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// Renders which pixels of a small target a drawing touched.
std::vector<std::string> Picture(int target, int width, int height) {
  const std::vector<Pixel> pixels = PixelsOf(target);
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x)
      row += pixels[y * width + x] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(DrawStateTest, RectanglesLinesAndCircles) {
  const uint32_t red = MakeColorCode(255, 0, 0);
  EXPECT_EQ(red, 0xFFFF0000u);
  const int target = CreateRenderTarget(9, 7, 1);
  SetDrawTarget(target);
  SetBlendMode(kBlendAlpha, 255);

  DrawRect(-3, 1, 3, 4, red, 1);  // clipped on the left, x2 and y2 exclusive
  DrawRect(5, 1, 9, 6, red, 0);
  EXPECT_EQ(Picture(target, 9, 7), (std::vector<std::string>{".........",  //
                                                             "###..####",  //
                                                             "###..#..#",  //
                                                             "###..#..#",  //
                                                             ".....#..#",  //
                                                             ".....####",  //
                                                             "........."}));
  EXPECT_EQ(PixelsOf(target)[9], PackPixel(255, 0, 0, 255));

  ClearDrawTarget();
  DrawLine(0, 0, 4, 2, red, 1);  // the end pixel is left out
  DrawLine(8, 6, 8, 3, red, 1);
  EXPECT_EQ(Picture(target, 9, 7), (std::vector<std::string>{"#........",  //
                                                             ".##......",  //
                                                             "...#.....",  //
                                                             ".........",  //
                                                             "........#",  //
                                                             "........#",  //
                                                             "........#"}));

  ClearDrawTarget();
  DrawCircle(4, 3, 2, red, 1, 1);
  EXPECT_EQ(Picture(target, 9, 7), (std::vector<std::string>{".........",  //
                                                             "...###...",  //
                                                             "..#####..",  //
                                                             "..#####..",  //
                                                             "..#####..",  //
                                                             "...###...",  //
                                                             "........."}));
  ClearDrawTarget();
  DrawCircle(4, 3, 3, red, 0, 1);
  EXPECT_EQ(Picture(target, 9, 7), (std::vector<std::string>{"...###...",  //
                                                             "..#...#..",  //
                                                             ".#.....#.",  //
                                                             ".#.....#.",  //
                                                             ".#.....#.",  //
                                                             "..#...#..",  //
                                                             "...###..."}));
}

TEST_F(DrawStateTest, ThickLineIsABandAlongTheLine) {
  const int target = CreateRenderTarget(12, 9, 1);
  SetDrawTarget(target);
  DrawLine(1, 4, 10, 4, MakeColorCode(0, 0, 255), 3);
  EXPECT_EQ(Picture(target, 12, 9), (std::vector<std::string>{"............",  //
                                                              "............",  //
                                                              "............",  //
                                                              ".#########..",  //
                                                              ".#########..",  //
                                                              ".#########..",  //
                                                              "............",  //
                                                              "............",  //
                                                              "............"}));
}

TEST_F(DrawStateTest, MatricesUseRowVectorsAndMultiplyAppliesTheFirstFirst) {
  const auto apply = [](const Matrix4x4& m, float x, float y, float z) {
    std::array<float, 3> out{};
    for (int col = 0; col < 3; ++col) {
      out[col] = x * m.m[0][col] + y * m.m[1][col] + z * m.m[2][col] + m.m[3][col];
    }
    return out;
  };
  const Matrix4x4 scaleThenMove = MatrixMultiply(MatrixScale(2, 3, 4), MatrixTranslate(10, 20, 30));
  EXPECT_EQ(apply(scaleThenMove, 1, 1, 1), (std::array<float, 3>{12, 23, 34}));
  const Matrix4x4 moveThenScale = MatrixMultiply(MatrixTranslate(10, 20, 30), MatrixScale(2, 3, 4));
  EXPECT_EQ(apply(moveThenScale, 1, 1, 1), (std::array<float, 3>{22, 63, 124}));
  EXPECT_EQ(apply(MatrixIdentity(), 5, 6, 7), (std::array<float, 3>{5, 6, 7}));

  const Matrix4x4 turn = MatrixRotateZ(static_cast<float>(M_PI / 2));
  const auto turned = apply(turn, 1, 0, 0);
  EXPECT_NEAR(turned[0], 0.0f, 1e-6f);
  EXPECT_NEAR(turned[1], 1.0f, 1e-6f);

  // The viewer's view: centre the layer, scale, rotate, move to the window centre.
  const Matrix4x4 view = MatrixMultiply(
      MatrixMultiply(MatrixMultiply(MatrixTranslate(-50, -25, 0), MatrixScale(2, 2, 0)), turn),
      MatrixTranslate(640, 360, 0));
  const auto corner = apply(view, 100, 50, 9);
  EXPECT_NEAR(corner[0], 640 - 50.0f, 1e-4f);
  EXPECT_NEAR(corner[1], 360 + 100.0f, 1e-4f);
  EXPECT_EQ(corner[2], 0.0f);
}

TEST_F(DrawStateTest, ResetFreesEverythingAndRestoresDefaults) {
  const int image = CreateRenderTarget(2, 2, 1);
  ASSERT_TRUE(CreateBackBuffer(10, 10));
  SetDrawTarget(image);
  ResetKitDrawing();
  int width = 0;
  int height = 0;
  EXPECT_EQ(GetImageSize(image, &width, &height), -1);
  EXPECT_EQ(GetImageSize(kBackBuffer, &width, &height), -1);
  EXPECT_EQ(GetDrawTarget(), kBackBuffer);
}

}  // namespace
