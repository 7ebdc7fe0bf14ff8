// The user schema: one property description per collected custom property,
// built as an XML document and saved by it.
#include <windows.h>
#include <comdef.h>
#include <msxml2.h>
#include <ole2.h>

#include <string>

#include "ComRef.h"
#include "CustomProperties.h"
#include "DiskFile.h"
#include "DovetrailBinding.h"
#include "ErrorOutput.h"
#include "ErrorTrace.h"
#include "PropertyDescriptions.h"
#include "PropertyValueTypes.h"
#include "TallowenSteps.h"
#include "WholeFile.h"

// {4747E840-3C0C-49B5-A827-CAC24D3E4E97}
const GUID CustomPropertiesFormatId = {0x4747E840, 0x3C0C, 0x49B5, {0xA8, 0x27, 0xCA, 0xC2, 0x4D, 0x3E, 0x4E, 0x97}};

namespace {

// The XML document object's class.
const CLSID kDomDocumentClass = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

const wchar_t kInstanceNamespace[] = L"http://www.w3.org/2001/XMLSchema-instance";
const wchar_t kDescriptionNamespace[] = L"http://schemas.microsoft.com/windows/2006/propertydescription";
const wchar_t kCanonicalPrefix[] = L"Quarlin.Custom.";

// A BSTR owned for one call; allocation failure raises _com_error.
class Text {
 public:
  explicit Text(const wchar_t* text) : bstr_(SysAllocString(text)) {
    if (!bstr_) _com_issue_error(E_OUTOFMEMORY);
  }
  ~Text() { SysFreeString(bstr_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return bstr_; }

 private:
  BSTR bstr_;
};

void SetText(IXMLDOMElement* element, const wchar_t* name, const std::wstring& value) {
  Text attribute(name);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value.c_str());
  if (!v.bstrVal) _com_issue_error(E_OUTOFMEMORY);
  element->setAttribute(attribute, v);
  VariantClear(&v);
}

void SetUnsigned(IXMLDOMElement* element, const wchar_t* name, unsigned int value) {
  Text attribute(name);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UINT;
  v.uintVal = value;
  element->setAttribute(attribute, v);
}

HRESULT Fail(HRESULT hr) {
  QZ_TRACE_ERROR(hr, "GeneratePropDesc");
  return hr;
}

HRESULT Create(IXMLDOMDocument* document, const wchar_t* name, ComRef<IXMLDOMElement>* element) {
  Text tag(name);
  HRESULT hr = document->createElement(tag, &element->p);
  if (SUCCEEDED(hr) && !element->p) hr = E_POINTER;
  return hr;
}

HRESULT Append(IXMLDOMNode* parent, IXMLDOMNode* child, ComRef<IXMLDOMNode>* added = nullptr) {
  IXMLDOMNode* out = nullptr;
  HRESULT hr = parent->appendChild(child, &out);
  if (added) {
    added->p = out;
  } else if (out) {
    out->Release();
  }
  return hr;
}

std::wstring WithoutBlanks(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : name) {
    if (c != L' ') out += c;
  }
  return out;
}

HRESULT CreateDocument(ComRef<IXMLDOMDocument>* document) {
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown);
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&document->p));
  unknown->Release();
  return hr;
}

// One propertyDescription with its three children, and its record.
HRESULT WriteDescription(IXMLDOMDocument* document, IXMLDOMNode* list, const std::wstring& name, VARTYPE type,
                         unsigned int propId, const wchar_t* formatId) {
  const PropertyValueType& schemaType = WrittenSchemaType(type);
  PropertyDescriptionInfo record;
  std::wstring canonical = kCanonicalPrefix + std::to_wstring(propId);
  ComRef<IXMLDOMElement> description;
  HRESULT hr = Create(document, L"propertyDescription", &description);
  if (FAILED(hr)) return hr;
  SetText(description.p, L"name", canonical);
  SetText(description.p, L"formatID", formatId);
  SetUnsigned(description.p, L"propID", propId);
  record.canonicalName = canonical.c_str();
  record.propId = propId;
  ComRef<IXMLDOMNode> descriptionNode;
  if (FAILED(hr = Append(list, description.p, &descriptionNode))) return hr;
  if (!descriptionNode.p) return E_POINTER;

  ComRef<IXMLDOMElement> search;
  if (FAILED(hr = Create(document, L"searchInfo", &search))) return hr;
  SetText(search.p, L"inInvertedIndex", L"true");
  SetText(search.p, L"isColumn", L"true");
  SetText(search.p, L"columnIndexType", L"OnDisk");
  SetText(search.p, L"mnemonics", L"QZ" + WithoutBlanks(name));
  if (FAILED(hr = Append(descriptionNode.p, search.p))) return hr;

  ComRef<IXMLDOMElement> typeInfo;
  if (FAILED(hr = Create(document, L"typeInfo", &typeInfo))) return hr;
  SetText(typeInfo.p, L"type", schemaType.schemaName);
  SetText(typeInfo.p, L"isViewable", L"true");
  // Without the settings library the record still gets the type's kind.
  record.type = schemaType.kind;
  if (JTRVL_GetPropDefPropTypeEnum_t convert = BoundGetPropDefPropTypeEnum()) {
    convert(GUserText(schemaType.schemaName), &record.type);
  }
  if (FAILED(hr = Append(descriptionNode.p, typeInfo.p))) return hr;

  ComRef<IXMLDOMElement> label;
  if (FAILED(hr = Create(document, L"labelInfo", &label))) return hr;
  SetText(label.p, L"label", name);
  record.label = name.c_str();
  GeneratedDescriptions.emplace(GUserText(name.c_str()), record);
  return Append(descriptionNode.p, label.p);
}

}  // namespace

