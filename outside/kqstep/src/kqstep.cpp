// The STEP translator: options, reading into kernel parts, writing from them.
#include "kqstep.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "P21Model.h"
#include "DiskFile.h"
#include "HandleStream.h"
#include "TranslatorSupport.h"
#include "WholeFile.h"

namespace {

const char kLibrary[] = "kqstep";
// A part's payload: the instances only its shape reaches, after a line that
// names its representation; the instances that several shapes of one read
// reach are a block of shared data that each of those parts refers to.
// Payloads of the first version hold a whole shape, its representation #1.
const char kPayloadMagic[] = "KQSTEP-SHAPE 2 #";
const char kPayloadMagicV1[] = "KQSTEP-SHAPE 1\n";
const char kSharedMagic[] = "KQSTEP-SHARED 1\n";

void JournalLine(const std::string& entry) { KqJournal_Record(kLibrary, entry.c_str()); }
using kqsupport::DeleteParts;
using kqsupport::Hex;
using kqsupport::Utf8FromWide;

struct Options {
  bool readClassVISolids = true;
  bool readClassVFacetedSolids = true;
  bool readClassIVSurfaces = true;
  bool readClassIIIWires = true;
  bool readClassIIWires = true;
  bool readClassIISurfaces = true;
  bool readClassVIAsTrimStitch = false;
  bool productDefBasedRead = true;
  bool sewFaces = true;
  bool idAttribsTransfer = false;
  bool productId1stField = true;
  bool sewWithRollBack = true;
  bool overrideFaceColor = false;
  bool healBody = true;
  bool mergeTopology = true;
  bool fixFaFa = true;
  bool readFreePoints = true;
  bool angleAsDegree = true;
  bool stepToKqAttrib = false;
  bool convSolidToSolid = true;
  bool convSolidToClassIVFaces = false;
  bool convSolidToClassIIIWires = false;
  bool convSolidToClassIIFaces = false;
  bool convSolidToClassIIWires = false;
  bool convTrimToClassIVFaces = true;
  bool convTrimToClassIIIWires = false;
  bool convTrimToClassIIFaces = false;
  bool convTrimToClassIIWires = false;
  bool convWireToClassIIIWires = false;
  bool convWireToClassIIWires = true;
  bool writeAP214 = false;
  bool assemAsContextDep = true;
  StepWriteUnit writeUnit = metres;
  bool kqToStepAttrib = false;
  bool kqToStepNameAttrib = false;
  bool layerAttrib = false;
  bool stringsAreLocale = false;
  std::string author, organisation, program, timeStamp, fileDesc;  // UTF-8
};

Options& TheOptions() {
  static Options* options = new Options;  // lives as long as the process
  return *options;
}

bool TakeInjected(const char* function, int& code) { return KqDebug_TakeResult(kLibrary, function, &code) != 0; }

bool Set(bool& field, bool value, const char* name) {
  field = value;
  JournalLine(std::string(name) + (value ? "(true)" : "(false)"));
  return true;
}
bool Get(bool field, bool& value) {
  value = field;
  return true;
}

std::string Utf8FromAnsi(const char* text) {
  if (!text || !*text) return std::string();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::string();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  return Utf8FromWide(wide.c_str());
}

bool SetText(std::string& field, const char* text, const char* name) {
  field = Utf8FromAnsi(text);
  JournalLine(std::string(name) + "(\"" + (text ? text : "") + "\")");
  return true;
}

// Body type and the read option that admits a shape representation.
struct ShapeKind {
  const char* representation;
  int bodyType;
  bool Options::*readOption;
};
const ShapeKind kShapeKinds[] = {
    {"ADVANCED_BREP_SHAPE_REPRESENTATION", QK_BODY_type_solid, &Options::readClassVISolids},
    {"FACETED_BREP_SHAPE_REPRESENTATION", QK_BODY_type_solid, &Options::readClassVFacetedSolids},
    {"MANIFOLD_SURFACE_SHAPE_REPRESENTATION", QK_BODY_type_sheet, &Options::readClassIVSurfaces},
    {"EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION", QK_BODY_type_wire, &Options::readClassIIIWires},
    {"GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION", QK_BODY_type_wire, &Options::readClassIIWires},
    {"GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION", QK_BODY_type_sheet, &Options::readClassIISurfaces},
};

const ShapeKind* KindOf(const std::string& representation) {
  for (const ShapeKind& k : kShapeKinds)
    if (representation == k.representation) return &k;
  return nullptr;
}

std::string FileNameOf(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return Utf8FromWide(name);
}

std::string InstancesText(const std::string& head, const p21::InstanceTable& table,
                          const std::vector<size_t>& positions) {
  std::string text = head;
  for (size_t k : positions) text.append(table.Text(k));
  return text;
}

// Makes the parts of a read in the kernel: one per root, which refers to the
// read's shared data when it reaches some. false when the kernel refuses.
bool MakeParts(const p21::InstanceTable& table, const std::vector<size_t>& roots, const std::vector<int>& bodyTypes,
               std::vector<QK_PART_t>& made) {
  p21::ShapePartition partition = p21::PartitionShapes(table, roots);
  // The read's hold on its shared data, given up on every way out: the
  // parts that refer to it keep it.
  struct SharedHold {
    QK_SHARED_t tag = 0;
    ~SharedHold() {
      if (tag) QK_SHARED_release(tag);
    }
  } hold;
  QK_SHARED_t& shared = hold.tag;
  if (!partition.shared.empty()) {
    std::string text = InstancesText(kSharedMagic, table, partition.shared);
    if (text.size() > INT_MAX || QK_SHARED_create(text.data(), static_cast<int>(text.size()), &shared) != 0)
      return false;
  }
  bool ok = true;
  for (size_t r = 0; r < partition.parts.size() && ok; ++r) {
    const p21::ShapePartition::Part& part = partition.parts[r];
    std::string head = kPayloadMagic + std::to_string(table.Id(part.representation)) + "\n";
    std::string payload = InstancesText(head, table, part.own);
    int n = part.shares ? 1 : 0;
    QK_BODY_t body = 0;
    ok = payload.size() <= INT_MAX &&
         QK_BODY_create_sharing(bodyTypes[r], QK_CLASS_body, payload.data(), static_cast<int>(payload.size()), n,
                                &shared, &body) == 0;
    if (ok) made.push_back(body);
  }
  return ok;
}

// Parses the instances after `head` into a table; false when the bytes do
// not parse.
bool ParseBlock(const std::vector<char>& bytes, size_t head, p21::InstanceTable& table) {
  if (bytes.size() < head) return false;
  p21::MemorySource source(bytes.data() + head, bytes.size() - head);
  return p21::ReadInstances(source, table, nullptr, p21::Limits(), true) == p21::Status::Ok;
}

bool StartsWith(const std::vector<char>& bytes, const char* text) {
  size_t n = std::strlen(text);
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

// Gathers the data section of a write. Parts of one read share their shared
// data, which goes out once; each part brings only what its shape reaches.
class StepDataWriter {
 public:
  // Appends the data section's instances to out.
  explicit StepDataWriter(std::string& out) : out_(out) {}

  // false when the part is not one this translator made (nothing is added).
  bool Add(QK_PART_t part) {
    std::vector<char> payload;
    int size = 0;
    if (QK_BODY_ask_payload(part, nullptr, 0, &size) != 0 || size < 0) return false;
    payload.resize(static_cast<size_t>(size));
    if (size > 0 && QK_BODY_ask_payload(part, payload.data(), size, &size) != 0) return false;
    uint64_t rep = 1;
    size_t head = 0;
    if (StartsWith(payload, kPayloadMagicV1)) {
      head = sizeof kPayloadMagicV1 - 1;
    } else if (StartsWith(payload, kPayloadMagic)) {
      head = sizeof kPayloadMagic - 1;
      rep = 0;
      while (head < payload.size() && payload[head] >= '0' && payload[head] <= '9' && rep < UINT64_MAX / 10)
        rep = rep * 10 + uint64_t(payload[head++] - '0');
      if (head >= payload.size() || payload[head++] != '\n' || rep == 0) return false;
    } else {
      return false;
    }
    p21::InstanceTable own;
    if (!ParseBlock(payload, head, own)) return false;
    payload = std::vector<char>();

    int nShared = 0;
    if (QK_BODY_ask_shared(part, nullptr, 0, &nShared) != 0 || nShared < 0) return false;
    std::vector<QK_SHARED_t> tags(static_cast<size_t>(nShared));
    if (nShared > 0 && QK_BODY_ask_shared(part, tags.data(), nShared, &nShared) != 0) return false;
    std::vector<const p21::InstanceTable*> blocks;
    for (QK_SHARED_t tag : tags) {
      const p21::InstanceTable* block = SharedBlock(tag);
      if (!block) return false;
      blocks.push_back(block);
    }
    Namespace& ns = namespaces_[tags.empty() ? part : tags.front()];

    // The shape's closure: what it owns, and what of the shared data no part
    // of its read has brought yet.
    std::vector<char> ownReached(own.size(), 0);
    std::vector<std::pair<size_t, size_t>> sharedReached;  // (block, position)
    std::vector<uint64_t> stack{rep};
    bool resolved = true;
    while (!stack.empty()) {
      uint64_t id = stack.back();
      stack.pop_back();
      const p21::InstanceTable* in = &own;
      size_t at = own.Find(id);
      if (at != p21::InstanceTable::npos) {
        if (ownReached[at]) continue;
        ownReached[at] = 1;
      } else {
        size_t b = 0;
        while (b < blocks.size() && (at = blocks[b]->Find(id)) == p21::InstanceTable::npos) ++b;
        if (b == blocks.size()) {
          resolved = false;
          break;
        }
        in = blocks[b];
        std::vector<char>& state = ns.sharedState[in];
        if (state.empty()) state.assign(in->size(), 0);
        if (state[at]) continue;  // out already, or reached by this part
        state[at] = 2;
        sharedReached.emplace_back(b, at);
      }
      stack.insert(stack.end(), in->RefsBegin(at), in->RefsEnd(at));
    }
    if (!resolved) {
      for (const auto& r : sharedReached) ns.sharedState[blocks[r.first]][r.second] = 0;
      return false;
    }

    // Out in stored order, renamed after the names used so far.
    std::sort(sharedReached.begin(), sharedReached.end());
    std::vector<std::pair<const p21::InstanceTable*, size_t>> emitted;
    for (size_t k = 0; k < own.size(); ++k)
      if (ownReached[k]) emitted.emplace_back(&own, k);
    for (const auto& r : sharedReached) {
      ns.sharedState[blocks[r.first]][r.second] = 1;
      emitted.emplace_back(blocks[r.first], r.second);
    }
    for (const auto& e : emitted) ns.names[e.first->Id(e.second)] = ++next_;
    for (const auto& e : emitted) p21::WriteRenamed(e.first->Text(e.second), ns.names, out_);
    return true;
  }

 private:
  // One read's data as written so far: new names, and which shared
  // instances are out (1) or reached by the part being added (2).
  struct Namespace {
    std::unordered_map<uint64_t, uint64_t> names;
    std::map<const p21::InstanceTable*, std::vector<char>> sharedState;
  };

  // A block of shared data, parsed on first use; null when it is not ours.
  const p21::InstanceTable* SharedBlock(QK_SHARED_t tag) {
    auto it = blocks_.find(tag);
    if (it != blocks_.end()) return it->second.get();
    std::unique_ptr<p21::InstanceTable> block;
    int size = 0;
    if (QK_SHARED_ask_data(tag, nullptr, 0, &size) == 0 && size >= 0) {
      std::vector<char> bytes(static_cast<size_t>(size));
      if ((size == 0 || QK_SHARED_ask_data(tag, bytes.data(), size, &size) == 0) && StartsWith(bytes, kSharedMagic)) {
        block.reset(new p21::InstanceTable);
        if (!ParseBlock(bytes, sizeof kSharedMagic - 1, *block)) block.reset();
      }
    }
    const p21::InstanceTable* result = block.get();
    blocks_[tag] = std::move(block);
    return result;
  }

  std::string& out_;
  std::map<QK_SHARED_t, std::unique_ptr<p21::InstanceTable>> blocks_;
  std::map<int, Namespace> namespaces_;
  uint64_t next_ = 0;
};

}  // namespace

KqStepApi::KqStepApi() : KqTranslatorBase(kLibrary), m_callback(nullptr) { JournalLine("KqStepApi()"); }

KqStepApi::~KqStepApi() { JournalLine("~KqStepApi()"); }

int KqStepApi::SetStatusCallBack(KQSTEP_StatusCallBack callback) {
  int code = 0;
  if (!TakeInjected("SetStatusCallBack", code)) m_callback = callback;
  JournalLine(std::string("SetStatusCallBack(") + (callback ? "callback" : "null") + ") -> " + std::to_string(code));
  return code;
}

int KqStepApi::Read(const SPAIFile& file, int* count, QK_PART_t** parts) {
  if (count) *count = 0;
  if (parts) *parts = nullptr;
  const wchar_t* path = file.GetPath();
  int code = KQSTEP_RESULT_ok;
  std::vector<QK_PART_t> made;
  size_t found = 0;
  if (m_callback) {
    KQSTEP_Status status{0, 0, 0};
    m_callback(&status);
  }
  if (!count || !parts || !path) {
    code = KQSTEP_RESULT_failed;
  } else {
    kqsupport::ThrowIfATestAsks(L"KQSTEP_DEBUG_THROW", kLibrary);
    HANDLE h = qzio::OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
      code = KQSTEP_RESULT_cannot_open;
    } else {
      qzio::HandleStream source(h);
      p21::Header header;
      p21::InstanceTable table;
      p21::Error error;
      p21::Status status = p21::ReadFile(source, header, table, &error);
      CloseHandle(h);
      if (status != p21::Status::Ok) {
        GetMessageHandler(false).Post(("line " + std::to_string(error.line) + ": " + error.what).c_str());
        code = KQSTEP_RESULT_failed;
      } else {
        std::vector<size_t> shapes = p21::TopLevelRepresentations(table);
        found = shapes.size();
        const Options& options = TheOptions();
        bool leftOut = false;
        std::vector<size_t> roots;
        std::vector<int> bodyTypes;
        for (size_t shape : shapes) {
          const ShapeKind* kind = KindOf(table.RepresentationType(shape));
          if (kind && !(options.*(kind->readOption))) {
            leftOut = true;
            continue;
          }
          roots.push_back(shape);
          bodyTypes.push_back(kind ? kind->bodyType : QK_BODY_type_general);
        }
        bool madeAll = false;
        try {
          madeAll = MakeParts(table, roots, bodyTypes, made);
        } catch (...) {
          DeleteParts(made);  // nothing of a read that did not end is left in the kernel
          throw;
        }
        if (!madeAll) {
          code = KQSTEP_RESULT_failed;
        } else if (shapes.empty()) {
          code = KQSTEP_RESULT_no_shapes;
        } else if (leftOut) {
          code = KQSTEP_RESULT_warning;
        }
      }
    }
  }
  if (code != KQSTEP_RESULT_ok && code != KQSTEP_RESULT_warning) kqsupport::DeleteParts(made);
  if (!kqsupport::HandOverParts(made, count, parts)) code = KQSTEP_RESULT_failed;
  if (m_callback) {
    KQSTEP_Status status{1, count ? *count : 0, static_cast<int>(found)};
    m_callback(&status);
  }
  TakeInjected("Read", code);
  JournalLine("Read(" + (path ? Utf8FromWide(path) : std::string("null")) + ") -> " + Hex(code) + " parts=" +
          std::to_string(count ? *count : 0));
  return code;
}

