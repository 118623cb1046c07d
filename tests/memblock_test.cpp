#include <gtest/gtest.h>

#include "core/memblock.h"

using namespace kestrune;

TEST(MemBlock, AllocZeroFreesAndEmpties) {
  MemBlock b;
  allocBlock(b, 16);
  EXPECT_FALSE(b.empty());
  allocBlock(b, 0);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.size(), 0);
  resizeBlock(b, 10);  // an empty variable stays empty
  EXPECT_TRUE(b.empty());
}

TEST(MemBlock, WordsAndLongsAreLittleEndian) {
  MemBlock b;
  allocBlock(b, 8);
  writeLong(b, 0, -1);
  EXPECT_EQ(readWord(b, 0), 65535);
  writeLong(b, 4, 0x12345678);
  EXPECT_EQ(b.get(4), 0x78);
  EXPECT_EQ(b.get(7), 0x12);
  EXPECT_EQ(readLong(b, 4), 0x12345678);
  writeWord(b, 0, 0x1ABCD);  // only the low 16 bits
  EXPECT_EQ(readWord(b, 0), 0xABCD);
  EXPECT_EQ(readLong(b, 0), static_cast<std::int32_t>(0xFFFFABCD));
}

TEST(MemBlock, CountedStrings) {
  MemBlock b;
  allocBlock(b, 300);
  fillBytes(b, 0, 300, 0xEE);
  putString(b, 10, "");
  EXPECT_EQ(b.get(10), 0);
  EXPECT_EQ(b.get(11), 0xEE);
  EXPECT_EQ(getString(b, 10), "");
  putString(b, 20, "Kestrune");
  EXPECT_EQ(b.get(20), 8);
  EXPECT_EQ(getString(b, 20), "Kestrune");
}

TEST(MemBlock, OverlappingMovesLoseNothing) {
  MemBlock c;
  allocBlock(c, 12);
  for (int i = 0; i < 12; ++i) c.set(i, static_cast<std::uint8_t>(i));
  moveBytes(c, 5, c, 6, 3);  // open a one-byte gap: 5, 6, 7 go to 6, 7, 8
  const std::uint8_t opened[12] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 9, 10, 11};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.get(i), opened[i]) << i;
  moveBytes(c, 6, c, 5, 3);  // and close it again
  const std::uint8_t closed[12] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 9, 10, 11};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.get(i), closed[i]) << i;
  moveBytes(c, 0, c, 1, 0);  // nothing for count 0
  EXPECT_EQ(c.get(1), 1);
}

TEST(MemBlock, BlocksBeyond64KiB) {
  MemBlock b;
  allocBlock(b, 200000);
  writeLong(b, 150000, 123456789);
  putString(b, 199990, "end");
  EXPECT_EQ(readLong(b, 150000), 123456789);
  EXPECT_EQ(getString(b, 199990), "end");
  resizeBlock(b, 150004);
  EXPECT_EQ(readLong(b, 150000), 123456789);  // contents kept up to the new size
}

TEST(MemBlock, AccessOutsideTheBlockIsHarmless) {
  MemBlock b;
  allocBlock(b, 8);
  fillBytes(b, 0, 8, 7);
  writeLong(b, 6, -1);      // would cross the end
  writeLong(b, -2, -1);
  putString(b, 5, "long text");
  fillBytes(b, 4, 100, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.get(i), 7);
  EXPECT_EQ(readLong(b, 6), 0);
  EXPECT_EQ(readWord(b, 100000), 0);
  b.set(3, 250);  // a length byte that claims more than the block holds
  EXPECT_EQ(getString(b, 3).size(), 4u);
  MemBlock none;
  EXPECT_EQ(readLong(none, 0), 0);
  EXPECT_EQ(getString(none, 0), "");
}

TEST(MemBlock, FreeingAndResizingToNothingEmptyTheVariable) {
  MemBlock b;
  freeBlock(b);  // an empty variable is left alone
  EXPECT_TRUE(b.empty());
  allocBlock(b, 32);
  fillBytes(b, 0, 32, 5);
  resizeBlock(b, 40);  // grows, keeping the contents
  EXPECT_EQ(b.size(), 40);
  EXPECT_EQ(b.get(31), 5);
  resizeBlock(b, 0);
  EXPECT_TRUE(b.empty());
  allocBlock(b, 8);
  freeBlock(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.size(), 0);
}

TEST(MemBlock, TheLengthByteIsTheLengthModulo256) {
  MemBlock b;
  allocBlock(b, 400);
  putString(b, 0, std::string(300, 'x'));  // must not be stored this way: 44 bytes survive
  EXPECT_EQ(b.get(0), 44);
  EXPECT_EQ(getString(b, 0), std::string(44, 'x'));
  putString(b, 100, std::string(255, 'y'));
  EXPECT_EQ(getString(b, 100), std::string(255, 'y'));
}
