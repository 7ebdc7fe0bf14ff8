#include "DlgProxy.h"

#include <new>
#include <vector>

#include "Allocation.h"
#include "BusyStateGuard.h"
#include "ClientArrays.h"
#include "Fenwold.h"
#include "FenwoldDlg.h"
#include "ResultObjects.h"
#include "classlib/Application.h"
#include "classlib/ComObject.h"

using classlib::CPtrArray;
using classlib::DispatchMember;
using classlib::DispMethod;
using fenwold::Allocation;
using fenwold::MayAllocate;

namespace {

const DispatchMember kMembers[] = {
    DispMethod<&CFenwoldDlgAutoProxy::GetStandards, VT_BYREF | VT_VARIANT, VT_BYREF | VT_I4, VT_I4>(
        L"GetStandards", 11),
    classlib::DispPropertyPut<&CFenwoldDlgAutoProxy::SetPFComPtr, VT_UNKNOWN>(L"SetPFComPtr", 12),
    DispMethod<&CFenwoldDlgAutoProxy::GetPipeFittingData, VT_I4, VT_BSTR, VT_BYREF | VT_VARIANT>(
        L"GetPipeFittingData", 13),
    DispMethod<&CFenwoldDlgAutoProxy::GetAllPipes, VT_BSTR, VT_BYREF | VT_VARIANT>(L"GetAllPipes", 14),
    DispMethod<&CFenwoldDlgAutoProxy::GetPipeFittingType, VT_I4, VT_R8, VT_I4, VT_R8, VT_BYREF | VT_I4>(
        L"GetPipeFittingType", 15),
    DispMethod<&CFenwoldDlgAutoProxy::GetFrameWorkProfiles, VT_BSTR, VT_BYREF | VT_VARIANT, VT_BYREF | VT_I4>(
        L"GetFrameWorkProfiles", 16),
    DispMethod<&CFenwoldDlgAutoProxy::GetAllBoltsOrScrews, VT_BSTR, VT_UI2, VT_R8, VT_R8, VT_BOOL, VT_BSTR, VT_R8,
               VT_R8, VT_R8, VT_R8, VT_BSTR, VT_BYREF | VT_VARIANT>(L"GetAllBoltsOrScrews", 17),
    DispMethod<&CFenwoldDlgAutoProxy::GetWasher, VT_BSTR, VT_R8, VT_R8, VT_BSTR, VT_BYREF | VT_VARIANT>(
        L"GetWasher", 18),
    DispMethod<&CFenwoldDlgAutoProxy::GetNut, VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_VARIANT>(L"GetNut", 19),
    DispMethod<&CFenwoldDlgAutoProxy::GetPipeFitting, VT_BSTR, VT_VARIANT, VT_UI2, VT_VARIANT, VT_R8, VT_VARIANT,
               VT_BYREF | VT_VARIANT, VT_BSTR>(L"GetPipeFitting", 20),
    DispMethod<&CFenwoldDlgAutoProxy::GetCheckPipeFittingAvailability, VT_BSTR, VT_R8, VT_R8, VT_VARIANT,
               VT_VARIANT, VT_VARIANT, VT_BYREF | VT_VARIANT, VT_BSTR>(L"GetCheckPipeFittingAvailability", 21),
    DispMethod<&CFenwoldDlgAutoProxy::GetAllPipesEx, VT_BSTR, VT_BYREF | VT_VARIANT>(L"GetAllPipesEx", 22),
};
const classlib::DispatchTable kTable = classlib::MakeDispatchTable(kMembers);

// The frame of every query: the busy state for its length, and no
// exception but the layer's dispatch exceptions out of it (a failed
// allocation ends it with E_OUTOFMEMORY).
template <class Body>
long Query(Body&& body) {
  CBusyStateGuard busy;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const _com_error& e) {
    return e.Error();  // a counted string that could not be made
  }
}

// The counted copy of an argument for the library; a null one stays
// without text.
_bstr_t Counted(BSTR text) {
  if (!MayAllocate(Allocation::CountedString)) throw std::bad_alloc();
  return _bstr_t(text, true);
}

