// Metadata text: files whose "Metadata" group h5py writes (as other tools do, with padded
// fixed-length strings) turned into one line of XML, checked character by character and parsed
// by Python's XML reader.
#include <fmt/format.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Writes KORA files with h5py: each file's root tags, then its body (with
// `texts(group, name, values)` for a fixed-length string array and `number(group, name, value)`
// for a one-value double).
constexpr const char* fixture_head = R"(import sys
import h5py
import numpy as np
def texts(g, name, values, size=None):
    values = [v.encode() for v in values]
    g[name] = np.array(values, dtype='S%d' % (size or max(len(v) for v in values)))
def number(g, name, value):
    g[name] = np.array([value], dtype=np.float64)
)";
constexpr const char* fixture_file = R"(f = h5py.File(sys.argv[{}], 'w')
f['File Type'] = np.array([b'Kora'], dtype='S5')
f['File Version'] = np.array([2.0], dtype=np.float32)
)";

class KoraMetadata : public KoraTest {
 protected:
  std::string fixture(const std::string& name, const std::string& body) {
    fixtures({{name, body}});
    return path(name);
  }
  // Several files (name, body) by one python3, which takes longer to load h5py than to write them.
  void fixtures(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string script = path(files.front().first + ".py");
    std::string text = fixture_head, names;
    for (size_t k = 0; k < files.size(); ++k) {
      text += fmt::format(fixture_file, k + 1) + files[k].second + "f.close()\n";
      names += " '" + path(files[k].first) + "'";
    }
    std::ofstream(script) << text;
    bool ok = false;
    const std::string out = run("/usr/bin/python3 '" + script + "'" + names + " 2>&1", ok);
    EXPECT_TRUE(ok) << out;
  }

  static std::string xml_of(const std::string& file, kr_status& st) {
    kora_id fid = -1;
    std::string xml = "untouched";
    st = -99;
    if (kr_open_file(file.c_str(), true, fid) < 0) return xml;
    st = kr_get_metadata_xml(fid, xml);
    kr_close_file(fid);
    return xml;
  }

  // Whether Python's XML reader accepts the text as a document.
  bool well_formed(const std::string& xml) {
    const std::string file = path("m.xml");
    std::ofstream(file) << xml;
    bool ok = false;
    run("/usr/bin/python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' '" + file +
            "' 2>&1",
        ok);
    return ok;
  }
};

