// ChainedHashTable: separate chaining over a fixed bucket array, with nodes
// and element slots taken from pools that go back to the heap only when the
// table is destroyed. One cursor (the current element) is shared by lookup,
// insertion, iteration and removal. Nothing here throws.
#pragma once
#include <cstdint>

enum HashTableFlags : uint32_t {
  HT_KEY_BY_POINTER = 0x01,      // the element holds a pointer to its key
  HT_VARIABLE_SIZE = 0x02,       // an insert copies its size argument's bytes
  HT_NO_DUPLICATE_CHECK = 0x04,  // an insert never looks for an equal key
  HT_STORE_REFERENCES = 0x08,    // the caller's pointer is stored, nothing copied
  HT_HEAP_COPIES = 0x10,         // every copy is a heap allocation of its own
  HT_ELEMENTS_NOT_OWNED = 0x20,  // removal and destruction leave elements alone
  HT_FREE_ELEMENTS = 0x40,       // removal and destruction free elements
};

typedef uint32_t (*HashKeyFunction)(const void* key, uint32_t bucketCount);
typedef int32_t (*CompareKeyFunction)(const void* left, const void* right);

struct HashNode {
  HashNode* next;  // first field: a node is also a pointer to its own link
  void* element;
};

struct HashBlockList {
  int32_t growthStep;
  int32_t capacity;
  void** blocks;
};

struct ChainedHashTable {
  uint16_t flags;
  int16_t keyOffset;
  int16_t elementSize;
  uint8_t scanning;
  uint8_t currentRemoved;
  int32_t bucketCount;
  HashKeyFunction hash;
  CompareKeyFunction compare;
  HashNode* freeNodes;
  void* freeSlots;
  HashBlockList blockList;
  uint32_t blockCount;
  int32_t currentBucket;
  HashNode** currentLink;
  HashNode* buckets[1];  // bucketCount heads follow the header
};

ChainedHashTable* HashTableCreate(int bucketCount, HashKeyFunction hash, CompareKeyFunction compare,
                                  int16_t keyOffset, int16_t elementSize, uint32_t flags);
// Returns the stored element, or null when nothing was added (an equal key is
// present: it becomes current and goes to *existing).
void* HashTableInsert(ChainedHashTable* table, const void* element, void** existing, int size);
void* HashTableFind(ChainedHashTable* table, const void* key);
void* HashTableNext(ChainedHashTable* table);
void HashTableEndIteration(ChainedHashTable* table);
// 0 when the current element was removed, -1 when there was none.
int HashTableRemoveCurrent(ChainedHashTable* table);
void HashTableDestroy(ChainedHashTable* table);

// XOR of the text's little-endian 4-byte groups (the last one zero-padded),
// modulo the bucket count.
uint32_t HashStringKey(const char* text, uint32_t bucketCount);
