#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kqkernel.h"
#include "testkit.h"
#include "transmit_format.h"

namespace {

std::vector<unsigned char> Image(int token, std::vector<qk::StoredPart> parts) {
  return qk::WriteTransmitImage(token, parts);
}

qk::StoredPart Part(int type, int cls, const std::string& payload) {
  qk::StoredPart p;
  p.bodyType = type;
  p.classCode = cls;
  p.payload.assign(payload.begin(), payload.end());
  return p;
}

void PutU32(std::vector<unsigned char>& image, size_t offset, unsigned value) {
  for (int i = 0; i < 4; ++i) image[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

TEST(TransmitImage, RoundTripAndRefusals) {
  std::vector<qk::StoredPart> parts = {Part(10, 5008, "abc"), Part(11, 5009, "")};
  std::vector<unsigned char> good = Image(18222, parts);
  std::vector<qk::StoredPart> read;
  ASSERT_EQ(qk::ParseStatus::Ok, qk::ParseTransmitImage(good.data(), good.size(), 18222, read));
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ(10, read[0].bodyType);
  EXPECT_EQ(5008, read[0].classCode);
  EXPECT_EQ(std::string("abc"), std::string(read[0].payload.begin(), read[0].payload.end()));
  EXPECT_TRUE(read[1].payload.empty());

  EXPECT_EQ(qk::ParseStatus::WrongFormat, qk::ParseTransmitImage(good.data(), good.size(), 18220, read));

  std::vector<unsigned char> newer = good;
  PutU32(newer, 8, 2);
  EXPECT_EQ(qk::ParseStatus::NewerVersion, qk::ParseTransmitImage(newer.data(), newer.size(), 18222, read));

  std::vector<unsigned char> notOurs = good;
  notOurs[0] = 'X';
  EXPECT_EQ(qk::ParseStatus::NotTransmitFile, qk::ParseTransmitImage(notOurs.data(), notOurs.size(), 18222, read));
  EXPECT_EQ(qk::ParseStatus::NotTransmitFile, qk::ParseTransmitImage(good.data(), 3, 18222, read));

  // Every cut of the file short of its end is refused, never read past.
  for (size_t size = 4; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(size));
    EXPECT_EQ(qk::ParseStatus::Truncated, qk::ParseTransmitImage(cut.data(), cut.size(), 18222, read));
    EXPECT_TRUE(read.empty());
  }

  std::vector<unsigned char> hugeCount = good;
  PutU32(hugeCount, 12, 0xFFFFFFFFu);
  EXPECT_EQ(qk::ParseStatus::Truncated, qk::ParseTransmitImage(hugeCount.data(), hugeCount.size(), 18222, read));
  std::vector<unsigned char> hugePayload = good;
  PutU32(hugePayload, 24, 0xFFFFFFF0u);
  EXPECT_EQ(qk::ParseStatus::Truncated, qk::ParseTransmitImage(hugePayload.data(), hugePayload.size(), 18222, read));
}

class Kernel : public ::testing::Test {
 protected:
  void SetUp() override { QK_JOURNAL_clear(); }
  QK_PART_receive_o_t Receive(int token) {
    QK_PART_receive_o_t o{};
    o.o_t_version = QK_PART_receive_o_version;
    o.transmit_format = token;
    return o;
  }
  QK_PART_transmit_o_t Transmit(int token) {
    QK_PART_transmit_o_t o{};
    o.o_t_version = QK_PART_transmit_o_version;
    o.transmit_format = token;
    return o;
  }
  qztest::ScratchDir dir{L"kq"};
};

TEST_F(Kernel, PartsQueriesAndDeletion) {
  int before = QK_SESSION_ask_n_parts();
  QK_BODY_t solid = 0, wire = 0;
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, 0, "x", 1, &solid));
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_wire, QK_CLASS_instance, nullptr, 0, &wire));
  EXPECT_NE(solid, wire);
  int type = -1, cls = -1, size = -1;
  EXPECT_EQ(QK_BODY_type_solid, QK_BODY_ask_type(solid, &type));
  EXPECT_EQ(QK_BODY_type_solid, type);
  EXPECT_EQ(0, QK_ENTITY_ask_class(solid, &cls));
  EXPECT_EQ(QK_CLASS_body, cls) << "class 0 makes a body";
  EXPECT_EQ(0, QK_ENTITY_ask_class(wire, &cls));
  EXPECT_EQ(QK_CLASS_instance, cls);
  EXPECT_EQ(0, QK_BODY_ask_payload(solid, nullptr, 0, &size));
  EXPECT_EQ(1, size);

  // A delete naming a dead tag deletes nothing.
  QK_ENTITY_t mixed[] = {solid, 999999};
  EXPECT_EQ(QK_ERROR_invalid_tag, QK_ENTITY_delete(2, mixed));
  EXPECT_TRUE(QK_ENTITY_is_live(solid));
  QK_ENTITY_t both[] = {solid, wire};
  EXPECT_EQ(0, QK_ENTITY_delete(2, both));
  EXPECT_FALSE(QK_ENTITY_is_live(solid));
  type = 77;
  EXPECT_EQ(QK_BODY_type_none, QK_BODY_ask_type(solid, &type));
  EXPECT_EQ(77, type);
  EXPECT_EQ(QK_ERROR_invalid_tag, QK_ENTITY_ask_class(solid, &cls));
  EXPECT_EQ(before, QK_SESSION_ask_n_parts());
}