PropertyTypeEnum ToPropertyTypeEnum(VARTYPE type) { return PropertyKindOf(type); }

HRESULT GeneratePropDesc(const wchar_t* schemaPath) {
  wchar_t formatId[MAX_PATH] = {};
  StringFromGUID2(CustomPropertiesFormatId, formatId, MAX_PATH);
  unsigned int nextId = 2;
  GeneratedDescriptions.clear();
  if (CustomPropertyMap.empty()) {
    WriteErrorLine(L"Error: No properties found to generate schema from.");
    return Fail(E_UNEXPECTED);
  }
  if (!schemaPath) return Fail(E_INVALIDARG);

  ComRef<IXMLDOMDocument> document;
  HRESULT hr = CreateDocument(&document);
  if (FAILED(hr)) return Fail(hr);

  ComRef<IXMLDOMProcessingInstruction> declaration;
  {
    Text target(L"xml");
    Text data(L"version=\"1.0\" encoding=\"UTF-8\"");
    hr = document->createProcessingInstruction(target, data, &declaration.p);
  }
  if (FAILED(hr) || FAILED(hr = Append(document.p, declaration.p))) return Fail(hr);

  ComRef<IXMLDOMElement> schema;
  if (FAILED(hr = Create(document.p, L"schema", &schema))) return Fail(hr);
  SetText(schema.p, L"xmlns:xsi", kInstanceNamespace);
  SetText(schema.p, L"xmlns", kDescriptionNamespace);
  SetText(schema.p, L"schemaVersion", L"1.0");
  ComRef<IXMLDOMNode> schemaNode;
  if (FAILED(hr = Append(document.p, schema.p, &schemaNode))) return Fail(hr);
  if (!schemaNode.p) return Fail(E_POINTER);

  ComRef<IXMLDOMElement> list;
  if (FAILED(hr = Create(document.p, L"propertyDescriptionList", &list))) return Fail(hr);
  SetText(list.p, L"publisher", L"Brindlow.PLM");
  SetText(list.p, L"product", L"Quarlin");
  ComRef<IXMLDOMNode> listNode;
  if (FAILED(hr = Append(schemaNode.p, list.p, &listNode))) return Fail(hr);
  if (!listNode.p) return Fail(E_POINTER);

  for (const auto& entry : CustomPropertyMap) {
    hr = WriteDescription(document.p, listNode.p, entry.first, entry.second, nextId++, formatId);
    if (FAILED(hr)) return Fail(hr);
  }

  // The document saves itself, into a file of our own beside the schema's
  // place, which then replaces what stands at that name (a link is
  // replaced, never written through). A device or a pipe under the name is
  // not written; a folder that cannot take a file fails as the save would.
  if (qzio::NamesDeviceOrPipe(schemaPath)) return Fail(HRESULT_FROM_WIN32(qzio::kNotADiskFile));
  std::wstring own;
  HANDLE beside = qzio::CreateFileBeside(schemaPath, &own);
  if (beside == INVALID_HANDLE_VALUE) return E_FAIL;
  CloseHandle(beside);
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocString(own.c_str());
  if (!target.bstrVal) {
    DeleteFileW(own.c_str());
    _com_issue_error(E_OUTOFMEMORY);
  }
  hr = document->save(target);
  VariantClear(&target);
  if (FAILED(hr)) {
    DeleteFileW(own.c_str());
    return hr;
  }
  return qzio::MoveIntoPlace(own, schemaPath) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}
