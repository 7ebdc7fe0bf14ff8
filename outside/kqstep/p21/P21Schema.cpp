// The schema a written data section is labelled with, and the instances
// made to agree with it.
#include "P21Model.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace p21 {

namespace {

const Schema kConfigControl = {"CONFIG_CONTROL_DESIGN", "config_control_design", 1994};
const Schema kAutomotive = {"AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }", "automotive_design", 2000};

// Types the configuration-controlled design schema (first edition) does not
// hold: presentation, and the assignments and attributes of later protocols.
// An entry ending in '*' stands for every type it begins.
const char* const kBeyondConfigControl[] = {
    "APPLIED_*",
    "COLOUR*",
    "CONTEXT_DEPENDENT_INVISIBILITY",
    "CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM",
    "CURVE_STYLE*",
    "DESCRIPTION_ATTRIBUTE",
    "DESCRIPTIVE_REPRESENTATION_ITEM",
    "DRAUGHTING_*",
    "FILL_AREA_STYLE*",
    "GENERAL_PROPERTY*",
    "ID_ATTRIBUTE",
    "INVISIBILITY",
    "MEASURE_REPRESENTATION_ITEM",
    "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_*",
    "NAME_ATTRIBUTE",
    "OVER_RIDING_STYLED_ITEM",
    "POINT_STYLE",
    "PRE_DEFINED_*",
    "PRESENTATION_*",
    "STYLED_ITEM",
    "SURFACE_SIDE_STYLE",
    "SURFACE_STYLE_*",
    "TEXT_STYLE*",
    "VALUE_REPRESENTATION_ITEM",
};

// Types of the first edition alone, with the type of the automotive design
// schema that holds the same attributes (a supertype, or the assignment that
// took its place).
const std::pair<const char*, const char*> kConfigControlOnly[] = {
    {"CC_DESIGN_APPROVAL", "APPLIED_APPROVAL_ASSIGNMENT"},
    {"CC_DESIGN_CERTIFICATION", "APPLIED_CERTIFICATION_ASSIGNMENT"},
    {"CC_DESIGN_CONTRACT", "APPLIED_CONTRACT_ASSIGNMENT"},
    {"CC_DESIGN_DATE_AND_TIME_ASSIGNMENT", "APPLIED_DATE_AND_TIME_ASSIGNMENT"},
    {"CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT", "APPLIED_PERSON_AND_ORGANIZATION_ASSIGNMENT"},
    {"CC_DESIGN_SECURITY_CLASSIFICATION", "APPLIED_SECURITY_CLASSIFICATION_ASSIGNMENT"},
    {"CC_DESIGN_SPECIFICATION_REFERENCE", "APPLIED_DOCUMENT_REFERENCE"},
    {"CHANGE", "APPLIED_ACTION_ASSIGNMENT"},
    {"CHANGE_REQUEST", "APPLIED_ACTION_REQUEST_ASSIGNMENT"},
    {"DESIGN_CONTEXT", "PRODUCT_DEFINITION_CONTEXT"},
    {"DESIGN_MAKE_FROM_RELATIONSHIP", "PRODUCT_DEFINITION_RELATIONSHIP"},
    {"MECHANICAL_CONTEXT", "PRODUCT_CONTEXT"},
    {"START_REQUEST", "APPLIED_ACTION_REQUEST_ASSIGNMENT"},
    {"START_WORK", "APPLIED_ACTION_ASSIGNMENT"},
    {"SUPPLIED_PART_RELATIONSHIP", "PRODUCT_DEFINITION_RELATIONSHIP"},
};

// Types of the automotive design schema's drafts that neither schema
// holds, with the type of both that holds the same attributes.
const std::pair<const char*, const char*> kDraftOnly[] = {
    {"PRODUCT_TYPE", "PRODUCT_RELATED_PRODUCT_CATEGORY"},
};

const char kProtocolDefinition[] = "APPLICATION_PROTOCOL_DEFINITION";

bool BeyondConfigControl(std::string_view type) {
  for (const char* entry : kBeyondConfigControl) {
    size_t n = std::strlen(entry);
    if (entry[n - 1] == '*' ? type.substr(0, n - 1) == std::string_view(entry, n - 1) : type == entry) return true;
  }
  return false;
}

// The type written in place of `type` under the schema, or null.
const char* RenamedType(std::string_view type, bool automotive) {
  for (const auto& row : kDraftOnly)
    if (type == row.first) return row.second;
  if (automotive)
    for (const auto& row : kConfigControlOnly)
      if (type == row.first) return row.second;
  return nullptr;
}

// One instance's text split into its records: keyword and parameter list
// (with its parentheses) each.
struct Split {
  std::string_view name;  // "#<n>="
  bool complex = false;
  std::vector<std::pair<std::string_view, std::string_view>> records;
};

// The end of the group that opens at `open` ('('), strings and binaries
// skipped whole; npos when it does not close.
size_t GroupEnd(std::string_view text, size_t open) {
  size_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != c) ++j;  // '' inside a string: two strings side by side
      if (j == text.size()) return std::string_view::npos;
      i = j;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

bool SplitInstance(std::string_view line, Split& split) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  split.name = line.substr(0, eq + 1);
  size_t i = eq + 1;
  split.complex = i < line.size() && line[i] == '(';
  if (split.complex) ++i;
  do {
    size_t open = line.find('(', i);
    if (open == std::string_view::npos || open == i) return false;
    size_t end = GroupEnd(line, open);
    if (end == std::string_view::npos) return false;
    split.records.emplace_back(line.substr(i, open - i), line.substr(open, end - open));
    i = end;
  } while (split.complex && i < line.size() && line[i] != ')');
  if (split.complex) ++i;
  return line.substr(i) == ";\n";
}

