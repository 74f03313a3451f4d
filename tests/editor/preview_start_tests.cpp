// The start of the preview thread. SDL's X11 start switches the process locale while it
// opens its input method, so the editor's main thread must not go on with the toolkit before
// the kit's start has ended on the preview thread, whichever way it ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/preview_pause.h"
#include "editor/preview_thread.h"

namespace {

struct StartCase {
  const char* videoDriver;
  bool kitStarts;
};

// A process starts the preview thread once, so each case runs in a child process of its own
// and reports through its exit code. It ends at once, so a sanitizer's report cannot change
// that code: the report is looked for in what the child wrote.
TEST(PreviewStart, TheKitsStartHasEndedWhenStartPreviewThreadReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [videoDriver, kitStarts] :
       {StartCase{"offscreen", true}, StartCase{"no_such_driver", false}}) {
    EXPECT_EXIT(
        {
          setenv("SDL_VIDEODRIVER", videoDriver, 1);
          StartPreviewThread();
          const bool ended = kitStarts ? kitWindow != nullptr && previewThreadEnded == 0
                                       : kitWindow == nullptr && previewThreadEnded == 1;
          std::_Exit(ended ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Sanitizer")))
        << videoDriver;
  }
}

}  // namespace
