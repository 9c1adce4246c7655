/*
 * Tests the staged replacement of the program. StagedExecutable::create opens a file beside the
 * program, append writes the new bytes into it, and replace_executable puts them in place of the
 * program. A shared StagedFiles registry lets remove_all, on the way out, delete files still being
 * written and refuse later creates. remove_staged_leftovers sweeps files left by earlier runs that
 * no run holds locked. Locking goes through an injectable FileLock, so a file system without locks
 * can be played.
 */
#include "update/staged_executable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/test_app.h"
#include "update/release_fixture.h"
#include "update/updater.h"
#include "update/updater_component.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Sorted file names of a folder, so comparisons do not depend on directory order.
Names names_in(const fs::path& folder) {
  Names out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    out.push_back(entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A temporary folder holding a program named telv with ELF-looking old contents. Members are
// initialised in declaration order, so dir exists before program is built from its path.
struct Folder {
  testing::TempDir dir;
  fs::path program = dir.path() / "telv";
  Folder() { testing::write_file(program, testing::elf_bytes("old")); }
};

// Root opens any file for writing: without overriding modes, on this thread
// alone (capset is per thread), it meets a file's mode as its owner does.
class AsItsOwner {
 public:
  // Saves the thread's capabilities, then clears the two that bypass file permission checks from
  // the effective set only, so the destructor can restore them.
  AsItsOwner() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Both capabilities are numbered below 32, so clearing them in the first of the two version-3
    // data words is enough.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header_, lowered);
  }
  ~AsItsOwner() { ::syscall(SYS_capset, &header_, saved_); }

 private:
  // Version 3 with pid 0 addresses the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// Two files come from one registry. remove_all leaves alone the one already swapped into place and
// deletes the one still mid-download; afterwards the registry refuses any new staged file.
TEST(StagedFiles, TheWayOutRemovesWhatIsStillBeingWrittenAndNothingElse) {
  Folder folder;
  auto files = std::make_shared<StagedFiles>();
  Result<StagedExecutable> replacing = StagedExecutable::create(folder.program, files);
  ASSERT_TRUE(replacing) << replacing.error().message;
  ASSERT_TRUE(replacing->append(testing::elf_bytes("new")));
  ASSERT_TRUE(replacing->replace_executable());
  Result<StagedExecutable> downloading = StagedExecutable::create(folder.program, files);
  ASSERT_TRUE(downloading);
  ASSERT_TRUE(downloading->append("half a download"));

  files->remove_all();
  EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});
  EXPECT_EQ(testing::read_file(folder.program), testing::elf_bytes("new"));
  // The download's thread may still write; what it writes lands nowhere.
  EXPECT_TRUE(downloading->append(" and more"));
  Result<StagedExecutable> late = StagedExecutable::create(folder.program, files);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "the program is ending");
  EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});
}

// remove_all runs inside the transport's request for the package, after the staged file exists. So
// download_and_install fails, and the program keeps its old bytes.
TEST(StagedFiles, ADownloadCutOffByTheWayOutInstallsNothing) {
  Folder folder;
  auto transport = std::make_shared<testing::FakeTransport>();
  auto files = std::make_shared<StagedFiles>();
  const std::string package_url = "https://updates.example.com/telv-0.2.0";
  transport->answer(package_url, {200, testing::elf_bytes("new")});
  transport->on_request = [&] {
    // Two entries, the program and its staged file, show the staging happened before the request.
    EXPECT_EQ(names_in(folder.dir.path()).size(), 2u) << "the download is staged first";
    files->remove_all();
  };
  Result<Updater> updater = build_updater(UpdaterSettings{
      .endpoints = {web::parse_url("https://updates.example.com/latest.json").value()},
      .public_key = "",
      .running_version = parse_semver("0.1.10").value(),
      .transport = transport,
      .executable = folder.program,
      .staged_files = files,
  });
  ASSERT_TRUE(updater);
  EXPECT_FALSE(updater->download_and_install(
      ReleaseUpdate{parse_semver("0.2.0").value(), web::parse_url(package_url).value(), "c2ln"}));
  EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});
  EXPECT_EQ(testing::read_file(folder.program), testing::elf_bytes("old"));
}

