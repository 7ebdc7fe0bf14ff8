// Starting inputs for the server's command-line target: the lines the
// server is started with, the switches in other spellings and places, and
// lines of odd or great length.
#include <string>
#include <vector>

#include "FuzzSeeds.h"

namespace {

using qzfuzz::SeedFolder;

std::string Lines(const std::vector<std::u16string>& lines) { return qzfuzz::Utf16Texts(lines); }

void CommandLines(const SeedFolder& out) {
  const std::u16string program = u"\"C:\\Program Files\\Morphalink.exe\"";
  out.Put("register", Lines({program + u" /RegServer", u"Morphalink.exe -regserver"}));
  out.Put("unregister", Lines({program + u" /UnregServer", u"Morphalink.exe -UNREGSERVER"}));
  out.Put("embedding", Lines({program + u" -Embedding", program + u" /Automation"}));
  out.Put("not-last", Lines({program + u" /RegServer now", program + u" /RegServer ", u"Morphalink.exe RegServer"}));
  out.Put("in-path", Lines({u"C:\\a-b/c\\Morphalink.exe /RegServer", u"C:\\tools\\x-RegServer"}));
  out.Put("doubled", Lines({u"Morphalink.exe //RegServer", u"Morphalink.exe /-/UnregServer", u"-", u"/", u""}));
  out.Put("combining", Lines({u"Morphalink.exe /\u0301RegServer", u"Morphalink.exe /\u0301\u0302", u"/\u0300"}));
  out.Put("empty", Lines({u"", u"", u""}));
  out.Put("separators", Lines({std::u16string(30000, u'/')}));
  out.Put("long", Lines({program + u" /" + std::u16string(30000, u'R')}));
  out.Put("open", Lines({program + u" /RegServer"}).substr(0, 20));
}

}  // namespace

bool MakeSeeds(const std::string& target, const SeedFolder& folder) {
  if (target != "morphalink_command_line") return false;
  CommandLines(folder);
  return true;
}
