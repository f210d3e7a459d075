// Network commands: the bounded reader and writer, packing, measuring, reading, running, user information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "m_bytes.h"

typedef std::vector<byte> Bytes;

TEST(ByteReader, ReadsNumbersInBothOrdersAndStopsAtTheEnd) {
    const Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01};
    ByteReader r;
    M_InitReader(&r, data.data(), data.size());
    EXPECT_EQ(M_ReadBE16(&r), 0x1234);
    EXPECT_EQ(M_ReadLE16(&r), 0x7856);
    EXPECT_EQ(M_ReadBE32(&r), 0x9abcdef0u);
    EXPECT_EQ(M_ReaderLeft(&r), 1u);
    EXPECT_FALSE(r.failed);
    // Four bytes are not there: nothing is read, the result is 0 and the failure stays.
    EXPECT_EQ(M_ReadLE32(&r), 0u);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.pos, 8u);
    EXPECT_EQ(M_ReadByte(&r), 0);
    EXPECT_TRUE(r.failed);

    M_InitReader(&r, data.data(), data.size());
    EXPECT_EQ(M_ReadLE32(&r), 0x78563412u);
    byte out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(M_ReadBytes(&r, out, 6));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[5], 0);
}

struct StringCase {
    Bytes data;
    size_t size;
    bool ok;
    const char *text;
    size_t pos;
};

TEST(ByteReader, StringsAreBoundedByTheBufferAndTheStream) {
    const StringCase cases[] = {
        {{'a', 'b', 0, 'c'}, 8, true, "ab", 3},
        {{0}, 8, true, "", 1},
        {{'a', 'b', 'c', 'd', 'e', 0, 'x'}, 4, true, "abc", 6},  // cut to the buffer, consumed to the zero
        {{'a', 'b', 'c'}, 8, false, "abc", 0},                  // no zero: failed, nothing consumed
        {{}, 8, false, "", 0},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()));
        ByteReader r;
        M_InitReader(&r, c.data.data(), c.data.size());
        char out[8];
        memset(out, 'z', sizeof(out));
        EXPECT_EQ(M_ReadString(&r, out, c.size), c.ok);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(r.pos, c.pos);
        EXPECT_EQ(r.failed, !c.ok);
        ByteReader s;
        M_InitReader(&s, c.data.data(), c.data.size());
        EXPECT_EQ(M_SkipString(&s), c.ok);
        EXPECT_EQ(s.pos, c.pos);
    }
}

TEST(ByteWriter, FixedWritersStopWhenFullAndGrowingWritersGrow) {
    byte buffer[5];
    ByteWriter w;
    M_InitWriter(&w, buffer, sizeof(buffer));
    M_WriteBE16(&w, 0x1234);
    M_WriteLE16(&w, 0x1234);
    EXPECT_FALSE(w.failed);
    M_WriteBE32(&w, 1);
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.size, 4u);
    M_WriteByte(&w, 9);  // a failed writer stays failed
    EXPECT_EQ(w.size, 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x12, 0x34, 0x34, 0x12}));

    ByteWriter g;
    M_InitGrowingWriter(&g, 1);
    for (int i = 0; i < 1000; i++) M_WriteString(&g, "ab");
    M_WriteLE32(&g, 0xa1b2c3d4u);
    EXPECT_FALSE(g.failed);
    ASSERT_EQ(g.size, 3004u);
    EXPECT_EQ(g.data[2999], 0);
    EXPECT_EQ(g.data[3000], 0xd4);
    EXPECT_EQ(g.data[3003], 0xa1);
    M_FreeWriter(&g);
}
