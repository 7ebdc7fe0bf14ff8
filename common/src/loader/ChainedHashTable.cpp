/*
 * A chained hash table that takes its nodes, and for fixed-size copies its element slots, from
 * blocks of bucket-count entries. The blocks are recorded in a growable list so HashTableDestroy
 * can free them all. HashTableCreate settles the storage mode once: caller references, copies in
 * the table's own slots, or copies in separate malloc'ed memory. Insert, Find, Next and
 * RemoveCurrent share one cursor, currentBucket and currentLink. Insert and Find clear the
 * scanning flag, so calling them during a walk makes the next HashTableNext start again from
 * bucket 0.
 */
#include "ChainedHashTable.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The block list grows in multiples of this many pointers.
const int32_t kBlockGrowthStep = 5;

// Rounds up to a multiple of 8 so a free slot can hold its next-slot pointer; an elementSize of 13
// gives (13+7)&~7 = 16.
size_t SlotSize(const ChainedHashTable* table) {
  size_t size = static_cast<size_t>(table->elementSize);
  return (size + 7) & ~static_cast<size_t>(7);
}

// When the list is full it grows to the next multiple of growthStep: 5 blocks with step 5 give
// (5/5+1)*5 = 10. A capacity of 0 grows the same way from a null list. A failed realloc keeps the
// old list and returns false.
bool RecordBlock(ChainedHashTable* table, void* block) {
  HashBlockList& list = table->blockList;
  if (static_cast<int32_t>(table->blockCount) == list.capacity) {
    int32_t capacity = (static_cast<int32_t>(table->blockCount) / list.growthStep + 1) * list.growthStep;
    void** grown = static_cast<void**>(realloc(list.blocks, static_cast<size_t>(capacity) * sizeof(void*)));
    if (!grown) return false;
    list.blocks = grown;
    list.capacity = capacity;
  }
  list.blocks[table->blockCount++] = block;
  return true;
}

// Allocates a block of bucket-count nodes and chains it in front of the free
// list, in address order.
bool AddNodeBlock(ChainedHashTable* table) {
  size_t count = static_cast<size_t>(table->bucketCount);
  HashNode* block = static_cast<HashNode*>(malloc(count * sizeof(HashNode)));
  if (!block) return false;
  if (!RecordBlock(table, block)) {
    free(block);
    return false;
  }
  // The last new node points at the old free list, so the newest block is used first.
  for (size_t i = 0; i + 1 < count; ++i) block[i].next = &block[i + 1];
  block[count - 1].next = table->freeNodes;
  table->freeNodes = block;
  return true;
}

// Same scheme as AddNodeBlock: a free slot keeps the next free slot's address in its first bytes,
// so slots need no header.
bool AddSlotBlock(ChainedHashTable* table) {
  size_t count = static_cast<size_t>(table->bucketCount);
  size_t slot = SlotSize(table);
  char* block = static_cast<char*>(malloc(count * slot));
  if (!block) return false;
  if (!RecordBlock(table, block)) {
    free(block);
    return false;
  }
  for (size_t i = 0; i + 1 < count; ++i) *reinterpret_cast<void**>(block + i * slot) = block + (i + 1) * slot;
  *reinterpret_cast<void**>(block + (count - 1) * slot) = table->freeSlots;
  table->freeSlots = block;
  return true;
}

// With HT_KEY_BY_POINTER the element holds a pointer to the key at keyOffset; otherwise the key
// lies inline there.
const void* KeyOf(const ChainedHashTable* table, const void* element) {
  const char* at = static_cast<const char*>(element) + table->keyOffset;
  if (table->flags & HT_KEY_BY_POINTER) return *reinterpret_cast<const void* const*>(at);
  return at;
}

// Caller-owned elements are left alone, heap copies are freed, and slot copies go back on the slot
// free list through their first bytes.
void ReleaseElement(ChainedHashTable* table, void* element) {
  if (table->flags & HT_ELEMENTS_NOT_OWNED) return;
  if (table->flags & HT_FREE_ELEMENTS) {
    free(element);
    return;
  }
  *static_cast<void**>(element) = table->freeSlots;
  table->freeSlots = element;
}

