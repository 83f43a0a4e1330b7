#include "core/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "support/temp_dir.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// The names in the folder.
std::set<std::string> names_in(const TempDir& t) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(t.path())) names.insert(e.path().filename().string());
  return names;
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777u;
}

// Sets the umask for the scope.
struct Umask {
  explicit Umask(mode_t m) : was(::umask(m)) {}
  ~Umask() { ::umask(was); }
  mode_t was;
};

TEST(TempFile, EachNameIsNewAndCountsAsItsFiles) {
  TempDir t;
  const std::string dest = t.file("a.txt");
  std::set<std::string> names;
  for (int k = 0; k < 50; ++k) {
    TempFile f(dest);
    ASSERT_TRUE(f.create()) << f.why();
    EXPECT_EQ(temp_file_destination(f.name()), dest) << f.name();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.name())));
    names.insert(f.name());
  }
  EXPECT_EQ(names.size(), 50u);
  // Each was removed with its TempFile.
  EXPECT_TRUE(names_in(t).empty());
  for (const auto& [name, of] : std::vector<std::pair<std::string, std::string>>{
           {"a.txt.0123456789ab.partial", "a.txt"},
           {"/x/y.h5.abcdefghijkl.partial", "/x/y.h5"},
           {"a.txt.0123456789AB.partial", ""},  // a letter no name has
           {"a.txt.0123456789a.partial", ""},   // a letter short
           {"a.txt.partial", ""},
           {"a.txt.0123456789ab.tmp", ""},
           {".0123456789ab.partial", ""}})
    EXPECT_EQ(temp_file_destination(name), of) << name;
}

// A name offered that something takes between the look and the make (another user who saw it) is
// passed over for another; what was planted there stays as it was.
TEST(TempFile, ANameTakenMeanwhileIsPassedOver) {
  TempDir t;
  t.write("mine.txt", "the user's own");
  const std::string dest = t.file("a.txt");
  std::vector<std::string> offered;
  TempFile f(dest);
  ASSERT_TRUE(f.create_with([&](const std::string& n) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(n))) << "offered a name that is there: " << n;
    offered.push_back(n);
    if (offered.size() == 1) fs::create_symlink(t.file("mine.txt"), n);
    const int fd = ::open(n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0], offered[1]);
  EXPECT_EQ(f.name(), offered[1]);
  EXPECT_TRUE(fs::is_symlink(offered[0]));
  EXPECT_EQ(read_file(t.file("mine.txt")), "the user's own");
  EXPECT_EQ(f.commit(), "");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest)));
}

// Made with mode 0666 less the umask, as a stream's file is: results in shared folders keep the
// modes they had.
TEST(TempFile, TheModeFollowsTheUmask) {
  TempDir t;
  for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{0}, mode_t{077}}) {
    Umask u(mask);
    const std::string dest = t.file("m" + std::to_string(mask) + ".txt");
    ASSERT_EQ(replace_file(dest, "x\n"), "");
    EXPECT_EQ(mode_of(dest), 0666u & ~mask) << mask;
    std::string name;
    const int fd = create_temp_file(dest, name, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(mode_of(name), 0644u & ~mask) << mask;
    ::unlink(name.c_str());
  }
}

// Removed on every way out but the rename: a fatal stop throws.
TEST(TempFile, OnlyTheRenameKeepsIt) {
  TempDir t;
  const std::string dest = t.file("a.txt");
  try {
    TempFile f(dest);
    ASSERT_TRUE(f.create());
    f.out() << "half";
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(names_in(t).empty());
  // A link at the name is replaced, not written through.
  t.write("target.txt", "kept");
  fs::create_symlink(t.file("target.txt"), dest);
  ASSERT_EQ(replace_file(dest, "new\n"), "");
  EXPECT_FALSE(fs::is_symlink(dest));
  EXPECT_EQ(read_file(dest), "new\n");
  EXPECT_EQ(read_file(t.file("target.txt")), "kept");
  EXPECT_EQ(names_in(t), (std::set<std::string>{"a.txt", "target.txt"}));
  // A folder that cannot be written: why, and nothing made.
  fs::create_directories(t.path() / "ro");
  fs::permissions(t.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    const std::string why = replace_file(t.file("ro/b.txt"), "x");
    EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty(t.path() / "ro"));
  }
  fs::permissions(t.path() / "ro", fs::perms::owner_all);
}

