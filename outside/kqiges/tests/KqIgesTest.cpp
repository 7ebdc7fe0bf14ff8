// The IGES translator library: reading into kernel parts, writing back, its
// options.
#include "kqiges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "IgesModel.h"
#include "IgesSamples.h"
#include "KqJournalLines.h"
#include "KernelParts.h"
#include "testkit.h"

namespace {

using kqtest::Parts;

// Parses text with the library's own reader; a failed parse is recorded as a non-fatal failure
// showing the status name and message, and whatever the model holds is still returned so the
// caller's checks go on.
iges::File ReadBack(const std::string& text) {
  iges::File model;
  iges::Error error;
  EXPECT_EQ(iges::Status::Ok, iges::ReadFile(text, model, &error)) << iges::StatusName(error.status) << ": " << error.what;
  return model;
}

// Lists entity type numbers in file order, so that whole outputs can be compared as one vector
// that is sensitive to order.
std::vector<int> Types(const iges::File& model) {
  std::vector<int> types;
  for (const iges::Entity& e : model.entities) types.push_back(e.type);
  return types;
}

// Each case starts from default options and a fresh copy of the sample solid file in the scratch
// directory.
class KqIges : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options live outside any KqIgesApi: they are set before an api object is made and still hold
    // for it. Resetting here keeps one case's switches from leaking into the next.
    KQIGES_DEBUG_reset_options();
    KqJournal_Enable(1);
    input_ = dir_ / L"solid.igs";
    // Writes the composed sample to disk so that Read goes through a real file path, as callers
    // do.
    ASSERT_TRUE(qztest::WriteFileBytes(input_, igestest::Compose(igestest::SolidSample(), igestest::Style())));
  }
  // The three session counts must be back at zero after every case. Each case must therefore end
  // with no parts, shared blocks or memory blocks left behind, which is why bodies made directly
  // with QK_BODY_create are deleted explicitly.
  void TearDown() override {
    KqJournal_Enable(0);
    EXPECT_EQ(0, QK_SESSION_ask_n_parts());
    EXPECT_EQ(0, QK_SESSION_ask_n_shared());
    EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
  }
  // Writes parts to a fixed out.igs, checks the result code and returns the file's bytes. The file
  // name is what later shows up as the global file name field.
  std::string WriteText(KqIgesApi& api, int count, const QK_PART_t* parts, int expected = KQIGES_RESULT_ok) {
    std::wstring out = dir_ / L"out.igs";
    EXPECT_EQ(expected, api.Write(count, parts, SPAIFile(out.c_str())));
    std::string text;
    qztest::ReadFileBytes(out, &text);
    // The file is removed each time. Without this, a later write that fails would leave the
    // previous output in place, and the failing cases, which expect an empty string, would read
    // stale text.
    DeleteFileW(out.c_str());
    return text;
  }
  qztest::ScratchDir dir_{L"kqiges"};
  std::wstring input_;
};

// The sample: a solid (186) on a shell, a trimmed surface (144) on the
// solid's plane, a line and a point in a group, a blanked point; a colour,
// an unknown entity, a matrix and the group itself make no part: the colour
// and the group go with the parts that name them, the unknown entity and
// its matrix with every part.
TEST_F(KqIges, EveryAdmittedRootIsOnePartAndWhatPartsShareIsStoredOnce) {
  // Free points are off by default on read; turning them on admits both point roots, which brings
  // the part count to five.
  KQIGES_Option::LmkIg_ConvFreePoints_Set(true);
  KqIgesApi api;
  Parts parts;
  ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(5, parts.count);
  const int expected[] = {QK_BODY_type_solid, QK_BODY_type_sheet, QK_BODY_type_wire, QK_BODY_type_acorn,
                          QK_BODY_type_acorn};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], parts.Type(i)) << i;
  // All five parts from one read refer to a single shared block rather than one each.
  EXPECT_EQ(1, QK_SESSION_ask_n_shared());  // one block for the read

  // Each part still writes alone with all it reaches: the solid with its
  // topology, surface and colour, the sheet with the same plane.
  EXPECT_EQ(std::vector<int>({502, 110, 504, 508, 116, 123, 190, 510, 514, 186, 314, 5001, 124}),
            Types(ReadBack(WriteText(api, 1, &parts.tags[0]))));
  // The sheet shares the solid's plane entities (116, 123, 190), and that plane is written again
  // here because the part is written on its own.
  EXPECT_EQ(std::vector<int>({116, 123, 190, 144, 5001, 124}), Types(ReadBack(WriteText(api, 1, &parts.tags[1]))));
  // The point names its group, the group both members, the line a property.
  EXPECT_EQ(std::vector<int>({110, 116, 5001, 402, 124, 406}), Types(ReadBack(WriteText(api, 1, &parts.tags[3]))));
  // The blanked point belongs to no group, so it carries only itself plus the unknown entity and
  // the matrix that go with every part.
  EXPECT_EQ(std::vector<int>({116, 5001, 124}), Types(ReadBack(WriteText(api, 1, &parts.tags[4]))));

  // All of them: every entity once, in the order of the file, and read
  // again to the same parts.
  iges::File all = ReadBack(WriteText(api, parts.count, parts.tags));
  iges::File source = ReadBack(igestest::Compose(igestest::SolidSample(), igestest::Style()));
  // Writing all the parts together must reproduce the source's entity types in source order, with
  // shared entities written once.
  EXPECT_EQ(Types(source), Types(all));
  std::wstring again = dir_ / L"again.igs";
  ASSERT_EQ(KQIGES_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(again.c_str())));
  parts.Free();
  ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(again.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(5, parts.count);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], parts.Type(i)) << i;
  // A second cycle of read and write must give the same entity count as the first, so nothing
  // doubles or drops on re-import.
  EXPECT_EQ(all.entities.size(), ReadBack(WriteText(api, parts.count, parts.tags)).entities.size());
}

