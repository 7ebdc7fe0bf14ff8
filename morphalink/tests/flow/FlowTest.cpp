// The conversion flow of Step3D, in-process through the conversion seam:
// messages, translator and kernel calls, results and files.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ClientMessages.h"
#include "FlowProfiles.h"
#include "FlowTestSupport.h"
#include "KernelExchange.h"
#include "StepFiles.h"
#include "StepShapes.h"
#include "TranslatorFlow.h"
#include "kqstep.h"
#include "testkit.h"

using flowtest::Find;
using flowtest::Text;

namespace {

constexpr ULONG kInfo = 5000, kError = 5001, kSectionEnd = 0x4000001E;

using flowtest::Bstr;

class StepFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    flowtest::UseMessageLibrary();
    KQSTEP_DEBUG_reset_options();
    KqJournal_Enable(1);
    KqJournal_Clear();
    QK_JOURNAL_enable(1);
    QK_JOURNAL_clear();
    options_ = dir_ / L"options.ini";
    step_ = dir_ / L"model.stp";
    intermediate_ = dir_ / L"model.xmt";
    out_ = dir_ / L"out.stp";
    ASSERT_TRUE(flowtest::WriteOptionFile(options_, ""));
    ASSERT_TRUE(qztest::WriteFileBytes(step_, flowtest::MakeStepFile("FSS")));
  }
  void TearDown() override {
    EXPECT_EQ(0, QK_SESSION_ask_n_parts());
    EXPECT_EQ(0, QK_SESSION_ask_n_shared());
    EXPECT_EQ(0, QK_SESSION_ask_n_memory_blocks());
    EXPECT_EQ(nullptr, GetClientSink());
  }
  HRESULT Import(IUnknown* client, long isPart = 0, long bulk = 0) {
    return TranslatorImport(TranslatorKind::Step, client, isPart, bulk, Bstr(options_), Bstr(step_),
                            Bstr(intermediate_), Bstr(L"log.txt"));
  }
  HRESULT Export(IUnknown* client, long bulk = 0) {
    return TranslatorExport(TranslatorKind::Step, client, 0, bulk, Bstr(options_), Bstr(out_), Bstr(intermediate_),
                            Bstr(L"log.txt"));
  }
  // Shapes of the written STEP file, by name.
  std::vector<std::string> WrittenShapes() { return flowtest::ShapesOf(out_); }
  std::vector<std::string> TranslatorCalls() { return KqJournalLines("kqstep"); }
  bool Called(const std::string& prefix) {
    for (const std::string& line : TranslatorCalls())
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  qztest::ScratchDir dir_{L"stepflow"};
  std::wstring options_, step_, intermediate_, out_;
};

}  // namespace

TEST_F(StepFlow, ImportRoad) {
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink));
  EXPECT_EQ(1u, sink.refs());

  // The file's header and the machine first, then the options, then the read.
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(0x40000012u, sink.messages[0].nID);
  EXPECT_EQ(L"Ann", sink.messages[0].text);
  EXPECT_EQ(L"Works", sink.messages[1].text);
  EXPECT_EQ(L"Source CAD", sink.messages[2].text);
  int report = Find(sink, kInfo, Text(107));
  ASSERT_GT(report, 3);
  EXPECT_EQ(kSectionEnd, sink.messages[report - 1].nID);
  int end = Find(sink, kSectionEnd, L"", report);
  ASSERT_EQ(report + 15, end);
  ASSERT_EQ(size_t(end) + 3, sink.messages.size());
  EXPECT_EQ(Text(147), sink.messages[end + 1].text);
  EXPECT_EQ(Text(183), sink.messages[end + 2].text);
  for (const LoggedMessage& m : sink.messages) {
    EXPECT_NE(kError, m.nID);
    EXPECT_EQ(0, m.bulk);
    EXPECT_EQ(0, m.catia);
  }

  // Options applied before the read, the message handler asked for once.
  std::vector<std::string> calls = TranslatorCalls();
  ASSERT_EQ(14u, calls.size());
  EXPECT_EQ("KqStepApi()", calls[0]);
  EXPECT_EQ("KQSTEP_SetReadClassIIWires(true)", calls[1]);
  EXPECT_EQ("KQSTEP_SetStepToKqAttribTransfOpt(true)", calls[10]);
  EXPECT_EQ("GetMessageHandler(true)", calls[11]);
  EXPECT_EQ(0u, calls[12].find("Read("));
  EXPECT_NE(std::string::npos, calls[12].find("-> 0x0 parts=3"));
  EXPECT_EQ("~KqStepApi()", calls[13]);

  // Transmitted, then deleted and given back.
  EXPECT_EQ(1u, flowtest::KernelCalls("QK_PART_transmit_u").size());
  EXPECT_EQ(1u, flowtest::KernelCalls("QK_ENTITY_delete").size());
  EXPECT_EQ(1u, flowtest::KernelCalls("QK_MEMORY_free").size());
  int count = 0;
  QK_PART_t* parts = nullptr;
  ASSERT_EQ(0, ReceiveIntermediateFile(intermediate_.c_str(), &count, &parts));
  EXPECT_EQ(3, count);
  QK_ENTITY_delete(count, parts);
  QK_MEMORY_free(parts);
}