int KqStepApi::Write(int count, const QK_PART_t* parts, const SPAIFile& file) {
  const wchar_t* path = file.GetPath();
  int code = KQSTEP_RESULT_ok;
  if (m_callback) {
    KQSTEP_Status status{0, 0, count};
    m_callback(&status);
  }
  int written = 0, skipped = 0;
  p21::Header header;
  std::string data;
  if (count <= 0 || !parts || !path || !*path) {
    code = KQSTEP_RESULT_failed;
  } else {
    for (int i = 0; i < count; ++i) {
      int size = 0;
      if (!QK_ENTITY_is_live(parts[i]) || QK_BODY_ask_payload(parts[i], nullptr, 0, &size) != 0) {
        code = KQSTEP_RESULT_bad_part;
        break;
      }
    }
  }
  if (code == KQSTEP_RESULT_ok) {
    kqsupport::ThrowIfATestAsks(L"KQSTEP_DEBUG_THROW", kLibrary);
    StepDataWriter writer(data);
    for (int i = 0; i < count; ++i) {
      if (writer.Add(parts[i]))
        ++written;
      else
        ++skipped;  // a part that this translator did not make
    }
    if (written == 0) code = KQSTEP_RESULT_failed;
  }
  if (code == KQSTEP_RESULT_ok) {
    const Options& options = TheOptions();
    p21::Header& h = header;
    h.description = {options.fileDesc};
    h.implementationLevel = "2;1";
    h.name = FileNameOf(path);
    h.timeStamp = options.timeStamp;
    h.author = {options.author};
    h.organization = {options.organisation};
    h.preprocessorVersion = "kqstep 1.0";
    h.originatingSystem = options.program;
    h.authorization = "";
    h.schemas = {options.writeAP214 ? "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }" : "CONFIG_CONTROL_DESIGN"};
    std::string text = p21::WriteFileText(header, data);
    data = std::string();
    if (qzio::WriteWholeFile(path, text) != qzio::FileWrite::Ok) {
      code = KQSTEP_RESULT_cannot_open;
    } else if (skipped) {
      code = KQSTEP_RESULT_warning;
    }
  }
  if (m_callback) {
    KQSTEP_Status status{1, written, count};
    m_callback(&status);
  }
  TakeInjected("Write", code);
  JournalLine("Write(" + std::to_string(count) + ", " + (path ? Utf8FromWide(path) : std::string("null")) + ") -> " +
          Hex(code) + " written=" + std::to_string(written));
  return code;
}