// A copy of a string element for the library, taken over from the VARIANT.
_bstr_t Counted(VARIANT& element) {
  BSTR text = V_BSTR(&element);
  V_VT(&element) = VT_EMPTY;
  if (!MayAllocate(Allocation::CountedString)) {
    SysFreeString(text);
    throw std::bad_alloc();
  }
  return _bstr_t(text, false);
}

// The out VARIANT gets the array (the value it held goes).
void SetArray(classlib::Out<VARIANT> out, VARTYPE type, SAFEARRAY* array) {
  VARIANT value;
  V_VT(&value) = VT_ARRAY | type;
  V_ARRAY(&value) = array;
  out.Attach(value);
}

// A string list of the library, released with the matching array release
// in every case.
struct StringList {
  _bstr_t* strings = nullptr;
  int count = 0;
  ~StringList() { delete[] strings; }
};

// A VT_BSTR vector of copies of the library's strings (a null one stays
// null). Raises std::bad_alloc when the vector or a copy cannot be made.
SAFEARRAY* NewStringVector(const StringList& list) {
  SAFEARRAY* vector = MayAllocate(Allocation::StringVector)
                          ? SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(list.count))
                          : nullptr;
  if (!vector) throw std::bad_alloc();
  BSTR* elements = nullptr;
  if (FAILED(SafeArrayAccessData(vector, reinterpret_cast<void**>(&elements)))) {
    SafeArrayDestroy(vector);
    throw std::bad_alloc();
  }
  bool complete = true;
  for (int i = 0; i < list.count && complete; ++i) {
    const wchar_t* text = static_cast<const wchar_t*>(list.strings[i]);
    if (!text) continue;
    elements[i] = MayAllocate(Allocation::CountedString) ? SysAllocStringLen(text, list.strings[i].length()) : nullptr;
    complete = elements[i] != nullptr;
  }
  SafeArrayUnaccessData(vector);
  if (!complete) {
    SafeArrayDestroy(vector);
    throw std::bad_alloc();
  }
  return vector;
}

// On success with strings found: the vector and the count go to the
// client. Otherwise neither is touched.
long HandOverStrings(long result, const StringList& list, classlib::Out<VARIANT> strings,
                     classlib::Out<long> count) {
  if (FAILED(result) || list.count <= 0 || !list.strings) return result;
  SAFEARRAY* vector = NewStringVector(list);
  count = list.count;
  SetArray(strings, VT_BSTR, vector);
  return result;
}

// One result object per record of the library's list, stored at
// consecutive indexes of a vector as long as the list; the result is the
// last hand-over's, or `result` when there were no records.
template <class T, class Record, class Filler>
long HandOverRecords(long result, const CPtrArray& records, Filler&& fill, classlib::Out<VARIANT> out) {
  fenwold::DispatchVector vector(static_cast<ULONG>(records.GetSize()));
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    const Record* record = static_cast<const Record*>(records[i]);
    if (!record) continue;
    IDispatch* object = nullptr;
    result = fenwold::NewResult<T>([&](T& target) { fill(target, *record); }, &object);
    if (SUCCEEDED(result)) result = vector.Append(object);
  }
  SetArray(out, VT_DISPATCH, vector.HandOver());
  return result;
}

long HandOverFasteners(long result, const CPtrArray& records, CFastenerResults::Query query,
                       classlib::Out<VARIANT> out) {
  if (FAILED(result)) return result;
  return HandOverRecords<CFastenerResults, StandardFastenerResult>(
      result, records, [query](CFastenerResults& target, const StandardFastenerResult& record) {
        target.Fill(record, query);
      }, out);
}

void FillPart(CPartQueryResult& target, const StandardPartQueryResult& record) { target.Fill(record); }

}  // namespace

