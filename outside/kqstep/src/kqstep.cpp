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

#include "DiskFile.h"
#include "P21Model.h"
#include "HandleStream.h"
#include "TranslatorSupport.h"
#include "WholeFile.h"

namespace {

const char kLibrary[] = "kqstep";
// A part's payload: the instances only its shape reaches, after a line that
// names its representation. A read's block of shared data holds the
// instances that several of its shapes reach (their number on its first
// line), then the data that makes no body; every part of the read refers to
// it. Payloads of the first version hold a whole shape, its representation
// #1; blocks of the first version hold shape instances alone.
const char kPayloadMagic[] = "KQSTEP-SHAPE 2 #";
const char kPayloadMagicV1[] = "KQSTEP-SHAPE 1\n";
const char kSharedMagic[] = "KQSTEP-SHARED 2 ";
const char kSharedMagicV1[] = "KQSTEP-SHARED 1\n";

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

// Data that makes no body that an option governs, by record type: the
// presentation (colours with their styles, layers, visibility) by attribute
// transfer, each way; placements that depend on their assembly's context by
// the assembly option of a write. Such data is left out, and said to be,
// when its option is off.
struct AttachedGroup {
  const char* type;
  bool Options::*read;   // null: always read
  bool Options::*write;
};
const AttachedGroup kAttachedGroups[] = {
    {"STYLED_ITEM", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"OVER_RIDING_STYLED_ITEM", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"DRAUGHTING_MODEL", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"PRESENTATION_LAYER_ASSIGNMENT", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"INVISIBILITY", &Options::stepToKqAttrib, &Options::kqToStepAttrib},
    {"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", nullptr, &Options::assemAsContextDep},
    {"REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION", nullptr, &Options::assemAsContextDep},
};

// Whether the options in force refuse an anchor of such data (its text).
bool Refused(std::string_view text, bool Options::*AttachedGroup::*direction) {
  const Options& options = TheOptions();
  return p21::AnyRecordType(text, [&](std::string_view type) {
    for (const AttachedGroup& g : kAttachedGroups)
      if (type == g.type && g.*direction && !(options.*(g.*direction))) return true;
    return false;
  });
}

void PostLeftOut(KqTranslatorBase& translator, size_t count) {
  if (count)
    translator.GetMessageHandler(false).Post(
        ("left out: " + std::to_string(count) + " item(s) of data that makes no body").c_str());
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
// read's shared data when it reaches some of it or when the read carries
// data that makes no body (any part may take some of that). The shapes of
// `leftOut` are not carried, nor data the options refuse (counted in
// *refused). false when the kernel refuses.
bool MakeParts(const p21::InstanceTable& table, const std::vector<size_t>& roots, const std::vector<size_t>& leftOut,
               const std::vector<int>& bodyTypes, std::vector<QK_PART_t>& made, size_t* refused) {
  p21::ShapePartition partition = p21::PartitionShapes(
      table, roots, leftOut, [&](size_t k) { return Refused(table.Text(k), &AttachedGroup::read); });
  *refused = partition.refused;
  // The read's hold on its shared data, given up on every way out: the
  // parts that refer to it keep it.
  struct SharedHold {
    QK_SHARED_t tag = 0;
    ~SharedHold() {
      if (tag) QK_SHARED_release(tag);
    }
  } hold;
  QK_SHARED_t& shared = hold.tag;
  if (!partition.shared.empty() || !partition.attached.empty()) {
    std::string head = kSharedMagic + std::to_string(partition.shared.size()) + "\n";
    std::string text = InstancesText(head, table, partition.shared);
    for (size_t k : partition.attached) text.append(table.Text(k));
    if (text.size() > INT_MAX || QK_SHARED_create(text.data(), static_cast<int>(text.size()), &shared) != 0)
      return false;
  }
  bool ok = true;
  for (size_t r = 0; r < partition.parts.size() && ok; ++r) {
    const p21::ShapePartition::Part& part = partition.parts[r];
    std::string head = kPayloadMagic + std::to_string(table.Id(part.representation)) + "\n";
    std::string payload = InstancesText(head, table, part.own);
    int n = part.shares || !partition.attached.empty() ? 1 : 0;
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
// The data that makes no body goes out at the end, as far as the parts
// written carry it.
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
      if (!ReadNumber(payload, head, &rep) || rep == 0) return false;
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
    std::vector<const Block*> blocks;
    for (QK_SHARED_t tag : tags) {
      const Block* block = SharedBlock(tag);
      if (!block) return false;
      blocks.push_back(block);
    }
    Namespace& ns = namespaces_[tags.empty() ? part : tags.front()];
    for (const Block* block : blocks) {
      std::vector<char>& state = ns.sharedState[block];
      if (!state.empty() || block->table.size() == 0) continue;
      state.assign(block->table.size(), 0);
      ns.blocks.push_back(block);
    }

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
        while (b < blocks.size() && (at = blocks[b]->table.Find(id)) == p21::InstanceTable::npos) ++b;
        if (b == blocks.size()) {
          resolved = false;
          break;
        }
        in = &blocks[b]->table;
        std::vector<char>& state = ns.sharedState[blocks[b]];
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
      emitted.emplace_back(&blocks[r.first]->table, r.second);
    }
    Emit(ns, emitted);
    return true;
  }

  // Appends what the parts added carry of their reads' data that makes no
  // body; the number of its anchors left out (see p21::ChooseAttached).
  size_t Finish() {
    size_t leftOut = 0;
    for (auto& n : namespaces_) {
      Namespace& ns = n.second;
      for (const Block* b : ns.blocks) {
        const Block& block = *b;
        std::vector<char>& state = ns.sharedState[b];
        if (block.first == block.table.size()) continue;
        p21::AttachedChoice choice = p21::ChooseAttached(
            block.table, block.first,
            [&](uint64_t name, size_t at) {
              return at == p21::InstanceTable::npos ? ns.names.count(name) != 0 : state[at] == 1;
            },
            [&](size_t k) { return Refused(block.table.Text(k), &AttachedGroup::write); });
        leftOut += choice.leftOut;
        std::vector<std::pair<const p21::InstanceTable*, size_t>> emitted;
        for (size_t k : choice.carried) {
          if (state[k]) continue;
          state[k] = 1;
          emitted.emplace_back(&block.table, k);
        }
        Emit(ns, emitted);
      }
    }
    return leftOut;
  }

 private:
  // A block of shared data: its instances, the shape instances first.
  struct Block {
    p21::InstanceTable table;
    size_t first = 0;  // where the data that makes no body starts
  };
  // One read's data as written so far: new names, and which shared
  // instances are out (1) or reached by the part being added (2); its
  // blocks in the order the parts named them.
  struct Namespace {
    std::unordered_map<uint64_t, uint64_t> names;
    std::map<const Block*, std::vector<char>> sharedState;
    std::vector<const Block*> blocks;
  };

  static bool ReadNumber(const std::vector<char>& bytes, size_t& at, uint64_t* value) {
    uint64_t n = 0;
    size_t begin = at;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && n < UINT64_MAX / 10)
      n = n * 10 + uint64_t(bytes[at++] - '0');
    if (at == begin || at >= bytes.size() || bytes[at++] != '\n') return false;
    *value = n;
    return true;
  }

