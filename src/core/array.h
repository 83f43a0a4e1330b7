#pragma once
// One-based arrays: a(i) and a(k, i), stored contiguously with the first index fastest,
// bounds-checked when KAV_BOUNDS_CHECK is defined (Debug and sanitizer builds).
#include <algorithm>
#include <vector>

#include "core/fatal_error.h"

#ifdef KAV_BOUNDS_CHECK
// Not KAV_CHECK, whose message argument put a string on the stack of every access: a sanitizer
// gave each call a frame of its own.
#define KAV_BOUNDS(cond) \
  ((cond) ? static_cast<void>(0) : ::kav::bounds_failed(#cond, __FILE__, __LINE__))
// The checks and a sanitizer's own make an access too large for the inliner of a build optimised
// a little (a cost of 595 against its limit of 225); called, the accesses took a fifth of a run.
#define KAV_ACCESS [[gnu::always_inline]]
namespace kav {
// An index out of an array's bounds: check_failed with no message.
[[noreturn]] void bounds_failed(const char* condition, const char* file, int line);
}  // namespace kav
#else
#define KAV_BOUNDS(cond) static_cast<void>(0)
#define KAV_ACCESS
#endif

namespace kav {

template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(int n, const T& v = T{}) { resize(n, v); }

  void resize(int n, const T& v = T{}) {
    KAV_CHECK(n >= 0);
    n_ = n;
    d_.assign(static_cast<size_t>(n), v);
  }
  // Grows to n keeping the values held; new entries get v.
  void grow(int n, const T& v = T{}) {
    if (n <= n_) return;
    d_.resize(static_cast<size_t>(n), v);
    n_ = n;
  }
  void clear() {
    n_ = 0;
    d_.clear();
  }
  void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }

  KAV_ACCESS T& operator()(int i) {
    KAV_BOUNDS(i >= 1 && i <= n_);
    return d_[static_cast<size_t>(i - 1)];
  }
  KAV_ACCESS const T& operator()(int i) const {
    KAV_BOUNDS(i >= 1 && i <= n_);
    return d_[static_cast<size_t>(i - 1)];
  }

  int size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  auto begin() { return d_.begin(); }
  auto end() { return d_.end(); }
  auto begin() const { return d_.begin(); }
  auto end() const { return d_.end(); }
  std::vector<T>& vec() { return d_; }
  const std::vector<T>& vec() const { return d_; }

  bool operator==(const Array1& o) const = default;

 private:
  int n_ = 0;
  std::vector<T> d_;
};

template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(int n1, int n2, const T& v = T{}) { resize(n1, n2, v); }

  void resize(int n1, int n2, const T& v = T{}) {
    KAV_CHECK(n1 >= 0 && n2 >= 0);
    n1_ = n1;
    n2_ = n2;
    d_.assign(static_cast<size_t>(n1) * static_cast<size_t>(n2), v);
  }
  void clear() {
    n1_ = n2_ = 0;
    d_.clear();
  }
  void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }

  KAV_ACCESS T& operator()(int k, int i) {
    KAV_BOUNDS(k >= 1 && k <= n1_ && i >= 1 && i <= n2_);
    return d_[static_cast<size_t>(i - 1) * static_cast<size_t>(n1_) + static_cast<size_t>(k - 1)];
  }
  KAV_ACCESS const T& operator()(int k, int i) const {
    KAV_BOUNDS(k >= 1 && k <= n1_ && i >= 1 && i <= n2_);
    return d_[static_cast<size_t>(i - 1) * static_cast<size_t>(n1_) + static_cast<size_t>(k - 1)];
  }

  int dim1() const { return n1_; }
  int dim2() const { return n2_; }
  bool empty() const { return d_.empty(); }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  // Pointer to the n1 values of column i (all face slots of one cell).
  T* col(int i) {
    KAV_BOUNDS(i >= 1 && i <= n2_);
    return d_.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(n1_);
  }
  std::vector<T>& vec() { return d_; }
  const std::vector<T>& vec() const { return d_; }

  bool operator==(const Array2& o) const = default;

 private:
  int n1_ = 0, n2_ = 0;
  std::vector<T> d_;
};

}  // namespace kav