TEST_F(StepFlow, MessageBeforeTheReadFollowsPartFlagAndOptions) {
  struct Case {
    const char* ini;
    long isPart;
    unsigned int message;
  } cases[] = {
      {"", 0, 147},
      {"[Options]\nHealing And Sewing=On\n", 0, 217},
      {"[Options]\nHealing And Sewing=On\n", 1, 147},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(flowtest::WriteOptionFile(options_, c.ini));
    RecordingSink sink;
    ASSERT_EQ(S_OK, Import(&sink, c.isPart));
    ASSERT_GE(sink.messages.size(), 2u);
    EXPECT_EQ(Text(c.message), sink.messages[sink.messages.size() - 2].text) << c.ini;
  }
}

TEST_F(StepFlow, ReadResultsMapToMessagesAndResults) {
  struct Case {
    int code;
    int message;  // error kind; 0 none
    HRESULT result;
  } cases[] = {
      {0x1010001, 0, S_OK}, {1, 128, S_OK}, {0x1000011, 134, S_OK}, {0x1000012, 135, S_OK},
      {2, 129, E_FAIL},     {5, 130, E_FAIL}, {0x1000001, 130, E_FAIL},
  };
  for (long bulk : {0L, 1L}) {
    for (const Case& c : cases) {
      DeleteFileW(intermediate_.c_str());
      KQSTEP_DEBUG_set_result("Read", c.code, 1);
      RecordingSink sink;
      EXPECT_EQ(c.result, Import(&sink, 0, bulk)) << c.code;
      std::vector<std::wstring> errors = flowtest::TextsOf(sink, kError);
      if (c.message) {
        ASSERT_EQ(1u, errors.size()) << c.code;
        EXPECT_EQ(Text(c.message), errors[0]);
      } else {
        EXPECT_TRUE(errors.empty()) << c.code;
      }
      bool failed = c.result == E_FAIL;
      EXPECT_EQ(!failed, qztest::FileExists(intermediate_)) << c.code;
      int bulkError = -1;
      for (size_t i = 0; i < sink.messages.size(); ++i)
        if (sink.messages[i].nID == 0 && sink.messages[i].text == L"Error converting STEP file") bulkError = int(i);
      EXPECT_EQ(failed && bulk, bulkError >= 0) << c.code << " bulk " << bulk;
      if (bulkError >= 0) {
        EXPECT_EQ(1, sink.messages[bulkError].bulk);
      }
    }
  }
}

TEST_F(StepFlow, ClientWithoutMessagesStillConverts) {
  PlainObject client;
  EXPECT_EQ(E_NOINTERFACE, Import(&client));
  EXPECT_TRUE(qztest::FileExists(intermediate_));
  EXPECT_EQ(1u, client.refs());
  DeleteFileW(out_.c_str());
  EXPECT_EQ(E_NOINTERFACE, Export(&client));
  EXPECT_EQ(std::vector<std::string>{"shape 2"}, WrittenShapes());
  // A failure wins over the query's result.
  KQSTEP_DEBUG_set_result("Read", 2, 1);
  EXPECT_EQ(E_FAIL, Import(&client));
}