TEST_F(KqIges, ReadSwitchesLeaveRootsOutWithAWarning) {
  struct Case {
    const char* what;
    int (*set)(bool);
    std::vector<int> types;
  };
  // Each row turns off one read switch and lists the part types that remain. Points off drops both
  // point parts, while blanked off drops only the blanked one.
  const Case cases[] = {
      {"solids", KQIGES_Option::IgLmk_ConvSolid_Set, {QK_BODY_type_sheet, QK_BODY_type_wire, QK_BODY_type_acorn, QK_BODY_type_acorn}},
      {"trimmed", KQIGES_Option::IgLmk_ConvTrimmedFaces_Set, {QK_BODY_type_solid, QK_BODY_type_wire, QK_BODY_type_acorn, QK_BODY_type_acorn}},
      {"curves", KQIGES_Option::IgLmk_ConvFreeCurves_Set, {QK_BODY_type_solid, QK_BODY_type_sheet, QK_BODY_type_acorn, QK_BODY_type_acorn}},
      {"points", KQIGES_Option::IgLmk_ConvFreePoints_Set, {QK_BODY_type_solid, QK_BODY_type_sheet, QK_BODY_type_wire}},
      {"blanked", KQIGES_Option::IgLmk_ConvBlankedEnt_Set, {QK_BODY_type_solid, QK_BODY_type_sheet, QK_BODY_type_wire, QK_BODY_type_acorn}},
  };
  for (const Case& c : cases) {
    KQIGES_DEBUG_reset_options();
    // Options are reset for each row so that only this row's switch is off.
    c.set(false);
    KqIgesApi api;
    Parts parts;
    // Leaving out a root that a switch excludes gives a warning code, not ok.
    EXPECT_EQ(KQIGES_RESULT_warning, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags)) << c.what;
    std::vector<int> types;
    for (int i = 0; i < parts.count; ++i) types.push_back(parts.Type(i));
    EXPECT_EQ(c.types, types) << c.what;
  }
  // Free surfaces: a plane of its own, independent.
  igestest::RawFile raw;
  raw.global = igestest::SolidSample().global;
  igestest::RawEntity plane;
  plane.type = 190;
  // The plane's parameters point at D3 and D5, the point and the direction that follow it in the
  // directory, two lines per entity.
  plane.params = {"3", "5"};
  igestest::RawEntity point;
  point.type = 116;
  point.params = {"0.", "0.", "0."};
  point.status = "00010000";
  igestest::RawEntity direction;
  direction.type = 123;
  direction.params = {"0.", "0.", "1."};
  direction.status = "00010200";
  raw.entities = {plane, point, direction};
  std::wstring free = dir_ / L"free.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(free, igestest::Compose(raw, igestest::Style())));
  KQIGES_DEBUG_reset_options();
  KqIgesApi api;
  Parts parts;
  // With default options, a plane that nothing references is admitted as a free surface and
  // becomes one sheet.
  EXPECT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(free.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(1, parts.count);
  EXPECT_EQ(QK_BODY_type_sheet, parts.Type(0));
  parts.Free();
  // Nothing left to convert: no part, and no warning that would pass.
  KQIGES_Option::IgLmk_ConvFreeSurfs_Set(false);
  // When every root is excluded, the result is its own code rather than a warning. The count is
  // zero and no tag array is handed back.
  EXPECT_EQ(KQIGES_RESULT_all_left_out, api.Read(SPAIFile(free.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(0, parts.count);
  EXPECT_EQ(nullptr, parts.tags);
}

// A lone face as some systems write it: the face (510) with its loop, edges,
// vertices, line and plane, every one marked physically dependent (01)
// though nothing references the face.
igestest::RawFile DependentFace() {
  igestest::RawFile raw;
  raw.start = {"A lone face."};
  raw.global = igestest::SolidSample().global;
  igestest::RawFile solid = igestest::SolidSample();
  // The first eight entities, at two directory lines each, hold pointers 1, 3, …, 15, so their
  // internal references stay valid without renumbering.
  raw.entities.assign(solid.entities.begin(), solid.entities.begin() + 8);  // D1 to D15, the face last
  // Every entity is marked dependent, so the face is a root only because nothing references it.
  for (igestest::RawEntity& e : raw.entities) e.status = "00010001";
  return raw;
}

TEST_F(KqIges, AFaceNothingReferencesIsARootWhateverItsSwitch) {
  std::wstring path = dir_ / L"face.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(path, igestest::Compose(DependentFace(), igestest::Style())));
  struct Case {
    const char* what;
    bool freeSurfaces;
    int code;
    std::vector<int> types;
  } cases[] = {
      {"free surfaces on", true, KQIGES_RESULT_ok, {QK_BODY_type_sheet}},
      {"free surfaces off", false, KQIGES_RESULT_all_left_out, {}},
  };
  for (const Case& c : cases) {
    KQIGES_DEBUG_reset_options();
    KQIGES_Option::IgLmk_ConvFreeSurfs_Set(c.freeSurfaces);
    KqIgesApi api;
    // The handler is emptied before the read, so the count checked below holds only this read's
    // messages.
    api.GetMessageHandler(true).Clear();
    Parts parts;
    EXPECT_EQ(c.code, api.Read(SPAIFile(path.c_str()), &parts.count, &parts.tags)) << c.what;
    std::vector<int> types;
    for (int i = 0; i < parts.count; ++i) types.push_back(parts.Type(i));
    EXPECT_EQ(c.types, types) << c.what;
    if (c.code != KQIGES_RESULT_ok) {
      // A read with every root excluded leaves exactly one message, giving the reason and the
      // number of roots left out.
      ASSERT_EQ(1, api.GetMessageHandler(false).GetCount()) << c.what;
      EXPECT_STREQ("left out: every root that makes a body (1) by the read switches",
                   api.GetMessageHandler(false).GetMessageText(0));
      continue;
    }
    // The face and all it reaches, written back whole.
    EXPECT_EQ(std::vector<int>({502, 110, 504, 508, 116, 123, 190, 510}),
              Types(ReadBack(WriteText(api, parts.count, parts.tags))));
  }
}

TEST_F(KqIges, WriteTakesTheHeaderStartSectionAndLineEnds) {
  KqIgesApi api;
  Parts parts;
  ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  // The organization contains a comma, a semicolon and a byte above 127. The header writer must
  // quote these so they come back unchanged through the global section.
  api.SetHeaderInfo("Ann O'Hara", "Caf\xE9, Co;", "Quarlin", "Receiver 7");
  // Start-section line breaks are written as separate records; read back, they join with a plain
  // newline, so "\r\n" comes back as "\n".
  api.SetStartSection("First line\r\nSecond line");
  ASSERT_EQ(0, KQIGES_Option::LmkIg_WriteUnit_Set("inch"));
  struct Case {
    int width;
    const char* eol;
  };
  // Width 1 ends lines with "\n" and width 2 with "\r\n". Width 0 behaves like 2, as the third row
  // expects.
  for (const Case& c : {Case{1, "\n"}, Case{2, "\r\n"}, Case{0, "\r\n"}}) {
    KQIGES_Option::LmkIg_EOLcharLenForWrite_Set(c.width);
    std::string text = WriteText(api, 1, parts.tags);
    size_t lines = 0;
    // Walks the text line by line. Every record must be exactly 80 characters followed by the
    // chosen ending; a final line without '\n' fails the assertion.
    for (size_t at = 0; at < text.size(); ++lines) {
      size_t end = text.find('\n', at);
      ASSERT_NE(std::string::npos, end);
      std::string line = text.substr(at, end + 1 - at);
      ASSERT_EQ(80 + std::string(c.eol).size(), line.size()) << c.width << ": " << line;
      EXPECT_EQ(c.eol, line.substr(80)) << c.width;
      at = end + 1;
    }
    iges::File model = ReadBack(text);
    EXPECT_EQ("Ann O'Hara", model.global.author);
    EXPECT_EQ("Caf\xE9, Co;", model.global.organization);
    EXPECT_EQ("Quarlin", model.global.nativeSystem);
    EXPECT_EQ("Receiver 7", model.global.receivingProduct);
    EXPECT_EQ("out.igs", model.global.fileName);
    EXPECT_EQ("First line\nSecond line", model.start);
    EXPECT_EQ(13u, model.entities.size());
    // The colour keeps its position as the eleventh entity whatever the line ending.
    EXPECT_EQ(314, model.entities[10].type);         // the colour
    EXPECT_EQ(11u, model.entities[9].color.entity);  // which the solid still names
  }
}

TEST_F(KqIges, WriteSwitchesAndForeignPartsLeavePartsOut) {
  KqIgesApi api;
  Parts parts;
  ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  // Points go out only when asked for.
  EXPECT_EQ("", WriteText(api, 1, &parts.tags[4], KQIGES_RESULT_failed));
  KQIGES_Option::LmkIg_ConvFreePoints_Set(true);
  EXPECT_EQ(std::vector<int>({116, 5001, 124}), Types(ReadBack(WriteText(api, 1, &parts.tags[4]))));
  KQIGES_Option::LmkIg_ConvFreeCurves_Set(false);
  // With curves off, the line part is left out with a warning while the point, now allowed, still
  // goes out.
  QK_PART_t lineAndPoint[] = {parts.tags[2], parts.tags[4]};
  EXPECT_EQ(std::vector<int>({116, 5001, 124}),
            Types(ReadBack(WriteText(api, 2, lineAndPoint, KQIGES_RESULT_warning))));

  QK_BODY_t foreign = 0;
  // A body made directly in the kernel, not by a read, is foreign. Mixed with a real part it is
  // skipped with a warning, and on its own the write fails.
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, QK_CLASS_body, "not ours", 8, &foreign));
  QK_PART_t mixed[] = {foreign, parts.tags[0]};
  EXPECT_EQ(13u, ReadBack(WriteText(api, 2, mixed, KQIGES_RESULT_warning)).entities.size());
  EXPECT_EQ("", WriteText(api, 1, &foreign, KQIGES_RESULT_failed));
  QK_ENTITY_delete(1, &foreign);
  // Once the body is deleted its tag no longer names a part, and that gives a separate code from a
  // foreign body.
  EXPECT_EQ("", WriteText(api, 1, &foreign, KQIGES_RESULT_bad_part));
}

// A component-library part as other systems write it: a line and a point
// in the unit of global fields 13 to 15 (inches: 1.0, 1, "INCH").
igestest::RawFile UnitPart(const std::string& scale, const std::string& flag, const std::string& name) {
  igestest::RawFile raw;
  raw.start = {"Library part."};
  raw.global = igestest::SolidSample().global;
  // Global indices are three below the field numbers, so index 10 is field 13, the model scale,
  // and indices 11 and 12 are fields 14 and 15.
  raw.global[10] = scale;  // fields 13, 14 and 15
  raw.global[11] = flag;
  // An empty name leaves field 15 empty instead of writing an empty Hollerith string.
  raw.global[12] = name.empty() ? "" : igestest::H(name);
  igestest::RawEntity line, point;
  line.type = 110;
  line.params = {"1.25", "2.", "-3.", "4.", "5.", "6."};
  point.type = 116;
  point.params = {"0.5", "0.", "0."};
  raw.entities = {line, point};
  return raw;
}

// Millimetres per unit of a unit flag (a flag of 3: its name's).
double Millimetres(const iges::Global& g) {
  // Flag 3 leaves the unit to field 15, so the flag is looked up from the name before the switch.
  int32_t flag = g.unitFlag == 3 ? iges::UnitFlagForName(g.unitName) : g.unitFlag;
  switch (flag) {
    case 1: return 25.4;
    case 2: return 1.0;
    case 10: return 10.0;
    default: ADD_FAILURE() << "unit flag " << flag; return 0;
  }
}

// The first line's start point in millimetres.
std::vector<double> StartInMillimetres(const iges::File& model) {
  for (const iges::Entity& e : model.entities) {
    if (e.type != 110) continue;
    std::vector<double> point(3);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(e.params.at(k).AsReal(&point[k]));
      // Scales by millimetres per unit and divides by model scale. For example, with scale 0.5 and
      // name "in", a start x of 1.25 becomes 1.25 × 25.4 / 0.5 = 63.5.
      point[k] *= Millimetres(model.global) / model.global.modelScale;
    }
    return point;
  }
  // Reached only when the file has no 110 line; the empty result then fails the comparison too.
  ADD_FAILURE() << "no line";
  return {};
}

