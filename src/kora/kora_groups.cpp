// Typed groups ("Grouptype") and the search for the groups of one kind.
#include <algorithm>
#include <cstring>

#include "kora/kora_private.h"

namespace kav {

namespace {

// Name of the string attribute that types a group; krpCreateTypedGroup writes it and
// krpReadGroupType reads it.
constexpr const char* group_type_name = "Grouptype";

// A file nested deeper than this is taken as a loop of links, not as data.
constexpr int max_search_depth = 64;

// Splits on '/' and drops empty parts, so leading, trailing and doubled slashes vanish: "/a//b/"
// gives {"a", "b"}, and an empty path gives no parts.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

// The state of one search: the kind wanted, whether it descends into matches, and the paths of
// the matches found so far (their number and longest length give the count and the width).
struct krpGroupSearch {
  std::string kind;
  bool descend = false;
  std::vector<std::string> paths;  // as the object paths give them (from the root)
};

// Walks the links of start in name order and adds to s.paths each group whose Grouptype equals
// s.kind. Groups with no readable Grouptype are always searched into, and typed groups only when
// s.descend is set or their type is "Generic". Any failing step, including one in a nested call,
// ends the whole search.
kr_status search_groups(hid_t start, krpGroupSearch& s, int depth) {
  if (depth > max_search_depth) {
    krpAppendErrorMessage("Error in krpRecurseCountGroups. The groups are nested too deeply.");
    return kr_failed;
  }
  GroupHandle root;
  hid_t g = start;
  const H5I_type_t type = H5Iget_type(start);
  // A file id is searched from its root group, which is held in root until return; an id that is
  // neither a file nor a group is refused.
  if (type == H5I_FILE) {
    root.reset(H5Gopen2(start, "/", H5P_DEFAULT));
    if (!root.ok()) return root.status();
    g = root.get();
  } else if (type != H5I_GROUP) {
    return kr_failed;
  }
  H5G_info_t info;
  const herr_t st = H5Gget_info(g, &info);
  if (st < 0) return st;
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    // The first call, with no buffer, gives the name length; the second fills a buffer one char
    // longer for the terminator.
    const ssize_t len =
        H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (len < 0) {
      krpAppendErrorMessage(
          "Error in krpRecurseCountGroups. The length of a group's name could not be found.");
      return static_cast<kr_status>(len);
    }
    std::vector<char> name(static_cast<std::size_t>(len) + 1, '\0');
    if (H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(), name.size(),
                           H5P_DEFAULT) < 0)
      return kr_failed;
    GroupHandle member;
    {
      // Errors are silenced while opening: links that cannot be opened, or that lead to datasets
      // or other non-groups, are skipped rather than reported.
      QuietErrors quiet;
      const hid_t obj = H5Oopen(g, name.data(), H5P_DEFAULT);
      if (obj < 0) continue;
      if (H5Iget_type(obj) != H5I_GROUP) {
        H5Oclose(obj);
        continue;
      }
      member.reset(obj);
    }
    std::string kind;
    if (krpReadGroupType(member.get(), kind) < 0) {
      const kr_status r = search_groups(member.get(), s, depth + 1);
      if (r < 0) return r;
      continue;
    }
    if (kind == s.kind) {
      std::string path;
      // A match whose path cannot be found is left out of the results instead of ending the
      // search.
      if (krpGetObjectPath(member.get(), path) >= 0) s.paths.push_back(path);
    }
    if (s.descend || kind == "Generic") {
      const kr_status r = search_groups(member.get(), s, depth + 1);
      if (r < 0) return r;
    }
  }
  return 0;
}

}  // namespace

// Rebuilds the path from its non-empty parts, so "/a//b/" becomes "a/b".
std::string krpCleanPath(std::string_view path) {
  std::string clean;
  for (const auto& part : split_path(path)) {
    if (!clean.empty()) clean += '/';
    clean += part;
  }
  return clean;
}

