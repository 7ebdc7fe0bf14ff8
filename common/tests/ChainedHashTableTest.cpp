#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ChainedHashTable.h"

namespace {

struct Item {
  char name[16];
  int value;
};

struct ItemRef {
  const char* key;
  int value;
};

uint32_t HashName(const void* key, uint32_t buckets) { return HashStringKey(static_cast<const char*>(key), buckets); }
int32_t CompareName(const void* a, const void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
// Every key in bucket 0: chains get long and order within one chain shows.
uint32_t HashToZero(const void*, uint32_t) { return 0; }

Item MakeItem(const char* name, int value) {
  Item item = {};
  strncpy(item.name, name, sizeof(item.name) - 1);
  item.value = value;
  return item;
}

struct TableDeleter {
  void operator()(ChainedHashTable* t) const { HashTableDestroy(t); }
};
using TablePtr = std::unique_ptr<ChainedHashTable, TableDeleter>;

TablePtr CopyTable(int buckets, HashKeyFunction hash = HashName, uint32_t flags = 0) {
  return TablePtr(HashTableCreate(buckets, hash, CompareName, 0, sizeof(Item), flags));
}

std::vector<int> IterateValues(ChainedHashTable* t) {
  std::vector<int> values;
  HashTableEndIteration(t);
  while (void* e = HashTableNext(t)) values.push_back(static_cast<Item*>(e)->value);
  return values;
}

TEST(HashStringKey, GivesTheDocumentedValues) {
  struct Case {
    const char* text;
    uint32_t buckets;
    uint32_t expected;
  } cases[] = {
      {"", 503, 0},      {"", 7, 0},          {"A", 503, 65},      {"A", 10, 5},
      {"ABCD", 503, 496}, {"ABCDE", 503, 435}, {"ABCD", 1, 0},
      // Bytes count as unsigned: 0xFF is 255, not -1.
      {"\xFF", 1013, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, HashStringKey(c.text, c.buckets)) << "'" << c.text << "'";
}

TEST(HashTableCreate, NormalisesTheFlags) {
  struct Case {
    uint32_t given;
    uint32_t stored;
  } cases[] = {
      {0x0C, 0x2C}, {0x08, 0x28}, {0x08 | 0x40, 0x48}, {0x08 | 0x10, 0x28}, {0x02, 0x52},
      {0x02 | 0x20, 0x32}, {0x40, 0x00}, {0x00, 0x00}, {0x01, 0x01},
  };
  for (const Case& c : cases) {
    TablePtr t(HashTableCreate(3, HashName, CompareName, 0, 8, c.given));
    ASSERT_TRUE(t);
    EXPECT_EQ(c.stored, t->flags) << std::hex << c.given;
    EXPECT_EQ((c.given & 0x02) ? 0 : 8, t->elementSize);
    EXPECT_EQ(-1, t->currentBucket);
  }
}

TEST(HashTable, InsertCopiesAndFindsByKey) {
  TablePtr t = CopyTable(11);
  Item a = MakeItem("alpha", 1);
  Item* stored = static_cast<Item*>(HashTableInsert(t.get(), &a, nullptr, 0));
  ASSERT_NE(nullptr, stored);
  EXPECT_NE(&a, stored);
  a.value = 99;  // the table holds its own copy
  Item* found = static_cast<Item*>(HashTableFind(t.get(), "alpha"));
  ASSERT_EQ(stored, found);
  EXPECT_EQ(1, found->value);
  EXPECT_EQ(nullptr, HashTableFind(t.get(), "beta"));
  EXPECT_EQ(-1, t->currentBucket);
}

TEST(HashTable, InsertOfAPresentKeyHandsBackTheOldElementAndMakesItCurrent) {
  TablePtr t = CopyTable(11);
  Item a = MakeItem("alpha", 1), b = MakeItem("beta", 2), again = MakeItem("alpha", 3);
  Item* first = static_cast<Item*>(HashTableInsert(t.get(), &a, nullptr, 0));
  HashTableInsert(t.get(), &b, nullptr, 0);
  void* existing = reinterpret_cast<void*>(1);
  EXPECT_EQ(nullptr, HashTableInsert(t.get(), &again, &existing, 0));
  EXPECT_EQ(first, existing);
  EXPECT_EQ(1, first->value);
  EXPECT_EQ(0, HashTableRemoveCurrent(t.get()));
  EXPECT_EQ(nullptr, HashTableFind(t.get(), "alpha"));
  EXPECT_NE(nullptr, HashTableFind(t.get(), "beta"));
  EXPECT_EQ(std::vector<int>{2}, IterateValues(t.get()));
}

TEST(HashTable, WithoutDuplicateCheckTheLatestEqualKeyIsFound) {
  TablePtr t = CopyTable(5, HashName, HT_NO_DUPLICATE_CHECK);
  Item a = MakeItem("same", 1), b = MakeItem("same", 2);
  void* existing = nullptr;
  ASSERT_NE(nullptr, HashTableInsert(t.get(), &a, &existing, 0));
  ASSERT_NE(nullptr, HashTableInsert(t.get(), &b, &existing, 0));
  EXPECT_EQ(nullptr, existing);
  EXPECT_EQ(2, static_cast<Item*>(HashTableFind(t.get(), "same"))->value);
  EXPECT_EQ(2u, IterateValues(t.get()).size());
}

TEST(HashTable, IteratesBucketByBucketUpwardNewestFirstWithinABucket) {
  // Keys "A".."E" hash to 65..69 mod 5 = 0..4; "F" (70) shares bucket 0.
  TablePtr t = CopyTable(5);
  const char* names[] = {"C", "A", "F", "E", "B", "D"};
  int values[] = {3, 1, 6, 5, 2, 4};
  for (int i = 0; i < 6; ++i) {
    Item item = MakeItem(names[i], values[i]);
    HashTableInsert(t.get(), &item, nullptr, 0);
  }
  EXPECT_EQ((std::vector<int>{6, 1, 2, 3, 4, 5}), IterateValues(t.get()));
  // The end of an iteration leaves no current element.
  EXPECT_EQ(-1, HashTableRemoveCurrent(t.get()));
}

TEST(HashTable, EmptyTableIterationEndsAtOnce) {
  TablePtr t = CopyTable(7);
  EXPECT_EQ(nullptr, HashTableNext(t.get()));
  EXPECT_EQ(-1, t->currentBucket);
  EXPECT_EQ(-1, HashTableRemoveCurrent(t.get()));
}

TEST(HashTable, RemovingDuringIterationContinuesWithTheSuccessor) {
  TablePtr t = CopyTable(3, HashToZero);
  for (int v = 1; v <= 4; ++v) {
    Item item = MakeItem(std::to_string(v).c_str(), v);
    HashTableInsert(t.get(), &item, nullptr, 0);
  }
  // One chain, newest first: 4 3 2 1.
  HashTableEndIteration(t.get());
  EXPECT_EQ(4, static_cast<Item*>(HashTableNext(t.get()))->value);
  EXPECT_EQ(3, static_cast<Item*>(HashTableNext(t.get()))->value);
  EXPECT_EQ(0, HashTableRemoveCurrent(t.get()));
  EXPECT_EQ(-1, HashTableRemoveCurrent(t.get()));  // twice without Next
  EXPECT_EQ(2, static_cast<Item*>(HashTableNext(t.get()))->value);
  EXPECT_EQ(0, HashTableRemoveCurrent(t.get()));
  EXPECT_EQ(1, static_cast<Item*>(HashTableNext(t.get()))->value);
  EXPECT_EQ(nullptr, HashTableNext(t.get()));
  EXPECT_EQ((std::vector<int>{4, 1}), IterateValues(t.get()));
}

TEST(HashTable, DeletingEveryElementWhileIterating) {
  TablePtr t = CopyTable(4);
  for (int v = 0; v < 20; ++v) {
    Item item = MakeItem(("k" + std::to_string(v)).c_str(), v);
    HashTableInsert(t.get(), &item, nullptr, 0);
  }
  HashTableEndIteration(t.get());
  int removed = 0;
  while (HashTableNext(t.get())) {
    ASSERT_EQ(0, HashTableRemoveCurrent(t.get()));
    ++removed;
  }
  EXPECT_EQ(20, removed);
  EXPECT_TRUE(IterateValues(t.get()).empty());
}

TEST(HashTable, FindAndInsertEndARunningIteration) {
  TablePtr t = CopyTable(5);
  for (const char* n : {"A", "B", "C"}) {
    Item item = MakeItem(n, n[0]);
    HashTableInsert(t.get(), &item, nullptr, 0);
  }
  HashTableEndIteration(t.get());
  HashTableNext(t.get());
  HashTableNext(t.get());
  HashTableFind(t.get(), "C");
  EXPECT_EQ('A', static_cast<Item*>(HashTableNext(t.get()))->value);  // starts again
}

TEST(HashTable, GrowsByBlocksAndReusesFreedNodesAndSlotsLastFreedFirst) {
  TablePtr t = CopyTable(2, HashToZero);
  EXPECT_EQ(2u, t->blockCount);  // first node block and slot block
  std::vector<Item*> stored;
  for (int v = 0; v < 3; ++v) {
    Item item = MakeItem(std::to_string(v).c_str(), v);
    stored.push_back(static_cast<Item*>(HashTableInsert(t.get(), &item, nullptr, 0)));
  }
  EXPECT_EQ(4u, t->blockCount);  // a second block of each
  // Free "0" then "1"; the next two inserts take "1"'s slot, then "0"'s.
  HashTableFind(t.get(), "0");
  HashNode* node0 = *t->currentLink;
  ASSERT_EQ(0, HashTableRemoveCurrent(t.get()));
  HashTableFind(t.get(), "1");
  HashNode* node1 = *t->currentLink;
  ASSERT_EQ(0, HashTableRemoveCurrent(t.get()));
  Item x = MakeItem("x", 10), y = MakeItem("y", 11);
  EXPECT_EQ(stored[1], HashTableInsert(t.get(), &x, nullptr, 0));
  EXPECT_EQ(node1, t->buckets[0]);
  EXPECT_EQ(stored[0], HashTableInsert(t.get(), &y, nullptr, 0));
  EXPECT_EQ(node0, t->buckets[0]);
  EXPECT_EQ(4u, t->blockCount);
}

TEST(HashTable, BlockListGrowsFiveAtATime) {
  TablePtr t = CopyTable(1, HashToZero);
  EXPECT_EQ(5, t->blockList.capacity);
  for (int v = 0; v < 4; ++v) {
    Item item = MakeItem(std::to_string(v).c_str(), v);
    ASSERT_NE(nullptr, HashTableInsert(t.get(), &item, nullptr, 0));
  }
  EXPECT_EQ(8u, t->blockCount);
  EXPECT_EQ(10, t->blockList.capacity);
}

TEST(HashTable, ReferenceModeStoresTheCallersPointerWithKeyByPointer) {
  TablePtr t(HashTableCreate(13, HashName, CompareName, static_cast<int16_t>(offsetof(ItemRef, key)), sizeof(ItemRef),
                             HT_STORE_REFERENCES | HT_KEY_BY_POINTER));
  ItemRef one = {"one", 1}, two = {"two", 2};
  EXPECT_EQ(&one, HashTableInsert(t.get(), &one, nullptr, 0));
  EXPECT_EQ(&two, HashTableInsert(t.get(), &two, nullptr, 0));
  EXPECT_EQ(&two, HashTableFind(t.get(), "two"));
  EXPECT_EQ(0, HashTableRemoveCurrent(t.get()));
  EXPECT_EQ(2, two.value);  // not owned: left alone
  EXPECT_EQ(nullptr, HashTableFind(t.get(), "two"));
}

TEST(HashTable, VariableSizeCopiesAreHeapAllocationsFreedByTheTable) {
  TablePtr t(HashTableCreate(7, HashName, CompareName, 0, 0, HT_VARIABLE_SIZE));
  ASSERT_EQ(HT_VARIABLE_SIZE | HT_HEAP_COPIES | HT_FREE_ELEMENTS, t->flags);
  const char* words[] = {"a", "longer key", "mid"};
  for (const char* w : words) {
    char* stored = static_cast<char*>(HashTableInsert(t.get(), w, nullptr, static_cast<int>(strlen(w) + 1)));
    ASSERT_NE(nullptr, stored);
    EXPECT_STREQ(w, stored);
  }
  EXPECT_STREQ("longer key", static_cast<char*>(HashTableFind(t.get(), "longer key")));
  EXPECT_EQ(0, HashTableRemoveCurrent(t.get()));
  EXPECT_EQ(nullptr, HashTableFind(t.get(), "longer key"));
}

TEST(HashTable, NullTableOrMissingHashCallbackInsertsNothing) {
  Item a = MakeItem("a", 1);
  void* existing = &a;
  EXPECT_EQ(nullptr, HashTableInsert(nullptr, &a, &existing, 0));
  EXPECT_EQ(nullptr, existing);
  TablePtr t(HashTableCreate(3, nullptr, CompareName, 0, sizeof(Item), 0));
  EXPECT_EQ(nullptr, HashTableInsert(t.get(), &a, nullptr, 0));
}

TEST(HashTable, ManyKeysRoundTrip) {
  TablePtr t = CopyTable(17);
  std::set<std::string> keys;
  for (int v = 0; v < 500; ++v) {
    std::string k = "key" + std::to_string(v * 7919);
    keys.insert(k);
    Item item = MakeItem(k.c_str(), v);
    ASSERT_NE(nullptr, HashTableInsert(t.get(), &item, nullptr, 0));
  }
  for (int v = 0; v < 500; ++v) {
    std::string k = "key" + std::to_string(v * 7919);
    Item* found = static_cast<Item*>(HashTableFind(t.get(), k.c_str()));
    ASSERT_NE(nullptr, found) << k;
    EXPECT_EQ(v, found->value);
  }
  EXPECT_EQ(500u, IterateValues(t.get()).size());
}

}  // namespace
