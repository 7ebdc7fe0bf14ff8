#include "ClientMessages.h"

namespace {

// Calls run on the server's single-threaded apartment: no lock is needed.
// The pointer is a view; the ClientSinkScope that bound it holds the
// reference.
IJTransMessage* g_clientSink = nullptr;

void Send(ULONG nID, const wchar_t* text, long bulk) {
  IJTransMessage* sink = g_clientSink;
  if (!sink || !text) return;
  BSTR message = SysAllocString(text);
  if (!message) return;
  sink->LogMsg(nID, message, bulk, 0);
  SysFreeString(message);
}

}  // namespace

void SendClientMessage(ULONG nID, const wchar_t* text) { Send(nID, text, 0); }

void SendBulkProgress(const wchar_t* text) { Send(kMsgKindCatiaIgesError, text, 1); }

void SendBulkStatus() {
  if (g_clientSink) g_clientSink->LogMsg(kMsgKindCatiaIgesError, nullptr, 1, 0);
}

IJTransMessage* GetClientSink() { return g_clientSink; }

ClientSinkScope::ClientSinkScope(IUnknown* pTransUnk)
    : m_sink(nullptr), m_outer(g_clientSink), m_queryResult(E_POINTER) {
  if (pTransUnk)
    m_queryResult = pTransUnk->QueryInterface(IID_IJTransMessage, reinterpret_cast<void**>(&m_sink));
  if (FAILED(m_queryResult)) m_sink = nullptr;
  g_clientSink = m_sink;
}

ClientSinkScope::~ClientSinkScope() {
  g_clientSink = m_outer;
  if (m_sink) m_sink->Release();
}