#define KQSTEP_SETTER(name, field) \
  bool KQSTEP_OPTION::KQSTEP_Set##name(bool value) { return Set(TheOptions().field, value, "KQSTEP_Set" #name); }
#define KQSTEP_GETTER(name, field) \
  bool KQSTEP_OPTION::KQSTEP_Get##name(bool& value) { return Get(TheOptions().field, value); }
#define KQSTEP_BOTH(name, field) KQSTEP_SETTER(name, field) KQSTEP_GETTER(name, field)

KQSTEP_BOTH(ReadClassVISolids, readClassVISolids)
KQSTEP_BOTH(ReadClassVFacetedSolids, readClassVFacetedSolids)
KQSTEP_BOTH(ReadClassIVSurfaces, readClassIVSurfaces)
KQSTEP_BOTH(ReadClassIIIWires, readClassIIIWires)
KQSTEP_BOTH(ReadClassIIWires, readClassIIWires)
KQSTEP_BOTH(ReadClassIISurfaces, readClassIISurfaces)
KQSTEP_BOTH(ReadClassVIAsTrimStitch, readClassVIAsTrimStitch)
KQSTEP_BOTH(ProductDefBasedRead, productDefBasedRead)
KQSTEP_BOTH(SewFaces, sewFaces)
KQSTEP_BOTH(IdAttribsTransferOption, idAttribsTransfer)
KQSTEP_BOTH(HealBody, healBody)
KQSTEP_SETTER(StepToKqAttribTransfOpt, stepToKqAttrib)
KQSTEP_BOTH(ConvSolidToSolid, convSolidToSolid)
KQSTEP_BOTH(ConvSolidToClassIVFaces, convSolidToClassIVFaces)
KQSTEP_BOTH(ConvSolidToClassIIIWires, convSolidToClassIIIWires)
KQSTEP_BOTH(ConvSolidToClassIIFaces, convSolidToClassIIFaces)
KQSTEP_BOTH(ConvSolidToClassIIWires, convSolidToClassIIWires)
KQSTEP_BOTH(ConvTrimToClassIVFaces, convTrimToClassIVFaces)
KQSTEP_BOTH(ConvWireToClassIIIWires, convWireToClassIIIWires)
KQSTEP_BOTH(WriteAP214, writeAP214)
KQSTEP_BOTH(WriteAssemAsContextDepShpRep, assemAsContextDep)
KQSTEP_SETTER(KqToStepAttribTransfOpt, kqToStepAttrib)
KQSTEP_BOTH(KqToStepNameAttribTransfOpt, kqToStepNameAttrib)
KQSTEP_SETTER(KqToStepStringsAreLocale, stringsAreLocale)
KQSTEP_GETTER(ProductId1stField, productId1stField)
KQSTEP_GETTER(SewWithRollBack, sewWithRollBack)
KQSTEP_GETTER(OverrideFaceColorWithBodyColor, overrideFaceColor)
KQSTEP_GETTER(MergeTopology, mergeTopology)
KQSTEP_GETTER(FixFaFaInconsistency, fixFaFa)
KQSTEP_GETTER(ReadFreePoints, readFreePoints)
KQSTEP_GETTER(InterpretAngleAsDegreeIfReqd, angleAsDegree)
KQSTEP_GETTER(ConvTrimToClassIIIWires, convTrimToClassIIIWires)
KQSTEP_GETTER(ConvTrimToClassIIFaces, convTrimToClassIIFaces)
KQSTEP_GETTER(ConvTrimToClassIIWires, convTrimToClassIIWires)
KQSTEP_GETTER(ConvWireToClassIIWires, convWireToClassIIWires)
KQSTEP_GETTER(KqToStepToKqLayerAttribTransfOpt, layerAttrib)

