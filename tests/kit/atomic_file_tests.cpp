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

bool SaveText(const std::string& path, const std::string& text) {
  AtomicFile file(path);
  return file.IsOpen() && file.Write(text.data(), text.size()) && file.Commit();
}

TEST(AtomicFileTest, ASaveThroughSymbolicLinksReplacesTheFileTheyNameAndKeepsTheLinks) {
  const std::string folder = MakeTestFolder("atomic_links");
  const std::string real = MakeTestFolder("atomic_links_real");
  std::ofstream(real + "/work.tnwk") << "old";
  fs::create_symlink("../atomic_links_real/work.tnwk", folder + "/relative.tnwk");
  fs::create_symlink(real + "/work.tnwk", folder + "/absolute.tnwk");
  fs::create_symlink("absolute.tnwk", folder + "/chain.tnwk");
  fs::create_symlink(real + "/not-yet.tnd", folder + "/dangling.tnd");

  for (const char* link : {"relative.tnwk", "absolute.tnwk", "chain.tnwk"}) {
    SCOPED_TRACE(link);
    EXPECT_TRUE(SaveText(folder + "/" + link, link));
    EXPECT_TRUE(fs::is_symlink(folder + "/" + link));
    EXPECT_EQ(Contents(real + "/work.tnwk"), link);
  }
  EXPECT_TRUE(SaveText(folder + "/dangling.tnd", "new"));
  EXPECT_TRUE(fs::is_symlink(folder + "/dangling.tnd"));
  EXPECT_EQ(Contents(real + "/not-yet.tnd"), "new");
  EXPECT_EQ(EntriesIn(folder), 4);  // the links alone: no temporary file in either folder
  EXPECT_EQ(EntriesIn(real), 2);

  // A loop of links names no file: nothing is written and the links stay.
  fs::create_symlink("loop-b", folder + "/loop-a");
  fs::create_symlink("loop-a", folder + "/loop-b");
  AtomicFile loop(folder + "/loop-a");
  EXPECT_FALSE(loop.IsOpen());
  EXPECT_TRUE(fs::is_symlink(folder + "/loop-a"));
  EXPECT_EQ(EntriesIn(folder), 6);
}

TEST(AtomicFileTest, AnExistingFileKeepsItsPermissionsAndAReadOnlyOneIsRefused) {
  const std::string folder = MakeTestFolder("atomic_permissions");
  const mode_t savedMask = umask(022);
  const struct {
    fs::perms before;
    bool refused;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::group_write,
       false},
      {fs::perms::owner_all | fs::perms::group_read, false},
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true},
      {fs::perms::none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before));
    const std::string path = folder + "/atlas.png";
    fs::remove(path);
    std::ofstream(path) << "old";
    fs::permissions(path, c.before);
    EXPECT_EQ(SaveText(path, "new"), !c.refused);
    EXPECT_EQ(Contents(path), c.refused ? "old" : "new");
    EXPECT_EQ(fs::status(path).permissions(), c.before);
    EXPECT_EQ(EntriesIn(folder), 1);
  }
  umask(savedMask);
}

struct PairFolder {
  std::string folder;
  std::string first;  // the atlas
  std::string last;   // the data file
};

PairFolder MakePairFolder(const std::string& name, bool firstExists) {
  PairFolder pair{MakeTestFolder(name), "", ""};
  pair.first = pair.folder + "/walk.png";
  pair.last = pair.folder + "/walk.tnd";
  if (firstExists) {
    std::ofstream(pair.first) << "old atlas";
  }
  std::ofstream(pair.last) << "old data";
  return pair;
}

bool CommitNewPair(const PairFolder& pair) {
  AtomicFile first(pair.first);
  AtomicFile last(pair.last);
  return first.Write("new atlas", 9) && last.Write("new data", 8) &&
         AtomicFile::CommitPair(first, last);
}

TEST(AtomicFileTest, APairIsCommittedWholeOrNotAtAll) {
  const PairFolder both = MakePairFolder("pair_both", true);
  fs::permissions(both.first, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(CommitNewPair(both));
  EXPECT_EQ(Contents(both.first), "new atlas");
  EXPECT_EQ(Contents(both.last), "new data");
  EXPECT_EQ(fs::status(both.first).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(EntriesIn(both.folder), 2);

  // The data file cannot be replaced (a folder stands under its name): the previous atlas is
  // put back, or the new one removed when there was none.
  for (bool firstExisted : {true, false}) {
    SCOPED_TRACE(firstExisted);
    const PairFolder pair = MakePairFolder(firstExisted ? "pair_back" : "pair_none", firstExisted);
    fs::remove(pair.last);
    fs::create_directories(pair.last + "/inside");
    EXPECT_FALSE(CommitNewPair(pair));
    EXPECT_EQ(fs::exists(pair.first), firstExisted);
    if (firstExisted) {
      EXPECT_EQ(Contents(pair.first), "old atlas");
    }
    EXPECT_EQ(EntriesIn(pair.folder), firstExisted ? 2 : 1);
  }

  // Nothing is renamed when either file failed before the commit.
  const PairFolder failed = MakePairFolder("pair_failed", true);
  {
    AtomicFile first(failed.first);
    AtomicFile last(failed.last);
    EXPECT_TRUE(first.Write("new atlas", 9));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(last.Write("new data", 8));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(AtomicFile::CommitPair(first, last));
  }
  EXPECT_EQ(Contents(failed.first), "old atlas");
  EXPECT_EQ(Contents(failed.last), "old data");
  EXPECT_EQ(EntriesIn(failed.folder), 2);
}

}  // namespace
