// The demo's client: creates the server by its ProgID, hands it a host that
// names the sample database, and prints the answers to a few queries of each
// kind. Usage: fenwold_demo_client <folder of the programs> [database folder]
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Conduitry.h"
#include "FenwoldClient.h"
#include "TestHost.h"
#include "Utf8Text.h"

using namespace fenwold_test;

namespace {

void Say(const std::wstring& line) { std::printf("%s\n", qztest::ToUtf8(line).c_str()); }

std::wstring Result(long hr) { return hr == S_OK ? L"S_OK" : Hex(hr); }

std::wstring Join(const std::vector<std::wstring>& texts, size_t most) {
  std::wstring out;
  for (size_t i = 0; i < texts.size() && i < most; ++i) out += (i ? L", " : L"") + texts[i];
  if (texts.size() > most) out += L", ...";
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fenwold_demo_client <folder of the programs> [database folder]\n");
    return 2;
  }
  const std::wstring binDir = argv[1];
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  conduitry_test::RegisterHostTypeLibrary(binDir);
  conduitry_test::TestHost host(argc > 2 ? argv[2] : L"");
  int exitCode = 1;
  CLSID clsid = {};
  IDispatch* server = nullptr;
  HRESULT hr = CLSIDFromProgID(L"Fenwold.Application", &clsid);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&server));
  if (FAILED(hr)) {
    Say(L"Fenwold.Application could not be created: " + Hex(hr));
  } else {
    exitCode = 0;
    SetHost(server, &host);
    VARIANT out;
    VariantInit(&out);
    long count = 0;

    const wchar_t* kinds[] = {L"piping", L"bolted connections", L"frame wizard"};
    for (long kind = 1; kind <= 3; ++kind) {
      long r = Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(kind)});
      Say(L"GetStandards(" + std::wstring(kinds[kind - 1]) + L") " + Result(r) + L": " + Join(Texts(out), 10));
    }

    long r = Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)});
    std::vector<IDispatch*> pipes = Objects(out);
    Say(L"GetAllPipes(EN) " + Result(r) + L": " + std::to_wstring(pipes.size()) + L" pipes, the first three:");
    for (size_t i = 0; i < pipes.size() && i < 3; ++i)
      Say(L"  DN " + Text(pipes[i], L"NominalSize") + L"  " + Text(pipes[i], L"strDiameter") + L" x " +
          Text(pipes[i], L"strWallThickness") + L" mm  " + Text(pipes[i], L"strPartName"));

    long kind = 0;
    r = Query(server, kGetPipeFittingType, {I4(PP_NONE), R8(45), I4(2), R8(1), RefI4(&kind)});
    Say(L"GetPipeFittingType(2 openings at 45 degrees) " + Result(r) + L": part kind " + std::to_wstring(kind));

    r = Query(server, kGetPipeFitting,
              {Str(L"EN"), Strings({L"Elbows"}), I4(PP_ELBOW_90), Doubles({60.3, 60.3}), R8(0.05),
               Longs({ET_BUTT_WELD, ET_BUTT_WELD}), Ref(&out), Str(L"2.9")});
    for (IDispatch* fitting : Objects(out)) {
      VARIANT systems = Get(fitting, L"CoordSystemData");
      std::vector<IDispatch*> ends = Objects(systems);
      Say(L"GetPipeFitting(90 degree elbow, 60.3 x 2.9, butt weld) " + Result(r) + L": " +
          Text(fitting, L"strPartName") + L", " + Text(fitting, L"dwNumCS") + L" ends, end 1 " +
          (ends.empty() ? L"?" : Text(ends[0], L"strDiameter")) + L" mm");
      VariantClear(&systems);
    }

    r = Query(server, kGetCheckPipeFittingAvailability,
              {Str(L"EN"), R8(60.3), R8(0.05), Strings({L"Elbows", L"Tees", L"Elbows", L"Caps"}),
               Strings({L"3D", L"Equal", L"3D", L"3D"}), Longs({1, 1, 4, 1}), Ref(&out), Str(L"2.9")});
    std::wstring checks;
    for (IDispatch* check : Objects(out))
      checks += L"  " + Text(check, L"strString1") + L"/" + Text(check, L"strString2") + L" end treatment " +
                Text(check, L"EndTreatment") + L": " + (Text(check, L"FittingAvailable") == L"0" ? L"no" : L"yes");
    Say(L"GetCheckPipeFittingAvailability(60.3 x 2.9) " + Result(r) + L":" + checks);

    r = Query(server, kGetAllBoltsOrScrews,
              {Str(L"ISO"), I4(FT_HEX_BOLT), R8(12), R8(60), Bool(true), Str(L"M12"), R8(0), R8(0), R8(0), R8(0),
               Str(L"ISO 4014"), Ref(&out)});
    std::vector<std::wstring> names;
    for (IDispatch* bolt : Objects(out)) names.push_back(Text(bolt, L"strPartName"));
    Say(L"GetAllBoltsOrScrews(ISO 4014 M12, 60 mm or longer) " + Result(r) + L": " + Join(names, 4));

    r = Query(server, kGetNut, {Str(L"ISO"), Str(L"M12"), Str(L""), Ref(&out)});
    for (IDispatch* nut : Objects(out))
      Say(L"GetNut(M12) " + Result(r) + L": " + Text(nut, L"strPartName") + L", m = " + Text(nut, L"Thickness") +
          L" mm, s = " + Text(nut, L"OuterDiameter") + L" mm");
    r = Query(server, kGetWasher, {Str(L"ISO"), R8(12), R8(0), Str(L""), Ref(&out)});
    for (IDispatch* washer : Objects(out))
      Say(L"GetWasher(12) " + Result(r) + L": " + Text(washer, L"strPartName") + L", d1 = " +
          Text(washer, L"InnerDiameter") + L" mm, d2 = " + Text(washer, L"OuterDiameter") + L" mm");

    r = Query(server, kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)});
    Say(L"GetFrameWorkProfiles(EN) " + Result(r) + L": " + std::to_wstring(count) + L" profiles");

    r = Query(server, kGetAllPipesEx, {Str(L"ASME"), Ref(&out)});
    LONG lower = 0, upper = -1;
    Bounds(out, &lower, &upper);
    VARIANT row = Element(out, 0), name = Element(row, PIPE_ROW_PART_NAME);
    Say(L"GetAllPipesEx(ASME) " + Result(r) + L": " + std::to_wstring(upper - lower + 1) + L" rows, the first: " +
        (V_VT(&name) == VT_BSTR ? V_BSTR(&name) : L"?"));
    VariantClear(&name);
    VariantClear(&row);

    VariantClear(&out);
    server->Release();
  }
  conduitry_test::UnregisterHostTypeLibrary(binDir);
  CoUninitialize();
  return exitCode;
}
