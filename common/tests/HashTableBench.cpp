// Lookups in ChainedHashTable against std::unordered_map on the same keys.
// Run by hand (scripts/bench); prints nanoseconds per lookup and the ratio.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ChainedHashTable.h"

namespace {

struct Entry {
  const char* name;
  int value;
};

uint32_t HashEntry(const void* key, uint32_t buckets) {
  return HashStringKey(static_cast<const Entry*>(key)->name, buckets);
}
int32_t CompareEntries(const void* a, const void* b) {
  return strcmp(static_cast<const Entry*>(a)->name, static_cast<const Entry*>(b)->name);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Compare(const char* label, int keyCount, int buckets, int rounds) {
  std::vector<std::string> keys;
  for (int i = 0; i < keyCount; ++i) {
    char name[32];
    snprintf(name, sizeof(name), "SERVICE%05d.DLL", i * 7);
    keys.push_back(name);
  }
  std::vector<Entry> entries(keys.size());
  // As the load cache does: references to entries, the entry as its key.
  ChainedHashTable* table = HashTableCreate(buckets, HashEntry, CompareEntries, 0, sizeof(Entry),
                                            HT_STORE_REFERENCES | HT_NO_DUPLICATE_CHECK);
  std::unordered_map<std::string, Entry*> map;
  for (size_t i = 0; i < keys.size(); ++i) {
    entries[i] = {keys[i].c_str(), static_cast<int>(i)};
    HashTableInsert(table, &entries[i], nullptr, 0);
    map.emplace(keys[i], &entries[i]);
  }

  long long checksum = 0;
  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& k : keys) {
      Entry probe = {k.c_str(), 0};
      checksum += static_cast<Entry*>(HashTableFind(table, &probe))->value;
    }
  }
  QueryPerformanceCounter(&t1);
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& k : keys) checksum -= map.find(k)->second->value;
  }
  QueryPerformanceCounter(&t2);

  double lookups = static_cast<double>(rounds) * keyCount;
  double chained = Seconds(t0, t1) * 1e9 / lookups;
  double unordered = Seconds(t1, t2) * 1e9 / lookups;
  printf("%-28s keys %6d buckets %6d: ChainedHashTable %7.1f ns, unordered_map %7.1f ns, ratio %.2f%s\n", label,
         keyCount, buckets, chained, unordered, chained / unordered, checksum == 0 ? "" : " (mismatch!)");
  HashTableDestroy(table);
}

}  // namespace

int main() {
  Compare("load cache (503 buckets)", 8, 503, 200000);
  Compare("load cache, crowded", 2000, 503, 500);
  Compare("sized to the keys", 20000, 20011, 50);
  return 0;
}