TEST_F(StepFlow, BulkImportSendsProgressAndStatusCalls) {
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink, 0, 1));
  std::vector<std::string> calls = TranslatorCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ("SetStatusCallBack(callback) -> 0", calls[1]);  // before the options
  int progress = -1, before = Find(sink, kInfo, Text(147)), after = Find(sink, kInfo, Text(183));
  int statusCalls = 0;
  for (size_t i = 0; i < sink.messages.size(); ++i) {
    const LoggedMessage& m = sink.messages[i];
    if (m.bulk) {
      EXPECT_EQ(0u, m.nID);
      if (m.nullText) {
        ++statusCalls;
        EXPECT_GT(int(i), before);
        EXPECT_LT(int(i), after);
      } else {
        EXPECT_EQ(L"Converting STEP file", m.text);
        progress = int(i);
      }
    }
    EXPECT_EQ(0, m.catia);
  }
  EXPECT_EQ(2, statusCalls);
  EXPECT_GT(progress, Find(sink, kInfo, Text(107)));
  EXPECT_LT(progress, before);
}

TEST_F(StepFlow, RefusedStatusCallbackEndsTheCallBeforeAnyReport) {
  KQSTEP_DEBUG_set_result("SetStatusCallBack", 3, 1);
  RecordingSink sink;
  EXPECT_EQ(E_FAIL, Import(&sink, 0, 1));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_FALSE(Called("Read("));
  EXPECT_FALSE(Called("KQSTEP_Set"));
  EXPECT_FALSE(qztest::FileExists(intermediate_));
  EXPECT_EQ(1u, sink.refs());
  // Not in bulk mode: no callback is registered, so none can be refused.
  KQSTEP_DEBUG_set_result("SetStatusCallBack", 3, 1);
  EXPECT_EQ(S_OK, Import(&sink, 0, 0));
  KQSTEP_DEBUG_set_result("SetStatusCallBack", 0, 0);
}

