#pragma once
// Writing files in folders that other users share. A name in a folder that others may write can
// be made, before the run or while it runs, a symbolic link to any file of the user's: a write
// that follows it lands in that file. So:
// - a file written whole is made under a temporary name beside it that no one can foresee,
//   created exclusively (never through a link), and renamed over its name (TempFile);
// - a file added to or written in place is opened so that another user's link at its name is
//   refused, before and after the open (OutFile, open_for_writing);
// - a link at a folder on the way to a name the run writes, or at the name of a file written
//   whole, is followed where it belongs to the user, to root or to the owner of the folder that
//   holds it, or where no one but that folder's owner can write the folder (its mode gives no
//   write to group or others): only a link that someone other than the user and the folder's
//   owner can change is refused (foreign_link). An administrator's link to a scratch disk and a
//   link in a folder that only its owner writes are followed as any name;
// - a link at the name of a file the run opens (to add to it, cut it or empty it), or at the last
//   name of such a link's chain, is followed only where it is the user's own (results kept on
//   another disk). In a folder that others can write they can rename what it holds, and a renamed
//   link keeps its owner: root's links and the folder owner's can be moved to a result's name, and
//   a folder of a colleague's own put in place of the user's holds links that are the folder
//   owner's. Nothing ordinary needs another user's link at the name of a file a run adds to.
// Temporary files are named "<name>.<12 letters and digits>.partial": a run killed while it
// wrote one leaves it, and the next run that writes <name> removes it
// (remove_stale_temp_files).
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// ---- Links of other users ----

// How the run meets what stands at a file's name: it opens the file there to add to it, cut it
// or empty it (opened), or writes a new file whole under a temporary name and renames it over the
// name, or removes what is there (replaced: a link at the name goes, and nothing is written
// through it).
enum class AtName { opened, replaced };

// A link that the run does not follow: the name asked about, or a link its chain of links
// passes through.
struct ForeignLink {
  std::string link;            // the link
  std::string target;          // what it points at, as written in it
  std::string resolved;        // the same as a whole path from the root
  long owner = -1;             // the link's owner (user id)
  long folder_owner = -1;      // the owner of the folder that holds it; -1 when not known
  long folder_mode = -1;       // that folder's mode (permission bits); -1 when not known
  // The link stands at the name of a file the run opens (or at the last name of its chain),
  // where only the user's own link is followed, whatever the folder.
  bool at_name = false;
  // The link is the file's own name, however the name was spelt (not a folder on the way, nor a
  // link further along its chain).
  bool own_name = false;
};

// Whether a link of `link_owner` in a folder of `folder_owner` with mode `folder_mode` (-1 each
// when the folder is not known) is followed by a run of user `me`: it is the user's, root's or
// the folder owner's, or only the folder's owner can write the folder (sticky or not).
bool link_followed(long me, long link_owner, long folder_owner, long folder_mode);

// The link at `path` (or on the way to its file: a folder of its name, or further along its
// chain of links) that the run does not follow for this user (the effective user id): one at a
// folder on the way that link_followed refuses; one at the file's own name (or at the last name of
// its chain) that link_followed refuses where `at_name` is `replaced`, or that is not the user's
// own where it is `opened`. None when every link on the way is followed. Nothing is opened.
std::optional<ForeignLink> foreign_link(const std::string& path, AtName at_name = AtName::opened);

// Where `path` leads once the links at its own name are followed, a chain of them too (a relative
// target taken from its link's folder): `path` itself when it is no link, and the name a link
// points at when nothing stands there. Nothing is opened and no link is judged.
std::string link_destination(const std::string& path);

// Whether `path` leads to a character device (/dev/null, a terminal): a file that keeps nothing in
// place, which no run makes, cuts or holds against another.
bool is_device(const std::string& path);

// "alice (user id 1001)", or "user id 1001" for a user id without a name.
std::string user_text(long uid);

// The lines of a refusal: `what` ("The result file") is another user's link, then the link, its
// owner and the folder's, and the advice.
std::vector<std::string> foreign_link_lines(const ForeignLink& l, const std::string& what,
                                            const std::string& file);

// ---- A file added to or written in place ----

enum class WriteMode {
  append,    // records added at the end
  truncate,  // emptied, then written
  in_place,  // read and written where it stands (nothing added nor emptied by the open)
};

// Opens `path` for writing with `mode`, making it (mode 0666 less the umask) when there is none.
// A link at the name is followed only when foreign_link allows it (AtName::opened: the user's own
// link alone at the file's name), and the open is checked after the fact: the file opened must
// still be the one the name leads to, so that a link planted between the look and the open is
// refused too. A file is emptied (truncate) only once that holds. Returns the descriptor, or -1
// with errno set; a refused link sets `refused` (errno EPERM).
int open_for_writing(const std::string& path, WriteMode mode, std::optional<ForeignLink>& refused);

