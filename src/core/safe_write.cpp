#include "core/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

namespace kav {

namespace {

constexpr std::string_view kTempSuffix = ".partial";
constexpr size_t kRandomChars = 12;
// 32 letters and digits: five random bits each, sixty in a name.
constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuv";

std::string folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Random bytes from the kernel; std::random_device (which reads the same source) where the call
// is missing.
void random_bytes(unsigned char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(p + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      std::random_device rd;
      for (; got < n; ++got) p[got] = static_cast<unsigned char>(rd());
    }
  }
}

std::string fresh_temp_name(const std::string& destination) {
  unsigned char bytes[kRandomChars];
  random_bytes(bytes, sizeof bytes);
  std::string name = destination + ".";
  for (unsigned char b : bytes) name += kAlphabet[b & 31u];
  return name + std::string(kTempSuffix);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// ---- Links of other users ----

bool link_followed(long me, long link_owner, long folder_owner, long folder_mode) {
  if (link_owner == me || link_owner == 0) return true;
  if (folder_owner < 0 || folder_mode < 0) return false;
  // Only the folder's owner (and root, who can write any file anyway) can put a link in a folder
  // that gives no write to group or others, or replace one there.
  return link_owner == folder_owner || (folder_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<ForeignLink> foreign_link(const std::string& path, AtName at_name) {
  const uid_t me = geteuid();
  // The name is walked a component at a time, as the kernel resolves it: a folder on the way
  // that is a link counts as the file's own name does, and a link's target takes its place.
  std::vector<std::string> todo;  // the components still to walk, the next last
  const auto push = [&todo](const std::string& p) {
    std::vector<std::string> parts;
    for (size_t from = 0; from <= p.size();) {
      const size_t to = std::min(p.find('/', from), p.size());
      const std::string c = p.substr(from, to - from);
      if (!c.empty() && c != ".") parts.push_back(c);
      from = to + 1;
    }
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
  };
  // What is walked so far, with every link replaced by its target: "" is the working folder.
  std::string base = !path.empty() && path[0] == '/' ? "/" : "";
  const auto join = [](const std::string& b, const std::string& c) {
    return b.empty() ? c : b == "/" ? "/" + c : b + "/" + c;
  };
  push(path);
  bool chained = false;  // the last name is one of a link's target, not the file's own
  // The kernel follows at most 40 links in a name; past that the open fails by itself.
  for (int links = 0; !todo.empty();) {
    const std::string c = todo.back();
    todo.pop_back();
    if (c == "..") {
      // `base` holds no link, so its parent is the text before its last component.
      const size_t cut = base.rfind('/');
      if (base.empty() || base == ".." || base.ends_with("/.."))
        base = join(base, "..");
      else if (base != "/")
        base = cut == std::string::npos ? "" : cut == 0 ? "/" : base.substr(0, cut);
      continue;
    }
    const std::string at = join(base, c);
    struct stat l {};
    if (::lstat(at.c_str(), &l) != 0 || !S_ISLNK(l.st_mode)) {
      base = at;  // a folder, a file, or a name not made yet
      continue;
    }
    if (++links > 40) return std::nullopt;
    const std::string folder = base.empty() ? "." : base;
    struct stat f {};
    const bool folder_known = ::stat(folder.c_str(), &f) == 0;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const long folder_owner = folder_known ? static_cast<long>(f.st_uid) : -1L;
    const long folder_mode = folder_known ? static_cast<long>(f.st_mode & 07777) : -1L;
    // The file's own name, or the last name of a link's target: where the run opens the file,
    // whoever can write the folder can rename or replace what it holds there, root's links and
    // the folder owner's among them, so only the user's own link is followed.
    const bool own_only = at_name == AtName::opened && todo.empty();
    const bool followed = own_only
                              ? l.st_uid == me
                              : link_followed(static_cast<long>(me), static_cast<long>(l.st_uid),
                                              folder_owner, folder_mode);
    if (!followed) {
      std::error_code ec;
      std::filesystem::path to(target);
      if (to.is_relative()) to = std::filesystem::path(folder) / to;
      const std::filesystem::path whole = std::filesystem::absolute(to, ec);
      return ForeignLink{at,
                         target,
                         (ec ? to : whole).lexically_normal().string(),
                         static_cast<long>(l.st_uid),
                         folder_owner,
                         folder_mode,
                         own_only,
                         todo.empty() && !chained};
    }
    // The target is walked in the link's place: a relative one from the link's folder.
    chained = chained || todo.empty();
    if (!target.empty() && target[0] == '/') base = "/";
    push(target);
  }
  return std::nullopt;
}

std::string user_text(long uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  const std::string id = "user id " + std::to_string(uid);
  if (uid >= 0 &&
      getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0')
    return std::string(found->pw_name) + " (" + id + ")";
  return id;
}

std::vector<std::string> foreign_link_lines(const ForeignLink& l, const std::string& what,
                                            const std::string& file) {
  std::vector<std::string> lines;
  const bool named = l.link == file || l.own_name;
  if (named)
    lines.push_back(what + " is a link of another user: " + file);
  else
    lines.push_back(what + " leads through a link of another user: " + file);
  lines.push_back("  Link: " + l.link + " -> " + l.target);
  char mode[32] = "not known";
  if (l.folder_mode >= 0) std::snprintf(mode, sizeof mode, "%04lo", l.folder_mode);
  lines.push_back("  Owner of the link: " + user_text(l.owner) + "; owner of its folder: " +
                  (l.folder_owner >= 0 ? user_text(l.folder_owner) : std::string("not known")) +
                  "; mode of its folder: " + mode);
  if (l.at_name) {
    lines.push_back(
        "  The run adds to this file or cuts it: at its name it follows the user's own link "
        "alone, for whoever can write a folder can rename what it holds, and a renamed link keeps "
        "its owner (root's and the folder owner's links too)");
    lines.push_back("  Name the file by the path the link points to, " + l.resolved +
                    ", so that the run never meets the link; or remove the link");
    return lines;
  }
  lines.push_back(
      "  The run follows a link of another user only where it is root's or the folder owner's, "
      "or where no one but the folder's owner can write the folder: here others can change it, "
      "and lead the writes to any file");
  if (named)
    lines.push_back("  Name the file by the path the link points to, " + l.resolved +
                    ", so that the run never meets the link; or remove the link, or give the "
                    "file another name");
  else
    lines.push_back("  Name the folder by the path the link points to, " + l.resolved +
                    ", so that the run never meets the link; or remove the link");
  return lines;
}

// ---- A file added to or written in place ----

int open_for_writing(const std::string& path, WriteMode mode,
                     std::optional<ForeignLink>& refused) {
  // A folder of the name that is another user's link: O_NOFOLLOW guards the last component only.
  refused = foreign_link(path);
  if (refused) {
    errno = EPERM;
    return -1;
  }
  int flags = O_CLOEXEC | O_NOCTTY | (mode == WriteMode::in_place ? O_RDWR : O_WRONLY);
  if (mode == WriteMode::append) flags |= O_APPEND;
  // A name that is no link is opened as it stands: a link planted meanwhile fails the open.
  int fd = ::open(path.c_str(),
                  flags | O_CREAT | O_NOFOLLOW | (mode == WriteMode::truncate ? O_TRUNC : 0), 0666);
  if (fd >= 0 || errno != ELOOP) return fd;
  // A link. A link swapped for another between the look and the open is seen after the open:
  // the look is made again a few times before the run gives up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    refused = foreign_link(path);
    if (refused) {
      errno = EPERM;
      return -1;
    }
    fd = ::open(path.c_str(), flags);
    // A link of the user's own to a file not made yet (results kept on another disk).
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), flags | O_CREAT, 0666);
    if (fd < 0) return -1;
    struct stat opened {}, named {};
    refused = foreign_link(path);
    const bool same = !refused && ::fstat(fd, &opened) == 0 &&
                      ::stat(path.c_str(), &named) == 0 && same_file(opened, named);
    if (same) {
      if (mode == WriteMode::truncate && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
      }
      return fd;
    }
    ::close(fd);
    if (refused) {
      errno = EPERM;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

std::string link_destination(const std::string& path) {
  std::string at = path;
  // As many links as the kernel follows in a name.
  for (int links = 0; links < 40; ++links) {
    struct stat l {};
    if (::lstat(at.c_str(), &l) != 0 || !S_ISLNK(l.st_mode)) break;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0) break;
    target.resize(static_cast<size_t>(n));
    const std::filesystem::path to(target);
    at = (to.is_absolute() ? to : std::filesystem::path(at).parent_path() / to).string();
  }
  return at;
}

bool is_device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string cannot_write(const std::string& file, bool* denied, Devices devices) {
  namespace fs = std::filesystem;
  if (denied != nullptr) *denied = false;
  // A link of the user's leads the writes elsewhere: where it leads is what is asked about.
  const fs::path p(link_destination(file));
  std::error_code ec;
  if (fs::exists(p, ec)) {
    // A device that takes writes and keeps nothing (/dev/null); a FIFO would block the run.
    if (devices == Devices::taken && is_device(p.string())) {
      if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0) return {};
      return "it is a device this user cannot write: " + std::string(std::strerror(errno));
    }
    if (!fs::is_regular_file(p, ec))
      return devices == Devices::taken ? "it is neither a regular file nor a device"
                                       : "it is not a regular file";
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0) return {};
    if (denied != nullptr) *denied = true;
    return std::strerror(errno);
  }
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) return "its folder does not exist: " + dir.string();
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "its folder cannot be written: " + std::string(std::strerror(errno));
  return {};
}

FdStreamBuf::~FdStreamBuf() {
  if (fd_ >= 0) {
    drain();
    ::close(fd_);
  }
}

void FdStreamBuf::attach(int fd) {
  fd_ = fd;
  error_ = 0;
  if (!buf_) buf_.reset(new char[kBufferSize]);
  setp(buf_.get(), buf_.get() + kBufferSize);
}

bool FdStreamBuf::write_all(const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error_ = w < 0 ? errno : EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Writes what is buffered. After a failed write nothing more is written: the file would hold
// later records after a gap.
bool FdStreamBuf::drain() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  if (buf_) setp(buf_.get(), buf_.get() + kBufferSize);
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ != 0) return false;
  return write_all(buf_.get(), n);
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  if (n <= epptr() - pptr()) {
    std::memcpy(pptr(), s, static_cast<size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  if (!drain()) return 0;
  if (static_cast<size_t>(n) >= kBufferSize) return write_all(s, static_cast<size_t>(n)) ? n : 0;
  std::memcpy(pptr(), s, static_cast<size_t>(n));
  pbump(static_cast<int>(n));
  return n;
}

int FdStreamBuf::sync() {
  return drain() ? 0 : -1;
}

bool FdStreamBuf::close() {
  if (fd_ < 0) return error_ == 0;
  bool ok = drain();
  if (::close(fd_) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  fd_ = -1;
  setp(nullptr, nullptr);
  return ok;
}

OutFile::OutFile(std::string path, WriteMode mode) : std::ostream(nullptr), path_(std::move(path)) {
  const int fd = open_for_writing(path_, mode, refused_);
  if (fd < 0) {
    open_error_ = errno != 0 ? errno : EIO;
    setstate(std::ios::badbit);
    return;
  }
  buf_.attach(fd);
  rdbuf(&buf_);
}

OutFile::~OutFile() {
  buf_.close();
}

bool OutFile::truncate(long long size) {
  flush();
  if (!is_open() || !*this) return false;
  if (::ftruncate(buf_.fd(), static_cast<off_t>(size)) != 0 ||
      ::lseek(buf_.fd(), static_cast<off_t>(size), SEEK_SET) < 0) {
    open_error_ = errno;
    setstate(std::ios::badbit);
    return false;
  }
  return true;
}

bool OutFile::close() {
  if (!is_open()) return false;
  flush();
  const bool ok = buf_.close() && !fail();
  if (!ok) setstate(std::ios::badbit);
  return ok;
}

// ---- A file written whole under a temporary name ----

TempFile::TempFile(std::string destination) : destination_(std::move(destination)) {}

TempFile::~TempFile() {
  buf_.close();
  if (!committed_ && !name_.empty()) ::unlink(name_.c_str());
}

namespace {

// Offers `make` fresh names beside `destination` until it makes a file under one: a name that
// something stands under already is passed over, and so is one that `make` finds taken (EEXIST)
// between the look and the make. `name` is left set to the name of a failed make, which may have
// left a file to remove; errno then says why.
bool offer_names(const std::string& destination,
                 const std::function<bool(const std::string&)>& make, std::string& name) {
  for (int k = 0; k < 16; ++k) {
    const std::string n = fresh_temp_name(destination);
    struct stat st {};
    if (::lstat(n.c_str(), &st) == 0) continue;
    name = n;
    errno = 0;
    if (make(n)) return true;
    if (errno != EEXIST) {
      if (errno == 0) errno = EIO;
      return false;
    }
    name.clear();
  }
  errno = EEXIST;
  return false;
}

}  // namespace

int create_temp_file(const std::string& destination, std::string& name, unsigned mode) {
  int fd = -1;
  const bool made = offer_names(
      destination,
      [&](const std::string& n) {
        fd = ::open(n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(mode));
        return fd >= 0;
      },
      name);
  if (!made) {
    // Nothing was made under it.
    name.clear();
    return -1;
  }
  return fd;
}

bool TempFile::create_with(const std::function<bool(const std::string& name)>& make) {
  if (offer_names(destination_, make, name_)) return true;
  why_ = std::strerror(errno);
  return false;
}

bool TempFile::create() {
  const int fd = create_temp_file(destination_, name_);
  if (fd < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  buf_.attach(fd);
  out_.rdbuf(&buf_);
  return true;
}

std::string TempFile::commit() {
  if (name_.empty()) return why_.empty() ? std::string("no temporary file was made") : why_;
  if (buf_.fd() >= 0) {
    out_.flush();
    const bool written = !out_.fail();
    if (!buf_.close() || !written) {
      why_ = std::strerror(buf_.error() != 0 ? buf_.error() : EIO);
      return why_;
    }
  }
  if (::rename(name_.c_str(), destination_.c_str()) != 0) {
    why_ = std::strerror(errno);
    return why_;
  }
  committed_ = true;
  return {};
}

std::string replace_file(const std::string& destination, std::string_view bytes) {
  TempFile t(destination);
  if (!t.create()) return t.why();
  t.out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return t.commit();
}

std::string temp_file_destination(const std::string& name) {
  const size_t tail = 1 + kRandomChars + kTempSuffix.size();
  if (name.size() <= tail || !name.ends_with(kTempSuffix)) return {};
  const size_t dot = name.size() - tail;
  if (name[dot] != '.') return {};
  for (size_t k = dot + 1; k < dot + 1 + kRandomChars; ++k)
    if (kAlphabet.find(name[k]) == std::string_view::npos) return {};
  return name.substr(0, dot);
}

void remove_stale_temp_files(const std::string& destination) {
  const std::string folder = folder_of(destination);
  const std::string base = std::filesystem::path(destination).filename().string();
  if (base.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
        temp_file_destination(name) == base)
      stale.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& f : stale) {
    struct stat st {};
    if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(f.c_str());
  }
}

}  // namespace kav