TEST_F(StepFlow, MissingAndUnreadableStepFiles) {
  struct Case {
    const char* content;  // null: no file
    unsigned int message;
  } cases[] = {
      {nullptr, 130},
      {"not a step file", 129},
      {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n", 130},
  };
  for (const Case& c : cases) {
    DeleteFileW(step_.c_str());
    if (c.content) {
      ASSERT_TRUE(qztest::WriteFileBytes(step_, c.content));
    }
    RecordingSink sink;
    EXPECT_EQ(E_FAIL, Import(&sink));
    EXPECT_EQ(std::vector<std::wstring>{Text(c.message)}, flowtest::TextsOf(sink, kError));
    EXPECT_EQ(L"", sink.messages.at(0).text);  // no header to report
    EXPECT_FALSE(qztest::FileExists(intermediate_));
    EXPECT_TRUE(flowtest::KernelCalls("QK_PART_transmit_u").empty());
  }
}

TEST_F(StepFlow, ExportWritesTheChosenPartUnlessBulk) {
  RecordingSink importing;
  ASSERT_EQ(S_OK, Import(&importing));
  ASSERT_TRUE(flowtest::WriteOptionFile(
      options_, "[Export Options]\nExport Author=O'Neil \\ Sons\nExport Organization=Works\n"
                "Export Program Name=Quarlin\nExport Description=parts\n"));
  KqJournal_Clear();
  RecordingSink sink;
  ASSERT_EQ(S_OK, Export(&sink));
  EXPECT_EQ(std::vector<std::string>{"shape 2"}, WrittenShapes());  // the first solid of body class
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(out_, &text));
  EXPECT_NE(std::string::npos, text.find("('O''Neil \\\\ Sons'),('Works'),'kqstep 1.0','Quarlin',''"));
  EXPECT_NE(std::string::npos, text.find("FILE_DESCRIPTION(('parts'),'2;1');"));

  int report = Find(sink, kInfo, Text(108));
  int before = Find(sink, kInfo, Text(36), report);
  ASSERT_GT(before, report);
  EXPECT_EQ(Text(37), sink.messages.at(before + 1).text);
  const std::wstring& elapsed = sink.messages.at(before + 2).text;
  EXPECT_TRUE(std::regex_match(elapsed, std::wregex(std::regex_replace(Text(184), std::wregex(L"[.()\\[\\]*+?]"),
                                                                       L"\\$&") +
                                                    L"00 : 00 : 0[0-9]")))
      << qztest::ToUtf8(elapsed);
  // The sheet and the other solid are left out: a warning.
  ASSERT_EQ(size_t(before) + 4, sink.messages.size());
  EXPECT_EQ(kError, sink.messages[before + 3].nID);
  EXPECT_EQ(Text(128), sink.messages[before + 3].text);
  std::vector<std::string> calls = TranslatorCalls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ("KQSTEP_SetAuthorName(\"O'Neil \\ Sons\")", calls[calls.size() - 8]);
  EXPECT_EQ("GetMessageHandler(true)", calls[calls.size() - 3]);
  EXPECT_EQ(0u, calls[calls.size() - 2].find("Write(1, "));

  // Bulk mode: every part, and the translator's status calls during the
  // write; a STEP export has no progress text.
  RecordingSink bulk;
  ASSERT_EQ(S_OK, Export(&bulk, 1));
  EXPECT_EQ((std::vector<std::string>{"shape 1", "shape 2", "shape 3"}), WrittenShapes());
  int write = Find(bulk, kInfo, Text(36)), written = Find(bulk, kInfo, Text(37));
  int statusCalls = 0;
  for (size_t i = 0; i < bulk.messages.size(); ++i) {
    const LoggedMessage& m = bulk.messages[i];
    if (!m.bulk) continue;
    EXPECT_EQ(0u, m.nID);
    EXPECT_TRUE(m.nullText) << qztest::ToUtf8(m.text);
    EXPECT_GT(int(i), write);
    EXPECT_LT(int(i), written);
    ++statusCalls;
  }
  EXPECT_EQ(2, statusCalls);
}

TEST_F(StepFlow, ColoursAndAssembliesKeepTheirCountsThroughImportAndExport) {
  using Counts = std::map<std::string, int>;
  auto written = [&] {
    std::string text;
    EXPECT_TRUE(qztest::ReadFileBytes(out_, &text));
    return stepfiles::TypeCounts(text);
  };
  const std::vector<std::string> kinds = {"STYLED_ITEM", "COLOUR_RGB", "MAPPED_ITEM", "REPRESENTATION_MAP",
                                          "NEXT_ASSEMBLY_USAGE_OCCURRENCE", "MANIFOLD_SOLID_BREP", "ADVANCED_FACE"};
  auto of = [&](const Counts& all) {
    Counts some;
    for (const std::string& k : kinds) some[k] = all.count(k) ? all.at(k) : 0;
    return some;
  };
  struct Case {
    const char* what;
    std::string file;
    long bulk;
    bool whole;  // everything read is written
  } cases[] = {
      {"a coloured part, its solid chosen", stepfiles::ColouredPart(), 0, true},
      {"an assembly in bulk", stepfiles::MappedAssembly(), 1, true},
      {"an assembly's first solid chosen", stepfiles::MappedAssembly(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(qztest::WriteFileBytes(step_, c.file));
    RecordingSink importing, exporting;
    ASSERT_EQ(S_OK, Import(&importing));
    EXPECT_TRUE(flowtest::TextsOf(importing, kError).empty());
    ASSERT_EQ(S_OK, Export(&exporting, c.bulk));
    Counts in = stepfiles::TypeCounts(c.file);
    if (c.whole) {
      EXPECT_EQ(in, written());
      EXPECT_TRUE(flowtest::TextsOf(exporting, kError).empty());
      continue;
    }
    // The bolt alone, with what places it; the rest is said to be left out.
    EXPECT_EQ((Counts{{"STYLED_ITEM", 2}, {"COLOUR_RGB", 2}, {"MAPPED_ITEM", 1}, {"REPRESENTATION_MAP", 1},
                      {"NEXT_ASSEMBLY_USAGE_OCCURRENCE", 4}, {"MANIFOLD_SOLID_BREP", 1}, {"ADVANCED_FACE", 6}}),
              of(written()));
    EXPECT_EQ(std::vector<std::wstring>{Text(128)}, flowtest::TextsOf(exporting, kError));
  }
}

TEST_F(StepFlow, AFileWithAByteOrderMarkIsReportedAndRead) {
  ASSERT_TRUE(qztest::WriteFileBytes(step_, "\xEF\xBB\xBF" + flowtest::MakeStepFile("S")));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink));
  EXPECT_EQ(L"Ann", sink.messages.at(0).text);
  EXPECT_EQ(L"Source CAD", sink.messages.at(2).text);
  EXPECT_TRUE(flowtest::TextsOf(sink, kError).empty());
  int count = 0;
  QK_PART_t* parts = nullptr;
  ASSERT_EQ(0, ReceiveIntermediateFile(intermediate_.c_str(), &count, &parts));
  EXPECT_EQ(1, count);
  QK_ENTITY_delete(count, parts);
  QK_MEMORY_free(parts);
}