// The parameters of a list "(a,b,...)", split at its own commas.
std::vector<std::string_view> Parameters(std::string_view list) {
  std::vector<std::string_view> out;
  size_t start = 1;
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    char c = list[i];
    if (c == '(') {
      size_t end = GroupEnd(list, i);
      if (end == std::string_view::npos) break;
      i = end - 1;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < list.size() && list[j] != c) ++j;
      i = j;
    } else if (c == ',') {
      out.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(list.substr(start, list.size() - 1 - start));
  return out;
}

// The instance of one line made to agree with the schema: draft types
// renamed, first-edition types too under the automotive design schema, an application
// protocol definition naming the schema. false when the line is not one
// instance as written (it is then left as it is).
bool RelabelLine(std::string_view line, const Schema& schema, std::string& out) {
  Split split;
  if (!SplitInstance(line, split)) return false;
  std::vector<std::pair<std::string, std::string>> records;
  for (const auto& r : split.records) {
    std::string type(r.first), params(r.second);
    const char* renamed = RenamedType(type, &schema == &kAutomotive);
    if (renamed) type = renamed;
    if (type == kProtocolDefinition && !split.complex) {
      std::vector<std::string_view> p = Parameters(r.second);
      if (p.size() == 4)
        params = "(" + EncodeString("international standard") + "," + EncodeString(schema.protocolName) + "," +
                 std::to_string(schema.year) + "," + std::string(p[3]) + ")";
    }
    records.emplace_back(std::move(type), std::move(params));
  }
  if (split.complex) std::sort(records.begin(), records.end());  // records of a complex instance go in order
  out.append(split.name);
  if (split.complex) out += '(';
  for (const auto& r : records) out += r.first + r.second;
  if (split.complex) out += ')';
  out += ";\n";
  return true;
}

}  // namespace

const Schema& LabelSchema(std::string& instances, bool ap214) {
  // Each instance is one line: strings hold no line break as written.
  bool beyond = ap214;
  for (size_t at = 0; at < instances.size() && !beyond;) {
    size_t end = instances.find('\n', at);
    if (end == std::string::npos) end = instances.size();
    beyond = AnyRecordType(std::string_view(instances).substr(at, end - at), BeyondConfigControl);
    at = end + 1;
  }
  const Schema& schema = beyond ? kAutomotive : kConfigControl;
  // The lines that change, each rewritten; the text is copied only when one does.
  std::string out;
  size_t copied = 0;
  for (size_t at = 0; at < instances.size();) {
    size_t end = instances.find('\n', at);
    end = end == std::string::npos ? instances.size() : end + 1;
    std::string_view line = std::string_view(instances).substr(at, end - at);
    const bool automotive = &schema == &kAutomotive;
    bool rename =
        AnyRecordType(line, [automotive](std::string_view t) { return RenamedType(t, automotive) != nullptr; });
    bool protocol = AnyRecordType(line, [](std::string_view t) { return t == kProtocolDefinition; });
    if (rename || protocol) {
      std::string relabelled;
      if (RelabelLine(line, schema, relabelled)) {
        out.append(instances, copied, at - copied);
        out += relabelled;
        copied = end;
      }
    }
    at = end;
  }
  if (copied) {
    out.append(instances, copied, std::string::npos);
    instances.swap(out);
  }
  return schema;
}

}  // namespace p21