TEST_F(KqIges, CoordinatesGoOutInTheUnitTheyWereReadIn) {
  KQIGES_Option::LmkIg_ConvFreePoints_Set(true);
  struct Case {
    const char* scale;
    const char* flag;
    const char* name;
    const char* writeUnit;  // the export unit option
  } cases[] = {
      {"1.0", "1", "INCH", "MM"},
      {"1.", "2", "MM", "INCH"},
      {"0.5", "3", "in", "MM"},   // the unit named in field 15, a model drawn at half size
      {"1.", "10", "", "INCH"},   // centimetres, field 15 left empty
  };
  for (const Case& c : cases) {
    std::wstring in = dir_ / L"part.igs";
    std::string text = igestest::Compose(UnitPart(c.scale, c.flag, c.name), igestest::Style());
    ASSERT_TRUE(qztest::WriteFileBytes(in, text));
    iges::File source = ReadBack(text);
    // The export unit option is set to something different from each file's unit, to show that
    // parts read in a known unit ignore it.
    ASSERT_EQ(0, KQIGES_Option::LmkIg_WriteUnit_Set(c.writeUnit));
    KqIgesApi api;
    Parts parts;
    ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(in.c_str()), &parts.count, &parts.tags)) << c.name;
    iges::File out = ReadBack(WriteText(api, parts.count, parts.tags));
    EXPECT_EQ(source.global.unitFlag, out.global.unitFlag) << c.name;
    EXPECT_EQ(source.global.unitName, out.global.unitName) << c.name;
    EXPECT_EQ(source.global.modelScale, out.global.modelScale) << c.name;
    // Coordinates must agree once converted to millimetres. Flag, name and scale are also kept, so
    // the written numbers match the read ones.
    EXPECT_EQ(StartInMillimetres(source), StartInMillimetres(out)) << c.name;
  }
}

