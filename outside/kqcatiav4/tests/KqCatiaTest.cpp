// The CATIA V4 translator library: its container written from kernel parts
// and read back, what reading leaves out, its options.
#include "kqcatiav4.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KqJournalLines.h"
#include "KernelParts.h"
#include "testkit.h"

namespace {

using kqtest::Parts;

// A literal with the zero bytes inside it.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string Payload(QK_PART_t part) {
  int size = 0;
  QK_BODY_ask_payload(part, nullptr, 0, &size);
  std::string bytes(size_t(size), '\0');
  if (size) QK_BODY_ask_payload(part, &bytes[0], size, &size);
  return bytes;
}

class KqCatia : public ::testing::Test {
 protected:
  void SetUp() override { KQCATIA_DEBUG_reset_options(); }
  void TearDown() override {
    KQCATIA_DEBUG_reset_options();
    EXPECT_EQ(0, QK_SESSION_ask_n_parts());
    EXPECT_EQ(0, QK_SESSION_ask_n_shared());
    EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
  }
  int ReadText(const std::string& text, Parts& parts) {
    std::wstring path = dir_ / L"in.cat";
    EXPECT_TRUE(qztest::WriteFileBytes(path, text));
    return KqCatiaApi().Read(SPAIFile(path.c_str()), &parts.count, &parts.tags);
  }
  qztest::ScratchDir dir_{L"kqcatiav4"};
};

TEST_F(KqCatia, WrittenPartsReadBackWithTheirTypesPayloadsAndSharedDataOnce) {
  QK_SHARED_t block = 0;
  ASSERT_EQ(0, QK_SHARED_create("common\nbytes", 12, &block));
  QK_BODY_t made[3] = {};
  ASSERT_EQ(0, QK_BODY_create_sharing(QK_BODY_type_solid, QK_CLASS_body, "solid\n\0x", 8, 1, &block, &made[0]));
  ASSERT_EQ(0, QK_BODY_create_sharing(QK_BODY_type_sheet, QK_CLASS_body, "sheet", 5, 1, &block, &made[1]));
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_wire, QK_CLASS_body, "", 0, &made[2]));
  QK_SHARED_release(block);

  std::wstring out = dir_ / L"out.cat";
  for (bool solide : {true, false}) {
    KQCATIA_Option::LmkCat_WriteSolidAsSOLIDE_Set(solide);
    ASSERT_EQ(KQCATIA_RESULT_ok, KqCatiaApi().Write(3, made, SPAIFile(out.c_str())));
    std::string text;
    ASSERT_TRUE(qztest::ReadFileBytes(out, &text));
    EXPECT_EQ(std::string("KQCATIA-MODEL 1\nfield author \nfield model GENCATIA OUTPUT\nfield version 4.19\n"
                          "shared 12\ncommon\nbytes\npart ") +
                  (solide ? "SOLIDE" : "VOLUME") +
                  Bytes(" 0 - 0 8\nsolid\n\0x\npart FACE 0 - 0 5\nsheet\npart WIRE 0 - - 0\n\nend\n"),
              text);
  }
  QK_ENTITY_delete(3, made);

  KqCatiaApi api;
  Parts parts;
  ASSERT_EQ(KQCATIA_RESULT_ok, api.Read(SPAIFile(out.c_str()), &parts.count, &parts.tags));
  ASSERT_EQ(3, parts.count);
  EXPECT_EQ(1, QK_SESSION_ask_n_shared());
  int type = 0;
  EXPECT_EQ(QK_BODY_type_solid, QK_BODY_ask_type(parts.tags[0], &type));
  EXPECT_EQ(QK_BODY_type_sheet, QK_BODY_ask_type(parts.tags[1], &type));
  EXPECT_EQ(QK_BODY_type_wire, QK_BODY_ask_type(parts.tags[2], &type));
  EXPECT_EQ(std::string("solid\n\0x", 8), Payload(parts.tags[0]));
  QK_SHARED_t shared[2] = {};
  int n = 0;
  ASSERT_EQ(0, QK_BODY_ask_shared(parts.tags[1], shared, 2, &n));
  ASSERT_EQ(1, n);
  char data[16] = {};
  int size = 0;
  QK_SHARED_ask_data(shared[0], data, sizeof data, &size);
  EXPECT_EQ("common\nbytes", std::string(data, size_t(size)));
  // And what was read writes the same file again.
  std::string first, second;
  qztest::ReadFileBytes(out, &first);
  ASSERT_EQ(KQCATIA_RESULT_ok, api.Write(parts.count, parts.tags, SPAIFile(out.c_str())));
  qztest::ReadFileBytes(out, &second);
  EXPECT_EQ(first, second);
}