CFenwoldDlgAutoProxy::CFenwoldDlgAutoProxy() {
  classlib::Application* app = classlib::Application::Current();
  if (!app) return;
  app->LockApp();
  if (auto* dialog = dynamic_cast<CFenwoldDlg*>(app->GetMainWnd())) {
    m_pDialog = dialog;
    dialog->m_pAutoProxy = this;
  }
}

CFenwoldDlgAutoProxy::~CFenwoldDlgAutoProxy() {
  if (m_pDialog) m_pDialog->m_pAutoProxy = nullptr;
  m_pDialog = nullptr;
  if (classlib::Application* app = classlib::Application::Current()) app->UnlockApp();
  m_host = nullptr;
}

const classlib::DispatchTable& CFenwoldDlgAutoProxy::DispatchMap() { return kTable; }

void* CFenwoldDlgAutoProxy::FindInterface(REFIID riid) {
  if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_IFenwold)) return static_cast<IDispatch*>(this);
  return nullptr;
}

void CFenwoldDlgAutoProxy::SetPFComPtr(IUnknown* value) {
  if (!value) return;
  m_host = nullptr;
  IPFCOM* host = nullptr;
  if (SUCCEEDED(value->QueryInterface(__uuidof(IPFCOM), reinterpret_cast<void**>(&host))) && host)
    m_host.Attach(host);
}

long CFenwoldDlgAutoProxy::GetStandards(classlib::Out<VARIANT> Standards, classlib::Out<long> NumStandards, long AppType) {
  return Query([&]() -> long {
    const APPLICATIONS kind = AppType >= APP_PIPING && AppType <= APP_FRAME_WIZARD
                                  ? static_cast<APPLICATIONS>(AppType)
                                  : APP_PIPING;
    StringList list;
    long hr = FindInstalledStandards(m_host, &list.strings, list.count, kind);
    return HandOverStrings(hr, list, Standards, NumStandards);
  });
}

long CFenwoldDlgAutoProxy::GetPipeFittingData(long DocId, BSTR strGUID, classlib::Out<VARIANT> vPartResults) {
  return Query([&]() -> long {
    StandardPartQueryResult record;
    _bstr_t guid = Counted(strGUID);
    long hr = FindPipeFittingData(m_host, static_cast<unsigned long>(DocId), guid, record);
    if (FAILED(hr)) return hr;
    IDispatch* part = nullptr;
    hr = fenwold::NewResult<CPartQueryResult>([&](CPartQueryResult& target) { target.Fill(record); }, &part);
    if (FAILED(hr)) return hr;
    VARIANT value;
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = part;
    vPartResults.Attach(value);
    return hr;
  });
}

long CFenwoldDlgAutoProxy::GetAllPipes(BSTR Standard, classlib::Out<VARIANT> vPipeResult) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard);
    CPtrArray pipes;
    long hr = FindAllPipes(m_host, standard, pipes);
    // Built whatever the library answered.
    return HandOverRecords<CPipeResults, StandardPipeResult>(
        hr, pipes, [](CPipeResults& target, const StandardPipeResult& record) { target.Fill(record); },
        vPipeResult);
  });
}

long CFenwoldDlgAutoProxy::GetPipeFittingType(long PartIn, double Angle, long NumOpenings, double Tolerance,
                                              classlib::Out<long> PartOut) {
  return Query([&]() -> long {
    PIPINGPARTS part = PP_NONE;
    long hr = FindPipeFittingType(m_host, static_cast<PIPINGPARTS>(PartIn), Angle, NumOpenings, Tolerance, part);
    PartOut = part;
    return hr;
  });
}

long CFenwoldDlgAutoProxy::GetFrameWorkProfiles(BSTR Standard, classlib::Out<VARIANT> strProfileGUIDs,
                                                classlib::Out<long> NumProfileGUIDs) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard);
    StringList list;
    long hr = FindFrameWorkProfiles(m_host, standard, nullptr, 0, &list.strings, list.count);
    return HandOverStrings(hr, list, strProfileGUIDs, NumProfileGUIDs);
  });
}

