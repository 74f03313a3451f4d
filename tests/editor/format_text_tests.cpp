/*
 * Checks that the FormatText128, FormatText256 and FormatText512 helpers format like printf into
 * fixed char buffers, and that text too long for a buffer is cut to one byte short of its size.
 * The cut is checked with guard bytes placed on either side of each buffer.
 */
#include "editor/format_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Each buffer sits between two guard zones that must survive any text.
template <std::size_t N>
struct Guarded {
  // Filled with 'G' by the test before formatting and checked afterwards, like after.
  char before[16];
  char buffer[N];
  char after[16];
};

// Every one of the 16 bytes in both zones must still be 'G'.
template <std::size_t N>
void ExpectGuardsIntact(const Guarded<N>& g) {
  EXPECT_TRUE(
      std::all_of(std::begin(g.before), std::end(g.before), [](char c) { return c == 'G'; }));
  EXPECT_TRUE(std::all_of(std::begin(g.after), std::end(g.after), [](char c) { return c == 'G'; }));
}

TEST(FormatText, FormatsLikePrintf) {
  char name[128];
  FormatText128(name, "レイヤー%d", 3);
  EXPECT_STREQ(name, "レイヤー3");
  char frame[512];
  FormatText512(frame, "%s/%s%04d.png", "/out/walk", "walk", 12);
  EXPECT_STREQ(frame, "/out/walk/walk0012.png");
}

// Text of 2000 bytes is far longer than any buffer, so each call must cut it.
TEST(FormatText, TextTooLongIsCutInsideTheBuffer) {
  const std::string longText(2000, 'x');
  Guarded<128> small;
  Guarded<256> middle;
  Guarded<512> large;
  // before and after decay to char pointers, so one memset loop can fill all six guard zones.
  for (auto* guards :
       {small.before, small.after, middle.before, middle.after, large.before, large.after}) {
    std::memset(guards, 'G', 16);
  }
  FormatText128(small.buffer, "%s", longText.c_str());
  FormatText256(middle.buffer, "%s", longText.c_str());
  FormatText512(large.buffer, "%s", longText.c_str());
  // 127 characters plus the terminating zero fill all 128 bytes. The same holds for 255 and 511.
  EXPECT_EQ(std::strlen(small.buffer), 127u);
  EXPECT_EQ(std::strlen(middle.buffer), 255u);
  EXPECT_EQ(std::strlen(large.buffer), 511u);
  ExpectGuardsIntact(small);
  ExpectGuardsIntact(middle);
  ExpectGuardsIntact(large);
}

}  // namespace