// Moves the cursor to the first node of the lowest non-empty bucket at or
// above 'from'. Returns that node's element, or null when there is none.
void* ScanFrom(ChainedHashTable* table, int32_t from) {
  // A start at or past bucketCount finds nothing and clears the cursor.
  for (int32_t b = from; b < table->bucketCount; ++b) {
    if (table->buckets[b]) {
      table->currentBucket = b;
      table->currentLink = &table->buckets[b];
      return table->buckets[b]->element;
    }
  }
  table->currentBucket = -1;
  table->currentLink = nullptr;
  return nullptr;
}

}  // namespace

ChainedHashTable* HashTableCreate(int bucketCount, HashKeyFunction hash, CompareKeyFunction compare,
                                  int16_t keyOffset, int16_t elementSize, uint32_t flags) {
  // References never become heap copies and stay the caller's unless HT_FREE_ELEMENTS is asked
  // for. Copies drop a caller's HT_FREE_ELEMENTS, and variable-size copies must live on the heap,
  // which the table then frees.
  if (flags & HT_STORE_REFERENCES) {
    flags &= ~static_cast<uint32_t>(HT_HEAP_COPIES);
    if (!(flags & HT_FREE_ELEMENTS)) flags |= HT_ELEMENTS_NOT_OWNED;
  } else {
    flags &= ~static_cast<uint32_t>(HT_FREE_ELEMENTS);
    if (flags & HT_VARIABLE_SIZE) flags |= HT_HEAP_COPIES;
  }
  if ((flags & HT_HEAP_COPIES) && !(flags & HT_ELEMENTS_NOT_OWNED)) flags |= HT_FREE_ELEMENTS;

  // Header and bucket array come from one zeroed calloc, so every bucket starts empty.
  size_t bytes = offsetof(ChainedHashTable, buckets) + static_cast<size_t>(bucketCount) * sizeof(HashNode*);
  ChainedHashTable* table = static_cast<ChainedHashTable*>(calloc(1, bytes));
  if (!table) return nullptr;
  // Flags are kept in 16 bits; higher bits are dropped.
  table->flags = static_cast<uint16_t>(flags);
  table->keyOffset = keyOffset;
  // Variable-size tables record 0; each Insert passes its own size.
  table->elementSize = (flags & HT_VARIABLE_SIZE) ? 0 : elementSize;
  table->bucketCount = bucketCount;
  table->hash = hash;
  table->compare = compare;
  table->currentBucket = -1;
  table->blockList.growthStep = kBlockGrowthStep;
  table->blockList.capacity = kBlockGrowthStep;
  table->blockList.blocks = static_cast<void**>(calloc(kBlockGrowthStep, sizeof(void*)));
  // RecordBlock later grows a list from capacity 0.
  if (!table->blockList.blocks) table->blockList.capacity = 0;

  // Failures here are not reported; Insert retries when a free list is empty. Reference and
  // heap-copy tables get no slot block.
  AddNodeBlock(table);
  if (!(flags & (HT_STORE_REFERENCES | HT_HEAP_COPIES))) AddSlotBlock(table);
  return table;
}

// Returns the stored element, or null for a missing table or hash, a duplicate (with *existing set
// to the match) or a failed allocation. A duplicate or a new element leaves the cursor on its
// link.
void* HashTableInsert(ChainedHashTable* table, const void* element, void** existing, int size) {
  if (existing) *existing = nullptr;
  if (!table || !table->hash) return nullptr;
  table->scanning = 0;
  table->currentRemoved = 0;

  const void* key = KeyOf(table, element);
  // The hash must return an index below bucketCount; it is used unchecked.
  uint32_t index = table->hash(key, static_cast<uint32_t>(table->bucketCount));
  // With HT_NO_DUPLICATE_CHECK, equal keys can coexist, and Find returns the newest, since nodes
  // are pushed at the bucket head.
  if (!(table->flags & HT_NO_DUPLICATE_CHECK)) {
    for (HashNode** link = &table->buckets[index]; *link; link = &(*link)->next) {
      if (table->compare(key, KeyOf(table, (*link)->element)) == 0) {
        table->currentBucket = static_cast<int32_t>(index);
        table->currentLink = link;
        if (existing) *existing = (*link)->element;
        return nullptr;
      }
    }
  }

  // The node leaves the free list only at the end, so a failed element allocation below leaves it
  // untouched.
  if (!table->freeNodes && !AddNodeBlock(table)) return nullptr;
  HashNode* node = table->freeNodes;

  void* stored;
  if (table->flags & HT_STORE_REFERENCES) {
    stored = const_cast<void*>(element);
  } else {
    size_t bytes = (table->flags & HT_VARIABLE_SIZE) ? static_cast<size_t>(size)
                                                     : static_cast<size_t>(table->elementSize);
    if (table->flags & HT_HEAP_COPIES) {
      // A zero-byte variable element still gets one byte, since malloc(0) may return null.
      stored = malloc(bytes ? bytes : 1);
      if (!stored) return nullptr;
    } else {
      if (!table->freeSlots && !AddSlotBlock(table)) return nullptr;
      // Pops a slot; its first bytes name the next free slot.
      stored = table->freeSlots;
      table->freeSlots = *static_cast<void**>(stored);
    }
    memcpy(stored, element, bytes);
  }

  table->freeNodes = node->next;
  node->element = stored;
  node->next = table->buckets[index];
  table->buckets[index] = node;
  table->currentBucket = static_cast<int32_t>(index);
  table->currentLink = &table->buckets[index];
  return stored;
}

