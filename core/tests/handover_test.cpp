/*
 * Checks the block that the programs hand to each other, first in memory and then as a file. The
 * block has a fixed-size head of 16-bit integers and text items, and the characters of the texts
 * follow it. Parsing, changing items and serializing must alter only what was set, so that data of
 * other programs survives the trip. The file tests cover what reading refuses, and how writing
 * behaves when the disk is full or read-only.
 */
#include "core/handover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/io_meter.h"
#include "tests/support/small_disk.h"

namespace core {
namespace {

// Pairs an integer item with the byte offset where its low byte must stand.
struct IntItem {
  Item item;
  size_t offset;
};

// The offsets are spelled out so that an item moved in the layout fails here. None of them falls
// within the four-byte text items at 0, 10, 14, 18 and 84.
constexpr IntItem kInts[] = {
    {Item::menu_options, 4},  {Item::background_colour, 22}, {Item::highlight_colour, 24},
    {Item::error_colour, 26}, {Item::text_colour, 30},       {Item::prompt_colour, 36},
    {Item::run_marker, 40},   {Item::image_mode, 42},        {Item::function_code, 44},
    {Item::help_topic, 50},   {Item::quit_code, 66},         {Item::quit_code_2, 68},
    {Item::image_number, 92},
};

TEST(Handover, IntegersSitAtTheirOffsetsLittleEndian) {
  for (const auto& [item, offset] : kInts) {
    Handover hb;
    // A negative value makes both bytes nonzero, so a missing high byte or a swapped order shows
    // up.
    hb.set_int(item, -15);  // 0xFFF1
    const auto bytes = hb.serialize();
    ASSERT_EQ(bytes.size(), kBlockSize);
    EXPECT_EQ(bytes[offset], 0xF1) << offset;
    EXPECT_EQ(bytes[offset + 1], 0xFF) << offset;
    // The block starts out zero, so a nonzero byte elsewhere means that the item was written too
    // wide or in a second place.
    for (size_t i = 0; i < kBlockSize; ++i)
      if (i != offset && i != offset + 1) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
      }
  }
}

// Builds a block with one text item: a word for where the text starts, counted from the start of
// the block, then a word for its length, both low byte first. Only the low bytes are filled in, so
// the block size and the text length must stay below 256. The text starts right behind the block.
std::vector<uint8_t> block_with_text(size_t item_offset, const std::string& text) {
  std::vector<uint8_t> b(kBlockSize, 0);
  b[item_offset] = static_cast<uint8_t>(kBlockSize);
  b[item_offset + 2] = static_cast<uint8_t>(text.size());
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

TEST(Handover, TextItemsPointAfterTheBlock) {
  struct Case {
    Item item;
    size_t offset;
  } cases[] = {{Item::answer_queue, 0},
               {Item::data_path, 10},
               {Item::home_path, 14},
               {Item::printer_device, 18},
               {Item::image_name, 84}};
  for (const auto& [item, offset] : cases) {
    Handover hb;
    std::string why;
    ASSERT_TRUE(Handover::parse(block_with_text(offset, "DEMO"), hb, why)) << why;
    EXPECT_EQ(hb.get_text(item), "DEMO") << offset;
  }
}

TEST(Handover, UnknownBytesAndOldCharactersTravelUnchanged) {
  std::vector<uint8_t> in = block_with_text(0, "A;B;");
  // Each byte gets its own index as its value, so a shifted or cleared byte is noticed. The range
  // takes in help_topic at 50, which this test does not set and which must therefore come out as
  // it was read.
  for (size_t i = 0; i < kBlockSize; ++i)
    if (i >= 46 && i < 66) in[i] = static_cast<uint8_t>(i);  // bytes nobody here knows
  in.push_back('Z');                                         // another program's characters
  Handover hb;
  std::string why;
  ASSERT_TRUE(Handover::parse(in, hb, why)) << why;
  hb.set_text(Item::answer_queue, "B;");
  hb.set_int(Item::run_marker, 4000);
  const auto out = hb.serialize();
  ASSERT_GE(out.size(), in.size());
  for (size_t i = 46; i < 66; ++i) EXPECT_EQ(out[i], i);
  // This covers the old "A;B;" as well as the Z: the old text stays in place although answer_queue
  // no longer points to it.
  for (size_t i = kBlockSize; i < in.size(); ++i) EXPECT_EQ(out[i], in[i]) << i;
  // The changed text goes after the old characters and its item points there.
  EXPECT_EQ(out[0] | (out[1] << 8), static_cast<int>(in.size()));
  // The length follows the position in the item, here 2 for "B;".
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(std::string(out.end() - 2, out.end()), "B;");
  Handover back;
  ASSERT_TRUE(Handover::parse(out, back, why)) << why;
  EXPECT_EQ(back.get_text(Item::answer_queue), "B;");
  EXPECT_EQ(back.get_int(Item::run_marker), 4000);
}

// Setting the text that an item already holds must not append a second copy, or the block would
// grow although nothing changed.
TEST(Handover, AnUnchangedTextIsNotRewritten) {
  Handover hb;
  std::string why;
  const auto in = block_with_text(84, "DEMO");
  ASSERT_TRUE(Handover::parse(in, hb, why));
  hb.set_text(Item::image_name, "DEMO");
  EXPECT_EQ(hb.serialize(), in);
}

// The colour words as the programs take them on their command lines, and
// where they stand in the block.
TEST(Handover, ColoursParsedAndKeptInTheirWords) {
  // Exactly five numbers from 0 to 15 pass, separated by commas alone; an empty part, a blank or a
  // sixth number refuses the whole text.
  const std::pair<const char*, bool> cases[] = {
      {"0,15,14,4,3", true},    {"1,7,15,12,14", true},
      {"1,7,15,12", false},     {"1,7,15,12,14,1", false},
      {"1,7,16,12,14", false},  {"1,7,-1,12,14", false},
      {"1,7,,12,14", false},    {"1,7,a,12,14", false},
      {"1, 7,15,12,14", false}, {"", false},
  };
  for (const auto& [text, ok] : cases) {
    Colours c;
    EXPECT_EQ(parse_colours(text, c), ok) << text;
  }
  Colours c;
  ASSERT_TRUE(parse_colours("0,15,14,4,3", c));
  EXPECT_EQ(c, (Colours{0, 15, 14, 4, 3}));
  Handover hb;
  set_colours(hb, c);
  // The second number is the text colour and the fifth the prompt colour, so "0,15,14,4,3" puts 15
  // and 3 into those items.
  EXPECT_EQ(hb.get_int(Item::text_colour), 15);
  EXPECT_EQ(hb.get_int(Item::prompt_colour), 3);
  EXPECT_EQ(get_colours(hb), c);
}

TEST(Handover, RefusesShortBlocksAndTextsOutsideTheFile) {
  Handover hb;
  std::string why;
  EXPECT_FALSE(Handover::parse(std::vector<uint8_t>(95, 0), hb, why));
  EXPECT_NE(why.find("shorter"), std::string::npos);
  auto b = block_with_text(84, "DEMO");
  // The item still claims four characters while only three are left, so its end lies one byte past
  // the data.
  b.pop_back();
  EXPECT_FALSE(Handover::parse(b, hb, why));
  EXPECT_NE(why.find("outside"), std::string::npos);
}

// Gives each test a fresh directory, removed afterwards with all it holds. The block file itself
// is not created, so a test can start with it missing.
class BlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/blockXXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ / "qf.blk";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_, path_;
};

// A block as qf hands it over, written to p and read back.
Handover written_block(const std::filesystem::path& p) {
  // The checks here are EXPECT because a failing ASSERT returns without a value, which does not
  // compile in a function that has a result.
  Handover hb;
  hb.set_text(Item::image_name, "DEMO");
  hb.set_int(Item::image_mode, 3);
  std::string why;
  EXPECT_TRUE(write_block_file(p, hb, why)) << why;
  Handover back;
  EXPECT_TRUE(read_block_file(p, back, why)) << why;
  return back;
}

TEST_F(BlockFile, RoundTripThroughTheFile) {
  const Handover back = written_block(path_);
  EXPECT_EQ(back.get_text(Item::image_name), "DEMO");
  EXPECT_EQ(back.get_int(Item::image_mode), 3);
}

TEST_F(BlockFile, MissingOrBadFilesAreRefusedAndLeftAlone) {
  Handover hb;
  std::string why;
  EXPECT_FALSE(read_block_file(path_, hb, why));
  EXPECT_NE(why.find(path_.string()), std::string::npos);
  // A failed read must not create the file it was looking for.
  EXPECT_FALSE(std::filesystem::exists(path_));
  { std::ofstream(path_, std::ios::binary) << "short"; }
  EXPECT_FALSE(read_block_file(path_, hb, why));
  EXPECT_EQ(std::filesystem::file_size(path_), 5u);
}

// Reads the raw bytes without parsing, for comparison with serialize or with an earlier state. A
// file that cannot be opened gives an empty vector.
std::vector<uint8_t> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Anything but a regular file is refused at once, never read from or
// waited on, with the words a missing file gets.
TEST_F(BlockFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::filesystem::path fifo = dir_ / "fifo", dir = dir_ / "dir", loop = dir_ / "loop";
  // Nobody opens the writing end, so an ordinary blocking open for reading would wait here and
  // hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir);
  std::filesystem::create_symlink(loop, loop);
  struct Case {
    const char* what;
    std::filesystem::path path;
  } cases[] = {{"directory", dir}, {"FIFO", fifo}, {"device", "/dev/null"}, {"link loop", loop}};
  for (const auto& [what, path] : cases) {
    Handover hb;
    std::string why;
    EXPECT_FALSE(read_block_file(path, hb, why)) << what;
    // rfind with position 0 matches only at the start of the text; what follows the path is the
    // system's reason and differs from case to case.
    EXPECT_EQ(why.rfind("cannot read block file " + path.string(), 0), 0u) << what << ": " << why;
  }
}

// No text item reaches past 0xFFFF + 0xFFFF bytes: a larger block file is
// refused as a damaged one is, from its size alone, with a bounded prefix
// read at most and no memory to speak of taken; one of that size is read.
TEST_F(BlockFile, ALargerFileThanTheItemsCanReachIsRefusedUnread) {
  // Writes a block of zeros, whose text items are all empty, and then stretches the file to n
  // bytes, so nothing but the size can be the reason for a refusal.
  const auto sized = [this](size_t n) {
    { std::ofstream(path_, std::ios::binary) << std::string(kBlockSize, '\0'); }
    std::filesystem::resize_file(path_, n);  // sparse past the block
  };
  Handover hb;
  std::string why;
  sized(kMaxBlockFileBytes);
  EXPECT_TRUE(read_block_file(path_, hb, why)) << why;
  // The first size is one byte past the limit. The second, 256 MiB, is the one that would break
  // the bounds below if the file were read whole.
  for (const size_t n : {kMaxBlockFileBytes + 1, size_t{256} << 20}) {
    sized(n);
    // Created after the file is in place, so that preparing the file does not count.
    const test_support::IoMeter meter;
    EXPECT_FALSE(read_block_file(path_, hb, why)) << n;
    EXPECT_EQ(why.rfind(path_.string() + ": block file is larger than", 0), 0u) << why;
    EXPECT_LT(meter.read(), size_t{1} << 20) << n;
    EXPECT_LT(meter.grown(), size_t{16} << 20) << n;
  }
}

TEST_F(BlockFile, AnUnreadableFileIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  { std::ofstream(path_, std::ios::binary) << std::string(96, '\0'); }
  // Mode 0 takes the read permission from the owner too, so the open fails with the system's text
  // for that, which the message must carry.
  chmod(path_.c_str(), 0);
  Handover hb;
  std::string why;
  EXPECT_FALSE(read_block_file(path_, hb, why));
  EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
}

// The block file on a small disk of its own.
class SmallDisk : public test_support::SmallDisk {
 protected:
  void SetUp() override {
    // The base class has to prepare dir_ before the path is built from it.
    test_support::SmallDisk::SetUp();
    path_ = dir_ / "qf.blk";
  }
  std::filesystem::path path_;
};

// With no room for a new file, the write has to go over the existing one. Only integers change, so
// the block keeps its length and needs no further space.
TEST_F(SmallDisk, AFullDiskGetsTheBlockRewrittenInPlace) {
  Handover hb = written_block(path_);
  fill();
  hb.set_int(Item::run_marker, 4000);
  hb.set_int(Item::quit_code, -14);
  std::string why;
  ASSERT_TRUE(write_block_file(path_, hb, why)) << why;
  EXPECT_EQ(file_bytes(path_), hb.serialize());
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries += e.exists();
  // One entry is the block file, so a temporary file left behind would raise the count to three.
  EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

TEST_F(SmallDisk, ADiskThatTakesNothingLeavesTheOldBlockWhole) {
  Handover hb = written_block(path_);
  const std::vector<uint8_t> before = file_bytes(path_);
  read_only();
  hb.set_int(Item::quit_code, -14);
  // A longer name changes the length of the block as well, so even a partly done write would show
  // in the comparison.
  hb.set_text(Item::image_name, "A LONGER NAME THAN BEFORE");
  std::string why;
  EXPECT_FALSE(write_block_file(path_, hb, why));
  EXPECT_EQ(why, "cannot write block file " + path_.string() + ": Read-only file system");
  EXPECT_EQ(file_bytes(path_), before);
}

}  // namespace
}  // namespace core
