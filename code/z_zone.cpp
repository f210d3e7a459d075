// z_zone: the zone heap of tagged, purgeable blocks.
#include "z_zone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "i_system.h"
#include "m_argv.h"

// Under AddressSanitizer the bodies of free blocks and the slack behind each
// allocation are poisoned, so overruns inside the zone are caught too.
#ifdef VELKA_ASAN
#include <sanitizer/asan_interface.h>
#define Z_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define Z_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define Z_POISON(p, n) ((void)(p), (void)(n))
#define Z_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Zone header: total size, the sentinel of the circular block list, the rover.
struct MemZone {
    int64_t size;
    int64_t pad;
    MemBlock blocklist;
    MemBlock *rover;
    int64_t pad2;
};

static MemZone *zone;

// A heap that grows takes further regions from the system when no block fits, each opened by a
// region head: an in-use block of a header alone that is never freed, so blocks of two regions
// never merge. The regions are chained from their first bytes.
#define ZONE_REGIONID 0x001d4a12u
struct MemRegion {
    MemRegion *next;
    int64_t size;
};
static MemRegion *regions;
static size_t growlimit;  // the total the heap may grow to; 0 when it keeps its size
static size_t heapsize;   // bytes of every region together

static inline uint8_t *Z_Body(MemBlock *b) { return (uint8_t *)b + ZONE_HEADER; }
static inline bool Z_HasRealOwner(const MemBlock *b) { return (uintptr_t)b->owner > 256; }

void Z_StartupBytes(size_t bytes) {
    Z_Shutdown();
    bytes &= ~(size_t)(ZONE_ALIGN - 1);
    if (bytes < sizeof(MemZone) + 2 * ZONE_HEADER) bytes = sizeof(MemZone) + 2 * ZONE_HEADER;
    zone = (MemZone *)aligned_alloc(ZONE_ALIGN, bytes);
    if (!zone) I_DieWithError("Z_Startup: could not allocate a heap of %zu bytes", bytes);
    zone->size = (int64_t)bytes;

    MemBlock *block = (MemBlock *)((uint8_t *)zone + sizeof(MemZone));
    zone->blocklist.next = zone->blocklist.prev = block;
    zone->blocklist.owner = (void **)zone;
    zone->blocklist.tag = PU_STATIC;
    zone->blocklist.id = 0;
    zone->blocklist.size = 0;
    zone->rover = block;

    block->prev = block->next = &zone->blocklist;
    block->owner = nullptr;
    block->tag = 0;
    block->id = 0;
    block->size = zone->size - (int64_t)sizeof(MemZone);
    Z_POISON(Z_Body(block), block->size - ZONE_HEADER);
    heapsize = bytes;
    growlimit = 0;
}

// Adds a region with a free block of at least need bytes at the end of the block list; false when
// the heap keeps its size, would grow past its limit or the system has no memory for it.
static bool Z_Grow(int64_t need) {
    const int64_t overhead = (int64_t)sizeof(MemRegion) + ZONE_ALIGN + ZONE_HEADER;
    int64_t want = need + overhead > (int64_t)zone->size ? need + overhead : (int64_t)zone->size;
    want = (want + 0xfffff) & ~(int64_t)0xfffff;
    if (!growlimit || (size_t)want > growlimit || heapsize > growlimit - (size_t)want) return false;
    MemRegion *region = (MemRegion *)aligned_alloc(ZONE_ALIGN, (size_t)want);
    if (!region) return false;
    region->next = regions;
    region->size = want;
    regions = region;
    heapsize += (size_t)want;

    MemBlock *head =
        (MemBlock *)((uint8_t *)region + ((sizeof(MemRegion) + ZONE_ALIGN - 1) & ~(size_t)(ZONE_ALIGN - 1)));
    MemBlock *block = (MemBlock *)((uint8_t *)head + ZONE_HEADER);
    MemBlock *last = zone->blocklist.prev;
    head->size = ZONE_HEADER;
    head->owner = ZONE_NOOWNER;
    head->tag = PU_STATIC;
    head->id = ZONE_REGIONID;
    head->pad = 0;
    head->prev = last;
    head->next = block;
    last->next = head;
    block->size = (int64_t)((uint8_t *)region + want - (uint8_t *)block);
    block->owner = nullptr;
    block->tag = 0;
    block->id = 0;
    block->prev = head;
    block->next = &zone->blocklist;
    zone->blocklist.prev = block;
    zone->rover = block;
    Z_POISON(Z_Body(block), block->size - ZONE_HEADER);
    return true;
}

static void Z_FreeHeapAtExit() { Z_Shutdown(); }

