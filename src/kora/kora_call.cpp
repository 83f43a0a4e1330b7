// The call layer's pieces that are not the adapter itself: the significant part of a name, and
// the cores of the forms that differ from their operation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kora/kora.h"

namespace kav {

namespace call_layer {

// Only the space character counts as a blank, so a trailing tab stays. "name  " gives "name", and
// an empty or all-space text makes find_last_not_of return npos and so yields an empty string.
std::string significant(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

}  // namespace call_layer

namespace call_shim {

namespace {

// Narrows each double to float through the vector's range constructor. An n of zero or less gives
// an empty vector, and the core still receives that n along with the vector's data().
std::vector<float> to_float(int n, const double* values) {
  return n > 0 ? std::vector<float>(values, values + n) : std::vector<float>{};
}

// Writes one entry per byte of b, so flags must hold at least as many entries as the buffer the
// core filled; a byte of 2 or 255 becomes 1.
void widen(const std::vector<unsigned char>& b, std::int32_t* flags) {
  for (std::size_t i = 0; i < b.size(); ++i) flags[i] = b[i] != 0 ? 1 : 0;
}

}  // namespace

kr_status write_property_float(kora_id loc, const char* name, int n, const double* values,
                               int compression) {
  const auto v = to_float(n, values);
  return kr_write_property_float(loc, name, n, v.data(), compression);
}

kr_status write_scalar_timestep(kora_id group_id, double time, int n, const double* values) {
  const auto v = to_float(n, values);
  return kr_write_scalar_timestep(group_id, time, n, v.data());
}

kr_status write_vector_timestep(kora_id group_id, double time, int n, int c, const double* values) {
  // The values are n entries of c components each: n = 3 and c = 2 convert 6 doubles, while a
  // non-positive n or c converts none.
  const auto v = to_float(n > 0 && c > 0 ? n * c : 0, values);
  return kr_write_vector_timestep(group_id, time, n, c, v.data());
}

kr_status write_property_string(kora_id loc, const char* name, const char* text) {
  // The Form hands text in as its significant copy, so strlen measures it without trailing blanks:
  // "ab  " passes length 2.
  return kr_write_property_string(loc, name, 1, static_cast<int>(std::strlen(text)), text);
}

kr_status read_active_timestep(kora_id group_id, int t, int n, std::int32_t* flags) {
  std::vector<unsigned char> b(static_cast<std::size_t>(std::max(n, 0)), 0);
  const kr_status st = kr_read_active_timestep(group_id, t, n, b.data());
  if (st >= 0) widen(b, flags);
  return st;
}

kr_status read_active_values_at_index(kora_id group_id, int k, int t, int m, std::int32_t* flags) {
  std::vector<unsigned char> b(static_cast<std::size_t>(std::max(m, 0)), 0);
  const kr_status st = kr_read_active_values_at_index(group_id, k, t, m, b.data());
  if (st >= 0) widen(b, flags);
  return st;
}

std::string pack_fields(int count, const std::string& fields, int length) {
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  const auto len = static_cast<std::size_t>(std::max(length, 0));
  std::string packed(n * (len + 1), '\0');
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i * len;
    if (from < fields.size())
      fields.copy(packed.data() + i * (len + 1), std::min(len, fields.size() - from), from);
  }
  return packed;
}

kr_status write_enum_names(kora_id xsec, int j, int count, const std::string& fields, int length) {
  if (count < 0 || length < 0) return kr_bad_selection;
  return kr_write_enum_names(xsec, j, count, length, pack_fields(count, fields, length).c_str());
}

}  // namespace call_shim

}  // namespace kav
