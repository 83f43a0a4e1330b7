// Geometric paths: particle tracks of a "GEOMETRIC PATHS" group.
//
// "Times" [T] and "Locations" [T][P][3] grow by one time per append; "Locations" also grows in
// P, its places never written holding the null value ("GeompathNullvalue", its fill value).
// "GeompathMins" and "GeompathMaxs" keep the extremes of every coordinate written so far.
#include <cfloat>
#include <vector>

#include "kora/kora_private.h"

namespace kav {

namespace {

// The type name that krpCreateTypedGroup writes on the group.
constexpr const char* kind = "GEOMETRIC PATHS";
constexpr const char* geompath_guid_name = "Guid";
constexpr const char* geompath_compression_name = "GeompathCompression";
constexpr const char* null_name = "GeompathNullvalue";
constexpr const char* geompath_times_name = "Times";
constexpr const char* locations_name = "Locations";
constexpr const char* geompath_mins_name = "GeompathMins";
constexpr const char* geompath_maxs_name = "GeompathMaxs";

// The extremes are kept per coordinate of (x, y, z) triples.
constexpr int dimensionality = 3;

// Adds the message to the collected error messages and passes the status through, so each failure
// is one return.
kr_status fail(const char* message, kr_status st) {
  krpAppendErrorMessage(message);
  return st;
}

// The extent of a member: its rank, or a negative status; kr_bad_dataspace when its dataspace
// is not simple; kr_bad_class when it is not of floating class.
int geompath_member_extent(hid_t group, const char* name, Extent& e) {
  // The class is tested last, so a dataset that is neither simple nor floating reports
  // kr_bad_dataspace.
  DatasetHandle d(H5Dopen2(group, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  if (H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  const int rank = krpGetSpaceExtent(sp.get(), e);
  if (rank < 0) return kr_bad_dataspace;
  if (krpGetDsetClass(d.get()) != H5T_FLOAT) return kr_bad_class;
  return rank;
}

// An extent of Locations or Times as the readers give it: status 1, -4101 or -1.
kr_status extent_of(hid_t group, const char* name, int rank, std::size_t dim, int& value) {
  DatasetHandle d(H5Dopen2(group, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  Extent e;
  const int r = krpGetSpaceExtent(sp.get(), e);
  if (r < 0) return kr_bad_dataspace;
  // A dataset of another rank gives kr_failed; value is set only on success.
  if (r != rank) return kr_failed;
  value = static_cast<int>(e.dims[dim]);
  return 1;
}

kr_status overwrite_doubles(hid_t group, const char* name, const std::vector<double>& values) {
  // The attribute must already exist with as many values as the vector; it is rewritten in place.
  AttrHandle a(H5Aopen(group, name, H5P_DEFAULT));
  if (!a.ok()) return a.status();
  return H5Awrite(a.get(), H5T_NATIVE_DOUBLE, values.data());
}

kr_status dimensionality_for_read(hid_t group, int& d) {
  // A group without Locations, or whose Locations is not of rank 3, cannot be read.
  if (kr_get_path_dimensionality(group, d) < 0 || d < 1)
    return fail("Error-Unable to get particle dimensionality", kr_failed);
  return 0;
}

// Reads m locations from time t and path p on: along the paths at that time, or along the times
// (`over_times`) for that path.
kr_status read_locations(hid_t group, int t, int p, int m, bool over_times, double* locations) {
  int d = 0;
  const kr_status st = dimensionality_for_read(group, d);
  if (st < 0) return st;
  // t and p count from 1 and become 0-based starts below.
  if (t < 1 || p < 1 || m < 1) return kr_bad_selection;
  Box3 box;
  box.start[0] = static_cast<hsize_t>(t - 1);
  box.start[1] = static_cast<hsize_t>(p - 1);
  // Example: t = 2, p = 3, m = 4 and d = 3 start at (1, 2, 0) with counts (1, 4, 3) along the
  // paths or (4, 1, 3) along the times: 12 values either way.
  box.count[0] = over_times ? static_cast<hsize_t>(m) : 1;
  box.count[1] = over_times ? 1 : static_cast<hsize_t>(m);
  box.count[2] = static_cast<hsize_t>(d);
  const auto capacity = static_cast<std::size_t>(m) * static_cast<std::size_t>(d);
  // capacity tells the reader how many doubles locations has room for.
  return krpReadDset3DDoublePortion(group, locations_name, box, capacity, locations);
}

}  // namespace

kr_status kr_create_geometric_path_group(kora_id parent, const char* path, const char* guid,
                                         int compression, kora_id& group_id, double null_value) {
  // On each failure below the handle closes the group, which stays in the file.
  GroupHandle g(krpCreateTypedGroup(parent, path, kind));
  group_id = g.get();
  if (!g.ok()) return fail("Failure creating Geometric Path Group", g.status());
  // The GUID goes into a string dataset; compression and null value are attributes.
  kr_status st = krpWriteDsetString(g.get(), geompath_guid_name, guid);
  if (st < 0) st = fail("Failure writing GUID for Geometric Path Group", st);
  if (st >= 0) {
    // Each step runs only when all before it succeeded, keeping the first failure's message and
    // status.
    st = krpWriteAttInt(g.get(), geompath_compression_name, 1, &compression);
    if (st < 0) st = fail("Failure writing compression type for Geometric Path Group", st);
  }
  if (st >= 0) {
    st = krpWriteAttDouble(g.get(), null_name, 1, &null_value);
    if (st < 0) st = fail("Failure writing NULLVALUE for Geometric Path Group", st);
  }
  if (st < 0) {
    group_id = st;
    return st;
  }
  group_id = g.release();
  return st;
}

kr_status kr_write_particle_timestep(kora_id group, int d, double time, int p,
                                     const double* locations) {
  // Everything is checked before the first change, so that a refused time leaves the group as
  // it was.
  if (p < 1) return fail("Error-Trying to save a timestep with 0 Geometric Paths", kr_failed);
  if (d != dimensionality) return fail("Error-Geometric Paths must have 3 coordinates", kr_failed);
  int compression = -1;
  // The level stored at group creation is used for the datasets made on the first append.
  kr_status st = krpReadAttInt(group, geompath_compression_name, 1, &compression);
  if (st < 0) return st;

  const bool has_times = krpDsetExists(group, geompath_times_name);
  const bool has_locations = krpDsetExists(group, locations_name);
  Extent te;
  // Both extents are read before the consistency test; their statuses are judged below.
  const int trank = has_times ? geompath_member_extent(group, geompath_times_name, te) : 0;
  Extent le;
  const int lrank = has_locations ? geompath_member_extent(group, locations_name, le) : 0;
  if (has_times != has_locations)
    return fail("Error-Inconsistent Geometric Path times and locations", kr_failed);
  double null_value = 0.0;
  if (has_locations) {
    // Other negative ranks fall through to the shape test, which refuses them.
    if (lrank == kr_bad_dataspace)
      return fail("Error-Geometric Paths data is not simple", kr_failed);
    if (lrank != 3 || le.dims[2] != static_cast<hsize_t>(d))
      return fail("Error-Can't get Geometric Paths data info", kr_failed);
    // Paths may be added between times but never dropped.
    if (static_cast<hsize_t>(p) < le.dims[1])
      return fail("Error-Can't reduce the number of Geometric Paths", kr_failed);
    if (le.maxdims[1] != H5S_UNLIMITED && le.maxdims[1] < static_cast<hsize_t>(p))
      return fail("Error-Can't extend the space of the Geometric Paths", kr_failed);
    // Times must be rank 1 with one entry per time of Locations, and both must be unlimited along
    // time to take the append.
    if (trank != 1 || te.dims[0] != le.dims[0] || te.maxdims[0] != H5S_UNLIMITED ||
        le.maxdims[0] != H5S_UNLIMITED)
      return fail("Error-Unable to write Geometric Path times", kr_bad_dataset);
  } else {
    // Needed only as the fill value of a new Locations; an existing one already carries its own.
    st = krpReadAttDouble(group, null_name, 1, &null_value);
    if (st < 0) return fail("Error-Unable to read Geometric Path NullValue", st);
  }

  const auto nd = static_cast<std::size_t>(d);
  // Starting values that any written coordinate replaces, used when no extremes are stored yet.
  std::vector<double> mins(nd, DBL_MAX);
  std::vector<double> maxs(nd, -DBL_MAX);
  bool has_mins = false;
  bool has_maxs = false;
  krpDoesAttributeExist(group, geompath_mins_name, has_mins);
  krpDoesAttributeExist(group, geompath_maxs_name, has_maxs);
  if (has_mins != has_maxs)
    return fail("Error-Inconsistend mins and maxes of Geometric Paths", kr_failed);
  if (has_mins) {
    st = krpReadAttDouble(group, geompath_mins_name, d, mins.data());
    if (st >= 0) st = krpReadAttDouble(group, geompath_maxs_name, d, maxs.data());
    if (st < 0) return fail("Error-Can't setup mins and maxes of Geometric Paths", kr_failed);
  }

  // The changes.
  const auto np = static_cast<hsize_t>(p);
  if (!has_times) {
    krpDsetCreateSettings s;
    krpInitCreateSettings(s, 1, true, compression);
    // Times starts with one entry in chunks of 10; Locations starts as 1 × p × 3 in chunks of one
    // time, 20 paths and all coordinates.
    krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 10);
    st = krpWriteDsetDouble(group, geompath_times_name, s, &time);
    if (st < 0) return fail("Error-Unable to write Geometric Path times", st);
    krpInitCreateSettings(s, 3, true, compression);
    krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 1);
    krpSetCreateDim(s, 1, np, H5S_UNLIMITED, 20);
    krpSetCreateDim(s, 2, nd, nd, nd);
    // Places of paths added at later times read back as this null value.
    krpSetCreateFillValue(s, H5T_NATIVE_DOUBLE, &null_value);
    st = krpWriteDsetDouble(group, locations_name, s, locations);
    if (st < 0) return st;
  } else {
    st = krpAppendDset1DDouble(group, geompath_times_name, 1, &time);
    if (st < 0) return fail("Error-Unable to write Geometric Path times", st);
    // Example: Locations of 5 × 8 × 3 with p = 10 becomes 5 × 10 × 3, the two new paths holding
    // the null value for the five earlier times.
    if (np > le.dims[1]) {
      DatasetHandle ds(H5Dopen2(group, locations_name, H5P_DEFAULT));
      hsize_t extent[3] = {le.dims[0], np, le.dims[2]};
      if (!ds.ok() || H5Dset_extent(ds.get(), extent) < 0)
        return fail("Error-Can't extend the space of the Geometric Paths", kr_failed);
    }
    // Appends one time of p × 3 values: 6 × 10 × 3 in that example.
    st = krpAppendDset3DDouble(group, locations_name, 1, p, d, locations);
    if (st < 0) return st;
  }

  // Folds this time's coordinates into the extremes; location i, coordinate k sits at i * 3 + k.
  for (std::size_t i = 0; i < static_cast<std::size_t>(p); ++i) {
    for (std::size_t k = 0; k < nd; ++k) {
      const double v = locations[i * nd + k];
      if (mins[k] > v) mins[k] = v;
      if (v > maxs[k]) maxs[k] = v;
    }
  }
  // Stored extremes are rewritten in place; a group with none gets new attributes.
  if (has_mins) {
    st = overwrite_doubles(group, geompath_mins_name, mins);
    if (st >= 0) st = overwrite_doubles(group, geompath_maxs_name, maxs);
  } else {
    st = krpWriteAttDouble(group, geompath_mins_name, d, mins.data());
    if (st >= 0) st = krpWriteAttDouble(group, geompath_maxs_name, d, maxs.data());
    if (st < 0) return fail("Error-Can't setup mins and maxes of Geometric Paths", kr_failed);
  }
  // 0 on success, not the last write's status.
  return st < 0 ? st : 0;
}

kr_status kr_get_path_null_value(kora_id group, double& null_value) {
  return krpReadAttDouble(group, null_name, 1, &null_value);
}

kr_status kr_get_total_num_paths(kora_id group, int& p) {
  // The path count is the second extent of Locations, whose rank must be 3.
  return extent_of(group, locations_name, 3, 1, p);
}

kr_status kr_get_path_num_times(kora_id group, int& t) {
  return extent_of(group, geompath_times_name, 1, 0, t);
}

kr_status kr_get_path_dimensionality(kora_id group, int& d) {
  // Read from the data, the third extent of Locations, not from a stored attribute.
  return extent_of(group, locations_name, 3, 2, d);
}

kr_status kr_get_path_times(kora_id group, int t, double* times) {
  return krpReadDset1DDouble(group, geompath_times_name, t, times);
}

kr_status kr_read_path_locations_at_time(kora_id group, int t, int p, int m, double* locations) {
  return read_locations(group, t, p, m, false, locations);
}

// Same read with the arguments reordered: m times from time t for path p.
kr_status kr_read_path_locations_for_path(kora_id group, int p, int t, int m, double* locations) {
  return read_locations(group, t, p, m, true, locations);
}

kr_status kr_read_path_locations_for_paths(kora_id group, int m, const int* paths, int t, int s,
                                           double* locations) {
  int d = 0;
  const kr_status st = dimensionality_for_read(group, d);
  if (st < 0) return st;
  // t is the first time and s the number of times read for each listed path.
  if (t < 1 || s < 1 || m < 1) return kr_bad_selection;
  std::vector<Box3> boxes(static_cast<std::size_t>(m));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Path numbers count from 1; one bad number refuses the whole read before anything is read.
    if (paths[i] < 1) return kr_bad_selection;
    boxes[i].start[0] = static_cast<hsize_t>(t - 1);
    boxes[i].start[1] = static_cast<hsize_t>(paths[i] - 1);
    boxes[i].count[0] = static_cast<hsize_t>(s);
    boxes[i].count[1] = 1;
    boxes[i].count[2] = static_cast<hsize_t>(d);
  }
  const auto capacity =
      static_cast<std::size_t>(s) * static_cast<std::size_t>(m) * static_cast<std::size_t>(d);
  return krpReadDset3DDoublePortions(group, locations_name, boxes, capacity, locations);
}

}  // namespace kav