long CFenwoldDlgAutoProxy::GetAllBoltsOrScrews(BSTR Standard, unsigned short FstenerType, double ShankDiameter,
                                               double ShankLength, VARIANT_BOOL bReturnBoltsLargerShankLength,
                                               BSTR ThreadDefinition, double ThreadLength, double CSinkAngle,
                                               double CBoreDiameter, double CBoreDepth, BSTR Family,
                                               classlib::Out<VARIANT> vQueryResults) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard), thread = Counted(ThreadDefinition), family = Counted(Family);
    CPtrArray results;
    long hr = FindAllBoltsOrScrews(m_host, standard, static_cast<FASTNERTYPE>(FstenerType), ShankDiameter,
                                   ShankLength, bReturnBoltsLargerShankLength != 0, thread, ThreadLength,
                                   CSinkAngle, CBoreDiameter, CBoreDepth, family, results);
    return HandOverFasteners(hr, results, CFastenerResults::Query::BoltsOrScrews, vQueryResults);
  });
}

long CFenwoldDlgAutoProxy::GetWasher(BSTR Standard, double InnerDiameter, double CSinkAngle, BSTR Family,
                                     classlib::Out<VARIANT> vQueryResults) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard), family = Counted(Family);
    CPtrArray results;
    long hr = FindWasher(m_host, standard, InnerDiameter, CSinkAngle, family, results);
    return HandOverFasteners(hr, results, CFastenerResults::Query::Washer, vQueryResults);
  });
}

long CFenwoldDlgAutoProxy::GetNut(BSTR Standard, BSTR ThreadDefinition, BSTR Family, classlib::Out<VARIANT> vQueryResults) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard), thread = Counted(ThreadDefinition), family = Counted(Family);
    CPtrArray results;
    long hr = FindNut(m_host, standard, thread, family, results);
    return HandOverFasteners(hr, results, CFastenerResults::Query::Nut, vQueryResults);
  });
}

long CFenwoldDlgAutoProxy::GetPipeFitting(BSTR Standard, VARIANT& vCategorySearchData, unsigned short Part,
                                          VARIANT& vDiameters, double Tolerance, VARIANT& vEndTreatments,
                                          classlib::Out<VARIANT> vResults, BSTR strWallThickness) {
  return Query([&]() -> long {
    fenwold::ClientArray categories(vCategorySearchData);
    if (!categories.present()) return S_OK;
    fenwold::ClientArray diameters(vDiameters);
    fenwold::ClientArray ends(vEndTreatments);
    // Every array is checked before anything is read or queried.
    if (!categories.readable()) return E_INVALIDARG;
    for (const fenwold::ClientArray* slots : {&diameters, &ends})
      if (slots->present() && (!slots->readable() || slots->count() > 4)) return E_INVALIDARG;

    // The categories that can be read, in element order.
    const LONG count = categories.count();
    if (!MayAllocate(Allocation::CategoryList)) throw std::bad_alloc();
    std::vector<_bstr_t> strings;
    strings.reserve(static_cast<size_t>(count));  // the list points into it
    CPtrArray list;
    HRESULT lastRead = S_OK;
    for (LONG i = 0; i < count; ++i) {
      VARIANT element;
      lastRead = categories.Read(i, VT_BSTR, &element);
      if (FAILED(lastRead)) continue;
      strings.push_back(Counted(element));
      list.Add(&strings.back());
    }
    if (!diameters.present()) return lastRead;
    double sizes[4] = {0.0, 0.0, 0.0, 0.0};
    for (LONG i = 0; i < diameters.count(); ++i) {
      VARIANT element;
      lastRead = diameters.Read(i, VT_R8, &element);
      if (SUCCEEDED(lastRead)) sizes[i] = V_R8(&element);
    }
    if (!ends.present()) return lastRead;
    ENDTREATMENT treatments[4] = {ET_NONE, ET_NONE, ET_NONE, ET_NONE};
    for (LONG i = 0; i < ends.count(); ++i) {
      VARIANT element;
      lastRead = ends.Read(i, VT_I4, &element);
      if (SUCCEEDED(lastRead)) treatments[i] = static_cast<ENDTREATMENT>(V_I4(&element));
    }

    _bstr_t standard = Counted(Standard), wall = Counted(strWallThickness);
    CPtrArray results;
    long hr = FindPipeFitting(m_host, standard, list, static_cast<PIPINGPARTS>(Part), sizes, Tolerance,
                              treatments, results, wall);
    if (FAILED(hr)) return hr;
    return HandOverRecords<CPartQueryResult, StandardPartQueryResult>(hr, results, FillPart, vResults);
  });
}