bool KQSTEP_OPTION::KQSTEP_GetKqToStepToKqAttribTransfOpt(bool& value) {
  value = TheOptions().kqToStepAttrib && TheOptions().stepToKqAttrib;
  return true;
}

bool KQSTEP_OPTION::KQSTEP_SetWriteUnit(StepWriteUnit unit) {
  TheOptions().writeUnit = unit;
  JournalLine("KQSTEP_SetWriteUnit(" + std::to_string(static_cast<int>(unit)) + ")");
  return true;
}
bool KQSTEP_OPTION::KQSTEP_GetWriteUnit(StepWriteUnit& unit) {
  unit = TheOptions().writeUnit;
  return true;
}

bool KQSTEP_OPTION::KQSTEP_SetAuthorName(const char* text) { return SetText(TheOptions().author, text, "KQSTEP_SetAuthorName"); }
bool KQSTEP_OPTION::KQSTEP_SetOrganisationName(const char* text) {
  return SetText(TheOptions().organisation, text, "KQSTEP_SetOrganisationName");
}
bool KQSTEP_OPTION::KQSTEP_SetProgramName(const char* text) { return SetText(TheOptions().program, text, "KQSTEP_SetProgramName"); }
bool KQSTEP_OPTION::KQSTEP_SetTimeStamp(const char* text) { return SetText(TheOptions().timeStamp, text, "KQSTEP_SetTimeStamp"); }
bool KQSTEP_OPTION::KQSTEP_SetFileDesc(const char* text) { return SetText(TheOptions().fileDesc, text, "KQSTEP_SetFileDesc"); }

extern "C" {

const char* kqstep_option_enum(int unit) {
  static const char* const names[] = {"metres", "mms", "cms", "inches", "others", "unset"};
  return unit >= 0 && unit < 6 ? names[unit] : "unknown";
}

void KQSTEP_DEBUG_set_result(const char* function, int code, int count) {
  if (function) KqDebug_SetResult(kLibrary, function, code, count);
}

void KQSTEP_DEBUG_reset_options(void) { TheOptions() = Options(); }

}  // extern "C"
