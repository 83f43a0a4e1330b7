// Cross sections: the arrays of a cross-section group.
//
// Arrays of the whole set lie in the member groups "XSECS", "LineProperties",
// "PointProperties" and "Profiles"; arrays of one section i in "CrossSectionGeometry" i,
// "LineProperties" i and "PointProperties" i, and those of line property j in "Material Enums"
// j, each inside the member group of the same family. Every array is one-dimensional: ints,
// doubles, or fixed-length texts.
#include <string>

#include "kora/kora_private.h"

namespace kav {

namespace {

// Where an array lies: a member group of the cross-section group, and within it, for arrays of
// one section or line property, the group named by a prefix and the index.
struct Place {
  // Name of the member group opened directly under the cross-section group; for an array of the
  // whole set, that group is where the array itself lies.
  const char* member;
  // Left null for an array of the whole set: open_place then stops at the member group and opens
  // no inner group.
  const char* prefix = nullptr;
  // Appended in decimal to the prefix without a separator, so prefix "LineProperties" with index 3
  // names the group "LineProperties3".
  int index = 0;
};

// Only the member is set, so prefix stays null and index 0 is never used.
Place whole_set(const char* member) {
  return Place{member};
}
// One section's geometry arrays lie in "CrossSectionGeometry" i inside the member group of the
// same name; i counts from 0.
Place geometry(int i) {
  return Place{"CrossSectionGeometry", "CrossSectionGeometry", i};
}
Place line_section(int i) {
  return Place{"LineProperties", "LineProperties", i};
}
Place point_section(int i) {
  return Place{"PointProperties", "PointProperties", i};
}
// Line property j's enumeration arrays sit under the "LineProperties" member, not in a member
// group of their own, in the group "Material Enums" j.
Place enumeration(int j) {
  // For j = 2 the inner group is "Material Enums2", with no space before the digit.
  return Place{"LineProperties", "Material Enums", j};
}

std::string indexed_name(const char* prefix, int i) {
  // open_place rejects a negative index before calling this, so no name such as "Material Enums-1"
  // is ever built.
  return std::string(prefix) + std::to_string(i);
}

// Opens the group of the place; the identifier to use is held by `inner` (or by `member` for
// an array of the whole set). A negative status when either does not open.
kr_status open_place(hid_t xsec, const Place& p, GroupHandle& member, GroupHandle& inner,
                     hid_t& target) {
  // The member group is opened by name relative to the cross-section group with default access
  // properties; it is never created here.
  member.reset(H5Gopen2(xsec, p.member, H5P_DEFAULT));
  if (!member.ok()) return member.status();
  // Set before the prefix test, so an array of the whole set is read or written in the member
  // group itself.
  target = member.get();
  if (p.prefix == nullptr) return 0;
  // Checked only after the member group has opened, so a missing member group is reported before a
  // bad index.
  if (p.index < 0) return kr_bad_selection;
  // Opened inside the member group, not the cross-section group, so the same indexed name under
  // two member groups names two different groups.
  inner.reset(H5Gopen2(member.get(), indexed_name(p.prefix, p.index).c_str(), H5P_DEFAULT));
  if (!inner.ok()) return inner.status();
  // The returned identifier belongs to one of the two handles, so callers declare both in their
  // own frame and use target only while those handles are alive.
  target = inner.get();
  return 0;
}

// The four overloads let the templates below pick the int or double property routine from T; only
// writes take the compression setting c.
kr_status write_array(hid_t loc, const char* name, int n, const int* values, int c) {
  return kr_write_property_int(loc, name, n, values, c);
}
kr_status write_array(hid_t loc, const char* name, int n, const double* values, int c) {
  return kr_write_property_double(loc, name, n, values, c);
}
kr_status read_array(hid_t loc, const char* name, int n, int* values) {
  return kr_read_property_int(loc, name, n, values);
}
kr_status read_array(hid_t loc, const char* name, int n, double* values) {
  return kr_read_property_double(loc, name, n, values);
}

// Shared by every numeric writer: opens the place, then hands the n values and the compression
// setting to the typed writer.
template <class T>
kr_status write_numbers(hid_t xsec, const Place& p, const char* name, int n, const T* values,
                        int c) {
  GroupHandle member;
  GroupHandle inner;
  // Starts invalid and is only used once open_place has succeeded.
  hid_t target = H5I_INVALID_HID;
  const kr_status st = open_place(xsec, p, member, inner, target);
  // A place that does not open ends the call before anything is written.
  if (st < 0) return st;
  return write_array(target, name, n, values, c);
}

// 1 after reading, 0 when the array is absent (n untouched), kr_bad_dataset when its stored
// length exceeds the capacity (n then the stored length).
template <class T>
kr_status read_numbers(hid_t xsec, const Place& p, const char* name, int capacity, int& n,
                       T* values) {
  // Both handles must outlive the read, because target is one of their identifiers.
  GroupHandle member;
  GroupHandle inner;
  hid_t target = H5I_INVALID_HID;
  kr_status st = open_place(xsec, p, member, inner, target);
  if (st < 0) return st;
  bool exists = false;
  // The returned status is not looked at; if the check fails, exists stays false and the array
  // counts as absent.
  kr_does_property_exist(target, name, exists);
  // Absent is not a failure: 0 comes back, n and values untouched, so callers can tell an array
  // never written apart from an error.
  if (!exists) return 0;
  int stored = 0;
  // The stored element count is fetched first, so that the buffer can be checked before any data
  // is copied.
  st = kr_get_property_number(target, name, stored);
  if (st < 0) return st;
  // n is set before the capacity test, so a caller whose buffer is too small learns the size it
  // needs: capacity 10 with 12 stored gives n = 12, kr_bad_dataset, and values untouched.
  n = stored;
  if (stored > capacity) return kr_bad_dataset;
  // Only the stored count is read, so entries of values beyond it keep what the caller put there.
  st = read_array(target, name, stored, values);
  // 1 marks a completed read, kept apart from the 0 of an absent array.
  return st < 0 ? st : 1;
}

// The texts buffer holds n fixed-length texts of `length` characters each, passed unchanged to the
// string writer.
kr_status write_texts(hid_t xsec, const Place& p, const char* name, int n, int length,
                      const char* texts) {
  GroupHandle member;
  GroupHandle inner;
  hid_t target = H5I_INVALID_HID;
  const kr_status st = open_place(xsec, p, member, inner, target);
  if (st < 0) return st;
  return kr_write_property_string(target, name, n, length, texts);
}

// The count and stored size of a text array: 1, 0 when it is absent, or a failure.
kr_status text_extent(hid_t target, const char* name, int& n, int& size) {
  // As with numbers, a failed existence check leaves exists false and the array is reported
  // absent.
  bool exists = false;
  kr_does_property_exist(target, name, exists);
  if (!exists) return 0;
  // Fills both n and size in one query; size is the stored length of each text, which can differ
  // from the length given when it was written.
  const kr_status st = kr_get_property_string_length(target, name, n, size);
  return st < 0 ? st : 1;
}

// Meant to be called before read_texts: a buffer of n * size characters is what that read needs.
kr_status texts_size(hid_t xsec, const Place& p, const char* name, int& n, int& size) {
  GroupHandle member;
  GroupHandle inner;
  hid_t target = H5I_INVALID_HID;
  const kr_status st = open_place(xsec, p, member, inner, target);
  if (st < 0) return st;
  // n and size are touched only when the array exists and the query is reached.
  return text_extent(target, name, n, size);
}

kr_status read_texts(hid_t xsec, const Place& p, const char* name, int capacity, int& n, int& size,
                     char* texts) {
  GroupHandle member;
  GroupHandle inner;
  hid_t target = H5I_INVALID_HID;
  kr_status st = open_place(xsec, p, member, inner, target);
  if (st < 0) return st;
  st = text_extent(target, name, n, size);
  // Both an absent array (0) and a failure (negative) end here; only 1 goes on to the read.
  if (st <= 0) return st;
  // The product is formed in long long so that large counts cannot overflow int before the
  // comparison. Example: n = 4 texts of size 32 need 128 characters, so capacity 100 gives
  // kr_bad_dataset, with n and size already set for a retry.
  if (static_cast<long long>(n) * size > capacity) return kr_bad_dataset;
  // Reads exactly n texts of the stored size, so the capacity test above bounds the characters
  // written into texts.
  st = kr_read_property_string(target, name, n, size, texts);
  return st < 0 ? st : 1;
}

// Opens or makes the groups prefix0 to prefix(count-1) of the kind inside the member group.
kr_status make_indexed_groups(hid_t xsec, const char* member, const char* prefix, const char* kind,
                              int count) {
  // The member group must already exist; nothing in this file creates a member group.
  GroupHandle g(H5Gopen2(xsec, member, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  // Indexes run from 0 to count-1; a count of 0 makes no groups and still returns 1.
  for (int i = 0; i < count; ++i) {
    // Each handle is released at the end of its iteration, so at most one indexed group is held at
    // a time.
    GroupHandle made(krpCreateTypedGroup(g.get(), indexed_name(prefix, i).c_str(), kind));
    // Stops at the first group that fails; groups made before it stay in place.
    if (!made.ok()) return made.status();
  }
  return 1;
}

// Reads a one-element int array through read_numbers with capacity 1.
kr_status xsec_read_count(hid_t xsec, const Place& p, const char* name, int& count) {
  int n = 0;
  int value = 0;
  // A stored count longer than one element gives kr_bad_dataset here, because the capacity is 1.
  const kr_status st = read_numbers(xsec, p, name, 1, n, &value);
  // count changes only on a full read; absent arrays (0) and failures leave the caller's value as
  // it was.
  if (st == 1) count = value;
  return st;
}

}  // namespace

// ---- Counts ----

kr_status kr_write_num_cross_sections(kora_id xsec, int s, int compression) {
  // A negative count is rejected before anything is written or made.
  if (s < 0) return kr_bad_selection;
  // The count is written first, so if making the groups fails partway, the count already stored
  // stays.
  kr_status st = write_numbers(xsec, whole_set("XSECS"), "XSECS", 1, &s, compression);
  if (st < 0) return st;
  // The same count s makes groups 0 to s-1 in each of the three section families, so section i has
  // a geometry, a line-property and a point-property group.
  st = make_indexed_groups(xsec, "CrossSectionGeometry", "CrossSectionGeometry", "GeomGroup", s);
  if (st < 0) return st;
  st = make_indexed_groups(xsec, "LineProperties", "LineProperties", "LineGroup", s);
  if (st < 0) return st;
  return make_indexed_groups(xsec, "PointProperties", "PointProperties", "PointGroup", s);
}

// Gives 1, 0 when the count was never written, or a failure; s changes only on 1.
kr_status kr_read_num_cross_sections(kora_id xsec, int& s) {
  return xsec_read_count(xsec, whole_set("XSECS"), "XSECS", s);
}

// Line properties are counted apart from sections: their count lives in the LineProperties member
// group next to the per-section groups.
kr_status kr_write_num_line_props(kora_id xsec, int p, int compression) {
  if (p < 0) return kr_bad_selection;
  const kr_status st =
      write_numbers(xsec, whole_set("LineProperties"), "Line Prop. Number", 1, &p, compression);
  if (st < 0) return st;
  // Makes "Material Enums0" to "Material Enums" (p-1) in the LineProperties member, typed like the
  // per-section line groups; these hold the enumeration arrays of each line property.
  return make_indexed_groups(xsec, "LineProperties", "Material Enums", "LineGroup", p);
}

kr_status kr_read_num_line_props(kora_id xsec, int& p) {
  return xsec_read_count(xsec, whole_set("LineProperties"), "Line Prop. Number", p);
}

// The group "Material Enums" j must already have been made by kr_write_num_line_props with a count
// above j, or the place fails to open; a negative j gives kr_bad_selection.
kr_status kr_write_enum_count(kora_id xsec, int j, int count, int compression) {
  return write_numbers(xsec, enumeration(j), "Number of Enums", 1, &count, compression);
}

// count keeps its old value when the group has no such array.
kr_status kr_read_enum_count(kora_id xsec, int j, int& count) {
  return xsec_read_count(xsec, enumeration(j), "Number of Enums", count);
}

// ---- Arrays ----

kr_status kr_write_cs_ids(kora_id xsec, int n, const int* values, int compression) {
  // Nothing here ties n to the count written by kr_write_num_cross_sections; the caller keeps the
  // arrays of the whole set the same length.
  return write_numbers(xsec, whole_set("XSECS"), "CS ID", n, values, compression);
}

// On a too-small capacity, n reports the stored length, so the call can be repeated with a larger
// buffer.
kr_status kr_read_cs_ids(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("XSECS"), "CS ID", capacity, n, values);
}

// Names are stored as fixed-length texts: n texts of `length` characters each.
kr_status kr_write_cs_names(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("XSECS"), "CS Name", n, length, texts);
}

// Call kr_get_cs_names_size first to size texts as n * size characters.
kr_status kr_read_cs_names(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("XSECS"), "CS Name", capacity, n, size, texts);
}