TEST_F(KqCatia, NoShowsNoPicksAndTheElementFilterLeavePartsOut) {
  const std::string model =
      "KQCATIA-MODEL 1\nfield author Ann\n"
      "part SOLIDE 1 - - 1\na\npart FACE 2 h - 1\nb\npart WIRE 3 p - 1\nc\npart POINT 4 hp - 1\nd\n"
      "part VOLUME 5 - - 1\ne\npart BODY 6 - - 1\nf\nend\n";
  struct Case {
    KQCATIA_ElmFilterStr filter;
    const char* read;  // payloads
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 1, 0, 0}, "aef"},
      {{KQCATIA_ELM_solid, 0, 0, 0, 1, 0, 0}, "f"},
      {{KQCATIA_ELM_body | KQCATIA_ELM_wire, 0, 0, 0, 1, 0, 0}, "ae"},
      {{0, KQCATIA_LAYER_inside, 5, 9, 1, 0, 0}, "ef"},
      {{0, KQCATIA_LAYER_outside, 5, 9, 1, 0, 0}, "a"},
      {{0, 0, 0, 0, 2, 0, 0}, "ae"},  // parts 1, 3, 5
      {{0, 0, 0, 0, 1, 5, 5}, "e"},
      {{0, 0, 0, 0, 0, 2, 0}, "ef"},
  };
  for (const Case& c : cases) {
    KQCATIA_Option::CatLmk_ElmFilter_Set(c.filter);
    Parts parts;
    EXPECT_EQ(KQCATIA_RESULT_warning, ReadText(model, parts)) << c.read;
    std::string read;
    for (int i = 0; i < parts.count; ++i) read += Payload(parts.tags[i]);
    EXPECT_EQ(c.read, read);
  }
  KQCATIA_DEBUG_reset_options();
  Parts parts;
  EXPECT_EQ(KQCATIA_RESULT_ok, ReadText("KQCATIA-MODEL 1\npart SOLIDE 0 - - 1\na\nend\n", parts));
  EXPECT_EQ(1, parts.count);
}

TEST_F(KqCatia, AnyOtherFileGivesTheFailedCode) {
  const std::string good = "KQCATIA-MODEL 1\nshared 1\nx\npart SOLIDE 0 - 0 1\na\nend\n";
  Parts parts;
  ASSERT_EQ(KQCATIA_RESULT_ok, ReadText(good, parts));
  parts.Free();
  const std::string cases[] = {
      "",
      "CATIA V4 model header\x01\x02",
      "KQCATIA-MODEL 2\nend\n",
      "KQPROE-PART 1\nend\n",
      good.substr(0, good.size() - 4),              // no end
      good + "x",                                   // bytes after the end
      "KQCATIA-MODEL 1\npart SOLIDE 0 - 0 1\na\nend\n",  // a block that is not there
      "KQCATIA-MODEL 1\npart SOLIDE 0 - - 9\na\nend\n",  // shorter than its size
      "KQCATIA-MODEL 1\npart SOLID 0 - - 1\na\nend\n",   // no such kind
      "KQCATIA-MODEL 1\npart SOLIDE 10000 - - 1\na\nend\n",
      "KQCATIA-MODEL 1\npart SOLIDE 0 x - 1\na\nend\n",
      "KQCATIA-MODEL 1\npart SOLIDE 0 - - 01\na\nend\n",
      "KQCATIA-MODEL 1\nshared 99999999999999999999\nend\n",
      "KQCATIA-MODEL 1\nfield " + std::string(33, 'n') + " v\nend\n",
      "KQCATIA-MODEL 1\nfield name " + std::string(4097, 'v') + "\nend\n",
      "KQCATIA-MODEL 1\npart SOLIDE 0 - - 1\na\nfield late v\nend\n",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(KQCATIA_RESULT_failed, ReadText(text, parts)) << text.substr(0, 60);
    EXPECT_EQ(0, parts.count);
    EXPECT_EQ(nullptr, parts.tags);
  }
  EXPECT_EQ(KQCATIA_RESULT_cannot_open,
            KqCatiaApi().Read(SPAIFile((dir_ / L"missing.cat").c_str()), &parts.count, &parts.tags));
  QK_PART_t dead = 999999;
  EXPECT_EQ(KQCATIA_RESULT_bad_part, KqCatiaApi().Write(1, &dead, SPAIFile((dir_ / L"x.cat").c_str())));
  EXPECT_FALSE(qztest::FileExists(dir_ / L"x.cat"));
}

