#pragma once
// What the grid's readers of model data files share: paths cut into groups, a file that is
// closed on every way out (a fatal error throws), and the messages that name the file and the
// dataset that failed.
#include <string>
#include <string_view>

#include "kora/kora.h"
#include "core/diag.h"

namespace kav {

// The group of a path inside a model data file: the path up to and including its first or its
// last "/". A path without one lies in the root group, "/".
std::string kora_group_first(std::string_view path);
std::string kora_group_last(std::string_view path);

// Why the library refused: a short text for a status code.
std::string kora_status_text(kr_status st);

// A model data file open for reading. Closing the file closes every group opened in it.
class KoraReadFile {
 public:
  explicit KoraReadFile(const std::string& name) { kr_open_file(name, true, id_, status_); }
  ~KoraReadFile() {
    if (status_ >= 0) kr_close_file(id_);
  }
  KoraReadFile(const KoraReadFile&) = delete;
  KoraReadFile& operator=(const KoraReadFile&) = delete;

  bool ok() const { return status_ >= 0; }
  kr_status status() const { return status_; }
  kora_id id() const { return id_; }

 private:
  kora_id id_ = -1;
  kr_status status_ = kr_failed;
};

// The fatal errors of a grid file: one that cannot be opened as a model data file, and a group
// or dataset in it that cannot be read.
[[noreturn]] void kora_file_error(Diag& d, const std::string& file, kr_status st);
[[noreturn]] void kora_dataset_error(Diag& d, const std::string& file, const std::string& dataset,
                                     kr_status st);

// The lines of a failure that names the file and the dataset, for errors and warnings alike.
Lines kora_failure_lines(const std::string& first, const std::string& file,
                         const std::string& dataset, kr_status st);

}  // namespace kav