kr_status kr_get_cs_names_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("XSECS"), "CS Name", n, size);
}

kr_status kr_write_reach_names(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("XSECS"), "Reach Name", n, length, texts);
}

kr_status kr_read_reach_names(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("XSECS"), "Reach Name", capacity, n, size, texts);
}

kr_status kr_get_reach_names_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("XSECS"), "Reach Name", n, size);
}

kr_status kr_write_topo_ids(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("XSECS"), "Topo ID", n, length, texts);
}

kr_status kr_read_topo_ids(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("XSECS"), "Topo ID", capacity, n, size, texts);
}

kr_status kr_get_topo_ids_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("XSECS"), "Topo ID", n, size);
}

// Stations are doubles, while the IDs, types and links of the same group are ints.
kr_status kr_write_cs_stations(kora_id xsec, int n, const double* values, int compression) {
  return write_numbers(xsec, whole_set("XSECS"), "Station", n, values, compression);
}

kr_status kr_read_cs_stations(kora_id xsec, int capacity, int& n, double* values) {
  return read_numbers(xsec, whole_set("XSECS"), "Station", capacity, n, values);
}

kr_status kr_write_cs_types(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("XSECS"), "Type", n, values, compression);
}

kr_status kr_read_cs_types(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("XSECS"), "Type", capacity, n, values);
}

