// m_bytes: the bounded reader and the writer for every stored or received byte stream (savegames, demos, packets).
#include "m_bytes.h"

#include <cstdlib>
#include <cstring>

#include "i_system.h"
#include "m_alloc.h"

// Moves a checked cursor over a byte stream, for reading or for writing. Numbers and blocks are
// read through M_Take and written through M_Room, which check the space, hand out a pointer and
// advance in one step; the string reads look for the terminating zero first. Failure is sticky on
// both sides, so a caller may run a whole series of calls and test failed once, for a reader
// through M_CheckReader.
void M_InitReader(ByteReader *r, const void *data, size_t size) {
    r->data = (const byte *)data;
    r->size = data ? size : 0;
    r->pos = 0;
    r->failed = false;
}

size_t M_ReaderLeft(const ByteReader *r) { return r->size - r->pos; }

// The position of count bytes to read, or null (and failed) when they are not there.
static const byte *M_Take(ByteReader *r, size_t count) {
    // pos never passes size, so the subtraction cannot wrap, while pos + count could for a huge
    // count. A failed take leaves pos where it was.
    if (r->failed || count > r->size - r->pos) {
        r->failed = true;
        return nullptr;
    }
    const byte *p = r->data + r->pos;
    r->pos += count;
    return p;
}

uint8_t M_ReadByte(ByteReader *r) {
    const byte *p = M_Take(r, 1);
    return p ? p[0] : 0;
}

uint16_t M_ReadBE16(ByteReader *r) {
    const byte *p = M_Take(r, 2);
    return p ? (uint16_t)(p[0] << 8 | p[1]) : 0;
}

uint32_t M_ReadBE32(ByteReader *r) {
    const byte *p = M_Take(r, 4);
    // The bytes are widened before the shift: a top byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return p ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3] : 0;
}

uint16_t M_ReadLE16(ByteReader *r) {
    const byte *p = M_Take(r, 2);
    return p ? (uint16_t)(p[1] << 8 | p[0]) : 0;
}

uint32_t M_ReadLE32(ByteReader *r) {
    const byte *p = M_Take(r, 4);
    return p ? (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0] : 0;
}

bool M_ReadBytes(ByteReader *r, void *out, size_t count) {
    const byte *p = M_Take(r, count);
    if (p) memcpy(out, p, count);
    else if (count) memset(out, 0, count);
    return p != nullptr;
}

bool M_SkipBytes(ByteReader *r, size_t count) { return M_Take(r, count) != nullptr; }

// Length of the string at the position, or -1 when no zero comes before the end.
static ptrdiff_t M_StringLength(const ByteReader *r) {
    if (r->failed || r->pos >= r->size) return -1;
    const byte *start = r->data + r->pos;
    const byte *zero = (const byte *)memchr(start, 0, r->size - r->pos);
    return zero ? zero - start : -1;
}

bool M_ReadString(ByteReader *r, char *out, size_t size) {
    ptrdiff_t len = M_StringLength(r);
    size_t avail = len >= 0 ? (size_t)len : (r->failed ? 0 : r->size - r->pos);
    if (size) {
        // One byte of out is kept for the zero. With size 4 and "hello" stored, out gets "hel" and
        // pos still moves by 6.
        size_t keep = avail < size - 1 ? avail : size - 1;
        if (keep) memcpy(out, r->data + r->pos, keep);
        out[keep] = 0;
    }
    if (len < 0) {
        r->failed = true;
        return false;
    }
    r->pos += (size_t)len + 1;
    return true;
}

bool M_SkipString(ByteReader *r) {
    ptrdiff_t len = M_StringLength(r);
    if (len < 0) {
        r->failed = true;
        return false;
    }
    r->pos += (size_t)len + 1;
    return true;
}

void M_CheckReader(const ByteReader *r, const char *what) {
    if (r->failed) I_RecoverableError("%s: the data ends too early", what);
}

void M_InitWriter(ByteWriter *w, void *buffer, size_t capacity) {
    w->data = (byte *)buffer;
    w->size = 0;
    w->capacity = capacity;
    w->growing = false;
    w->failed = false;
}

void M_InitGrowingWriter(ByteWriter *w, size_t capacity) {
    // M_Room grows by doubling, which would never get past a capacity of zero.
    if (capacity < 16) capacity = 16;
    M_InitWriter(w, M_Alloc(capacity), capacity);
    w->growing = true;
}

// A fixed buffer stays the caller's and is not freed. Initialise w again before another write, as
// its capacity is now zero.
void M_FreeWriter(ByteWriter *w) {
    if (w->growing) free(w->data);
    w->data = nullptr;
    w->size = w->capacity = 0;
}

// Room for count more bytes at the end, or null (and failed) for a full fixed writer.
static byte *M_Room(ByteWriter *w, size_t count) {
    if (w->failed) return nullptr;
    if (count > w->capacity - w->size) {
        if (!w->growing) {
            w->failed = true;
            return nullptr;
        }
        // With capacity 16, 10 bytes used and 30 wanted, it goes to 32 (22 free) and then 64 (54
        // free).
        size_t capacity = w->capacity;
        while (count > capacity - w->size) capacity *= 2;
        // The block may move, so a pointer from an earlier M_Room call must not be used after this
        // one.
        w->data = (byte *)M_Realloc(w->data, capacity);
        w->capacity = capacity;
    }
    byte *p = w->data + w->size;
    w->size += count;
    return p;
}

void M_WriteByte(ByteWriter *w, int value) {
    if (byte *p = M_Room(w, 1)) p[0] = (byte)value;
}

void M_WriteBE16(ByteWriter *w, int value) {
    if (byte *p = M_Room(w, 2)) {
        p[0] = (byte)(value >> 8);
        p[1] = (byte)value;
    }
}

void M_WriteBE32(ByteWriter *w, uint32_t value) {
    if (byte *p = M_Room(w, 4)) {
        p[0] = (byte)(value >> 24);
        p[1] = (byte)(value >> 16);
        p[2] = (byte)(value >> 8);
        p[3] = (byte)value;
    }
}

void M_WriteLE16(ByteWriter *w, int value) {
    if (byte *p = M_Room(w, 2)) {
        p[0] = (byte)value;
        p[1] = (byte)(value >> 8);
    }
}

void M_WriteLE32(ByteWriter *w, uint32_t value) {
    if (byte *p = M_Room(w, 4)) {
        p[0] = (byte)value;
        p[1] = (byte)(value >> 8);
        p[2] = (byte)(value >> 16);
        p[3] = (byte)(value >> 24);
    }
}

void M_WriteBytes(ByteWriter *w, const void *data, size_t count) {
    // An empty block may come with a null pointer, which memcpy does not allow.
    if (count == 0) return;
    if (byte *p = M_Room(w, count)) memcpy(p, data, count);
}

void M_WriteString(ByteWriter *w, const char *text) { M_WriteBytes(w, text, strlen(text) + 1); }