TEST_F(KqIges, ResolutionAndMaximumCoordinateGoOutAsRead) {
  auto read = [&](const std::string& resolution, const std::string& maxCoordinate, Parts& parts) {
    igestest::RawFile raw = UnitPart("1.", "1", "INCH");
    // Indices 16 and 17 are fields 19 and 20, the minimum resolution and the maximum coordinate,
    // each three below its field number.
    raw.global[16] = resolution;  // fields 19 and 20
    raw.global[17] = maxCoordinate;
    std::wstring path = dir_ / L"part.igs";
    ASSERT_TRUE(qztest::WriteFileBytes(path, igestest::Compose(raw, igestest::Style())));
    KqIgesApi api;
    ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(path.c_str()), &parts.count, &parts.tags));
  };
  Parts fine, coarse, none;
  read("3.9370078740157E-09", "12.", fine);  // a millimetre part's 1.E-07 in inches
  read("1.E-05", "40.", coarse);
  // Empty fields leave the reader with nothing to keep, and the write then falls back to its
  // defaults.
  read("", "", none);  // the file gives neither
  // A part of an intermediate file written before precision was kept.
  const std::string old =
      "KQIGES-PART 2 1\nunit 1 4:INCH 2:1.\n1 110 0 0 0 0 0 0 n0 n0 n0 n0 n0 n0 n0 0 0: 6 R2:1. R2:2. R2:3. R2:4. "
      "R2:5. R2:6.\n";
  QK_BODY_t kept = 0;
  // The serialized part carries no precision data and is made directly as a body. It is deleted at
  // the end so that the teardown counts reach zero.
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_wire, QK_CLASS_body, old.data(), int(old.size()), &kept));
  struct Case {
    const char* what;
    std::vector<QK_PART_t> parts;
    double resolution, maxCoordinate;
  } cases[] = {
      {"as read", {fine.tags[0]}, 3.9370078740157E-09, 12.},
      {"the finest and the largest of two", {coarse.tags[0], fine.tags[0]}, 3.9370078740157E-09, 40.},
      {"none in the file", {none.tags[0]}, 1e-6, 0.},
      {"read before it was kept", {kept}, 1e-6, 0.},
  };
  for (const Case& c : cases) {
    KqIgesApi api;
    iges::File out = ReadBack(WriteText(api, int(c.parts.size()), c.parts.data()));
    EXPECT_EQ(c.resolution, out.global.resolution) << c.what;
    EXPECT_EQ(c.maxCoordinate, out.global.maxCoordinate) << c.what;
    // Every part here was read in inches, or has no unit, so the flag stays 1.
    EXPECT_EQ(1, out.global.unitFlag) << c.what;
  }
  QK_ENTITY_delete(1, &kept);
}

