// A client of the translation server: creates its classes out of process,
// records every message the server sends through IJTransMessage, and calls
// the methods early- and late-bound; tests also register the server.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "Morphalink.h"

namespace morphalink_test {

struct LoggedMessage {
  unsigned long nID;
  bool hasText;        // false when the server passed a null BSTR
  std::wstring text;
  long bIsBulk;
  long bCatia;
};

// The client object handed to Import and Export as pTransUnk.
class RecordingSink : public IJTransMessage {
 public:
  // answerSink false: the object answers only IUnknown.
  explicit RecordingSink(bool answerSink = true) : answerSink_(answerSink) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP LogMsg(unsigned long nID, BSTR bsMessage, long bIsBulk, long bCatia) override;

  const std::vector<LoggedMessage>& messages() const { return messages_; }
  ULONG refs() const { return refs_; }

  // Runs inside the LogMsg call that records message number `at` (counted
  // from 0), after recording it; once.
  void OnMessage(size_t at, std::function<void()> hook) {
    hookAt_ = at;
    hook_ = std::move(hook);
  }

 private:
  size_t hookAt_ = 0;
  std::function<void()> hook_;
  bool answerSink_;
  ULONG refs_ = 1;  // the test's own reference; the object lives on its stack
  std::vector<LoggedMessage> messages_;
};

// Runs Morphalink.exe with the arguments; the exit code (or ~0 on failure).
// Tests only: it is in morphalink_test_client, beside the test kit.
DWORD RunServerSwitch(const std::wstring& arguments);

// Creates a class of the server in its own process.
HRESULT CreateServerObject(REFCLSID clsid, REFIID riid, void** object);

struct TranslatorClassInfo {
  const wchar_t* name;     // "Step3D"
  const CLSID* clsid;
  const IID* iid;
};
// Catia3D, Iges3D, ProE3D, Step3D.
const std::vector<TranslatorClassInfo>& TranslatorClasses();

// The seven arguments of Import and Export.
struct ConversionArgs {
  IUnknown* pTransUnk = nullptr;
  long bIsPart = 0;
  long bIsBulk = 0;
  const wchar_t* config = nullptr;         // null passes a null BSTR
  const wchar_t* foreign = nullptr;
  const wchar_t* intermediate = nullptr;
  const wchar_t* log = nullptr;
};

// The four interfaces share one method table; call through any of them.
HRESULT EarlyImport(IUnknown* object, REFIID iid, const ConversionArgs& args);
HRESULT EarlyExport(IUnknown* object, REFIID iid, const ConversionArgs& args);
HRESULT EarlyGetPID(IUnknown* object, REFIID iid, int* pid);

// Late-bound calls through IDispatch::Invoke (names resolved with
// GetIDsOfNames). For Import and Export the result is the Invoke result,
// with a method failure's code in *scode.
HRESULT LateInvoke(IDispatch* object, const wchar_t* method, const ConversionArgs& args,
                   HRESULT* scode);
// `type` is VT_I4 or VT_INT: the by-reference integer passed; VT_VARIANT: a
// reference to a VARIANT, as scripting hosts pass a variable (*pid is then
// what it holds afterwards as a number, or -1).
HRESULT LateGetPID(IDispatch* object, int* pid, VARTYPE type = VT_I4);

// A late-bound call with the given arguments (in declared order; they stay
// the caller's): the Invoke result, the exception's code in *scode and the
// argument error index in *argError.
HRESULT LateInvokeWith(IDispatch* object, const wchar_t* method, std::vector<VARIANT>& args, HRESULT* scode,
                       UINT* argError);

}  // namespace morphalink_test