kr_status kr_write_cs_ptypes(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("XSECS"), "pType", n, values, compression);
}

kr_status kr_read_cs_ptypes(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("XSECS"), "pType", capacity, n, values);
}

kr_status kr_write_cs_db_links(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("XSECS"), "CSDBlink", n, values, compression);
}

kr_status kr_read_cs_db_links(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("XSECS"), "CSDBlink", capacity, n, values);
}

kr_status kr_write_cs_notes(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("XSECS"), "Note", n, length, texts);
}

kr_status kr_read_cs_notes(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("XSECS"), "Note", capacity, n, size, texts);
}

kr_status kr_get_cs_notes_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("XSECS"), "Note", n, size);
}

// i selects "CrossSectionGeometry" i, made by kr_write_num_cross_sections; an i at or above the
// count written there gives a group that does not open.
kr_status kr_write_geometry_x(kora_id xsec, int i, int n, const double* values, int compression) {
  return write_numbers(xsec, geometry(i), "Geometry X", n, values, compression);
}

// Each coordinate array of a section is read on its own; their lengths are not checked against
// each other.
kr_status kr_read_geometry_x(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, geometry(i), "Geometry X", capacity, n, values);
}

kr_status kr_write_geometry_y(kora_id xsec, int i, int n, const double* values, int compression) {
  return write_numbers(xsec, geometry(i), "Geometry Y", n, values, compression);
}

