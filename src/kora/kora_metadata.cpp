// Descriptive metadata: the group "Metadata" turned into one line of XML.
//
// Texts are one-dimensional arrays of fixed-length strings, of which a field uses the first
// text or every text; the start date and the bounds are one-value floating arrays.
#include <fmt/format.h>

#include <optional>
#include <vector>

#include "kora/kora_private.h"

namespace kav {

namespace {

// The texts of a string array, none when it is absent, empty or unreadable.
std::vector<std::string> texts_of(hid_t loc, const char* name) {
  std::vector<std::string> texts;
  if (!krpDsetExists(loc, name)) return texts;
  int count = 0;
  int length = 0;
  std::vector<char> buffer;
  if (kr_read_property_string_alloc(loc, name, count, length, buffer) < 0 || count < 1 ||
      length < 1)
    return texts;
  const auto slot = static_cast<std::size_t>(length) + 1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    texts.emplace_back(buffer.data() + i * slot);
  return texts;
}

std::string first_text(hid_t loc, const char* name) {
  auto texts = texts_of(loc, name);
  return texts.empty() ? std::string() : texts.front();
}

// A one-value floating array, none when it is absent or of another shape or class.
std::optional<double> number_of(hid_t loc, const char* name) {
  if (!krpDsetExists(loc, name)) return std::nullopt;
  double value = 0.0;
  if (kr_read_property_double(loc, name, 1, &value) < 0) return std::nullopt;
  return value;
}

// Values are text content: the three characters that would break the markup become entities.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string element(std::string_view tag, std::string_view value) {
  return fmt::format("<{0}>{1}</{0}>", tag, escaped(value));
}

// Opens a section group; its absence is an answer, not an HDF5 failure worth listing.
hid_t open_section(hid_t loc, const char* name) {
  QuietErrors quiet;
  return H5Gopen2(loc, name, H5P_DEFAULT);
}

}  // namespace

kr_status kr_get_metadata_profile_xml(kora_id metadata, std::string& xml) {
  GroupHandle g(open_section(metadata, "Profile"));
  if (!g.ok()) return g.status();
  static constexpr std::pair<const char*, const char*> fields[] = {
      {"address", "Address"},
      {"addresstype", "Address Type"},
      {"contactperson", "Contact Person"},
      {"contactposition", "Contact Position"},
      {"email", "Email"},
      {"fax", "Fax"},
      {"organization", "Organization"},
      {"phone", "Phone"}};
  std::string text = "<profile>";
  for (const auto& [tag, name] : fields) text += element(tag, first_text(g.get(), name));
  text += "</profile>";
  xml = std::move(text);
  return 0;
}

kr_status kr_get_metadata_source_xml(kora_id metadata, std::string& xml) {
  GroupHandle g(open_section(metadata, "Source"));
  if (!g.ok()) return g.status();
  std::string text = "<source>";
  for (const auto& t : texts_of(g.get(), "PLQ Generated")) text += element("plqgenerated", t);
  text += element("userdefined", first_text(g.get(), "User Defined"));
  text += "</source>";
  xml = std::move(text);
  return 0;
}

kr_status kr_get_metadata_spatial_xml(kora_id metadata, std::string& xml) {
  GroupHandle g(open_section(metadata, "Spatial"));
  if (!g.ok()) return g.status();
  static constexpr std::pair<const char*, const char*> bounds[] = {{"bottombound", "Bottom Bound"},
                                                                   {"leftbound", "Left Bound"},
                                                                   {"rightbound", "Right Bound"},
                                                                   {"topbound", "Top Bound"}};
  std::string text = "<spatial>";
  for (const auto& [tag, name] : bounds) {
    const auto value = number_of(g.get(), name);
    text += element(tag, value ? fmt::format("{:.6f}", *value) : std::string());
  }
  text += "</spatial>";
  xml = std::move(text);
  return 0;
}

kr_status kr_get_metadata_xml(kora_id loc, std::string& xml) {
  GroupHandle g(H5Gopen2(loc, "Metadata", H5P_DEFAULT));
  if (!g.ok()) return g.status();
  const hid_t m = g.get();

  // A missing section is left out whole.
  std::string profile;
  std::string source;
  std::string spatial;
  kr_get_metadata_profile_xml(m, profile);
  kr_get_metadata_source_xml(m, source);
  kr_get_metadata_spatial_xml(m, spatial);

  bool era = true;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  kr_julian_to_calendar(era, year, month, day, hour, minute, second,
                        number_of(m, "Start Date").value_or(0.0));

  std::string text = "<metadata>";
  text += element("title", first_text(m, "Title"));
  text += element("abstract", first_text(m, "Abstract"));
  text += element("purpose", first_text(m, "Purpose"));
  text += element("startdate", fmt::format("{:2d}/{:2d}/{:4d}", month, day, year));
  for (const auto& t : texts_of(m, "Generic Topics")) text += element("generictopic", t);
  for (const auto& t : texts_of(m, "Generic Comments")) text += element("genericcomment", t);
  text += profile;
  text += source;
  text += spatial;
  text += "</metadata>";
  xml = std::move(text);
  return 0;
}

}  // namespace kav
