// The registered descriptions against the generated ones: same labels, and
// for each label the same type. Property ids are renumbered on every
// generation and canonical names follow them, so neither is compared.
#include "Dovetrail.h"

extern "C" int JTRVL_CompareWindowsRegPropsWithPropDescFileProps(const PropertyDescriptionMap* registered,
                                                                     const PropertyDescriptionMap* generated) {
  if (!registered || !generated) return 0;
  if (registered->size() != generated->size()) return 0;
  // Both maps are in the same label order, so the walk pairs equal keys.
  auto r = registered->begin();
  for (auto g = generated->begin(); g != generated->end(); ++g, ++r) {
    if (wcscmp(r->second.label, g->second.label) != 0) return 0;
    if (r->second.type != g->second.type) return 0;
  }
  return 1;
}
