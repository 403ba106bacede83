/*
 * Exercises a byte buffer whose reads and writes share one cursor: values written in a row must
 * come back unchanged after a rewind, in either byte order. The raw bytes are pinned for the
 * default order, and a failed read or oversized text must raise its own error type.
 */
#include "runtime/ByteArray.h"

#include <gtest/gtest.h>

#include "runtime/Error.h"

using runtime::ByteArray;
using runtime::Endian;

TEST(ByteArray, RoundTripsEveryKindInBothByteOrders) {
    for (Endian endian : {Endian::BIG, Endian::LITTLE}) {
        ByteArray b;
        b.endian = endian;
        b.writeByte(0xFE);
        b.writeShort(0xBEEF);
        b.writeShort(-2);
        b.writeUnsignedInt(0xDEADBEEF);
        b.writeFloat(1.5f);
        b.writeDouble(-0.1);
        b.writeUTF("h\xC3\xA9llo");
        // The text counts as 6 bytes, not 5 characters, because é takes two in UTF-8; with its
        // 2-byte length the total is 29.
        EXPECT_EQ(b.length(), 1u + 2 + 2 + 4 + 4 + 8 + 2 + 6);
        b.setPosition(0);
        EXPECT_EQ(b.readUnsignedByte(), 0xFE);
        EXPECT_EQ(b.readUnsignedShort(), 0xBEEF);
        EXPECT_EQ(b.readShort(), -2);
        EXPECT_EQ(b.readUnsignedInt(), 0xDEADBEEFu);
        EXPECT_EQ(b.readFloat(), 1.5f);
        EXPECT_EQ(b.readDouble(), -0.1);
        EXPECT_EQ(b.readUTF(), "h\xC3\xA9llo");
        EXPECT_EQ(b.bytesAvailable(), 0u);
    }
}

TEST(ByteArray, BigEndianLayout) {
    ByteArray b;
    b.writeUnsignedInt(0x01020304);
    b.writeUTF("ab");
    std::vector<uint8_t> expected{1, 2, 3, 4, 0, 2, 'a', 'b'};
    EXPECT_EQ(b.bytes(), expected);
}

TEST(ByteArray, ReadingPastTheEndRaisesEndOfDataAndKeepsPosition) {
    // The prefix announces 5 bytes but only 2 follow. The failed read must also give back the
    // prefix, so the next short is 5 again.
    ByteArray b(std::vector<uint8_t>{0, 5, 'a', 'b'});
    try {
        b.readUTF();
        FAIL() << "expected EOFError";
    } catch (const runtime::EOFError& e) {
        EXPECT_EQ(e.name(), "EOFError");
        EXPECT_NE(e.message().find("End of data"), std::string::npos);
    }
    EXPECT_EQ(b.position(), 0u);
    EXPECT_EQ(b.readUnsignedShort(), 5);
    EXPECT_THROW(b.readUnsignedInt(), runtime::EOFError);
}

TEST(ByteArray, TooLongTextIsARangeError) {
    ByteArray b;
    // The length prefix is 16 bits wide, so 65535 bytes is the limit.
    EXPECT_THROW(b.writeUTF(std::string(70000, 'x')), runtime::RangeError);
}
