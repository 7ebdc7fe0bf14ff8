// Starting inputs for the layer's fuzz targets: command lines of the
// programs on the standard parser, and the programs' own registrar scripts
// (read from the tree, their build-time names filled in) with the damage a
// script invites.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSeeds.h"

namespace {

using qzfuzz::SeedFolder;

std::string Arguments(const std::vector<std::u16string>& arguments) { return qzfuzz::Utf16Texts(arguments); }

void CommandLines(const SeedFolder& out) {
  out.Put("server", Arguments({u"-Embedding", u"/Automation", u"/RegServer", u"-Register", u"/UnregServer",
                               u"-unregister"}));
  out.Put("file", Arguments({u"C:\\a b\\c.qzpref", u"b.qzpref", u"/RegServerX"}));
  out.Put("wizard", Arguments({u"/c", u"-s", u"/D", u"/r", u"/A", u"-p", u"/T", u"C:\\a.qzpref"}));
  out.Put("wizard-long", Arguments({u"/cs", u"/Embedding", u"/x", u"C:\\a.qzpref", u"C:\\b.qzpref", u"/s"}));
  out.Put("empty", Arguments({u"", u"C:\\a.qzpref", u"", u"-", u"/"}));
  out.Put("odd", Arguments({u"//c", u"-/s", u"/\u0130", u"/\u017f", u"/\u212a", u"/c\xd800", u"\xdc00"}));
  out.Put("long", Arguments({u"/" + std::u16string(20000, u'c'), std::u16string(10000, u'p')}));
  out.Put("open", Arguments({u"/RegServer"}).substr(0, 11));
}

std::string ReadTreeFile(const std::string& path) {
  std::ifstream in(std::string(QZ_ROOT) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script template with its @NAME@ build-time names given values.
std::string Filled(std::string text) {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"@FENWOLD_PROGID@", "Fenwold.Application"},
      {"@FENWOLD_CLSID_Fenwold@", "6C3A1F0E-4B2D-4E8A-9C51-2F7D0B8E1A93"},
      {"@CLASS@", "Step3D"},
      {"@CLASS_CLSID@", "0D9E2C41-7A35-4F16-B8C2-5E1F6A3D9B07"},
      {"@MORPHALINK_APPID@", "A41F6B2C-3E8D-4C97-8B05-D2E9F17C6A38"}};
  for (const auto& name : names) {
    for (size_t at = text.find(name.first); at != std::string::npos; at = text.find(name.first, at)) {
      text.replace(at, name.first.size(), name.second);
    }
  }
  return text;
}

std::string Utf16WithMark(const std::string& ansi) {
  std::string bytes = "\xFF\xFE";
  for (char c : ansi) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string Nested(int depth, const std::string& inner) {
  std::string text = "HKCR\n{\n";
  for (int i = 0; i < depth; ++i) text += "K" + std::to_string(i) + "\n{\n";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text + "}\n";
}

// False when a script of the tree cannot be read.
bool RegistrarScripts(const SeedFolder& out) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"fenwold", "fenwold/res/Fenwold.rgs.in"},
      {"class", "morphalink/res/Class.rgs.in"},
      {"appid", "morphalink/res/Morphalink.rgs.in"}};
  for (const auto& source : sources) {
    const std::string script = Filled(ReadTreeFile(source.second));
    if (script.empty()) return false;
    out.Put(source.first, script);
    out.Put(source.first + ".utf16", Utf16WithMark(script));
    out.Put(source.first + ".padded", script + std::string(3, '\0'));
    std::vector<size_t> cuts;
    for (size_t at = 0; at < script.size(); at += 23) cuts.push_back(at);
    out.PutCuts(source.first, script, cuts);
  }
  out.Put("all-roots", "HKCU { A = s 'x' } HKEY_CURRENT_USER { } HKLM { B { val V = d 7 } }\n"
                       "HKEY_LOCAL_MACHINE { } HKEY_CLASSES_ROOT { Delete C NoRemove D { val E = s '' } }\n");
  out.Put("values", "HKCR { K = s 'It''s %Module%' { val N = d 0xFFFFFFFF val M = d 4294967295 "
                    "val Raw = s '%Module_Raw%' val P = s '100%%' } }\n");
  out.Put("numbers", "HKCR { K { val A = d 4294967296 val B = d 0x val C = d 0x1g val D = d -1 } }\n");
  out.Put("depth16", Nested(15, "Last = s 'x'\n"));
  out.Put("depth17", Nested(16, "Last = s 'x'\n"));
  out.Put("depth-deep", Nested(2000, ""));
  out.Put("unterminated-quote", "HKCR { K = s 'never closed }\n");
  out.Put("unterminated-brace", std::string(3000, '{'));
  out.Put("open-braces", "HKCR { A { B { C {");
  out.Put("close-braces", "HKCR { } } } }");
  out.Put("lone-percent", "HKCR { K = s '%Module' }\n");
  out.Put("unknown-variable", "HKCR { K = s '%Nobody%' }\n");
  out.Put("huge-key", "HKCR { " + std::string(60000, 'k') + " = s 'v' }\n");
  out.Put("huge-value", "HKCR { K = s '" + std::string(60000, 'v') + "' }\n");
  out.Put("too-long", "HKCR { }" + std::string(70000, ' '));
  out.Put("many-modules", "HKCR { K = s '" + [] {
            std::string text;
            for (int i = 0; i < 6000; ++i) text += "%Module%";
            return text;
          }() + "' }\n");
  out.Put("keywords-only", "HKCR { NoRemove ForceRemove Delete }\n");
  out.Put("val-outside", "HKCR { val X = s 'y' }\n");
  out.Put("empty", "");
  out.Put("bom-only", "\xFF\xFE");
  // UTF-16 that ends on half a unit.
  out.Put("odd-utf16", Utf16WithMark("HKCR { K = s 'v' }") + "}");
  return true;
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target == "classlib_command_line") {
    CommandLines(folder);
    return true;
  }
  return target == "classlib_registrar_script" && RegistrarScripts(folder);
}