TEST_F(StepFlow, ExportWithoutABodyPartWritesAll) {
  ASSERT_TRUE(qztest::WriteFileBytes(step_, flowtest::MakeStepFile("FWF")));
  RecordingSink sink;
  ASSERT_EQ(S_OK, Import(&sink));
  ASSERT_EQ(S_OK, Export(&sink));
  EXPECT_EQ((std::vector<std::string>{"shape 1", "shape 2", "shape 3"}), WrittenShapes());
}

TEST_F(StepFlow, ExportFailures) {
  RecordingSink importing;
  ASSERT_EQ(S_OK, Import(&importing));
  {
    // The class query of a solid fails: nothing is written.
    QK_DEBUG_fail_next("QK_ENTITY_ask_class", 3001, 1);
    RecordingSink sink;
    KqJournal_Clear();
    EXPECT_EQ(E_FAIL, Export(&sink));
    EXPECT_FALSE(qztest::FileExists(out_));
    EXPECT_FALSE(Called("Write("));
    EXPECT_FALSE(Called("KQSTEP_SetAuthorName"));
  }
  {
    // The translator's write fails.
    KQSTEP_DEBUG_set_result("Write", 2, 1);
    RecordingSink sink;
    EXPECT_EQ(E_FAIL, Export(&sink, 1));
    EXPECT_EQ(std::vector<std::wstring>{Text(129)}, flowtest::TextsOf(sink, kError));
    EXPECT_NE(std::wstring::npos, Text(129).find(L"write")) << "129 tells of failed writes too";
    EXPECT_NE(-1, Find(sink, 0, L"Error converting to STEP file"));
    DeleteFileW(out_.c_str());
  }
  {
    // An intermediate file without parts: nothing to write, no message.
    QK_PART_t none = 0;
    ASSERT_EQ(0, TransmitIntermediateFile(0, &none, intermediate_.c_str()));
    RecordingSink sink;
    KqJournal_Clear();
    EXPECT_EQ(E_FAIL, Export(&sink));
    EXPECT_TRUE(flowtest::TextsOf(sink, 0).empty());
    EXPECT_TRUE(flowtest::TextsOf(sink, kError).empty());
    EXPECT_FALSE(qztest::FileExists(out_));
    EXPECT_FALSE(Called("Write("));
  }
  {
    // No intermediate file: the receive's text, nothing written.
    DeleteFileW(intermediate_.c_str());
    RecordingSink sink;
    KqJournal_Clear();
    EXPECT_EQ(E_FAIL, Export(&sink));
    EXPECT_EQ(std::vector<std::wstring>{L"Can not open input file"}, flowtest::TextsOf(sink, 0));
    EXPECT_FALSE(qztest::FileExists(out_));
    EXPECT_FALSE(Called("Write("));
    EXPECT_EQ(-1, Find(sink, kInfo, Text(36)));
  }
}

