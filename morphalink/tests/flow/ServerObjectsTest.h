// A suite of conversions through the running server: one object of each
// class for the whole suite, and for each test a scratch folder with an
// empty option file and a place for the intermediate file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ServerClient.h"
#include "testkit.h"

namespace servertest {

template <class Suite, size_t N>
class ServerObjectsTest : public ::testing::Test {
 protected:
  explicit ServerObjectsTest(const wchar_t* scratch) : dir_(scratch) {}

  // From the suite's SetUpTestSuite: registers the server and makes the objects.
  static void CreateObjects(const CLSID* const (&classes)[N]) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(0u, morphalink_test::RunServerSwitch(L"/RegServer"));
    for (size_t i = 0; i < N; ++i)
      ASSERT_EQ(S_OK, morphalink_test::CreateServerObject(*classes[i], IID_IUnknown,
                                                          reinterpret_cast<void**>(&objects_[i])));
  }
  static void TearDownTestSuite() {
    for (IUnknown*& o : objects_) {
      if (o) o->Release();
      o = nullptr;
    }
    CoUninitialize();
  }
  void SetUp() override {
    for (IUnknown* o : objects_) ASSERT_NE(nullptr, o);
    options_ = dir_ / L"options.ini";
    intermediate_ = dir_ / L"model.xmt";
    ASSERT_TRUE(qztest::WriteFileBytes(options_, ""));
  }

  static inline IUnknown* objects_[N] = {};
  qztest::ScratchDir dir_;
  std::wstring options_, intermediate_;
};

}  // namespace servertest
