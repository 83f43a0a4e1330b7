// Typed containers: mesh, grid and cross-section groups, the search for them, and the
// multi-dataset groups that hold datasets written against a mesh or grid.
#include <array>
#include <utility>

#include "kora/kora_private.h"

namespace kav {

namespace {

// The kind strings are what the path searches below match on, so a group is found only under the
// kind it was created with.
constexpr const char* mesh_kind = "MESH";
constexpr const char* grid_kind = "GRID";
// Cross-section groups carry a kind of their own, so that their search finds them and a mesh
// search does not.
constexpr const char* xsec_kind = "XSECS";
constexpr const char* geompath_kind = "GEOMETRIC PATHS";
constexpr const char* multi_kind = "MULTI DATASETS";
constexpr const char* guid_name = "Guid";
constexpr std::size_t max_guid_length = 37;  // with its terminating zero

using Member = std::pair<const char*, const char*>;  // name, kind

// The typed group at the path with its typed member groups; -1, with nothing open, when any of
// them is not made.
kora_id create_with_members(hid_t loc, const char* path, const char* kind, const Member* members,
                            std::size_t n, kora_id& group_id) {
  // Set to failure first, so every early return leaves the caller with no id.
  group_id = kr_failed;
  // The handle closes the new group on any early return; only release hands it on.
  GroupHandle g(krpCreateTypedGroup(loc, path, kind));
  if (!g.ok()) return kr_failed;
  for (std::size_t i = 0; i < n; ++i) {
    // Each member handle closes at the end of its iteration; only the parent stays open on
    // success.
    GroupHandle m(krpCreateTypedGroup(g.get(), members[i].first, members[i].second));
    if (!m.ok()) return kr_failed;
  }
  // On success the returned value and group_id are the same open id, now owned by the caller.
  group_id = g.release();
  return group_id;
}

// Gives the count and length for groups of the kind under loc; paths takes the same pair together
// with the buffer it fills.
kr_status paths_size(hid_t loc, const char* kind, int& count, int& length) {
  return krpCountGroupsOfType(loc, kind, count, length, false);
}

kr_status paths(hid_t loc, const char* kind, int count, int length, char* buffer) {
  return krpGetGroupPathsOfType(loc, kind, count, length, buffer, false);
}

// The "Guid" of a group: a one-element string of at most 37 bytes with its terminator.
kr_status read_guid(hid_t loc, const char* name, std::string& guid) {
  // Exactly one string of 1 to 37 bytes is accepted; anything else is kr_bad_dataset before any
  // read.
  int count = 0;
  int length = 0;
  kr_status st = kr_get_property_string_length(loc, name, count, length);
  if (st < 0) return st;
  if (count != 1 || length < 1 || static_cast<std::size_t>(length) > max_guid_length)
    return kr_bad_dataset;
  // The buffer is one byte longer than the largest accepted length and zeroed, so a 37-byte string
  // stored without its own terminator still ends in zero.
  std::array<char, max_guid_length + 1> buf{};
  st = kr_read_property_string(loc, name, 1, length, buf.data());
  if (st < 0) return st;
  // assign copies up to the first zero, so padding after the text is dropped.
  guid.assign(buf.data());
  return st;
}

}  // namespace

// ---- Typed containers ----

kora_id kr_create_mesh_group(kora_id loc, const char* path, kora_id& group_id) {
  // A mesh group is created with the two members "Nodes" and "Elements", typed "NodeGroup" and
  // "ElemGroup".
  static constexpr std::array<Member, 2> members = {
      {{"Nodes", "NodeGroup"}, {"Elements", "ElemGroup"}}};
  return create_with_members(loc, path, mesh_kind, members.data(), members.size(), group_id);
}

kora_id kr_create_grid_group(kora_id loc, const char* path, kora_id& group_id) {
  // A grid group has no members; on failure group_id holds whatever the create call returned.
  group_id = krpCreateTypedGroup(loc, path, grid_kind);
  return group_id;
}

kora_id kr_create_xsec_group(kora_id loc, const char* path, kora_id& group_id) {
  // All five members must be created, or the whole cross-section group is reported as failed.
  static constexpr std::array<Member, 5> members = {{{"CrossSectionGeometry", "GeomGroup"},
                                                     {"LineProperties", "LineGroup"},
                                                     {"PointProperties", "PointGroup"},
                                                     {"Profiles", "ProfilesGroup"},
                                                     {"XSECS", "XSECSGroup"}}};
  return create_with_members(loc, path, xsec_kind, members.data(), members.size(), group_id);
}

kr_status kr_get_mesh_paths_size(kora_id loc, int& count, int& length) {
  return paths_size(loc, mesh_kind, count, length);
}

kr_status kr_get_mesh_paths(kora_id loc, int count, int length, char* buffer) {
  return paths(loc, mesh_kind, count, length, buffer);
}

kr_status kr_get_grid_paths_size(kora_id loc, int& count, int& length) {
  return paths_size(loc, grid_kind, count, length);
}

kr_status kr_get_grid_paths(kora_id loc, int count, int length, char* buffer) {
  return paths(loc, grid_kind, count, length, buffer);
}

kr_status kr_get_xsec_paths_size(kora_id loc, int& count, int& length) {
  return paths_size(loc, xsec_kind, count, length);
}

kr_status kr_get_xsec_paths(kora_id loc, int count, int length, char* buffer) {
  return paths(loc, xsec_kind, count, length, buffer);
}

kr_status kr_get_geometric_path_paths_size(kora_id loc, int& count, int& length) {
  return paths_size(loc, geompath_kind, count, length);
}

kr_status kr_get_geometric_path_paths(kora_id loc, int count, int length, char* buffer) {
  return paths(loc, geompath_kind, count, length, buffer);
}

// ---- Multi-dataset groups ----

kr_status kr_create_multi_dataset_group(kora_id parent, const char* path, const char* guid,
                                        kora_id& group_id) {
  GroupHandle g(krpCreateTypedGroup(parent, path, multi_kind));
  // group_id is set before the check, so on failure it holds the failing id as well as the
  // returned status.
  group_id = g.get();
  if (!g.ok()) return g.status();
  // On an existing multi-dataset group the "Guid" is there already and the write fails; a
  // failed call leaves nothing open.
  const kr_status st = krpWriteDsetString(g.get(), guid_name, guid);
  if (st < 0) {
    // The caller gets the write's failure in group_id; the handle closes the half-made group on
    // return.
    group_id = st;
    return st;
  }
  group_id = g.release();
  return st;
}

kora_id kr_open_multi_datasets_group(kora_id group, kora_id& group_id) {
  group_id = kr_failed;
  // Only a mesh or grid group can hold a "Datasets" group; anything else fails with group_id
  // unset.
  if (!krpIsGroupOfType(group, mesh_kind) && !krpIsGroupOfType(group, grid_kind)) return kr_failed;
  {
    // The open is only a probe: a missing "Datasets" is an expected outcome, so the library's
    // error output is silenced.
    QuietErrors quiet;
    group_id = H5Gopen2(group, "Datasets", H5P_DEFAULT);
  }
  // An existing "Datasets" group is returned as it is, whatever its kind or Guid.
  if (group_id > 0) return group_id;
  std::string guid;
  kr_status st = 0;
  bool has_guid = false;
  {
    QuietErrors quiet;
    // The mesh or grid's own Guid, when it has a readable one, is copied into the new group so
    // that writers can match on it.
    has_guid = read_guid(group, "PROPERTIES/Guid", guid) >= 0;
  }
  if (has_guid) {
    st = kr_create_multi_dataset_group(group, "Datasets", guid.c_str(), group_id);
    if (st < 0) return st;
  } else {
    // Without a Guid the group is still typed as multi-dataset but carries no "Guid", so
    // kr_read_multi_dataset_guid fails on it later.
    group_id = krpCreateTypedGroup(group, "Datasets", multi_kind);
  }
  return group_id;
}

kr_status kr_get_multi_dataset_paths_size(kora_id loc, int& count, int& length) {
  return paths_size(loc, multi_kind, count, length);
}

kr_status kr_get_multi_dataset_paths(kora_id loc, int count, int length, char* buffer) {
  return paths(loc, multi_kind, count, length, buffer);
}

kr_status kr_read_multi_dataset_guid(kora_id group, std::string& guid) {
  return read_guid(group, guid_name, guid);
}

kr_status kr_setup_to_write_datasets(const char* file, const char* mpath, const char* inner,
                                     const char* guid, int mode, kora_id& file_id,
                                     kora_id& group_id) {
  return krpSetupToWriteDatasets(file, mpath, inner, guid, mode, false, file_id, group_id);
}

kr_status krpSetupToWriteDatasets(const char* file, const char* mpath, const char* inner,
                                  const char* guid, int mode, bool in_memory, kora_id& file_id,
                                  kora_id& group_id) {
  file_id = kr_failed;
  group_id = kr_failed;
  FileHandle f;
  bool created = false;
  kora_id id = kr_failed;
  // Mode 1 skips the open, so a new file is always created; any other mode reuses the file when it
  // opens.
  if (mode != 1) {
    kr_open_file(file, false, id);
    f.reset(id);
  }
  if (!f.ok()) {
    const kora_id st = krpCreateFile(file, true, in_memory, id);
    if (st < 0) return static_cast<kr_status>(st);
    f.reset(id);
    created = true;
  }

  GroupHandle multi;
  bool multi_existed = false;
  // A freshly created file cannot hold the multi group yet, so the probe runs only on an opened
  // file.
  if (!created) {
    {
      QuietErrors quiet;
      multi.reset(H5Gopen2(f.get(), mpath, H5P_DEFAULT));
    }
    if (multi.ok()) {
      std::string stored;
      // A group at mpath is reused only if it is of the multi kind and its stored Guid equals guid
      // exactly; otherwise the call fails rather than mixing datasets.
      if (!krpIsGroupOfType(multi.get(), multi_kind) ||
          kr_read_multi_dataset_guid(multi.get(), stored) < 0 || stored != guid)
        return kr_failed;
      multi_existed = true;
    }
  }
  if (!multi_existed) {
    kora_id g = kr_failed;
    const kr_status st = kr_create_multi_dataset_group(f.get(), mpath, guid, g);
    multi.reset(g);
    if (st < 0 || !multi.ok()) return kr_failed;
  }

  // A null inner counts as empty, which makes the multi group itself the target.
  const std::string inner_path = krpCleanPath(inner ? inner : "");
  if (!inner_path.empty()) {
    GroupHandle target;
    // A newly created multi group cannot hold the inner group yet, so the open is tried only when
    // the group was already there.
    if (multi_existed) {
      QuietErrors quiet;
      target.reset(H5Gopen2(multi.get(), inner_path.c_str(), H5P_DEFAULT));
    }
    if (target.ok()) {
      // Mode 2 empties an existing inner group; any other mode keeps its contents.
      if (mode == 2 && krpDeleteGroupMembers(target.get()) < 0) return kr_failed;
    } else {
      kora_id g = kr_failed;
      // The creation status is not checked here; the handle's state decides.
      kr_create_generic_group(multi.get(), inner_path.c_str(), g);
      target.reset(g);
      if (!target.ok()) return kr_failed;
    }
    group_id = target.release();
  } else {
    // Emptying the group takes its "Guid" with the rest; it is written again.
    if (mode == 2 && multi_existed &&
        (krpDeleteGroupMembers(multi.get()) < 0 ||
         krpWriteDsetString(multi.get(), guid_name, guid) < 0))
      return kr_failed;
    group_id = multi.release();
  }
  // The file is released only on success; on any earlier return both handles close what they
  // opened.
  file_id = f.release();
  return 1;
}

}  // namespace kav