// Unlike Insert, this assumes a non-null table and hash function.
void* HashTableFind(ChainedHashTable* table, const void* key) {
  table->scanning = 0;
  table->currentRemoved = 0;
  uint32_t index = table->hash(key, static_cast<uint32_t>(table->bucketCount));
  for (HashNode** link = &table->buckets[index]; *link; link = &(*link)->next) {
    if (table->compare(key, KeyOf(table, (*link)->element)) == 0) {
      table->currentBucket = static_cast<int32_t>(index);
      table->currentLink = link;
      return (*link)->element;
    }
  }
  table->currentBucket = -1;
  table->currentLink = nullptr;
  return nullptr;
}

// Walks the buckets in index order and each chain from head to tail. It returns null at the end,
// which clears scanning so the next call starts over. After a RemoveCurrent, currentLink already
// holds the successor, so the advance is skipped once.
void* HashTableNext(ChainedHashTable* table) {
  if (!table->scanning) {
    void* first = ScanFrom(table, 0);
    if (first) table->scanning = 1;
    return first;
  }
  if (table->currentRemoved) {
    table->currentRemoved = 0;
  } else {
    table->currentLink = &(*table->currentLink)->next;
  }
  if (*table->currentLink) return (*table->currentLink)->element;
  void* next = ScanFrom(table, table->currentBucket + 1);
  if (!next) table->scanning = 0;
  return next;
}

void HashTableEndIteration(ChainedHashTable* table) { table->scanning = 0; }

// Returns -1 with no element under the cursor or one already removed. Outside a walk, a removal
// clears the cursor, so a second call fails.
int HashTableRemoveCurrent(ChainedHashTable* table) {
  if (table->currentBucket == -1 || table->currentRemoved || !table->currentLink || !*table->currentLink) {
    return -1;
  }
  HashNode* node = *table->currentLink;
  *table->currentLink = node->next;
  ReleaseElement(table, node->element);
  node->next = table->freeNodes;
  table->freeNodes = node;
  if (table->scanning) {
    table->currentRemoved = 1;
  } else {
    table->currentBucket = -1;
    table->currentLink = nullptr;
  }
  return 0;
}

void HashTableDestroy(ChainedHashTable* table) {
  if (!table) return;
  // Heap copies and freeable references are freed one by one; slot copies go with their blocks.
  if ((table->flags & (HT_HEAP_COPIES | HT_FREE_ELEMENTS)) && !(table->flags & HT_ELEMENTS_NOT_OWNED)) {
    for (int32_t b = 0; b < table->bucketCount; ++b) {
      for (HashNode* node = table->buckets[b]; node; node = node->next) free(node->element);
    }
  }
  for (uint32_t i = 0; i < table->blockCount; ++i) free(table->blockList.blocks[i]);
  free(table->blockList.blocks);
  free(table);
}

// XORs the text in little-endian 4-byte words: "ABCDE" gives 0x44434241 ^ 0x45 = 0x44434204 before
// the remainder. An empty string hashes to 0.
uint32_t HashStringKey(const char* text, uint32_t bucketCount) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t accumulator = 0;
  while (*p) {
    uint32_t word = 0;
    for (int i = 0; i < 4 && *p; ++i, ++p) word |= static_cast<uint32_t>(*p) << (8 * i);
    accumulator ^= word;
  }
  return accumulator % bucketCount;
}