TEST_F(KoraMetadata, EveryFieldInItsPlace) {
  KORA_REQUIRE_H5PY();
  // "Bay" fills its field exactly (no terminator stored), and the abstract holds markup
  // characters.
  const std::string file = fixture("full.h5", R"(
m = f.create_group('Metadata')
texts(m, 'Title', ['Bay'])
texts(m, 'Abstract', ['Tides & <surge> of 1 > 0', 'not used'])
texts(m, 'Purpose', ['Testing'], 20)
number(m, 'Start Date', 2451544.5)
texts(m, 'Generic Topics', ['oceans', 'inland waters'])
texts(m, 'Generic Comments', ['first', 'second'])
p = m.create_group('Profile')
for name, value in (('Address', '1 Quay St'), ('Address Type', 'postal'),
                    ('Contact Person', 'A. Shore'), ('Contact Position', 'modeller'),
                    ('Email', 'a@b.c'), ('Fax', '0'), ('Organization', 'Coast Lab'),
                    ('Phone', '555')):
    texts(p, name, [value])
s = m.create_group('Source')
texts(s, 'PLQ Generated', ['grid', 'bathymetry'])
texts(s, 'User Defined', ['survey 1999'])
b = m.create_group('Spatial')
for name, value in (('Bottom Bound', 10), ('Left Bound', 20), ('Right Bound', 30),
                    ('Top Bound', 40)):
    number(b, name, value)
)");
  kr_status st = 0;
  const std::string xml = xml_of(file, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(xml,
            "<metadata><title>Bay</title>"
            "<abstract>Tides &amp; &lt;surge&gt; of 1 &gt; 0</abstract>"
            "<purpose>Testing</purpose><startdate> 1/ 1/2000</startdate>"
            "<generictopic>oceans</generictopic><generictopic>inland waters</generictopic>"
            "<genericcomment>first</genericcomment><genericcomment>second</genericcomment>"
            "<profile><address>1 Quay St</address><addresstype>postal</addresstype>"
            "<contactperson>A. Shore</contactperson><contactposition>modeller</contactposition>"
            "<email>a@b.c</email><fax>0</fax><organization>Coast Lab</organization>"
            "<phone>555</phone></profile>"
            "<source><plqgenerated>grid</plqgenerated><plqgenerated>bathymetry</plqgenerated>"
            "<userdefined>survey 1999</userdefined></source>"
            "<spatial><bottombound>10.000000</bottombound><leftbound>20.000000</leftbound>"
            "<rightbound>30.000000</rightbound><topbound>40.000000</topbound></spatial>"
            "</metadata>");
  EXPECT_TRUE(well_formed(xml)) << xml;
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraMetadata, MissingPartsShortenTheText) {
  KORA_REQUIRE_H5PY();
  struct Case {
    const char* name;
    const char* body;
    const char* xml;
  };
  const Case cases[] = {
      {"title.h5",
       "m = f.create_group('Metadata')\ntexts(m, 'Title', ['Harbour'])\n"
       "number(m, 'Start Date', 2451544.5)\n",
       "<metadata><title>Harbour</title><abstract></abstract><purpose></purpose>"
       "<startdate> 1/ 1/2000</startdate></metadata>"},
      // No start date reads as day 0: 1 January 4713 before the common era.
      {"empty.h5", "m = f.create_group('Metadata')\n",
       "<metadata><title></title><abstract></abstract><purpose></purpose>"
       "<startdate> 1/ 1/4713</startdate></metadata>"},
      // A bound that is missing, or not one floating value, is an empty element.
      {"bounds.h5",
       "m = f.create_group('Metadata')\nb = m.create_group('Spatial')\n"
       "number(b, 'Bottom Bound', -1.25)\nb['Left Bound'] = np.array([1.0, 2.0])\n"
       "texts(b, 'Right Bound', ['30'])\n"
       "s = m.create_group('Source')\n",
       "<metadata><title></title><abstract></abstract><purpose></purpose>"
       "<startdate> 1/ 1/4713</startdate><source><userdefined></userdefined></source>"
       "<spatial><bottombound>-1.250000</bottombound><leftbound></leftbound>"
       "<rightbound></rightbound><topbound></topbound></spatial></metadata>"},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const Case& c : cases) files.emplace_back(c.name, c.body);
  fixtures(files);
  for (const Case& c : cases) {
    const std::string file = path(c.name);
    kr_status st = 0;
    const std::string xml = xml_of(file, st);
    EXPECT_GE(st, 0) << c.name;
    EXPECT_EQ(xml, c.xml) << c.name;
    EXPECT_TRUE(well_formed(xml)) << c.name;
    EXPECT_EQ(open_objects(), 0) << c.name;
  }
}

TEST_F(KoraMetadata, WithoutMetadataThereIsNoText) {
  kora_id fid = new_file("none.h5");
  std::string xml = "untouched";
  EXPECT_LT(kr_get_metadata_xml(fid, xml), 0);
  EXPECT_EQ(xml, "untouched");
  EXPECT_EQ(open_in(fid), 1);
  // The section builders answer for their own groups the same way.
  kora_id m = -1;
  ASSERT_GT(kr_create_generic_group(fid, "Metadata", m), 0);
  EXPECT_LT(kr_get_metadata_profile_xml(m, xml), 0);
  EXPECT_LT(kr_get_metadata_source_xml(m, xml), 0);
  EXPECT_LT(kr_get_metadata_spatial_xml(m, xml), 0);
  EXPECT_EQ(xml, "untouched");
  EXPECT_EQ(open_in(fid), 2);
  kr_close_file(fid);
}

}  // namespace
}  // namespace kav::test
