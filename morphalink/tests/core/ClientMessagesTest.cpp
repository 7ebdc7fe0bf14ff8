#include <gtest/gtest.h>

#include "ClientMessages.h"
#include "RecordingSink.h"

TEST(ClientMessages, SendsNothingWithoutASink) {
  RecordingSink sink;
  ASSERT_EQ(nullptr, GetClientSink());
  SendClientMessage(5000, L"lost");
  SendBulkProgress(L"lost");
  SendBulkStatus();
  EXPECT_TRUE(sink.messages.empty());
}

TEST(ClientMessages, MessagesCarryKindTextAndFlags) {
  RecordingSink sink;
  {
    ClientSinkScope scope(&sink);
    EXPECT_EQ(S_OK, scope.QueryResult());
    EXPECT_EQ(static_cast<IJTransMessage*>(&sink), GetClientSink());
    SendClientMessage(5000, L"information");
    SendClientMessage(kMsgKindSectionEnd, L"");
    SendClientMessage(2, nullptr);  // no BSTR for a null text: dropped
    SendBulkProgress(L"Converting STEP file");
    SendBulkStatus();
  }
  EXPECT_EQ(nullptr, GetClientSink());
  EXPECT_EQ(1u, sink.refs()) << "the scope gives back its reference";
  ASSERT_EQ(4u, sink.messages.size());
  struct Expected {
    ULONG nID;
    bool nullText;
    const wchar_t* text;
    long bulk;
  } expected[] = {
      {5000, false, L"information", 0},
      {0x4000001E, false, L"", 0},
      {0, false, L"Converting STEP file", 1},
      {0, true, L"", 1},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].nID, sink.messages[i].nID);
    EXPECT_EQ(expected[i].nullText, sink.messages[i].nullText);
    EXPECT_EQ(expected[i].text, sink.messages[i].text);
    EXPECT_EQ(expected[i].bulk, sink.messages[i].bulk);
    EXPECT_EQ(0, sink.messages[i].catia);
  }
}

TEST(ClientMessages, ObjectWithoutTheInterfaceGetsNoMessages) {
  PlainObject plain;
  {
    ClientSinkScope scope(&plain);
    EXPECT_EQ(E_NOINTERFACE, scope.QueryResult());
    EXPECT_EQ(nullptr, GetClientSink());
    SendClientMessage(5000, L"lost");
  }
  EXPECT_EQ(1u, plain.refs());
  ClientSinkScope none(nullptr);
  EXPECT_EQ(E_POINTER, none.QueryResult());
  EXPECT_EQ(nullptr, GetClientSink());
}

// A single-threaded apartment takes a nested call while LogMsg is out: the
// nested conversion talks to its own client and the outer one keeps its sink.
TEST(ClientMessages, NestedConversionKeepsTheOuterSink) {
  RecordingSink outer, inner;
  PlainObject silent;
  {
    ClientSinkScope scope(&outer);
    outer.onLog = [&] {
      {
        ClientSinkScope nested(&inner);
        SendClientMessage(2, L"nested");
      }
      {
        ClientSinkScope nested(&silent);  // no interface: silence, then the outer sink again
        SendClientMessage(2, L"lost");
      }
    };
    SendClientMessage(2, L"first");
    SendClientMessage(2, L"second");
    EXPECT_EQ(2u, outer.refs()) << "the outer sink was not released by the nested call";
  }
  ASSERT_EQ(2u, outer.messages.size());
  EXPECT_EQ(L"first", outer.messages[0].text);
  EXPECT_EQ(L"second", outer.messages[1].text);
  ASSERT_EQ(1u, inner.messages.size());
  EXPECT_EQ(L"nested", inner.messages[0].text);
  EXPECT_EQ(1u, outer.refs());
  EXPECT_EQ(1u, inner.refs());
  EXPECT_EQ(nullptr, GetClientSink());
}