TEST_F(KqCatia, AModelTheReaderWouldRefuseIsNotWritten) {
  // One block and 100000 parts that refer to it: one item more than a
  // container holds.
  QK_SHARED_t block = 0;
  ASSERT_EQ(0, QK_SHARED_create("shared", 6, &block));
  std::vector<QK_BODY_t> made(100000);
  for (QK_BODY_t& body : made)
    ASSERT_EQ(0, QK_BODY_create_sharing(QK_BODY_type_solid, QK_CLASS_body, "s", 1, 1, &block, &body));
  QK_SHARED_release(block);
  std::vector<std::string> messages;
  KQCATIA_CallbackStr callbacks;
  callbacks.message = [](const char* text, void* c) { static_cast<std::vector<std::string>*>(c)->push_back(text); };
  callbacks.context = &messages;
  std::wstring out = dir_ / L"out.cat";
  EXPECT_EQ(KQCATIA_RESULT_failed, KqCatiaApi(callbacks).Write(int(made.size()), made.data(), SPAIFile(out.c_str())));
  EXPECT_FALSE(qztest::FileExists(out));
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("the model cannot be written: line 100005: too many blocks and parts", messages[0]);
  // At the limit it is written and reads back.
  ASSERT_EQ(KQCATIA_RESULT_ok, KqCatiaApi().Write(int(made.size()) - 1, made.data(), SPAIFile(out.c_str())));
  QK_ENTITY_delete(int(made.size()), made.data());
  Parts parts;
  EXPECT_EQ(KQCATIA_RESULT_ok, KqCatiaApi().Read(SPAIFile(out.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(99999, parts.count);
}

TEST_F(KqCatia, CallbacksOfTheRecordAndAZeroedHead) {
  struct Seen {
    std::vector<int> phases;
    std::vector<std::string> messages;
  } seen;
  KQCATIA_CallbackStr callbacks;
  callbacks.status = [](const KQCATIA_Status* s, void* c) { static_cast<Seen*>(c)->phases.push_back(s->phase); };
  callbacks.message = [](const char* text, void* c) { static_cast<Seen*>(c)->messages.push_back(text); };
  callbacks.context = &seen;
  std::wstring path = dir_ / L"bad.cat";
  ASSERT_TRUE(qztest::WriteFileBytes(path, "not a model"));
  Parts parts;
  EXPECT_EQ(KQCATIA_RESULT_failed, KqCatiaApi(callbacks).Read(SPAIFile(path.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(std::vector<int>({0, 1}), seen.phases);
  ASSERT_EQ(1u, seen.messages.size());
  std::memset(static_cast<void*>(&callbacks), 0, 16);
  EXPECT_EQ(KQCATIA_RESULT_failed, KqCatiaApi(callbacks).Read(SPAIFile(path.c_str()), &parts.count, &parts.tags));
  EXPECT_EQ(2u, seen.phases.size());
}

TEST(KqCatiaOptions, DefaultsGettersAfterSettersAndTheFilterLines) {
  KQCATIA_DEBUG_reset_options();
  struct Switch {
    int (*get)(bool&);
    bool value;
  };
  const Switch defaults[] = {
      {KQCATIA_Option::CatLmk_HealBody_Get, true},          {KQCATIA_Option::CatLmk_CheckBody_Get, false},
      {KQCATIA_Option::CatLmk_SewSheets_Get, true},         {KQCATIA_Option::CatLmk_UseTrimRoute_Get, true},
      {KQCATIA_Option::CatLmk_DontReadNoShows_Get, true},   {KQCATIA_Option::CatLmk_DontReadNoPicks_Get, true},
      {KQCATIA_Option::CatLmk_MergeTopology_Get, true},     {KQCATIA_Option::LmkCat_SolidToFaces_Get, false},
      {KQCATIA_Option::LmkCat_WriteSolidAsSOLIDE_Get, true}, {KQCATIA_Option::CatLmkCat_TransferAttrib_Get, false},
      {KQCATIA_Option::CatLmkCat_UseAnalyticSurfDef_Get, true},
  };
  for (const Switch& s : defaults) {
    bool value = !s.value;
    EXPECT_EQ(0, s.get(value));
    EXPECT_EQ(s.value, value);
  }
  char* name = nullptr;
  KQCATIA_Option::LmkCat_SaveModelName_Get(name);
  EXPECT_STREQ("GENCATIA OUTPUT", name);
  std::free(name);
  int minor = 0;
  KQCATIA_Option::LmkCat_SaveMinorVersion_Get(minor);
  EXPECT_EQ(19, minor);
  double dimension = 0;
  KQCATIA_Option::LmkCat_ModelDimension_Get(dimension);
  EXPECT_EQ(10000.0, dimension);

  for (int mask = 0; mask < 4; ++mask) {
    KQCATIA_Option::CatLmk_TransferAttrib_Set(mask & 1);
    KQCATIA_Option::LmkCat_TransferAttrib_Set(mask & 2);
    bool both = mask != 3, read = false;
    KQCATIA_Option::CatLmkCat_TransferAttrib_Get(both);
    KQCATIA_Option::CatLmk_TransferAttrib_Get(read);
    EXPECT_EQ(mask == 3, both);
    EXPECT_EQ((mask & 1) != 0, read);
  }
  KQCATIA_Option::CatLmk_HealBody_Set(false);
  bool heal = true;
  KQCATIA_Option::CatLmk_HealBody_Get(heal);
  EXPECT_FALSE(heal);

  KQCATIA_ElmFilterStr filter(9, 9, 9, 9, 9, 9, 9);
  KQCATIA_Option::CatLmk_ElmFilter_Get(filter);
  SPAXStringArray lines;
  filter.PrintMe(lines);
  ASSERT_EQ(3, lines.Count());
  EXPECT_STREQ("    ElementTypes = none\n", lines[0]);
  EXPECT_STREQ("    LayerFilter = all,0,0\n", lines[1]);
  EXPECT_STREQ("    Range = 1,0,0\n", lines[2]);
  EXPECT_EQ(nullptr, lines[3]);
  KQCATIA_Option::CatLmk_ElmFilter_Set(KQCATIA_ElmFilterStr(KQCATIA_ELM_solid | KQCATIA_ELM_point, 2, 3, 7, 2, 1, 9));
  KQCATIA_Option::CatLmk_ElmFilter_Get(filter);
  lines.Clear();
  filter.PrintMe(lines);
  ASSERT_EQ(3, lines.Count());
  EXPECT_STREQ("    ElementTypes = solid,point\n", lines[0]);
  EXPECT_STREQ("    LayerFilter = outside,3,7\n", lines[1]);
  EXPECT_STREQ("    Range = 2,1,9\n", lines[2]);
  KQCATIA_DEBUG_reset_options();
}

}  // namespace