  void Emit(Namespace& ns, const std::vector<std::pair<const p21::InstanceTable*, size_t>>& emitted) {
    for (const auto& e : emitted) ns.names[e.first->Id(e.second)] = ++next_;
    for (const auto& e : emitted) p21::WriteRenamed(e.first->Text(e.second), ns.names, out_);
  }

  // A block of shared data, parsed on first use; null when it is not ours.
  const Block* SharedBlock(QK_SHARED_t tag) {
    auto it = blocks_.find(tag);
    if (it != blocks_.end()) return it->second.get();
    std::unique_ptr<Block> block;
    int size = 0;
    if (QK_SHARED_ask_data(tag, nullptr, 0, &size) == 0 && size >= 0) {
      std::vector<char> bytes(static_cast<size_t>(size));
      if (size == 0 || QK_SHARED_ask_data(tag, bytes.data(), size, &size) == 0) {
        size_t head = 0;
        uint64_t shapes = 0;
        bool v1 = StartsWith(bytes, kSharedMagicV1), ours = v1;  // shape instances alone
        if (v1) {
          head = sizeof kSharedMagicV1 - 1;
        } else if (StartsWith(bytes, kSharedMagic)) {
          head = sizeof kSharedMagic - 1;
          ours = ReadNumber(bytes, head, &shapes);
        }
        block.reset(new Block);
        if (ours && ParseBlock(bytes, head, block->table) && (v1 || shapes <= block->table.size()))
          block->first = v1 ? block->table.size() : static_cast<size_t>(shapes);
        else
          block.reset();
      }
    }
    const Block* result = block.get();
    blocks_[tag] = std::move(block);
    return result;
  }

  std::string& out_;
  std::map<QK_SHARED_t, std::unique_ptr<Block>> blocks_;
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
        std::vector<size_t> roots, leftOut;
        std::vector<int> bodyTypes;
        for (size_t shape : shapes) {
          const ShapeKind* kind = KindOf(table.RepresentationType(shape));
          if (kind && !(options.*(kind->readOption))) {
            leftOut.push_back(shape);
            continue;
          }
          roots.push_back(shape);
          bodyTypes.push_back(kind ? kind->bodyType : QK_BODY_type_general);
        }
        bool madeAll = false;
        size_t refused = 0;
        try {
          madeAll = MakeParts(table, roots, leftOut, bodyTypes, made, &refused);
        } catch (...) {
          DeleteParts(made);  // nothing of a read that did not end is left in the kernel
          throw;
        }
        if (!madeAll) {
          code = KQSTEP_RESULT_failed;
        } else if (shapes.empty()) {
          code = KQSTEP_RESULT_no_shapes;
        } else if (made.empty()) {
          GetMessageHandler(false).Post(
              ("left out: every shape (" + std::to_string(shapes.size()) + ") by the read options").c_str());
          code = KQSTEP_RESULT_all_left_out;
        } else if (!leftOut.empty() || refused) {
          PostLeftOut(*this, refused);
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
  size_t leftOut = 0;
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
    leftOut = written ? writer.Finish() : 0;
    PostLeftOut(*this, leftOut);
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
    h.schemas = {p21::LabelSchema(data, options.writeAP214).fileSchema};
    std::string text = p21::WriteFileText(header, data);
    data = std::string();
    if (qzio::WriteWholeFile(path, text) != qzio::FileWrite::Ok) {
      code = KQSTEP_RESULT_cannot_open;
    } else if (skipped || leftOut) {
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