TEST_F(KqIges, PartsOfDifferentUnitsAreNeverWrittenUnderOneLabel) {
  auto read = [&](const igestest::RawFile& raw, const wchar_t* name, Parts& parts) {
    std::wstring path = dir_ / name;
    ASSERT_TRUE(qztest::WriteFileBytes(path, igestest::Compose(raw, igestest::Style())));
    KqIgesApi api;
    ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(path.c_str()), &parts.count, &parts.tags));
  };
  // A part of an intermediate file written before units were kept, taken as
  // in the export unit: a line whose colour is in its read's shared data.
  const std::string old =
      "KQIGES-PART 1 1\n1 110 0 0 0 0 0 0 n0 n0 n0 n0 n0 n0 e2 0 0: 6 R2:1. R2:2. R2:3. R2:4. R2:5. R2:6.\n";
  // The block's 314 entity is the colour that the line's serialized entry refers to, so writing
  // the line must bring it along.
  const std::string oldBlock = "KQIGES-SHARED 1\n2 314 0 0 0 0 2 0 n0 n0 n0 n0 n0 n0 n0 0 0: 4 R2:1. R2:2. R2:3. E\n";
  QK_SHARED_t block = 0;
  QK_BODY_t unitless = 0;
  ASSERT_EQ(0, QK_SHARED_create(oldBlock.data(), int(oldBlock.size()), &block));
  ASSERT_EQ(0, QK_BODY_create_sharing(QK_BODY_type_wire, QK_CLASS_body, old.data(), int(old.size()), 1, &block,
                                      &unitless));
  // The block is released as soon as the body exists. The "no unit alone" row still writes the 314
  // colour, so the body's own use of the shared data continues without this handle.
  QK_SHARED_release(block);
  Parts inch, named, mm, half;
  read(UnitPart("1.", "1", "INCH"), L"inch.igs", inch);
  read(UnitPart("1.", "3", "IN"), L"named.igs", named);
  read(UnitPart("1.", "2", "MM"), L"mm.igs", mm);
  read(UnitPart("2.", "2", "MM"), L"half.igs", half);
  struct Case {
    const char* what;
    std::vector<QK_PART_t> parts;
    const char* writeUnit;
    int code;
    int flag;  // written
    std::vector<int> types;
  } cases[] = {
      {"inch, and inch by name", {inch.tags[0], named.tags[0]}, "MM", KQIGES_RESULT_ok, 1, {110, 110}},
      {"inch and millimetres", {inch.tags[0], mm.tags[0]}, "INCH", KQIGES_RESULT_failed, 0, {}},
      {"millimetres at two scales", {mm.tags[0], half.tags[0]}, "MM", KQIGES_RESULT_failed, 0, {}},
      {"no unit alone", {unitless}, "INCH", KQIGES_RESULT_ok, 1, {110, 314}},
      {"no unit and inch, exported in inches", {unitless, inch.tags[0]}, "INCH", KQIGES_RESULT_ok, 1, {110, 314, 110}},
      {"no unit and inch, exported in millimetres", {unitless, inch.tags[0]}, "MM", KQIGES_RESULT_failed, 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, KQIGES_Option::LmkIg_WriteUnit_Set(c.writeUnit));
    KqIgesApi api;
    std::string text = WriteText(api, int(c.parts.size()), c.parts.data(), c.code);
    // A failed write must leave no file, and WriteText then returns empty text.
    if (c.code != KQIGES_RESULT_ok) {
      EXPECT_EQ("", text) << c.what;
      continue;
    }
    iges::File out = ReadBack(text);
    EXPECT_EQ(c.flag, out.global.unitFlag) << c.what;
    EXPECT_EQ(c.types, Types(out)) << c.what;
  }
  QK_ENTITY_delete(1, &unitless);
}