void Z_Startup() {
    double megabytes = 8.0;
    int p = M_FindArg("-heapsize");
    if (p && p < ArgCount - 1) {
        char *end = nullptr;
        double v = strtod(ArgList[p + 1], &end);
        if (end == ArgList[p + 1] || *end || !(v >= 1.0 && v <= 4096.0))
            printf("Z_Startup: -heapsize %s is not a size from 1 to 4096 megabytes; using 8\n",
                   ArgList[p + 1]);
        else megabytes = v;
    }
    Z_StartupBytes((size_t)(megabytes * 1048576.0));
    // The default heap grows with the need (up to the largest size -heapsize takes); a size given
    // is kept.
    if (!p) Z_AllowGrowth((size_t)4096 << 20);
    I_AtExit(Z_FreeHeapAtExit);
}

void Z_Shutdown() {
    if (!zone) return;
    Z_UNPOISON(zone, zone->size);
    free(zone);
    zone = nullptr;
    while (regions) {
        MemRegion *next = regions->next;
        Z_UNPOISON(regions, regions->size);
        free(regions);
        regions = next;
    }
    heapsize = growlimit = 0;
}

void Z_AllowGrowth(size_t limit) { growlimit = limit; }

size_t Z_HeapSize() { return zone ? heapsize : 0; }

void Z_Free(void *ptr) {
    MemBlock *block = (MemBlock *)((uint8_t *)ptr - ZONE_HEADER);
    if (block->id != ZONEID) I_DieWithError("Z_Free: freed a pointer without ZONEID");
    if (Z_HasRealOwner(block)) *block->owner = nullptr;
    block->owner = nullptr;
    block->tag = 0;
    block->id = 0;
    Z_POISON(Z_Body(block), block->size - ZONE_HEADER);

    MemBlock *other = block->prev;
    if (!other->owner) {  // merge into the free block before
        other->size += block->size;
        other->next = block->next;
        other->next->prev = other;
        if (block == zone->rover) zone->rover = other;
        Z_POISON(block, ZONE_HEADER);
        block = other;
    }
    other = block->next;
    if (!other->owner) {  // merge the free block after
        block->size += other->size;
        block->next = other->next;
        block->next->prev = block;
        if (other == zone->rover) zone->rover = block;
        Z_POISON(other, ZONE_HEADER);
    }
}

// The free block of at least need bytes found from the rover on, purging cached blocks on the way;
// null when none is found in a whole round of the heap.
static MemBlock *Z_FindBlock(int64_t need) {
    MemBlock *base = zone->rover;
    if (!base->prev->owner) base = base->prev;
    MemBlock *rover = base;
    MemBlock *start = base->prev;
    do {
        if (rover == start) return nullptr;
        if (rover->owner) {
            if (rover->tag < PU_PURGELEVEL) {
                base = rover = rover->next;
            } else {  // purge the cached block and continue from the merged space
                base = base->prev;
                Z_Free(Z_Body(rover));
                base = base->next;
                rover = base->next;
            }
        } else {
            rover = rover->next;
        }
    } while (base->owner || base->size < need);
    return base;
}

void *Z_Malloc(size_t size, int tag, void **owner) {
    if (!zone) I_DieWithError("Z_Malloc: no heap");
    // A failure leaves the heap as it was (but for purged cache) and is recoverable: a level too
    // large for the memory ends only the level being started.
    if (size > ((size_t)1 << 40)) I_RecoverableError("Z_Malloc: failed on allocation of %zu bytes", size);
    int64_t need = (int64_t)((size + ZONE_ALIGN - 1) & ~(size_t)(ZONE_ALIGN - 1)) + ZONE_HEADER;
    MemBlock *base = need <= zone->size || growlimit ? Z_FindBlock(need) : nullptr;
    if (!base && Z_Grow(need)) base = Z_FindBlock(need);
    if (!base) I_RecoverableError("Z_Malloc: failed on allocation of %lld bytes", (long long)need);

    int64_t extra = base->size - need;
    if (extra > ZONE_SPLIT_MIN) {
        MemBlock *nb = (MemBlock *)((uint8_t *)base + need);
        Z_UNPOISON(nb, ZONE_HEADER);
        nb->size = extra;
        nb->owner = nullptr;
        nb->tag = 0;
        nb->id = 0;
        nb->prev = base;
        nb->next = base->next;
        nb->next->prev = nb;
        base->next = nb;
        base->size = need;
    }

    uint8_t *mem = Z_Body(base);
    Z_UNPOISON(mem, size);
    if (owner) {
        base->owner = owner;
        *owner = mem;
    } else {
        if (tag >= PU_PURGELEVEL) I_DieWithError("Z_Malloc: an owner is required for purgable blocks");
        base->owner = ZONE_NOOWNER;
    }
    base->tag = tag;
    zone->rover = base->next;
    base->id = ZONEID;
    return mem;
}

