// Starting inputs for the start-up library's close-after target: the switch
// in its spellings, at and past its bound, and malformed.
#include <string>

#include "FuzzSeeds.h"

bool MakeSeeds(const std::string& target, const qzfuzz::SeedFolder& out) {
  if (target != "qzstartup_close_after") return false;
  using qzfuzz::Utf16Texts;
  out.Put("plain", Utf16Texts({u"/closeafter:1500"}));
  out.Put("spellings", Utf16Texts({u"app.qzp", u"-CloseAfter:0", u"/CLOSEAFTER:7"}));
  out.Put("bound", Utf16Texts({u"/closeafter:86400000", u"/closeafter:86400001"}));
  out.Put("past", Utf16Texts({u"/closeafter:4294967296", u"/closeafter:99999999999999999999"}));
  out.Put("malformed", Utf16Texts({u"/closeafter:", u"/closeafter:-1", u"/closeafter:1e3", u"/closeafter: 5",
                                   u"/closeafter", u"closeafter:5", u"//closeafter:5"}));
  out.Put("empty-first", Utf16Texts({u"/closeafter:", u"/closeafter:5"}));
  out.Put("zeros", Utf16Texts({u"/closeafter:" + std::u16string(5000, u'0') + u"12"}));
  out.Put("wide", Utf16Texts({u"/closeafter:\uff11\uff12", u"/\u0130closeafter:1"}));
  return true;
}