// Opens each part of path in turn below loc and creates any that are missing; split_path drops a
// leading slash, so the path is always taken from loc. Once one part is created every later part
// is too, so created means the last group is new, and it gets Grouptype kind. An existing last
// group must already carry kind, or kr_bad_dataset is returned. Intermediate groups get no
// Grouptype. The caller owns the returned id.
hid_t krpCreateTypedGroup(hid_t loc, const char* path, const char* kind) {
  const auto parts = split_path(path);
  if (parts.empty()) return kr_failed;
  GroupHandle current;
  bool created = false;
  for (const auto& part : parts) {
    const hid_t base = current.ok() ? current.get() : loc;
    hid_t g;
    {
      QuietErrors quiet;
      g = H5Gopen2(base, part.c_str(), H5P_DEFAULT);
    }
    if (g < 0) {
      g = H5Gcreate2(base, part.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      if (g < 0) return g;
      created = true;
    }
    current.reset(g);
  }
  if (created) {
    const kr_status st = krpWriteAttString(current.get(), group_type_name, kind);
    if (st < 0) return st;
  } else {
    std::string found;
    const kr_status st = krpReadGroupType(current.get(), found);
    if (st < 0) return st;
    if (found != kind) return kr_bad_dataset;
  }
  return current.release();
}

// Opens path as it is, without checking its type; only when it cannot be opened is it made by
// krpCreateTypedGroup with type PROPERTIES, which also creates missing intermediate groups. The
// result is both returned and left in group_id, negative on failure.
hid_t krpOpenOrCreatePropertyGroup(hid_t loc, const char* path, hid_t& group_id) {
  {
    QuietErrors quiet;
    group_id = H5Gopen2(loc, path, H5P_DEFAULT);
  }
  if (group_id < 0) group_id = krpCreateTypedGroup(loc, path, "PROPERTIES");
  return group_id;
}

kr_status krpReadGroupType(hid_t group, std::string& kind) {
  return krpReadAttString(group, group_type_name, kind);
}

// Returns false both when the group has no readable Grouptype and when it holds another kind.
bool krpIsGroupOfType(hid_t group, const char* kind) {
  std::string found;
  return krpReadGroupType(group, found) >= 0 && found == kind;
}

// H5Iget_name gives the length without the terminator; a length below 2 covers an object with no
// name (0) and the root "/" (1), and both are refused. The leading slash is cut, so "/a/b" becomes
// "a/b".
kr_status krpGetObjectPath(hid_t obj, std::string& path) {
  const ssize_t len = H5Iget_name(obj, nullptr, 0);
  if (len < 2) return kr_failed;
  std::vector<char> buf(static_cast<std::size_t>(len) + 1, '\0');
  if (H5Iget_name(obj, buf.data(), buf.size()) < 0) return kr_failed;
  path.assign(buf.data() + 1);
  return 0;
}

// width is the longest path plus one for the terminator, the slot size krpGetGroupPathsOfType
// needs: paths "a/b" and "c" give count 2 and width 4.
kr_status krpCountGroupsOfType(hid_t start, const char* kind, int& count, int& width,
                               bool descend) {
  krpGroupSearch s{kind, descend, {}};
  const kr_status st = search_groups(start, s, 0);
  if (st < 0) return st;
  count = static_cast<int>(s.paths.size());
  width = 0;
  for (const auto& p : s.paths) width = std::max(width, static_cast<int>(p.size()) + 1);
  return 1;
}

// Runs the search again and writes each path into its own zero-filled slot of width chars in
// buffer, which holds count slots; too many paths, or one too long, returns kr_no_memory before
// anything is written. Paths under start lose start's own path and slash, so from start "a" the
// path "a/b/c" becomes "b/c"; from a file or the root, where krpGetObjectPath fails, paths stay
// whole.
kr_status krpGetGroupPathsOfType(hid_t start, const char* kind, int count, int width, char* buffer,
                                 bool descend) {
  krpGroupSearch s{kind, descend, {}};
  const kr_status st = search_groups(start, s, 0);
  if (st < 0) return st;
  if (static_cast<int>(s.paths.size()) > count) return kr_no_memory;
  for (const auto& p : s.paths)
    if (static_cast<int>(p.size()) + 1 > width) return kr_no_memory;
  std::string prefix;
  const bool relative = krpGetObjectPath(start, prefix) >= 0;
  prefix += '/';
  for (std::size_t i = 0; i < s.paths.size(); ++i) {
    std::string p = s.paths[i];
    if (relative && p.compare(0, prefix.size(), prefix) == 0) p.erase(0, prefix.size());
    char* slot = buffer + i * static_cast<std::size_t>(width);
    std::memset(slot, 0, static_cast<std::size_t>(width));
    std::memcpy(slot, p.data(), p.size());
  }
  return 1;
}

// Unlinks every member of group and stops at the first failure; the link count is taken once,
// before the loop.
kr_status krpDeleteGroupMembers(hid_t group) {
  H5G_info_t info;
  const herr_t st = H5Gget_info(group, &info);
  if (st < 0) return st;
  // Always the first member by name: the indices of the rest move down after each unlink.
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    const ssize_t len =
        H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, nullptr, 0, H5P_DEFAULT);
    if (len < 0) return static_cast<kr_status>(len);
    std::vector<char> name(static_cast<std::size_t>(len) + 1, '\0');
    const ssize_t got = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, name.data(),
                                           name.size(), H5P_DEFAULT);
    if (got < 0) return static_cast<kr_status>(got);
    const herr_t del = H5Ldelete(group, name.data(), H5P_DEFAULT);
    if (del < 0) return del;
  }
  return 1;
}

}  // namespace kav