TEST_F(StepFlow, ImportTransmitFailures) {
  {
    // The kernel cannot write the intermediate file: its text, as kind 0.
    QK_DEBUG_fail_next("QK_PART_transmit_u", 1052, 1);
    RecordingSink sink;
    EXPECT_EQ(E_FAIL, Import(&sink));
    EXPECT_EQ(std::vector<std::wstring>{L"Frustrum (FFWRIT) returned FR_disc_full"}, flowtest::TextsOf(sink, 0));
    EXPECT_TRUE(flowtest::TextsOf(sink, kError).empty());
    EXPECT_EQ(1u, flowtest::KernelCalls("QK_ENTITY_delete").size());
    EXPECT_FALSE(qztest::FileExists(intermediate_));
  }
  {
    // A read that succeeds without parts leaves nothing to transmit: the
    // import fails without a kernel text.
    ASSERT_TRUE(qztest::WriteFileBytes(
        step_, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\n"
               "END-ISO-10303-21;\n"));
    KQSTEP_DEBUG_set_result("Read", 0, 1);
    QK_JOURNAL_clear();
    RecordingSink sink;
    EXPECT_EQ(E_FAIL, Import(&sink));
    EXPECT_TRUE(flowtest::TextsOf(sink, 0).empty());
    EXPECT_TRUE(flowtest::TextsOf(sink, kError).empty());
    EXPECT_TRUE(flowtest::KernelCalls("QK_PART_transmit_u").empty());
    EXPECT_FALSE(qztest::FileExists(intermediate_));
  }
}

TEST_F(StepFlow, NestedConversionKeepsTheOuterClient) {
  // The outer conversion leaves class VI solids out; a nested one would set
  // the translator's options to its own (all on) before the outer read.
  ASSERT_TRUE(flowtest::WriteOptionFile(options_, "[Import Options]\nImport Class6 Solids=Off\n"));
  std::wstring defaults = dir_ / L"defaults.ini";
  ASSERT_TRUE(flowtest::WriteOptionFile(defaults, ""));
  RecordingSink outer, inner;
  std::wstring innerFile = dir_ / L"inner.xmt";
  struct Nested {
    const char* what;
    TranslatorKind kind;
    bool import;
    HRESULT result;
    bool innerMessages;  // the nested call ran (and failed on the STEP file)
  } cases[] = {
      {"import of the same class", TranslatorKind::Step, true, HRESULT_FROM_WIN32(ERROR_BUSY), false},
      {"export of the same class", TranslatorKind::Step, false, HRESULT_FROM_WIN32(ERROR_BUSY), false},
      {"import of another class", TranslatorKind::Iges, true, E_FAIL, true},
  };
  for (const Nested& n : cases) {
    SCOPED_TRACE(n.what);
    outer.messages.clear();
    inner.messages.clear();
    DeleteFileW(intermediate_.c_str());
    HRESULT innerResult = E_UNEXPECTED;
    outer.onLogAt = 16;  // in the option report: the outer options are applied
    outer.onLog = [&] {
      auto call = n.import ? TranslatorImport : TranslatorExport;
      innerResult = call(n.kind, &inner, 0, 0, Bstr(defaults), Bstr(step_), Bstr(innerFile), Bstr(L"log"));
    };
    ASSERT_EQ(S_OK, Import(&outer));
    EXPECT_EQ(n.result, innerResult);
    EXPECT_FALSE(qztest::FileExists(innerFile));
    EXPECT_EQ(n.innerMessages, !inner.messages.empty());
    if (n.innerMessages) {
      EXPECT_EQ(std::vector<std::wstring>{Text(129)}, flowtest::TextsOf(inner, 0));
    }
    EXPECT_EQ(1u, inner.refs());
    // The outer conversion read with the options it reported.
    EXPECT_NE(-1, Find(outer, kInfo, flowtest::Format(120, flowtest::Off())));
    EXPECT_EQ(std::vector<std::wstring>{Text(128)}, flowtest::TextsOf(outer, kError));
    EXPECT_EQ(Text(183), outer.messages.at(outer.messages.size() - 2).text);
    int count = 0;
    QK_PART_t* parts = nullptr;
    ASSERT_EQ(0, ReceiveIntermediateFile(intermediate_.c_str(), &count, &parts));
    EXPECT_EQ(1, count);
    QK_ENTITY_delete(count, parts);
    QK_MEMORY_free(parts);
  }
  // Once the outer conversion has ended, the class converts again.
  RecordingSink after;
  EXPECT_EQ(S_OK, TranslatorImport(TranslatorKind::Step, &after, 0, 0, Bstr(defaults), Bstr(step_), Bstr(innerFile),
                                   Bstr(L"log")));
  EXPECT_TRUE(qztest::FileExists(innerFile));
}

