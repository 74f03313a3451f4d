#include "kit/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/kit/support/folder_sync_failure.h"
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
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    if (firstExisted) {
      fs::permissions(pair.first, ownerOnly);
    }
    fs::remove(pair.last);
    fs::create_directories(pair.last + "/inside");
    EXPECT_FALSE(CommitNewPair(pair));
    EXPECT_EQ(fs::exists(pair.first), firstExisted);
    if (firstExisted) {
      EXPECT_EQ(Contents(pair.first), "old atlas");
      EXPECT_EQ(fs::status(pair.first).permissions(), ownerOnly);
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

// What a folder holds: each entry's name and the contents of each file ("<folder>" for a
// folder).
std::map<std::string, std::string> Listing(const std::string& folder) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : fs::directory_iterator(folder)) {
    listing[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : Contents(entry.path().string());
  }
  return listing;
}

// Watches the steps of the commits of one test; the hook is removed when it goes.
struct StepLog {
  static inline std::vector<std::string> steps;
  StepLog() {
    steps.clear();
    AtomicFile::SetStepHook([](AtomicFile::Step step, const std::string& path) {
      steps.push_back((step == AtomicFile::Step::Name ? "name " : "sync ") + path);
    });
  }
  ~StepLog() { AtomicFile::SetStepHook(nullptr); }
};

TEST(AtomicFileTest, APairIsRenamedAtlasFirstAndItsFolderSyncedOnceAfterBothRenames) {
  const PairFolder saved = MakePairFolder("pair_steps", true);
  const PairFolder putBack = MakePairFolder("pair_steps_back", true);
  fs::remove(putBack.last);
  fs::create_directories(putBack.last + "/inside");  // the data rename fails
  const PairFolder removed = MakePairFolder("pair_steps_removed", false);
  fs::remove(removed.last);
  fs::create_directories(removed.last + "/inside");
  // The data file names a file in another folder through a link: both folders are synced.
  const PairFolder linked = MakePairFolder("pair_steps_linked", true);
  const std::string elsewhere = MakeTestFolder("pair_steps_elsewhere");
  fs::remove(linked.last);
  fs::create_symlink(elsewhere + "/walk.tnd", linked.last);

  const struct {
    const PairFolder& pair;
    bool committed;
    std::vector<std::string> steps;
  } cases[] = {
      {saved, true, {"name " + saved.first, "name " + saved.last, "sync " + saved.folder}},
      {putBack,
       false,
       {"name " + putBack.first, "name " + putBack.last, "name " + putBack.first,
        "sync " + putBack.folder}},
      {removed, false, {"name " + removed.first, "name " + removed.last, "sync " + removed.folder}},
      {linked,
       true,
       {"name " + linked.first, "name " + elsewhere + "/walk.tnd", "sync " + linked.folder,
        "sync " + elsewhere}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair.folder);
    StepLog log;
    EXPECT_EQ(CommitNewPair(c.pair), c.committed);
    EXPECT_EQ(StepLog::steps, c.steps);
  }
  EXPECT_EQ(Contents(putBack.first), "old atlas");
  EXPECT_FALSE(fs::exists(removed.first));
  EXPECT_EQ(Contents(elsewhere + "/walk.tnd"), "new data");
}

TEST(AtomicFileTest, AFolderSyncThatFailsAfterTheRenamesFailsTheSave) {
  if (!FolderSyncFailure::Possible()) {
    GTEST_SKIP() << "this system does not let a thread filter its own calls";
  }
  enum class Save { OneFile, Pair, PairWithDataElsewhere };
  using Call = FolderSyncFailure::Call;
  const struct {
    const char* what;
    Save save;
    bool failDataFolder;  // the data file's folder fails, else the first folder synced
    Call call;
    int error;
    bool committed;
  } cases[] = {
      {"one file", Save::OneFile, false, Call::Fsync, EIO, false},
      {"a file system that cannot sync folders", Save::OneFile, false, Call::Fsync, EINVAL, true},
      {"a pair in one folder", Save::Pair, false, Call::Fsync, EIO, false},
      {"the atlas's folder of a pair in two", Save::PairWithDataElsewhere, false, Call::Fsync, EIO,
       false},
      {"the data's folder of a pair in two", Save::PairWithDataElsewhere, true, Call::Fsync, EIO,
       false},
      // A folder that cannot be opened for its sync is not synced, unless this user may write to
      // it but not read it: nothing could ever sync such a folder.
      {"one file, out of descriptors", Save::OneFile, false, Call::OpenFolder, EMFILE, false},
      {"one file, a failing disk", Save::OneFile, false, Call::OpenFolder, EIO, false},
      {"one file in a folder it may not read", Save::OneFile, false, Call::OpenFolder, EACCES,
       true},
      {"a pair in one folder, the system out of files", Save::Pair, false, Call::OpenFolder, ENFILE,
       false},
      {"a pair in one folder it may not read", Save::Pair, false, Call::OpenFolder, EACCES, true},
      {"the data's folder of a pair in two, out of memory", Save::PairWithDataElsewhere, true,
       Call::OpenFolder, ENOMEM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = MakeTestFolder("atomic_sync");
    const std::string single = folder + "/work.tnwk";
    std::ofstream(single) << "old";
    const PairFolder pair = MakePairFolder("atomic_sync_pair", true);
    const std::string elsewhere = MakeTestFolder("atomic_sync_elsewhere");
    if (c.save == Save::PairWithDataElsewhere) {
      fs::remove(pair.last);
      std::ofstream(elsewhere + "/walk.tnd") << "old data";
      fs::create_symlink(elsewhere + "/walk.tnd", pair.last);
    }
    const std::string failing = c.save == Save::OneFile ? folder
                                : c.failDataFolder      ? elsewhere
                                                        : pair.folder;
    FolderSyncFailure failure(failing, c.error, c.call);
    bool committed = !c.committed;
    SaveOnANewThread([&] {
      committed = c.save == Save::OneFile ? SaveText(single, "new") : CommitNewPair(pair);
    });
    EXPECT_EQ(committed, c.committed);
    EXPECT_EQ(failure.FailedThreads(), 1) << "the folder's sync was reached and made to fail";
    // The renames are done either way: the new files stand complete, with no temporary file.
    if (c.save == Save::OneFile) {
      EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"work.tnwk", "new"}}));
    } else {
      EXPECT_EQ(Listing(pair.folder), (std::map<std::string, std::string>{
                                          {"walk.png", "new atlas"}, {"walk.tnd", "new data"}}));
    }
  }
}