void Z_FreeTagRange(int lowtag, int hightag) {
    MemBlock *block = zone->blocklist.next;
    while (block != &zone->blocklist) {
        if (block->owner && block->id == ZONEID && block->tag >= lowtag && block->tag <= hightag) {
            MemBlock *before = block->prev;
            Z_Free(Z_Body(block));
            // The freed space begins at 'before' when it merged backwards.
            MemBlock *freed = before->owner ? before->next : before;
            block = freed->next;
        } else {
            block = block->next;
        }
    }
}

// The header in front of a block the caller may only read is still the zone's to change.
void Z_ChangeTag(const void *ptr, int tag) {
    MemBlock *block = (MemBlock *)((const uint8_t *)ptr - ZONE_HEADER);
    if (block->id != ZONEID) I_DieWithError("Z_ChangeTag: freed a pointer without ZONEID");
    if (tag >= PU_PURGELEVEL && !Z_HasRealOwner(block))
        I_DieWithError("Z_ChangeTag: an owner is required for purgable blocks");
    block->tag = tag;
}

int Z_GetTag(const void *ptr) {
    const MemBlock *block = (const MemBlock *)((const uint8_t *)ptr - ZONE_HEADER);
    return block->tag;
}

// The three consistency rules; returns the message of the first one broken, or null.
static const char *Z_BlockFault(MemBlock *block) {
    if ((uint8_t *)block + block->size != (uint8_t *)block->next && block->next->id != ZONE_REGIONID)
        return "block size does not touch the next block";
    if (block->next->prev != block) return "next block doesn't have proper back link";
    if (!block->owner && !block->next->owner) return "two consecutive free blocks";
    return nullptr;
}

void Z_CheckHeap() {
    for (MemBlock *block = zone->blocklist.next; block->next != &zone->blocklist; block = block->next) {
        if ((uint8_t *)block + block->size != (uint8_t *)block->next && block->next->id != ZONE_REGIONID)
            I_DieWithError("Z_CheckHeap: block size does not touch the next block\n");
        if (block->next->prev != block)
            I_DieWithError(
                "Z_CheckHeap: next block doesn't have proper back link\n(Next is %p, Back is %p, This is %p",
                (void *)block->next, (void *)block->next->prev, (void *)block);
        if (!block->owner && !block->next->owner)
            I_DieWithError("Z_CheckHeap: two consecutive free blocks\n");
    }
}

void Z_PrintBlocks(int lowtag, int hightag) {
    I_Print("zone size: %i  location: %p\n", (int)zone->size, (void *)zone);
    I_Print("tag range: %i to %i\n", lowtag, hightag);
    for (MemBlock *block = zone->blocklist.next;; block = block->next) {
        if (block->tag >= lowtag && block->tag <= hightag)
            I_Print("block:%p    size:%7i    user:%p    tag:%3i\n", (void *)block, (int)block->size,
                    (void *)block->owner, block->tag);
        if (block->next == &zone->blocklist) break;
        if (const char *fault = Z_BlockFault(block)) I_Print("ERROR: %s\n", fault);
    }
}

void Z_MemoryStats() {
    unsigned blocks = 0, lockedCount = 0, lockedSize = 0, lockedLargest = 0;
    unsigned freeCount = 0, freeSize = 0, freeLargest = 0, purgeCount = 0, purgeSize = 0;
    unsigned run = 0;
    bool inRun = false;
    for (MemBlock *block = zone->blocklist.next; block != &zone->blocklist; block = block->next) {
        unsigned size = (unsigned)block->size;
        blocks++;
        if (block->tag < PU_PURGELEVEL) {
            inRun = false;
            if (block->owner) {
                lockedCount++;
                lockedSize += size;
                if (size > lockedLargest) lockedLargest = size;
            } else {
                freeCount++;
                freeSize += size;
                if (size > freeLargest) freeLargest = size;
            }
        } else {
            purgeCount++;
            purgeSize += size;
            if (inRun) {
                run += size;
            } else if (size > run) {
                run = size;
                inRun = true;
            }
        }
    }
    I_Print(
        "%u blocks:\n%5u used      (%u, %u)\n %5u purgable (%u, %u)\n %5u locked   (%u, %u)\n"
        "%5u unused    (%u, %u)\n%5u p-free    (%u, %u)\n",
        blocks, purgeCount + lockedCount, purgeSize + lockedSize, lockedLargest > run ? lockedLargest : run,
        purgeCount, purgeSize, run, lockedCount, lockedSize, lockedLargest, freeCount, freeSize, freeLargest,
        freeCount + purgeCount, freeSize + purgeSize, freeLargest > run ? freeLargest : run);
}

size_t Z_FreeBytes() {
    size_t total = 0;
    for (MemBlock *block = zone->blocklist.next; block != &zone->blocklist; block = block->next)
        if (!block->owner) total += (size_t)block->size;
    return total;
}