// Roots that make no part, as other systems write them: a group of a line
// and a point, a subfigure definition of a line with an instance of it, a
// type nobody knows naming its own dependent point, and a note.
igestest::RawFile RootsSample(const std::vector<std::string>& groupMembers) {
  igestest::RawFile raw;
  raw.start = {"Roots that make no part."};
  raw.global = igestest::SolidSample().global;
  auto entity = [&](int type, std::vector<std::string> params, const char* status, int form = 0) {
    igestest::RawEntity e;
    e.type = type;
    e.params = std::move(params);
    e.status = status;
    e.form = form;
    raw.entities.push_back(e);
  };
  entity(110, {"0.", "0.", "0.", "1.", "0.", "0."}, "00000000");              // D1 a part
  entity(116, {"2.", "0.", "0."}, "00000000");                                // D3 a part
  // A group's parameters are its member count followed by the member pointers; "1" and "3" are the
  // line and the point at D1 and D3.
  std::vector<std::string> group{std::to_string(groupMembers.size())};
  group.insert(group.end(), groupMembers.begin(), groupMembers.end());
  entity(402, group, "00000000", 7);                                          // D5
  entity(110, {"0.", "1.", "0.", "0.", "2.", "0."}, "00010000");              // D7 in the definition
  // The definition lists one member, D7, and the instance at D11 points at this definition through
  // "9".
  entity(308, {"0", igestest::H("BOLT"), "1", "7"}, "00000200");             // D9
  entity(408, {"9", "10.", "0.", "0.", "1."}, "00000000");                   // D11
  // Type 5001 is one the translator does not know. Its pointer to D15 must still survive a write,
  // because nothing in its parameters marks it as one.
  entity(5001, {"15", "2"}, "00000000");                                      // D13 names D15 its own way
  entity(116, {"3.", "3.", "3."}, "00010000");                                // D15
  // The note is placed last at D17, so dropping it shifts no earlier entity and leaves every
  // pointer in the file unchanged.
  entity(212, {"1", "4", "1.", "0.2", "1", "0.", "0.", "0", "0", "0.", "0.", "0.", igestest::H("NOTE")},
         "00000100");                                                         // D17
  return raw;
}

std::map<int, int> TypeCounts(const iges::File& model) {
  std::map<int, int> counts;
  for (const iges::Entity& e : model.entities) ++counts[e.type];
  return counts;
}

TEST_F(KqIges, RootsThatMakeNoPartRideWithThePartsOrAreLeftOutWithAWarning) {
  KQIGES_Option::LmkIg_ConvFreePoints_Set(true);
  // The starting values are the opposite of the expected defaults, so the check passes only if
  // each getter writes its argument.
  bool groups = false, subfigures = false, notes = true;
  KQIGES_Option::IgLmk_ConvGroupEnt_Get(groups);
  KQIGES_Option::IgLmk_ConvSubfigEnt_Get(subfigures);
  KQIGES_Option::IgLmk_ConvAnnotaion_Get(notes);
  // Groups and subfigures are converted by default, and annotation is not. The note is therefore
  // never a part; it can only ride along.
  ASSERT_TRUE(groups && subfigures && !notes);
  struct Case {
    const char* what;
    std::vector<std::string> members;
    int read;
    int noted;  // notes written
  } cases[] = {
      {"a note nothing names", {"1", "3"}, KQIGES_RESULT_warning, 0},
      {"a note in the group", {"1", "3", "17"}, KQIGES_RESULT_ok, 1},
  };
  for (const Case& c : cases) {
    std::string text = igestest::Compose(RootsSample(c.members), igestest::Style());
    std::wstring in = dir_ / L"roots.igs";
    ASSERT_TRUE(qztest::WriteFileBytes(in, text));
    KqIgesApi api;
    Parts parts;
    ASSERT_EQ(c.read, api.Read(SPAIFile(in.c_str()), &parts.count, &parts.tags)) << c.what;
    // Only the line and the point at D1 and D3 become parts; every other root rides in the shared
    // block.
    ASSERT_EQ(2, parts.count) << c.what;
    EXPECT_EQ(1, QK_SESSION_ask_n_shared()) << c.what;  // what rides with them

    // Every entity of the file but the note nothing carries, in its order:
    // the unknown type's own pointer still names its point.
    iges::File source = ReadBack(text), out = ReadBack(WriteText(api, parts.count, parts.tags));
    std::map<int, int> expected = TypeCounts(source);
    expected[212] = c.noted;
    // A count of zero is erased, so that a missing 212 key compares equal to a map that has no
    // notes.
    if (!c.noted) expected.erase(212);
    EXPECT_EQ(expected, TypeCounts(out)) << c.what;
    ASSERT_EQ(source.entities.size() - (c.noted ? 0 : 1), out.entities.size()) << c.what;
    for (size_t k = 0; k < out.entities.size(); ++k) {
      EXPECT_EQ(source.entities[k].type, out.entities[k].type) << c.what << " " << k;
      // Parameters match position by position only because entity order and numbering are kept;
      // see the note placed last.
      EXPECT_EQ(source.entities[k].params, out.entities[k].params) << c.what << " " << k;
    }
    // The line alone: the group names the point, which does not go out, and
    // stays out; the rest comes along.
    std::map<int, int> alone = TypeCounts(ReadBack(WriteText(api, 1, parts.tags, KQIGES_RESULT_warning)));
    // Two 110 entries: the part's line and the definition's line. The single 116 is the unknown
    // type's dependent point, not the point part.
    EXPECT_EQ((std::map<int, int>{{110, 2}, {116, 1}, {308, 1}, {408, 1}, {5001, 1}}), alone) << c.what;

    // The file written reads again to the same parts and writes the same.
    std::wstring again = dir_ / L"again.igs";
    ASSERT_EQ(KQIGES_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(again.c_str())));
    parts.Free();
    ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(again.c_str()), &parts.count, &parts.tags)) << c.what;
    EXPECT_EQ(TypeCounts(out), TypeCounts(ReadBack(WriteText(api, parts.count, parts.tags)))) << c.what;
  }
}

