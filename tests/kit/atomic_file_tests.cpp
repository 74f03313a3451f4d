#include "kit/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/kit/support/kit_pixels.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int EntriesIn(const std::string& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFileTest, CommitReplacesTheTargetWithUsualPermissions) {
  const std::string folder = MakeTestFolder("atomic_commit");
  const std::string path = folder + "/config.dat";
  std::ofstream(path) << "old";
  const mode_t savedMask = umask(022);
  {
    AtomicFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("new ", 4));
    EXPECT_TRUE(file.Write("data", 4));
    EXPECT_EQ(Contents(path), "old");  // untouched until the commit
    EXPECT_TRUE(file.Commit());
  }
  umask(savedMask);
  EXPECT_EQ(Contents(path), "new data");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(EntriesIn(folder), 1);

  AtomicFile fresh(folder + "/fresh.dat");  // a target that does not exist yet
  EXPECT_TRUE(fresh.Write("x", 1));
  EXPECT_TRUE(fresh.Commit());
  EXPECT_EQ(Contents(folder + "/fresh.dat"), "x");
}

TEST(AtomicFileTest, AbandonedOrFailedWritesLeaveTheTargetAndNoTemporaryFile) {
  const std::string folder = MakeTestFolder("atomic_failure");
  const std::string path = folder + "/work.tnwk";
  std::ofstream(path) << "precious";
  {
    AtomicFile abandoned(path);
    EXPECT_TRUE(abandoned.Write("partial", 7));
  }
  EXPECT_EQ(Contents(path), "precious");
  EXPECT_EQ(EntriesIn(folder), 1);

  // Writes past the file size limit fail part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  {
    AtomicFile file(path);
    const std::vector<char> block(800, 'z');
    EXPECT_TRUE(file.Write(block.data(), block.size()));
    EXPECT_FALSE(file.Write(block.data(), block.size()));
    EXPECT_FALSE(file.Write("a", 1));  // stays failed
    EXPECT_FALSE(file.Commit());
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(Contents(path), "precious");
  EXPECT_EQ(EntriesIn(folder), 1);

  AtomicFile nowhere(folder + "/missing/file.dat");
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Write("a", 1));
  EXPECT_FALSE(nowhere.Commit());
}

}  // namespace
