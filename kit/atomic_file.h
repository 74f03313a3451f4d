// Writing a file so that an existing file of that name is never destroyed by a failed
// write, and so that a process that dies during a save leaves nothing behind: the bytes go to
// an unnamed temporary file in the target's folder, and only Commit, after every write
// succeeded and the data reached the disk, gives it a name: the target's own when no file
// stands there, else a temporary one ("<target>.tmpXXXXXX") that is renamed over the target at
// once. Where the file system has no unnamed files, the temporary file is named from the start
// (a process killed before it is renamed leaves it behind). A writer destroyed without a
// successful Commit removes its temporary file and leaves the target as it was.
//
// A target that is a symbolic link is followed (through every link of a chain): the file it
// names is replaced and the link stays. An existing target keeps its permission bits; a new
// one gets 0666 less the umask. An existing target that may not be written (no write access
// for this user, or no write permission bit at all) is refused like one that cannot be
// created, although a rename would not need that permission.
//
//   AtomicFile file("out/frame0001.png");
//   if (!file.IsOpen() || !file.Write(data, size) || !file.Commit()) { /* target untouched */ }
#ifndef KIT_ATOMIC_FILE_H_INCLUDED
#define KIT_ATOMIC_FILE_H_INCLUDED

#include <sys/types.h>

#include <cstddef>
#include <string>

class AtomicFile {
 public:
  // Creates the temporary file; IsOpen tells whether that worked.
  explicit AtomicFile(const std::string& targetPath);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }

  // Appends the bytes. False when the file is not open, a write fails or writes short;
  // after a failure every later Write and Commit fails too.
  bool Write(const void* data, size_t size);

  // Flushes the data to the disk, gives the file its permission bits and puts it in place of
  // the target, then syncs the folder. False (target untouched, temporary file removed) when
  // anything failed, now or in an earlier Write. False as well when only the folder's sync
  // failed, or the folder could not be opened for it: the new file has then already taken the
  // target's place, complete, but its name may not survive a crash, so the save is not done.
  // Only a folder that nothing could sync counts as synced: one on a file system without
  // folder syncs, or one this user may write to but not read.
  bool Commit();

  // Commits two files that are only usable together, so that a failure never leaves a new
  // `first` beside an old `last`: both are flushed in full before either target changes, then
  // `first` takes the place of its target and `last` of its own, and only then are their
  // folders synced, so that nothing but the two renames lies between the two changes. False,
  // with both targets as they were and both temporary files removed, on any failure up to the
  // renames. The previous `first` is held open rather than under a second name that a crash
  // could leave behind: when `last` cannot take its place, the previous `first` is written
  // back like any save (the new one stays only if that fails too), or the new one removed when
  // there was none. A previous `first` that is not a readable regular file is refused for that
  // reason. False as well when a folder's sync fails after both renames, as in Commit: the new
  // pair then stands complete in place of the previous one.
  static bool CommitPair(AtomicFile& first, AtomicFile& last);

  // The steps of a commit that change what a folder holds, for tests that watch their order,
  // or end the process or make the next call fail at one of them.
  enum class Step { Name, SyncFolder };
  using StepHook = void (*)(Step step, const std::string& path);
  // The hook is called on the committing thread just before a finished file is given its
  // target's name (`path`: the target) and just before a folder is synced (`path`: the
  // folder). Null, the default, calls nothing. Set it only while no commit runs.
  static void SetStepHook(StepHook hook);

 private:
  // Flushes the file and sets its permission bits; the file stays open for Install. False
  // (discarded) when anything failed, now or before.
  bool Finish();
  // Names the finished file and closes it, so that it replaces the target; the folder is not
  // synced. False (discarded) when it fails.
  bool Install();
  void Discard();

  std::string m_targetPath;  // the file replaced: the end of any chain of links
  std::string m_tempPath;    // the temporary file's name; empty while it has none
  mode_t m_mode = 0;         // the permission bits the target gets
  int m_fd = -1;
  bool m_failed = false;
};

#endif  // KIT_ATOMIC_FILE_H_INCLUDED
