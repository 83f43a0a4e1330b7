// Cutting a text result file in place at a continuation: the file is read a buffer at a time and
// cut where its first record later than the hot-start time begins, so that neither memory nor
// disk grows with its size, and the file stays the file it was (its inode, so its mode, its group
// and a link that leads to it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_guard.h"
#include "output/text_file_internal.h"

namespace kav {

namespace {

constexpr size_t kBuffer = 1 << 16;
constexpr size_t kHead = 4096;  // the bytes of a line kept: far more than a time or a keyword

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\0';
}

}  // namespace

TextLines::TextLines(const std::string& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), buf_(kBuffer) {}

TextLines::~TextLines() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextLines::fill() {
  at_ += len_;
  pos_ = len_ = 0;
  if (fd_ < 0) return false;
  ssize_t n = -1;
  do {
    n = ::pread(fd_, buf_.data(), buf_.size(), static_cast<off_t>(at_));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  len_ = static_cast<size_t>(n);
  return true;
}

void TextLines::seek(std::uint64_t at) {
  if (at >= at_ && at <= at_ + len_) {
    pos_ = static_cast<size_t>(at - at_);
    return;
  }
  at_ = at;
  pos_ = len_ = 0;
}

bool TextLines::next(TextLine& l) {
  l.begin = at_ + pos_;
  l.head.clear();
  l.indented = l.ended = false;
  bool any = false, started = false, beyond = false;
  for (;;) {
    if (pos_ == len_ && !fill()) break;
    any = true;
    const char* p = buf_.data() + pos_;
    const char* e = buf_.data() + len_;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
    const char* stop = nl != nullptr ? nl : e;
    const char* q = p;
    if (!started) {
      while (q < stop && (*q == ' ' || *q == '\t')) ++q;
      l.indented = l.indented || q > p;
      started = q < stop;
    }
    // The first bytes of the line taken at once; of the rest, only whether it holds more than
    // blanks.
    const size_t take = std::min(static_cast<size_t>(stop - q), kHead - l.head.size());
    l.head.append(q, take);
    if (!beyond) beyond = std::find_if_not(q + take, stop, blank) != stop;
    pos_ = static_cast<size_t>(stop - buf_.data());
    if (nl != nullptr) {
      ++pos_;
      l.ended = true;
      break;
    }
  }
  if (!any) return false;
  l.end = at_ + pos_;
  l.whole = !beyond;
  if (l.whole)
    while (!l.head.empty() && blank(l.head.back())) l.head.pop_back();
  return true;
}

std::string TextLines::bytes(const TextLine& l) const {
  std::string t(static_cast<size_t>(l.end - l.begin), '\0');
  size_t done = 0;
  while (done < t.size()) {
    const ssize_t n = ::pread(fd_, t.data() + done, t.size() - done,
                              static_cast<off_t>(l.begin + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  t.resize(done);
  if (!l.ended) t += '\n';
  return t;
}

bool last_text_line(const std::string& file, TextLine& l) {
  TextLines in(file);
  if (!in.is_open()) return false;
  struct stat st {};
  if (::fstat(in.fd(), &st) != 0) return false;
  // Back from the end over the blank lines, then to the start of the line that ends there.
  std::uint64_t end = static_cast<std::uint64_t>(st.st_size), begin = 0;
  bool found = false, started = false;
  char buf[4096];
  while (end > 0 && !found) {
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(end, sizeof buf));
    const std::uint64_t from = end - n;
    if (::pread(in.fd(), buf, n, static_cast<off_t>(from)) != static_cast<ssize_t>(n)) return false;
    for (size_t k = n; k-- > 0;) {
      if (!started) {
        started = !(blank(buf[k]) || buf[k] == '\n');
        continue;
      }
      if (buf[k] == '\n') {
        begin = from + k + 1;
        found = true;
        break;
      }
    }
    end = from;
  }
  if (!started) return false;
  in.seek(begin);
  return in.next(l);
}

void trim_time_records(const std::string& file, double limit, size_t per_record,
                       const std::function<bool(const TextLine&)>& other, Diag& d) {
  TextLines in(file);
  if (!in.is_open()) return;
  TextLine l;
  bool cut = false;
  std::uint64_t at = 0;
  std::string carried;
  // A kill in the middle of a write leaves the file's last line without its line end: that line
  // goes, with the record written after the limit that it begins or stands in, and so does a
  // record that the end of the file leaves with fewer lines than it has. Where nothing later is
  // cut, the file is cut where they begin.
  const auto drop_from = [&](std::uint64_t begin) {
    if (cut) return;
    cut = true;
    at = begin;
  };
  while (in.next(l)) {
    if (other(l)) {
      if (!l.ended)
        drop_from(l.begin);
      else if (cut)
        carried += in.bytes(l);
      continue;
    }
    // A record and the lines it runs on over go or stay with the time on its first line.
    const std::uint64_t begin = l.begin;
    const size_t carried_before = carried.size();
    const bool keep = !(record_time(l.head) > limit);
    if (!keep) drop_from(begin);
    size_t n = 0;
    for (;;) {
      if (keep && cut) carried += in.bytes(l);
      if (++n == per_record || !in.next(l)) break;
    }
    if (n < per_record || !l.ended) {
      carried.resize(carried_before);
      drop_from(begin);
    }
  }
  if (cut) cut_text_file(file, at, carried, d);
}

}  // namespace kav