// A buffered stream writing to a descriptor it owns; every write is checked, and a failed one
// leaves the stream failed with its error kept (error()).
class FdStreamBuf : public std::streambuf {
 public:
  FdStreamBuf() = default;
  ~FdStreamBuf() override;
  FdStreamBuf(const FdStreamBuf&) = delete;
  FdStreamBuf& operator=(const FdStreamBuf&) = delete;
  static constexpr size_t kBufferSize = 16384;
  void attach(int fd);
  int fd() const { return fd_; }
  // Writes what is buffered and closes the descriptor; false when a write or the close failed.
  bool close();
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool write_all(const char* p, size_t n);
  int fd_ = -1;
  int error_ = 0;
  std::unique_ptr<char[]> buf_;  // kBufferSize bytes once attached, never cleared
};

// A file opened with open_for_writing, as an output stream. A file that could not be opened
// leaves the stream failed: is_open() false, with the error (open_error()) and, for a refused
// link, the link (refused()).
class OutFile : public std::ostream {
 public:
  OutFile(std::string path, WriteMode mode);
  ~OutFile() override;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  bool is_open() const { return buf_.fd() >= 0; }
  const std::string& path() const { return path_; }
  int open_error() const { return open_error_; }
  const std::optional<ForeignLink>& refused() const { return refused_; }
  // Cuts the file to `size` bytes (in_place): records after it go.
  bool truncate(long long size);
  // Writes what is buffered and closes the file; false when a write or the close failed (errno
  // in error()).
  bool close();
  int error() const { return buf_.error() != 0 ? buf_.error() : open_error_; }

 private:
  std::string path_;
  FdStreamBuf buf_;
  int open_error_ = 0;
  std::optional<ForeignLink> refused_;
};

// Whether cannot_write takes a character device that this user may write (/dev/null: a log thrown
// away), or refuses it as it does every file that is no regular file.
enum class Devices { refused, taken };

// Why this user can neither write `file` nor make it ("" when it can): the file is no regular
// file (a device taken where `devices` says so), cannot be written (`denied` set, so that a
// caller may replace it instead), or its folder does not exist or cannot be written. A link at
// the name is followed to where it leads (link_destination), whose folder is then the one asked
// about. Asked of the effective user; nothing is made.
std::string cannot_write(const std::string& file, bool* denied = nullptr,
                         Devices devices = Devices::refused);

// ---- A file written whole under a temporary name ----

// Makes a new file beside `destination` under a fresh name that no other user can foresee
// ("<destination>.<12 random letters and digits>.partial"), exclusively and never through a link
// (O_CREAT | O_EXCL | O_NOFOLLOW), open for reading and writing, with `mode` less the umask; a name
// that is taken meanwhile is passed over for another. Returns the descriptor and sets `name`, or
// -1 with errno set.
int create_temp_file(const std::string& destination, std::string& name, unsigned mode = 0666);

// A file made under a temporary name beside `destination` and renamed over it once whole; until
// then the temporary file is removed on every way out (a fatal stop throws). A link at the
// destination is replaced by the rename, not followed.
class TempFile {
 public:
  explicit TempFile(std::string destination);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Makes the temporary file, exclusively and never through a link, mode 0666 less the umask,
  // and opens it as out(). False when it cannot be made (why()).
  bool create();
  // For a library that makes the file itself from a name: offers it names no other file has
  // until `make` says it made one (it must make it exclusively: HDF5's H5F_ACC_EXCL, O_EXCL).
  // False when it could not (why() then says only what the caller does not know: the name).
  bool create_with(const std::function<bool(const std::string& name)>& make);
  std::ostream& out() { return out_; }
  const std::string& name() const { return name_; }
  const std::string& destination() const { return destination_; }
  // Closes the stream (when create opened it), checking the writes and the close, and renames
  // the file over the destination. Empty, or why it failed (the temporary file is then removed).
  std::string commit();
  std::string why() const { return why_; }

 private:
  std::string destination_;
  std::string name_;
  FdStreamBuf buf_;
  std::ostream out_{nullptr};
  bool committed_ = false;
  std::string why_;
};

// Writes `bytes` as the whole of `destination` through a TempFile. Empty, or why it failed.
std::string replace_file(const std::string& destination, std::string_view bytes);

// The file a temporary file of TempFile stands for ("a.txt" for "a.txt.k3x9q2m7z8a1.partial");
// empty when `name` is no such name.
std::string temp_file_destination(const std::string& name);

// Removes the temporary files of `destination` that a run stopped while it wrote it left behind
// (regular files only; a link or a folder of such a name is left alone, and one that cannot be
// removed is passed over: no new name can meet it).
void remove_stale_temp_files(const std::string& destination);

}  // namespace kav
