// m_bytes: the bounded reader and the writer for every stored or received byte stream (savegames, demos, packets).
#pragma once
#include <cstddef>

#include "m_types.h"

// A reader never touches a byte outside data[0 .. size). A read that would go
// past the end reads nothing, gives zeros and sets failed, which stays set; a
// stream is whole only when failed is still clear after the last read.
struct ByteReader {
    const byte *data;
    size_t size;
    size_t pos;
    bool failed;
};

void M_InitReader(ByteReader *r, const void *data, size_t size);
size_t M_ReaderLeft(const ByteReader *r);
uint8_t M_ReadByte(ByteReader *r);
uint16_t M_ReadBE16(ByteReader *r);
uint32_t M_ReadBE32(ByteReader *r);
uint16_t M_ReadLE16(ByteReader *r);
uint32_t M_ReadLE32(ByteReader *r);
// All count bytes or none (out is then zeroed).
bool M_ReadBytes(ByteReader *r, void *out, size_t count);
bool M_SkipBytes(ByteReader *r, size_t count);
// A zero-terminated string: at most size - 1 characters are kept in out (always
// terminated), the rest up to the zero is stepped over. Without a zero before the
// end the reader fails, out keeps what was there and nothing is consumed.
bool M_ReadString(ByteReader *r, char *out, size_t size);
bool M_SkipString(ByteReader *r);
// A recoverable error "<what>: the data ends too early" when the reader failed.
void M_CheckReader(const ByteReader *r, const char *what);

// A writer into a fixed buffer (growing false) or into a heap buffer that doubles
// as needed. A fixed writer that is full writes nothing more and sets failed.
struct ByteWriter {
    byte *data;
    size_t size;  // bytes written
    size_t capacity;
    bool growing;
    bool failed;
};

void M_InitWriter(ByteWriter *w, void *buffer, size_t capacity);
void M_InitGrowingWriter(ByteWriter *w, size_t capacity);
void M_FreeWriter(ByteWriter *w);  // growing writers only
void M_WriteByte(ByteWriter *w, int value);
void M_WriteBE16(ByteWriter *w, int value);
void M_WriteBE32(ByteWriter *w, uint32_t value);
void M_WriteLE16(ByteWriter *w, int value);
void M_WriteLE32(ByteWriter *w, uint32_t value);
void M_WriteBytes(ByteWriter *w, const void *data, size_t count);
void M_WriteString(ByteWriter *w, const char *text);  // with its terminating zero