TEST_F(Kernel, TransmitRefusesBadRequests) {
  QK_BODY_t body = 0;
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_solid, 0, "p", 1, &body));
  std::wstring path = dir / L"a.xmt";
  QK_PART_transmit_o_t options = Transmit(18220);
  struct Case {
    const char* what;
    QK_PART_transmit_o_t options;
    const wchar_t* path;
    int code;
  } cases[] = {
      {"record version", [&] { auto o = options; o.o_t_version = 3; return o; }(), path.c_str(),
       QK_ERROR_bad_option_record},
      {"unknown token", Transmit(4711), path.c_str(), QK_ERROR_bad_option_record},
      {"other version", [&] { auto o = options; o.transmit_version = 9; return o; }(), path.c_str(),
       QK_ERROR_bad_version},
      {"empty name", options, L"", QK_ERROR_bad_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.code, QK_PART_transmit_u(1, &body, c.path, &c.options));
  }
  EXPECT_FALSE(qztest::FileExists(path));
  QK_PART_receive_o_t receive = Receive(18220);
  receive.o_t_version = 7;
  int n = 0;
  QK_PART_t* parts = nullptr;
  EXPECT_EQ(QK_ERROR_bad_option_record, QK_PART_receive_u(path.c_str(), &receive, &n, &parts));
  QK_ENTITY_delete(1, &body);
}

TEST_F(Kernel, ReceiveHandsOutKernelMemoryAndTheJournalTellsTheCalls) {
  int blocks = QK_SESSION_ask_n_memory_blocks();
  QK_BODY_t body = 0;
  ASSERT_EQ(0, QK_BODY_create(QK_BODY_type_sheet, 0, "payload", 7, &body));
  std::wstring path = dir / L"b.xmt";
  QK_PART_transmit_o_t transmit = Transmit(18223);
  ASSERT_EQ(0, QK_PART_transmit_u(1, &body, path.c_str(), &transmit));
  QK_PART_receive_o_t receive = Receive(18223);
  int n = 0;
  QK_PART_t* parts = nullptr;
  ASSERT_EQ(0, QK_PART_receive_u(path.c_str(), &receive, &n, &parts));
  ASSERT_EQ(1, n);
  EXPECT_NE(body, parts[0]) << "a receive makes new parts";
  EXPECT_EQ(blocks + 1, QK_SESSION_ask_n_memory_blocks());
  EXPECT_EQ(0, QK_ENTITY_delete(n, parts));
  EXPECT_EQ(0, QK_MEMORY_free(parts));
  EXPECT_EQ(blocks, QK_SESSION_ask_n_memory_blocks());
  EXPECT_EQ(QK_ERROR_invalid_tag, QK_MEMORY_free(parts)) << "a block is given back once";

  QK_DEBUG_fail_next("QK_ENTITY_ask_class", 4242, 1);
  int cls = 0;
  EXPECT_EQ(4242, QK_ENTITY_ask_class(body, &cls));
  EXPECT_EQ(0, QK_ENTITY_ask_class(body, &cls));
  QK_ENTITY_delete(1, &body);

  std::vector<std::string> names;
  for (int i = 0; i < QK_JOURNAL_count(); ++i) {
    std::string entry = QK_JOURNAL_entry(i);
    names.push_back(entry.substr(0, entry.find('(')));
  }
  std::vector<std::string> expected = {"QK_BODY_create", "QK_PART_transmit_u", "QK_PART_receive_u",
                                       "QK_ENTITY_delete", "QK_MEMORY_free", "QK_MEMORY_free",
                                       "QK_ENTITY_ask_class", "QK_ENTITY_ask_class", "QK_ENTITY_delete"};
  EXPECT_EQ(expected, names);
  EXPECT_NE(std::string::npos, std::string(QK_JOURNAL_entry(2)).find("format=18223")) << QK_JOURNAL_entry(2);
  EXPECT_EQ(nullptr, QK_JOURNAL_entry(QK_JOURNAL_count()));
}