TEST_F(KqIges, DamagedOrForeignFilesGiveTheFailedCodeAndNoParts) {
  std::string good = igestest::Compose(igestest::SolidSample(), igestest::Style());
  size_t terminate = good.rfind("S      1");
  std::string badSequence = good;
  // The position is seven past the 'D' of "D      3", which is the digit itself, so the second
  // entity's sequence number becomes 4 and the sequence breaks.
  badSequence.replace(good.find("D      3") + 7, 1, "4");
  struct Case {
    const char* what;
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"empty", "", KQIGES_RESULT_failed},
      {"cut in the parameters", good.substr(0, good.find("P      3")), KQIGES_RESULT_failed},
      {"no terminate section", good.substr(0, terminate == std::string::npos ? good.size() - 81 : terminate),
       KQIGES_RESULT_failed},
      {"bad sequence", badSequence, KQIGES_RESULT_failed},
      {"a STEP file", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n", KQIGES_RESULT_failed},
      {"binary", std::string("\0\1\2\3\xff", 5), KQIGES_RESULT_failed},
  };
  for (const Case& c : cases) {
    std::wstring path = dir_ / L"bad.igs";
    ASSERT_TRUE(qztest::WriteFileBytes(path, c.text));
    KqIgesApi api;
    Parts parts;
    EXPECT_EQ(c.code, api.Read(SPAIFile(path.c_str()), &parts.count, &parts.tags)) << c.what;
    // No failure may hand back parts, and a parse error leaves both the count and the tag pointer
    // cleared.
    EXPECT_EQ(0, parts.count) << c.what;
    EXPECT_EQ(nullptr, parts.tags) << c.what;
  }
  KqIgesApi api;
  Parts parts;
  EXPECT_EQ(KQIGES_RESULT_cannot_open,
            api.Read(SPAIFile((dir_ / L"missing.igs").c_str()), &parts.count, &parts.tags));
}