kr_status kr_read_geometry_y(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, geometry(i), "Geometry Y", capacity, n, values);
}

kr_status kr_write_geometry_d(kora_id xsec, int i, int n, const double* values, int compression) {
  return write_numbers(xsec, geometry(i), "Geometry D", n, values, compression);
}

kr_status kr_read_geometry_d(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, geometry(i), "Geometry D", capacity, n, values);
}

kr_status kr_write_geometry_z(kora_id xsec, int i, int n, const double* values, int compression) {
  return write_numbers(xsec, geometry(i), "Geometry Z", n, values, compression);
}

kr_status kr_read_geometry_z(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, geometry(i), "Geometry Z", capacity, n, values);
}

// The line-property arrays of section i lie in "LineProperties" i inside the LineProperties member
// group.
kr_status kr_write_line_prop_from(kora_id xsec, int i, int n, const double* values,
                                  int compression) {
  return write_numbers(xsec, line_section(i), "Line Prop. From", n, values, compression);
}

kr_status kr_read_line_prop_from(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, line_section(i), "Line Prop. From", capacity, n, values);
}

kr_status kr_write_line_prop_to(kora_id xsec, int i, int n, const double* values, int compression) {
  return write_numbers(xsec, line_section(i), "Line Prop. To", n, values, compression);
}

kr_status kr_read_line_prop_to(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, line_section(i), "Line Prop. To", capacity, n, values);
}