// Only regular files named .telv.update- followed by exactly six letters or digits are removed.
// Empty, five-character, seven-character and punctuated suffixes are kept, as are other prefixes,
// a name without the leading dot, a link and a folder; the link's target is untouched.
TEST(StagedFiles, LeftoversOfOursAreRemovedAndNothingElse) {
  Folder folder;
  const fs::path& dir = folder.dir.path();
  const fs::path target = dir / "target";
  testing::write_file(target, "not ours");
  for (const char* name : {".telv.update-abc123", ".telv.update-XY9z0Q"}) {
    testing::write_file(dir / name, "half a download");
  }
  const Names kept = {".other.update-abc123", ".telv.update-",       ".telv.update-abc12",
                      ".telv.update-abc1234", ".telv.update-abc12!", ".telv.updatex",
                      "telv.update-abc123"};
  for (const std::string& name : kept) testing::write_file(dir / name, "not ours");
  fs::create_symlink(target, dir / ".telv.update-link01");
  fs::create_directory(dir / ".telv.update-dir123");

  remove_staged_leftovers(folder.program);

  Names want = kept;
  want.insert(want.end(), {".telv.update-dir123", ".telv.update-link01", "target", "telv"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names_in(dir), want);
  EXPECT_EQ(testing::read_file(target), "not ours");
  // A program whose folder does not exist is swept too. The call has no result, so it only has to
  // return.
  remove_staged_leftovers(dir / "missing" / "telv");
}

// Another run that starts beside this one, with no single-instance claim in
// common, sweeps too: it leaves alone what a run still writes and holds
// locked, and takes the file once no run holds it.
TEST(StagedFiles, TheSweepSkipsWhatARunStillHolds) {
  Folder folder;
  auto files = std::make_shared<StagedFiles>();
  Result<StagedExecutable> downloading = StagedExecutable::create(folder.program, files);
  ASSERT_TRUE(downloading) << downloading.error().message;
  ASSERT_TRUE(downloading->append(testing::elf_bytes("new")));
  // A file this run still writes and holds survives the sweep, and afterwards it can still replace
  // the program.
  remove_staged_leftovers(folder.program);
  ASSERT_TRUE(downloading->replace_executable());
  EXPECT_EQ(testing::read_file(folder.program), testing::elf_bytes("new"));

  // A lock on another open file description stands for another process. A
  // run killed once its file had the program's mode, which may lack the
  // owner's write bit, leaves it so.
  for (const int mode : {0600, 0555}) {
    // Mode 0555 lacks the owner's write bit, so a run's leftover with that mode cannot be opened
    // for writing by its owner. The sweep must still treat it as held while locked and as a
    // leftover once free.
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    const fs::path held = folder.dir.path() / ".telv.update-abc123";
    testing::write_file(held, "written by another run");
    fs::permissions(held, fs::perms(mode));
    // A second open of the file takes the exclusive flock, as another process would.
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Until this iteration ends, the thread meets permissions as the file's owner would.
    const AsItsOwner as_its_owner;
    const int writing = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);
    if (writing >= 0) ::close(writing);
    // Confirms the capability drop took effect: opening for writing is refused exactly when the
    // mode lacks the owner's write bit.
    ASSERT_EQ(writing < 0, (mode & 0200) == 0);
    remove_staged_leftovers(folder.program);
    EXPECT_EQ(names_in(folder.dir.path()), (Names{".telv.update-abc123", "telv"}));
    ::close(fd);
    // Once the lock is gone, the next sweep takes the same file.
    remove_staged_leftovers(folder.program);
    EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});
  }
}

// flock as a file system without locks, or a faulty call, answers it.
template <int kError>
int refuse_lock(int, int) {
  // Ignores both arguments and reports failure with errno set to kError.
  errno = kError;
  return -1;
}

// Where the file system keeps no locks, an update goes on unlocked, and the
// sweep, which cannot tell a run's file from a leftover there, spares both.
// Any other refusal fails the update and leaves nothing.
TEST(StagedFiles, WithoutLocksAnUpdateGoesOnAndTheSweepSparesEveryStagedFile) {
  // ENOLCK and EOPNOTSUPP count as a file system without locks; EINVAL stands for any other
  // refusal. In the unlocked cases the sweep spares the earlier run's file as well as the new one.
  // So three entries are seen until replace_executable moves the staged file onto the program.
  struct Case {
    const char* name;
    FileLock lock;
    bool goes_on;
  };
  const Case cases[] = {
      {"ENOLCK", refuse_lock<ENOLCK>, true},
      {"EOPNOTSUPP", refuse_lock<EOPNOTSUPP>, true},
      {"EINVAL", refuse_lock<EINVAL>, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const Names leftover_only = {".telv.update-abc123", "telv"};
    testing::write_file(folder.dir.path() / leftover_only[0], "an earlier run's");
    Result<StagedExecutable> staged =
        StagedExecutable::create(folder.program, std::make_shared<StagedFiles>(c.lock));
    if (!c.goes_on) {
      ASSERT_FALSE(staged);
      // The message names the file that could not be locked and ends with the system's text for
      // the errno.
      EXPECT_TRUE(staged.error().message.starts_with("could not lock ")) << staged.error().message;
      EXPECT_TRUE(staged.error().message.ends_with(": Invalid argument")) << staged.error().message;
      // The failed create leaves no file of its own, and the earlier leftover is untouched.
      EXPECT_EQ(names_in(folder.dir.path()), leftover_only);
      continue;
    }
    ASSERT_TRUE(staged) << staged.error().message;
    ASSERT_TRUE(staged->append(testing::elf_bytes("new")));
    // The sweep gets the same refusing lock, so it cannot tell a held file from a leftover.
    remove_staged_leftovers(folder.program, c.lock);
    EXPECT_EQ(names_in(folder.dir.path()).size(), 3u);
    ASSERT_TRUE(staged->replace_executable());
    EXPECT_EQ(testing::read_file(folder.program), testing::elf_bytes("new"));
    EXPECT_EQ(names_in(folder.dir.path()), leftover_only);
  }
}

// The component sweeps an earlier run's leftover while the app is built. When the app exits, it
// removes a file still being staged through the shared registry.
TEST(StagedFiles, TheUpdaterComponentSweepsAtSetUpAndCleansUpOnTheWayOut) {
  Folder folder;
  testing::write_file(folder.dir.path() / ".telv.update-abc123", "an earlier run's");
  auto files = std::make_shared<StagedFiles>();
  testing::TestApp test = testing::make_test_app([&](shell::Builder& builder) {
    builder.add_component(std::make_unique<UpdaterComponent>(UpdaterEnvironment{
        .manifest_url = "https://updates.example.com/latest.json",
        .transport = std::make_shared<testing::FakeTransport>(),
        .executable = folder.program,
        .staged_files = files,
    }));
  });
  EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});

  Result<StagedExecutable> downloading = StagedExecutable::create(folder.program, files);
  ASSERT_TRUE(downloading);
  // The exit is queued to run once the backend loop starts, so run returns 0 only after the way
  // out has run.
  test.backend->then([&] { test.app->exit(0); });
  EXPECT_EQ(test.app->run(), 0);
  EXPECT_EQ(names_in(folder.dir.path()), Names{"telv"});
}

}  // namespace
}  // namespace telv_desktop_lib