TEST_F(KqIges, StatusCallbackOfTheRecordAndAZeroedHead) {
  struct Seen {
    std::vector<KQIGES_Status> calls;
  } seen;
  KQIGES_CallbackStr callbacks;
  // The lambda captures nothing, so it converts to a plain function pointer. Its state comes
  // through the context pointer.
  callbacks.status = [](const KQIGES_Status* s, void* context) { static_cast<Seen*>(context)->calls.push_back(*s); };
  callbacks.context = &seen;
  {
    KqIgesApi api(callbacks);
    Parts parts;
    ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  }
  // One read reports twice: phase 0 at the start, then phase 1 with done equal to the five parts
  // read.
  ASSERT_EQ(2u, seen.calls.size());
  EXPECT_EQ(0, seen.calls[0].phase);
  EXPECT_EQ(1, seen.calls[1].phase);
  EXPECT_EQ(5, seen.calls[1].done);
  // With the head of the record zeroed, the next read must make no calls at all, so the count
  // stays at two.
  std::memset(static_cast<void*>(&callbacks), 0, 8);
  KqIgesApi api(callbacks);
  Parts parts;
  ASSERT_EQ(KQIGES_RESULT_ok, api.Read(SPAIFile(input_.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(2u, seen.calls.size());
}

// This case has no fixture, so it resets the global options itself at the start and again at the
// end for whatever runs next.
TEST(KqIgesOptions, DefaultsGettersAfterSettersAndValueNames) {
  KQIGES_DEBUG_reset_options();
  bool on = false, off = true;
  EXPECT_EQ(0, KQIGES_Option::IgLmk_ConvFreeSurfs_Get(on));
  EXPECT_TRUE(on);
  KQIGES_Option::IgLmk_ConvAnnotaion_Get(off);
  EXPECT_FALSE(off);
  double lo = 0, hi = 0, step = 0;
  // Sewing tolerance is three values; the defaults are 1e-6 and 1e-4 with a factor of 10.
  KQIGES_Option::IgLmk_SewTolerance_Get(lo, hi, step);
  EXPECT_EQ(0.000001, lo);
  EXPECT_EQ(0.0001, hi);
  EXPECT_EQ(10.0, step);
  bool solidSwitch = true;
  KQIGES_Option::KQIGES_OutputType type = KQIGES_Option::SolidAsSolid;
  KQIGES_Option::LmkIg_ConvSolid_Get(solidSwitch, type);
  EXPECT_FALSE(solidSwitch);
  EXPECT_EQ(KQIGES_Option::SolidAsFaces, type);
  int eol = 0;
  KQIGES_Option::LmkIg_EOLcharLenForWrite_Get(eol);
  EXPECT_EQ(2, eol);
  KQIGES_Option::KQIGES_Units unit = KQIGES_Option::UnitIN;
  KQIGES_Option::LmkIg_WriteUnit_Get(unit);
  EXPECT_EQ(KQIGES_Option::UnitM, unit);
  char* temp = nullptr;
  // The getter returns a heap string owned by the caller, who frees it with std::free. The default
  // is empty, not null.
  KQIGES_Option::LmkIg_TempDirectory_Get(temp);
  ASSERT_NE(nullptr, temp);
  EXPECT_STREQ("", temp);
  std::free(temp);

  KQIGES_Option::IgLmk_SewTolerance_Set(0.5, 2.5, 3.0);
  KQIGES_Option::IgLmk_SewTolerance_Get(lo, hi, step);
  EXPECT_EQ(0.5, lo);
  EXPECT_EQ(2.5, hi);
  EXPECT_EQ(3.0, step);
  EXPECT_EQ(0, KQIGES_Option::LmkIg_ConvSolid_Set(true, KQIGES_Option::SolidAsCurves));
  KQIGES_Option::LmkIg_ConvSolid_Get(solidSwitch, type);
  EXPECT_TRUE(solidSwitch);
  EXPECT_EQ(KQIGES_Option::SolidAsCurves, type);
  // A width of 3 is rejected with 1 and leaves the value unchanged; width 1 is accepted.
  EXPECT_EQ(1, KQIGES_Option::LmkIg_EOLcharLenForWrite_Set(3));
  EXPECT_EQ(0, KQIGES_Option::LmkIg_EOLcharLenForWrite_Set(1));
  KQIGES_Option::LmkIg_EOLcharLenForWrite_Get(eol);
  EXPECT_EQ(1, eol);
  struct Unit {
    const char* word;
    int result;
    KQIGES_Option::KQIGES_Units unit;
  };
  for (const Unit& u : {Unit{"UIN", 0, KQIGES_Option::UnitUIN}, Unit{"mm", 0, KQIGES_Option::UnitMM},
                        Unit{"INCH", 0, KQIGES_Option::UnitIN}, Unit{"parsec", 1, KQIGES_Option::UnitIN}}) {
    EXPECT_EQ(u.result, KQIGES_Option::LmkIg_WriteUnit_Set(u.word)) << u.word;
    KQIGES_Option::LmkIg_WriteUnit_Get(unit);
    EXPECT_EQ(u.unit, unit) << u.word;
  }
  KQIGES_Option::LmkIG_Flavor_Set(KQIGES_Option::JamaFlavor);
  KQIGES_Option::KQIGES_Flavor flavor = KQIGES_Option::NoFlavor;
  KQIGES_Option::IgLmkIg_Flavor_Get(flavor);
  EXPECT_EQ(KQIGES_Option::JamaFlavor, flavor);

  // A switch of both directions is on while both are.
  struct Both {
    int (*read)(bool);
    int (*write)(bool);
    int (*both)(bool&);
  };
  // Each entry pairs a read setter, a write setter and a getter for both directions. The getter
  // reports on only when both setters are on.
  for (const Both& b : {Both{KQIGES_Option::IgLmk_ConvTrimmedFaces_Set, KQIGES_Option::LmkIg_ConvTrimmedFaces_Set,
                             KQIGES_Option::IgLmkIg_ConvTrimmedFaces_Get},
                        Both{KQIGES_Option::IgLmk_TransferAttrib_Set, KQIGES_Option::LmkIg_TransferAttrib_Set,
                             KQIGES_Option::IgLmkIg_TransferAttrib_Get},
                        Both{KQIGES_Option::IgLmk_ConvFreeCurves_Set, KQIGES_Option::LmkIg_ConvFreeCurves_Set,
                             KQIGES_Option::IgLmkIg_ConvFreeCurves_Get},
                        Both{KQIGES_Option::IgLmk_ConvFreePoints_Set, KQIGES_Option::LmkIg_ConvFreePoints_Set,
                             KQIGES_Option::IgLmkIg_ConvFreePoints_Get}}) {
    // Bit 0 drives the read switch and bit 1 the write switch. Only mask 3 sets both, and the
    // starting value is the opposite of the expected one, so the getter must overwrite it.
    for (int mask = 0; mask < 4; ++mask) {
      b.read(mask & 1);
      b.write(mask & 2);
      bool value = mask != 3;
      b.both(value);
      EXPECT_EQ(mask == 3, value) << mask;
    }
  }

  struct Name {
    int list, value;
    const char* name;
  };
  // An unknown value, a value outside a list, and an unknown list number 99 all come back as
  // "unknown".
  for (const Name& n : {Name{KQIGES_ENUM_Units, KQIGES_Option::UnitIN, "UnitIN"},
                        Name{KQIGES_ENUM_Units, KQIGES_Option::UnitUIN, "UnitUIN"},
                        Name{KQIGES_ENUM_Units, 0, "unknown"},
                        Name{KQIGES_ENUM_OutputType, KQIGES_Option::SolidAsFaces, "SolidAsFaces"},
                        Name{KQIGES_ENUM_WriteTrimCurvePref, 5, "WriteBothAndBothEqlPref"},
                        Name{KQIGES_ENUM_Date, 0, "Default"},
                        Name{KQIGES_ENUM_Flavor, 2, "SolidworksFlavor"},
                        Name{KQIGES_ENUM_ReadTrimCurvePref, 4, "unknown"},
                        Name{99, 0, "unknown"}})
    EXPECT_STREQ(n.name, kqiges_option_enum(n.list, n.value)) << n.list << "/" << n.value;
  // Resets again so that the options set here cannot reach cases that run afterwards.
  KQIGES_DEBUG_reset_options();
}

}  // namespace