// Ends the process at the chosen step of its commits.
struct KillAt {
  static inline AtomicFile::Step step;
  static inline int countdown = 0;
  static void Hook(AtomicFile::Step reached, const std::string&) {
    if (reached == step && --countdown == 0) {
      std::raise(SIGKILL);
    }
  }
};

TEST(AtomicFileTest, AProcessKilledDuringASaveLeavesNoTemporaryFile) {
  using Step = AtomicFile::Step;
  const std::string folder = MakeTestFolder("atomic_killed");
  if (const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      unnamed >= 0) {
    ::close(unnamed);
  } else {
    GTEST_SKIP() << "the file system of the test folder has no unnamed files";
  }
  const struct {
    const char* what;
    bool atlasExisted;
    bool dataRenameFails;  // a folder stands under the data file's name
    std::optional<Step> step;
    int count;  // the n-th time the step is reached, from 1
    const char* atlas;
    const char* data;
  } cases[] = {
      {"after the writes", true, false, std::nullopt, 0, "old atlas", "old data"},
      {"as the atlas is named", true, false, Step::Name, 1, "old atlas", "old data"},
      {"between the two renames", true, false, Step::Name, 2, "new atlas", "old data"},
      {"between the renames, no atlas before", false, false, Step::Name, 2, "new atlas",
       "old data"},
      {"before the folder is synced", true, false, Step::SyncFolder, 1, "new atlas", "new data"},
      {"while the previous atlas is put back", true, true, Step::Name, 3, "new atlas", "<folder>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PairFolder pair = MakePairFolder("atomic_killed", c.atlasExisted);
    if (c.dataRenameFails) {
      fs::remove(pair.last);
      fs::create_directory(pair.last);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AtomicFile first(pair.first);
      AtomicFile last(pair.last);
      first.Write("new atlas", 9);
      last.Write("new data", 8);
      if (!c.step) {
        std::raise(SIGKILL);
      }
      KillAt::step = *c.step;
      KillAt::countdown = c.count;
      AtomicFile::SetStepHook(KillAt::Hook);
      AtomicFile::CommitPair(first, last);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at its step";
    EXPECT_EQ(Listing(pair.folder),
              (std::map<std::string, std::string>{{"walk.png", c.atlas}, {"walk.tnd", c.data}}));
  }
}

// Makes every later open of an unnamed file in this process fail as it does on a file system
// without them. It cannot be undone: for a child process only. False when the system does not
// let a process filter its own calls.
bool RefuseUnnamedFiles() {
  constexpr unsigned kFlagsLow = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(AtomicFileTest, WithoutUnnamedFilesANamedTemporaryFileKeepsTheSameContract) {
  constexpr int kNoFilter = 2;
  const std::string folder = MakeTestFolder("atomic_named");
  const PairFolder pair = MakePairFolder("atomic_named_pair", true);
  const PairFolder putBack = MakePairFolder("atomic_named_back", true);
  fs::remove(putBack.last);
  fs::create_directory(putBack.last);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The checks run in the child, which reports whether any failed by its exit status.
    if (!RefuseUnnamedFiles()) {
      ::_exit(kNoFilter);
    }
    const std::string path = folder + "/work.tnwk";
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    {
      AtomicFile abandoned(path);
      EXPECT_TRUE(abandoned.Write("partial", 7));
      EXPECT_EQ(EntriesIn(folder), 2) << "the temporary file has a name";
    }
    EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"work.tnwk", "old"}}));
    EXPECT_TRUE(SaveText(path, "new"));
    EXPECT_EQ(Listing(folder), (std::map<std::string, std::string>{{"work.tnwk", "new"}}));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(CommitNewPair(pair));
    EXPECT_EQ(Listing(pair.folder), (std::map<std::string, std::string>{{"walk.png", "new atlas"},
                                                                        {"walk.tnd", "new data"}}));
    EXPECT_FALSE(CommitNewPair(putBack));
    EXPECT_EQ(Listing(putBack.folder), (std::map<std::string, std::string>{
                                           {"walk.png", "old atlas"}, {"walk.tnd", "<folder>"}}));
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoFilter) {
    GTEST_SKIP() << "this system does not let a process refuse unnamed files to itself";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

}  // namespace