kr_status kr_write_line_prop_type(kora_id xsec, int i, int n, const int* values, int compression) {
  return write_numbers(xsec, line_section(i), "Line Prop. Type", n, values, compression);
}

kr_status kr_read_line_prop_type(kora_id xsec, int i, int capacity, int& n, int* values) {
  return read_numbers(xsec, line_section(i), "Line Prop. Type", capacity, n, values);
}

kr_status kr_write_line_prop_ivalue(kora_id xsec, int i, int n, const int* values,
                                    int compression) {
  return write_numbers(xsec, line_section(i), "Line Prop. I-Value", n, values, compression);
}

kr_status kr_read_line_prop_ivalue(kora_id xsec, int i, int capacity, int& n, int* values) {
  return read_numbers(xsec, line_section(i), "Line Prop. I-Value", capacity, n, values);
}

kr_status kr_write_line_prop_fvalue(kora_id xsec, int i, int n, const double* values,
                                    int compression) {
  return write_numbers(xsec, line_section(i), "Line Prop. F-Value", n, values, compression);
}

kr_status kr_read_line_prop_fvalue(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, line_section(i), "Line Prop. F-Value", capacity, n, values);
}

// The same array name "Line Prop. ID" is used for each enumeration group; they do not clash
// because this one lies in the member group itself.
kr_status kr_write_line_prop_ids(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("LineProperties"), "Line Prop. ID", n, values, compression);
}

kr_status kr_read_line_prop_ids(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("LineProperties"), "Line Prop. ID", capacity, n, values);
}

kr_status kr_write_line_prop_names(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("LineProperties"), "Line Prop. Name", n, length, texts);
}

kr_status kr_read_line_prop_names(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("LineProperties"), "Line Prop. Name", capacity, n, size, texts);
}

kr_status kr_get_line_prop_names_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("LineProperties"), "Line Prop. Name", n, size);
}

kr_status kr_write_line_prop_descriptions(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("LineProperties"), "Line Prop. Description", n, length, texts);
}

kr_status kr_read_line_prop_descriptions(kora_id xsec, int capacity, int& n, int& size,
                                         char* texts) {
  return read_texts(xsec, whole_set("LineProperties"), "Line Prop. Description", capacity, n, size,
                    texts);
}

kr_status kr_get_line_prop_descriptions_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("LineProperties"), "Line Prop. Description", n, size);
}

// Categories are ints and F-defaults doubles, each one value per line property of the whole set.
kr_status kr_write_line_prop_categories(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("LineProperties"), "Line Prop. Category", n, values,
                       compression);
}

kr_status kr_read_line_prop_categories(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("LineProperties"), "Line Prop. Category", capacity, n,
                      values);
}

kr_status kr_write_line_prop_fdefaults(kora_id xsec, int n, const double* values, int compression) {
  return write_numbers(xsec, whole_set("LineProperties"), "Line Prop. F-Default", n, values,
                       compression);
}

kr_status kr_read_line_prop_fdefaults(kora_id xsec, int capacity, int& n, double* values) {
  return read_numbers(xsec, whole_set("LineProperties"), "Line Prop. F-Default", capacity, n,
                      values);
}

kr_status kr_write_line_prop_exclusive(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("LineProperties"), "Line Prop. Exclusive", n, values,
                       compression);
}

kr_status kr_read_line_prop_exclusive(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("LineProperties"), "Line Prop. Exclusive", capacity, n,
                      values);
}

// j picks "Material Enums" j; the IDs here belong to that line property's enumeration alone.
kr_status kr_write_enum_ids(kora_id xsec, int j, int n, const int* values, int compression) {
  return write_numbers(xsec, enumeration(j), "Line Prop. ID", n, values, compression);
}

kr_status kr_read_enum_ids(kora_id xsec, int j, int capacity, int& n, int* values) {
  return read_numbers(xsec, enumeration(j), "Line Prop. ID", capacity, n, values);
}

kr_status kr_write_enum_values(kora_id xsec, int j, int n, const int* values, int compression) {
  return write_numbers(xsec, enumeration(j), "Line Prop. Enum", n, values, compression);
}

kr_status kr_read_enum_values(kora_id xsec, int j, int capacity, int& n, int* values) {
  return read_numbers(xsec, enumeration(j), "Line Prop. Enum", capacity, n, values);
}