TEST(TempFile, WhatAStoppedRunLeftOfTheFileAloneGoes) {
  TempDir t;
  t.write("elsewhere.txt", "kept");
  for (const char* f : {"a.txt.0123456789ab.partial", "a.txt.vvvvvvvvvvvv.partial",
                        "b.txt.0123456789ab.partial", "a.txt.partial", "a.txt.x.0123456789ab.partial",
                        "a.txt.0123456789AB.partial", "a.txt"})
    t.write(f, "left");
  fs::create_symlink(t.file("elsewhere.txt"), t.path() / "a.txt.link00000000.partial");
  fs::create_directories(t.path() / "a.txt.dir000000000.partial");
  remove_stale_temp_files(t.file("a.txt"));
  EXPECT_EQ(names_in(t),
            (std::set<std::string>{"elsewhere.txt", "b.txt.0123456789ab.partial", "a.txt.partial",
                                   "a.txt.x.0123456789ab.partial", "a.txt.0123456789AB.partial",
                                   "a.txt", "a.txt.link00000000.partial",
                                   "a.txt.dir000000000.partial"}));
  EXPECT_EQ(read_file(t.file("elsewhere.txt")), "kept");
}

// A file added to or written in place: a plain name, the user's own link (results kept on another
// disk: followed, the link staying a link), a link to a file not made yet.
TEST(OutFile, AppendsAndWritesInPlaceThroughTheUsersOwnLinks) {
  TempDir t;
  fs::create_directories(t.path() / "disk");
  t.write("disk/eta.txt", "one\n");
  fs::create_symlink(t.file("disk/eta.txt"), t.path() / "eta.txt");
  {
    OutFile f(t.file("eta.txt"), WriteMode::append);
    ASSERT_TRUE(f.is_open());
    f << "two\n";
    EXPECT_TRUE(f.close());
  }
  EXPECT_TRUE(fs::is_symlink(t.path() / "eta.txt"));
  EXPECT_EQ(read_file(t.file("disk/eta.txt")), "one\ntwo\n");
  {
    OutFile f(t.file("eta.txt"), WriteMode::in_place);
    ASSERT_TRUE(f.truncate(2));
    f << "ly\n";
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(read_file(t.file("disk/eta.txt")), "only\n");
  {
    OutFile f(t.file("eta.txt"), WriteMode::truncate);
    f << "anew\n";
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(read_file(t.file("disk/eta.txt")), "anew\n");
  EXPECT_TRUE(fs::is_symlink(t.path() / "eta.txt"));
  fs::create_symlink(t.file("disk/later.txt"), t.path() / "later.txt");
  {
    Umask u(027);
    OutFile f(t.file("later.txt"), WriteMode::append);
    f << "made\n";
    EXPECT_TRUE(f.close());
    OutFile g(t.file("plain.txt"), WriteMode::append);
    g << "made\n";
    EXPECT_TRUE(g.close());
  }
  EXPECT_EQ(read_file(t.file("disk/later.txt")), "made\n");
  EXPECT_EQ(mode_of(t.file("plain.txt")), 0640u);
  // A file that cannot be opened leaves the stream failed, with why.
  OutFile none(t.file("no/such/folder.txt"), WriteMode::append);
  EXPECT_FALSE(none.is_open());
  EXPECT_FALSE(none.refused());
  EXPECT_EQ(none.open_error(), ENOENT);
  none << "lost";
  EXPECT_TRUE(none.fail());
}

// Another user's link, in a folder that is not theirs and that others can write, is refused,
// whatever it leads to and wherever it stands on the way; at the name of the file opened, so is
// the folder owner's. Root makes the links of the other users.
TEST(OutFile, RefusesAnotherUsersLinkAtTheNameOrOnTheWay) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user are made by root";
  TempDir t;
  fs::permissions(t.path(), fs::perms::all);
  t.write("mine.txt", "the user's own\n");
  const auto link = [&](const std::string& name, const std::string& to, uid_t owner) {
    fs::create_symlink(to, t.path() / name);
    ASSERT_EQ(::lchown(t.file(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  link("planted.txt", t.file("mine.txt"), 4242);
  link("through.txt", "planted.txt", 0);
  fs::create_directories(t.path() / "theirs");
  ASSERT_EQ(::chown(t.file("theirs").c_str(), 4243, 0), 0);
  link("theirs/shared.txt", t.file("mine.txt"), 4243);
  for (const WriteMode mode : {WriteMode::append, WriteMode::truncate, WriteMode::in_place}) {
    for (const char* name : {"planted.txt", "through.txt"}) {
      SCOPED_TRACE(name);
      errno = 0;
      OutFile f(t.file(name), mode);
      EXPECT_FALSE(f.is_open());
      EXPECT_EQ(f.open_error(), EPERM);
      ASSERT_TRUE(f.refused());
      EXPECT_EQ(f.refused()->link, t.file("planted.txt"));
      EXPECT_EQ(f.refused()->target, t.file("mine.txt"));
      EXPECT_EQ(f.refused()->owner, 4242);
      EXPECT_EQ(f.refused()->folder_owner, 0);
      EXPECT_EQ(f.refused()->folder_mode, 0777);
      f << "through the link";
      const auto lines = foreign_link_lines(*f.refused(), "The result file", t.file(name));
      EXPECT_EQ(lines.front(), std::string("The result file ") +
                                   (name[0] == 'p' ? "is a link" : "leads through a link") +
                                   " of another user: " + t.file(name));
      EXPECT_NE(lines[2].find("Owner of the link: user id 4242; owner of its folder: root (user "
                              "id 0); mode of its folder: 0777"),
                std::string::npos)
          << lines[2];
      // The way out names the file the link leads to, whole.
      EXPECT_NE(lines.back().find("by the path the link points to, " + t.file("mine.txt") +
                                  ", so that the run never meets the link"),
                std::string::npos)
          << lines.back();
    }
    // The folder owner's link at the name: whoever can write a folder can move a link there.
    OutFile theirs(t.file("theirs/shared.txt"), mode);
    EXPECT_FALSE(theirs.is_open());
    ASSERT_TRUE(theirs.refused());
    EXPECT_TRUE(theirs.refused()->at_name);
    EXPECT_EQ(theirs.refused()->folder_owner, 4243);
  }
  // A folder on the way that is another user's link is refused as the file's own name is; the
  // user's own is followed.
  fs::create_directories(t.path() / "elsewhere");
  link("results", "elsewhere", 4242);
  link("kept", t.file("elsewhere"), 0);
  for (const char* name : {"results/eta.txt", "theirs/../results/eta.txt", "kept/../results/x"}) {
    SCOPED_TRACE(name);
    OutFile f(t.file(name), WriteMode::append);
    EXPECT_FALSE(f.is_open());
    ASSERT_TRUE(f.refused());
    EXPECT_EQ(f.refused()->link, t.file("results"));
    EXPECT_EQ(f.refused()->owner, 4242);
    EXPECT_EQ(f.refused()->resolved, t.file("elsewhere"));
    EXPECT_EQ(foreign_link_lines(*f.refused(), "The result file", t.file(name)).back(),
              "  Name the folder by the path the link points to, " + t.file("elsewhere") +
                  ", so that the run never meets the link; or remove the link");
  }
  EXPECT_FALSE(fs::exists(t.path() / "elsewhere" / "eta.txt"));
  EXPECT_FALSE(foreign_link(t.file("kept/eta.txt")));
  EXPECT_FALSE(foreign_link("results-not-made/eta.txt"));
  EXPECT_EQ(read_file(t.file("mine.txt")), "the user's own\n");  // never emptied through a link
  EXPECT_EQ(user_text(0), "root (user id 0)");
}

// A link is refused only where someone other than the user and the folder's owner can change it:
// it belongs to neither of them nor to root, and the folder lets group or others write it. The
// run is user 1000's, the folders user 2000's; user 3000 is a colleague.
TEST(ForeignLink, FollowsWhatOnlyTheUserRootOrTheFolderOwnerCanChange) {
  struct Case {
    const char* what;
    long link_owner;
    long folder_mode;
    bool followed;
  };
  const Case cases[] = {
      {"the user's own, in a folder all can write", 1000, 0777, true},
      {"root's, in the user's home folder", 0, 0755, true},
      {"root's, in a project folder its group writes", 0, 02775, true},
      {"root's, in a sticky folder all can write", 0, 01777, true},
      {"the folder owner's, in a folder all can write", 2000, 0777, true},
      {"a colleague's, in a folder only its owner writes", 3000, 0755, true},
      {"a colleague's, in a sticky folder only its owner writes", 3000, 01755, true},
      {"a colleague's, in a folder none but its owner may even read", 3000, 0700, true},
      {"a colleague's, in a folder all can write", 3000, 0777, false},
      {"a colleague's, in a sticky folder all can write", 3000, 01777, false},
      {"a colleague's, in a folder its group writes", 3000, 02775, false},
      {"a colleague's, in a folder others but not its group write", 3000, 0757, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(link_followed(1000, c.link_owner, 2000, c.folder_mode), c.followed);
  }
  // A folder that cannot be looked at leaves only the user's own links and root's.
  EXPECT_TRUE(link_followed(1000, 1000, -1, -1));
  EXPECT_TRUE(link_followed(1000, 0, -1, -1));
  EXPECT_FALSE(link_followed(1000, 3000, -1, -1));
  EXPECT_FALSE(link_followed(1000, 2000, 2000, -1));
}

// The same rule on real folders and links, as root makes them: a colleague's link is followed in
// a folder of mode 0755 and refused once the folder's group can write it; root's link is followed
// in any folder.
TEST(ForeignLink, TheFoldersModeAndOwnerDecideOnDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users are made by root";
  TempDir t;
  fs::create_directories(t.path() / "store");
  const auto folder = [&](const std::string& name, mode_t mode) {
    fs::create_directories(t.path() / name);
    ASSERT_EQ(::chown(t.file(name).c_str(), 4242, 0), 0);
    ASSERT_EQ(::chmod(t.file(name).c_str(), mode), 0);
  };
  const auto link = [&](const std::string& name, uid_t owner) {
    fs::create_symlink(t.file("store"), t.path() / name);
    ASSERT_EQ(::lchown(t.file(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  folder("lead", 0755);
  link("lead/case", 4343);
  folder("shared", 02775);
  link("shared/case", 4343);
  link("shared/root", 0);
  EXPECT_FALSE(foreign_link(t.file("lead/case/eta.txt")));
  EXPECT_FALSE(foreign_link(t.file("shared/root/eta.txt")));
  const auto refused = foreign_link(t.file("shared/case/eta.txt"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->link, t.file("shared/case"));
  EXPECT_EQ(refused->owner, 4343);
  EXPECT_EQ(refused->folder_owner, 4242);
  EXPECT_EQ(refused->folder_mode, 02775);
  EXPECT_NE(foreign_link_lines(*refused, "The result file", t.file("shared/case/eta.txt"))[2].find(
                "mode of its folder: 2775"),
            std::string::npos);
}

// A file the run will make or write where it stands: a device is taken only where the caller
// says so (a log thrown away at /dev/null), a FIFO never (the open would wait for a reader), and a
// link is asked about where it leads: a link into a folder that does not exist was passed, its
// own folder being there, and the first write failed.
TEST(CannotWrite, ADeviceWhereTakenAndWhereALinkLeads) {
  TempDir t;
  ASSERT_EQ(::mkfifo(t.file("pipe").c_str(), 0600), 0);
  fs::create_directories(t.path() / "folder");
  fs::create_directories(t.path() / "logs");
  fs::create_symlink("sub/gate.log", t.path() / "dangling.log");
  fs::create_symlink("logs/../dangling.log", t.path() / "chain.log");
  fs::create_symlink(t.file("logs/weir.log"), t.path() / "made.log");
  fs::create_symlink("/dev/null", t.path() / "null.log");
  const struct {
    std::string file;
    Devices devices;
    std::string why;  // "" when it can be written
  } cases[] = {
      {"/dev/null", Devices::taken, ""},
      {"/dev/null", Devices::refused, "it is not a regular file"},
      {t.file("null.log"), Devices::taken, ""},
      {t.file("pipe"), Devices::taken, "it is neither a regular file nor a device"},
      {t.file("pipe"), Devices::refused, "it is not a regular file"},
      {t.file("folder"), Devices::taken, "it is neither a regular file nor a device"},
      {t.file("dangling.log"), Devices::taken, "its folder does not exist: " + t.file("sub")},
      // The dangling link's target is taken from its own folder, as the kernel takes it.
      {t.file("chain.log"), Devices::refused,
       "its folder does not exist: " + t.file("logs/../sub")},
      {t.file("made.log"), Devices::refused, ""},
      {t.file("new.log"), Devices::refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(cannot_write(c.file, nullptr, c.devices), c.why);
  }
  EXPECT_EQ(link_destination(t.file("chain.log")), t.file("logs/../sub/gate.log"));
  EXPECT_EQ(link_destination(t.file("new.log")), t.file("new.log"));
  EXPECT_TRUE(is_device(t.file("null.log")));
  EXPECT_FALSE(is_device(t.file("pipe")));
  EXPECT_FALSE(is_device(t.file("made.log")));
}

// The effective user for the scope: root looks at the links as the run's user would.
struct AsUser {
  explicit AsUser(uid_t uid) : was(::geteuid()), ok(::seteuid(uid) == 0) {}
  ~AsUser() {
    if (ok) {
      EXPECT_EQ(::seteuid(was), 0);
    }
  }
  uid_t was;
  bool ok;
};

// At the name of a file the run opens (to add to it or cut it), a link is followed only when it is
// the user's own: in a folder that others can write, root's links and the folder owner's can be
// renamed to that name as any file can, and a colleague's folder put in place of the user's holds
// links of its owner. A file written whole replaces the link, and keeps the folders' rule; so do
// the folders on the way. The user is 65534 ("nobody"), the folders 4242's, a colleague 4343;
// root makes the links and gives them away.
TEST(ForeignLink, AtTheNameOfAFileOpenedOnlyTheUsersOwnLinkIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users are made by root";
  constexpr uid_t kUser = 65534, kFolderOwner = 4242, kColleague = 4343;
  TempDir t;
  fs::permissions(t.path(), fs::perms(0755));
  const auto folder = [&](const std::string& name, uid_t owner, mode_t mode) {
    fs::create_directories(t.path() / name);
    ASSERT_EQ(::chown(t.file(name).c_str(), owner, 0), 0);
    ASSERT_EQ(::chmod(t.file(name).c_str(), mode), 0);
  };
  const auto link = [&](const std::string& name, const std::string& to, uid_t owner) {
    fs::create_symlink(to, t.path() / name);
    ASSERT_EQ(::lchown(t.file(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  folder("own", kUser, 0755);
  t.write("own/eta.txt", "the user's own\n");
  folder("home", kUser, 0755);
  folder("lead", kFolderOwner, 0755);
  folder("project", kFolderOwner, 02775);
  folder("open", kFolderOwner, 01777);
  const struct {
    const char* name;  // a link to own/eta.txt, of `owner`
    uid_t owner;
    bool opened;    // followed where the file is opened
    bool replaced;  // followed where the file is written whole
  } cases[] = {
      {"home/users.txt", kUser, true, true},
      {"home/roots.txt", 0, false, true},
      {"home/colleagues.txt", kColleague, false, true},
      {"lead/roots.txt", 0, false, true},
      {"lead/owners.txt", kFolderOwner, false, true},
      {"lead/colleagues.txt", kColleague, false, true},
      {"project/users.txt", kUser, true, true},
      {"project/roots.txt", 0, false, true},
      {"project/owners.txt", kFolderOwner, false, true},
      {"project/colleagues.txt", kColleague, false, false},
      {"open/roots.txt", 0, false, true},
      {"open/colleagues.txt", kColleague, false, false},
  };
  for (const auto& c : cases) link(c.name, t.file("own/eta.txt"), c.owner);
  // A chain: the user's own link to root's link in the project folder.
  link("home/chain.txt", t.file("project/roots.txt"), kUser);
  // Root's link as a folder on the way, in the project folder: followed, opened or not.
  link("project/disk", t.file("own"), 0);
  AsUser as(kUser);
  ASSERT_TRUE(as.ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opened = foreign_link(t.file(c.name), AtName::opened);
    EXPECT_EQ(!opened, c.opened);
    EXPECT_EQ(!foreign_link(t.file(c.name), AtName::replaced), c.replaced);
    if (!opened) continue;
    EXPECT_EQ(opened->link, t.file(c.name));
    EXPECT_EQ(opened->owner, c.owner);
    EXPECT_TRUE(opened->at_name);
    EXPECT_TRUE(opened->own_name);
    // The refusal says why, and the way out names the file the link points to.
    const auto lines = foreign_link_lines(*opened, "The result file", t.file(c.name));
    EXPECT_EQ(lines.front(), "The result file is a link of another user: " + t.file(c.name));
    EXPECT_NE(lines[3].find("at its name it follows the user's own link alone"), std::string::npos)
        << lines[3];
    EXPECT_EQ(lines.back(), "  Name the file by the path the link points to, " +
                                t.file("own/eta.txt") +
                                ", so that the run never meets the link; or remove the link");
    // The open refuses it too, and writes nothing.
    OutFile f(t.file(c.name), WriteMode::append);
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(f.refused());
  }
  const auto chain = foreign_link(t.file("home/chain.txt"), AtName::opened);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->link, t.file("project/roots.txt"));
  EXPECT_EQ(chain->owner, 0);
  EXPECT_TRUE(chain->at_name);
  EXPECT_FALSE(chain->own_name);
  EXPECT_EQ(foreign_link_lines(*chain, "The result file", t.file("home/chain.txt")).front(),
            "The result file leads through a link of another user: " + t.file("home/chain.txt"));
  // The file's own name however it is spelt (a result path taken from the control file's folder).
  const std::string spelt = t.file("lead/../project/roots.txt");
  const auto roots = foreign_link(spelt, AtName::opened);
  ASSERT_TRUE(roots);
  EXPECT_EQ(roots->link, t.file("project/roots.txt"));
  EXPECT_EQ(foreign_link_lines(*roots, "The result file", spelt).front(),
            "The result file is a link of another user: " + spelt);
  EXPECT_FALSE(foreign_link(t.file("home/chain.txt"), AtName::replaced));
  EXPECT_FALSE(foreign_link(t.file("project/disk/eta.txt"), AtName::opened));
  EXPECT_FALSE(foreign_link(t.file("project/disk/new.txt"), AtName::opened));
  EXPECT_EQ(read_file(t.file("own/eta.txt")), "the user's own\n");
}

}  // namespace
}  // namespace kav
