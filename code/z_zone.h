// z_zone: the zone heap of tagged, purgeable blocks.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    PU_STATIC = 1,    // until the program ends
    PU_LEVEL = 50,    // the current level's data
    PU_LEVSPEC = 51,  // the current level's thinkers
    PU_SCRIPTS = 52,  // action-code script instances
    PU_PURGELEVEL = 100,
    PU_CACHE = 101,  // purgeable lump cache
};

#define ZONEID 0x001d4a11u

// 48-byte block header in front of every block (16-byte aligned for 64-bit records).
struct MemBlock {
    int64_t size;  // bytes including this header
    void **owner;  // nullptr free, ZONE_NOOWNER in use without owner, else the owner's pointer
    int32_t tag;
    uint32_t id;
    MemBlock *next;
    MemBlock *prev;
    int64_t pad;
};
#define ZONE_NOOWNER ((void **)2)
#define ZONE_ALIGN 16
#define ZONE_HEADER ((int64_t)sizeof(MemBlock))
#define ZONE_SPLIT_MIN 64

// Reads -heapsize (megabytes); without it the heap starts at 8 megabytes and grows with the need.
void Z_Startup();
void Z_StartupBytes(size_t bytes);  // makes a heap of an exact size that keeps it (Z_Startup and tests)
// Lets the heap grow, by regions taken from the system, up to limit bytes in all (0: it keeps its size).
void Z_AllowGrowth(size_t limit);
void Z_Shutdown();
// A request no block can take, even after purging and growing, is a recoverable error.
void *Z_Malloc(size_t size, int tag, void **owner);
void Z_Free(void *ptr);
void Z_FreeTagRange(int lowtag, int hightag);
void Z_ChangeTag(const void *ptr, int tag);
int Z_GetTag(const void *ptr);
void Z_CheckHeap();
void Z_PrintBlocks(int lowtag, int hightag);
void Z_MemoryStats();
size_t Z_HeapSize();   // bytes of every region of the heap
size_t Z_FreeBytes();  // bytes in free blocks, headers included