// The enumeration names reuse the array name "Line Prop. Name" inside "Material Enums" j, apart
// from the names of the whole set.
kr_status kr_write_enum_names(kora_id xsec, int j, int n, int length, const char* texts) {
  return write_texts(xsec, enumeration(j), "Line Prop. Name", n, length, texts);
}

kr_status kr_read_enum_names(kora_id xsec, int j, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, enumeration(j), "Line Prop. Name", capacity, n, size, texts);
}

kr_status kr_get_enum_names_size(kora_id xsec, int j, int& n, int& size) {
  return texts_size(xsec, enumeration(j), "Line Prop. Name", n, size);
}

// Point-property arrays of section i lie in "PointProperties" i, made together with the geometry
// and line groups.
kr_status kr_write_point_prop_measure(kora_id xsec, int i, int n, const double* values,
                                      int compression) {
  return write_numbers(xsec, point_section(i), "Point Prop. Measure", n, values, compression);
}

kr_status kr_read_point_prop_measure(kora_id xsec, int i, int capacity, int& n, double* values) {
  return read_numbers(xsec, point_section(i), "Point Prop. Measure", capacity, n, values);
}

kr_status kr_write_point_prop_type(kora_id xsec, int i, int n, const int* values, int compression) {
  return write_numbers(xsec, point_section(i), "Point Prop. Type", n, values, compression);
}

kr_status kr_read_point_prop_type(kora_id xsec, int i, int capacity, int& n, int* values) {
  return read_numbers(xsec, point_section(i), "Point Prop. Type", capacity, n, values);
}

kr_status kr_write_point_prop_ids(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("PointProperties"), "Point Prop. ID", n, values,
                       compression);
}

kr_status kr_read_point_prop_ids(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("PointProperties"), "Point Prop. ID", capacity, n, values);
}

kr_status kr_write_point_prop_names(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("PointProperties"), "Point Prop. Name", n, length, texts);
}

kr_status kr_read_point_prop_names(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("PointProperties"), "Point Prop. Name", capacity, n, size,
                    texts);
}

kr_status kr_get_point_prop_names_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("PointProperties"), "Point Prop. Name", n, size);
}

// The stored name of this array is "Point Prop. Desc", shorter than the line-property one, "Line
// Prop. Description".
kr_status kr_write_point_prop_descriptions(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("PointProperties"), "Point Prop. Desc", n, length, texts);
}

kr_status kr_read_point_prop_descriptions(kora_id xsec, int capacity, int& n, int& size,
                                          char* texts) {
  return read_texts(xsec, whole_set("PointProperties"), "Point Prop. Desc", capacity, n, size,
                    texts);
}

kr_status kr_get_point_prop_descriptions_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("PointProperties"), "Point Prop. Desc", n, size);
}

kr_status kr_write_point_prop_exclusive(kora_id xsec, int n, const int* values, int compression) {
  return write_numbers(xsec, whole_set("PointProperties"), "Point Prop. Exclusive", n, values,
                       compression);
}

kr_status kr_read_point_prop_exclusive(kora_id xsec, int capacity, int& n, int* values) {
  return read_numbers(xsec, whole_set("PointProperties"), "Point Prop. Exclusive", capacity, n,
                      values);
}

// The Profiles member group has no indexed groups; all its arrays belong to the whole set, and it
// must exist before any of these calls.
kr_status kr_write_topo_names(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("Profiles"), "Topo Name", n, length, texts);
}

kr_status kr_read_topo_names(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("Profiles"), "Topo Name", capacity, n, size, texts);
}

kr_status kr_get_topo_names_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("Profiles"), "Topo Name", n, size);
}

kr_status kr_write_topo_descriptions(kora_id xsec, int n, int length, const char* texts) {
  return write_texts(xsec, whole_set("Profiles"), "Topo Desc", n, length, texts);
}

kr_status kr_read_topo_descriptions(kora_id xsec, int capacity, int& n, int& size, char* texts) {
  return read_texts(xsec, whole_set("Profiles"), "Topo Desc", capacity, n, size, texts);
}

// Like the other size queries, this gives 0 and leaves n and size untouched when the descriptions
// were never written.
kr_status kr_get_topo_descriptions_size(kora_id xsec, int& n, int& size) {
  return texts_size(xsec, whole_set("Profiles"), "Topo Desc", n, size);
}

}  // namespace kav