long CFenwoldDlgAutoProxy::GetCheckPipeFittingAvailability(BSTR Standard, double Diameter, double Tolerance,
                                                           VARIANT& vString1, VARIANT& vString2,
                                                           VARIANT& vEndTreatment, classlib::Out<VARIANT> vResults,
                                                           BSTR strWallThickness) {
  return Query([&]() -> long {
    fenwold::ClientArray first(vString1);
    if (!first.present()) return S_OK;
    fenwold::ClientArray second(vString2);
    if (!second.present()) return S_OK;
    fenwold::ClientArray ends(vEndTreatment);
    if (!ends.present()) return S_OK;
    for (const fenwold::ClientArray* array : {&first, &second, &ends})
      if (!array->readable() || array->count() != 4) return E_INVALIDARG;

    // Four ends, each filled from the elements that can be read.
    StandardFittingCheck checks[4];
    CPtrArray list;
    for (LONG i = 0; i < 4; ++i) {
      VARIANT element;
      if (SUCCEEDED(first.Read(i, VT_BSTR, &element))) checks[i].String1 = Counted(element);
      if (SUCCEEDED(second.Read(i, VT_BSTR, &element))) checks[i].String2 = Counted(element);
      if (SUCCEEDED(ends.Read(i, VT_I4, &element))) checks[i].EndTreatment = static_cast<ENDTREATMENT>(V_I4(&element));
      list.Add(&checks[i]);
    }

    _bstr_t standard = Counted(Standard), wall = Counted(strWallThickness);
    long hr = CheckPipeFittingAvailability(m_host, standard, Diameter, Tolerance, list, wall);
    if (FAILED(hr)) return hr;
    if (list.GetSize() < 4) throw classlib::InvalidArgException();
    for (INT_PTR i = 0; i < 4; ++i)
      if (!list[i]) throw classlib::InvalidArgException();

    // Object i at index i.
    fenwold::DispatchVector vector(4);
    for (LONG i = 0; i < 4; ++i) {
      const StandardFittingCheck& record = *static_cast<const StandardFittingCheck*>(list[i]);
      IDispatch* object = nullptr;
      hr = fenwold::NewResult<CPipeFittingCheck>([&](CPipeFittingCheck& target) { target.Fill(record); }, &object);
      if (SUCCEEDED(hr)) hr = vector.Put(i, object);
    }
    SetArray(vResults, VT_DISPATCH, vector.HandOver());
    return hr;
  });
}

long CFenwoldDlgAutoProxy::GetAllPipesEx(BSTR Standard, classlib::Out<VARIANT> vPipeResult) {
  return Query([&]() -> long {
    _bstr_t standard = Counted(Standard);
    SAFEARRAY* rows = nullptr;
    long hr = FindAllPipesEx(m_host, standard, rows);
    if (!rows) return E_OUTOFMEMORY;
    // The array passes to the client, marked with the type of its elements
    // (VARIANT from the library).
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(rows, &type))) {
      SafeArrayDestroy(rows);
      return E_OUTOFMEMORY;
    }
    SetArray(vPipeResult, type, rows);
    return hr;
  });
}

namespace fenwold {

HRESULT CreateAutomationObject(IUnknown* outer, REFIID riid, void** object) {
  using Object = classlib::ComObject<CFenwoldDlgAutoProxy, classlib::NoModuleLock, classlib::DeleteOnAppThread>;
  return Object::CreateInstance(outer, riid, object);
}

}  // namespace fenwold
