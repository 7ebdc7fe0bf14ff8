// Demo client: converts a sample STEP file to the intermediate file and back
// through the running server and prints every message the server sends.
// Usage: step_demo_client <folder>
#include <windows.h>

#include <cstdio>
#include <string>

#include "ServerClient.h"
#include "StepSamples.h"
#include "Utf8Text.h"
#include "WholeFile.h"

using morphalink_test::ConversionArgs;
using morphalink_test::LoggedMessage;
using morphalink_test::RecordingSink;

namespace {

const char* KindName(unsigned long nID) {
  switch (nID) {
    case 0: return "bulk/error";
    case 2: return "info";
    case 5000: return "info";
    case 5001: return "error";
    case 0x4000001E: return "section end";
    default: return nID >= 0x40000012 && nID < 0x4000001E ? "report" : "?";
  }
}

void Print(const RecordingSink& sink) {
  for (const LoggedMessage& m : sink.messages()) {
    std::printf("  [%-11s 0x%08lX%s] %s\n", KindName(m.nID), m.nID, m.bIsBulk ? " bulk" : "",
                m.hasText ? qztest::ToUtf8(m.text).c_str() : "(no text)");
  }
}

void PrintHeader(const std::wstring& path) {
  std::string text;
  if (qzio::ReadWholeFile(path.c_str(), size_t(1) << 30, text) != qzio::FileRead::Ok) return;
  size_t end = text.find("ENDSEC;");
  std::printf("%s", text.substr(0, end == std::string::npos ? 0 : end + 8).c_str());
  size_t shapes = 0;
  for (size_t at = text.find("SHAPE_REPRESENTATION("); at != std::string::npos;
       at = text.find("SHAPE_REPRESENTATION(", at + 1))
    ++shapes;
  std::printf("  ... %zu shape representations, %zu bytes\n", shapes, text.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: step_demo_client <folder>\n");
    return 2;
  }
  std::wstring folder = argv[1];
  std::wstring step = folder + L"\\sample.stp", options = folder + L"\\StepOptions.ini",
               intermediate = folder + L"\\sample.xmt", back = folder + L"\\sample-back.stp";
  CreateDirectoryW(folder.c_str(), nullptr);
  qzio::WriteWholeFile(step.c_str(), flowtest::MakeStepFile("SFSW", "Ann O'Hara", "Brindlow Works", "Sample CAD 7"));
  qzio::WriteWholeFile(options.c_str(), std::string("[Export Options]\r\nExport Author=Demo \\ O'Neil\r\n"
                                                   "Export Organization=Quarlin users\r\n"
                                                   "Export Program Name=Morphalink demo\r\nExport Units=Inches\r\n"));

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUnknown* step3d = nullptr;
  HRESULT hr = morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&step3d));
  if (FAILED(hr)) {
    std::printf("Step3D could not be created: 0x%08lX\n", static_cast<unsigned long>(hr));
    CoUninitialize();
    return 1;
  }
  std::printf("Sample STEP file %s, header:\n", qztest::ToUtf8(step).c_str());
  PrintHeader(step);

  RecordingSink importing;
  ConversionArgs args;
  args.pTransUnk = &importing;
  args.config = options.c_str();
  args.foreign = step.c_str();
  args.intermediate = intermediate.c_str();
  args.log = L"demo.log";
  hr = morphalink_test::EarlyImport(step3d, IID_IStep3D, args);
  std::printf("\nImport: 0x%08lX; the client received:\n", static_cast<unsigned long>(hr));
  Print(importing);
  bool written = GetFileAttributesW(intermediate.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::printf("Intermediate file written: %s\n", written ? "yes" : "no");

  RecordingSink exporting;
  args.pTransUnk = &exporting;
  args.foreign = back.c_str();
  args.bIsBulk = 1;
  hr = morphalink_test::EarlyExport(step3d, IID_IStep3D, args);
  std::printf("\nExport (bulk): 0x%08lX; the client received:\n", static_cast<unsigned long>(hr));
  Print(exporting);
  std::printf("\nSTEP file written back, %s:\n", qztest::ToUtf8(back).c_str());
  PrintHeader(back);

  step3d->Release();
  CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}