TEST_F(StepFlow, AnExceptionEndsTheConversionAndLeavesNothingBehind) {
  RecordingSink importing;
  ASSERT_EQ(S_OK, Import(&importing));
  qztest::RegistrySandbox registry;  // the translator's switch is a per-user DEBUG value
  const std::wstring key = L"Software\\Brindlow\\Quarlin\\Version 221\\DEBUG";
  struct Case {
    bool import;
    DWORD kind;
    HRESULT hr;
  } cases[] = {{true, 1, E_OUTOFMEMORY}, {true, 2, E_FAIL}, {false, 1, E_OUTOFMEMORY}, {false, 2, E_FAIL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.import ? "import " : "export ") + std::to_string(c.kind));
    ASSERT_TRUE(qztest::RegistrySandbox::SetDword(key, L"KQSTEP_DEBUG_THROW", c.kind));
    RecordingSink sink;
    EXPECT_EQ(c.hr, c.import ? Import(&sink, 0, 1) : Export(&sink, 1));
    EXPECT_EQ(c.import ? L"Error converting STEP file" : L"Error converting to STEP file", sink.messages.back().text);
    EXPECT_EQ(1, sink.messages.back().bulk);
    EXPECT_EQ(1u, sink.refs());
    EXPECT_EQ(nullptr, GetClientSink());
    EXPECT_EQ(0, QK_SESSION_ask_n_parts()) << "the received parts are deleted";
    // Not in bulk mode there is no text to send.
    ASSERT_TRUE(qztest::RegistrySandbox::SetDword(key, L"KQSTEP_DEBUG_THROW", c.kind));
    RecordingSink plain;
    EXPECT_EQ(c.hr, c.import ? Import(&plain) : Export(&plain));
    EXPECT_EQ(-1, Find(plain, 0, c.import ? L"Error converting STEP file" : L"Error converting to STEP file"));
  }
}

TEST(ElapsedTime, HoursMinutesSecondsOfTheDayPart) {
  struct Case {
    long long seconds;
    const wchar_t* text;
  } cases[] = {{0, L"00 : 00 : 00"}, {65, L"00 : 01 : 05"}, {67, L"00 : 01 : 07"},
               {25 * 3600, L"01 : 00 : 00"}, {23 * 3600 + 59 * 60 + 59, L"23 : 59 : 59"}};
  for (const Case& c : cases) {
    wchar_t out[32];
    FormatElapsed(c.seconds, out, 32);
    EXPECT_STREQ(c.text, out);
  }
}

TEST(OtherClasses, ProEExportTouchesNothing) {
  EXPECT_EQ(S_OK, TranslatorExport(TranslatorKind::ProE, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST(OtherClasses, AKindThatNamesNoClassIsRefused) {
  RecordingSink sink;
  for (auto call : {TranslatorImport, TranslatorExport}) {
    EXPECT_EQ(E_INVALIDARG, call(static_cast<TranslatorKind>(9), &sink, 0, 0, Bstr(L"options.ini"), Bstr(L"a.stp"),
                                 Bstr(L"a.xmt"), Bstr(L"log")));
  }
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(1u, sink.refs());
}
