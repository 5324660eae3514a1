#include "core/handover.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace core {
namespace {

struct IntItem {
  Item item;
  size_t offset;
};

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
    hb.set_int(item, -15);  // 0xFFF1
    const auto bytes = hb.serialize();
    ASSERT_EQ(bytes.size(), kBlockSize);
    EXPECT_EQ(bytes[offset], 0xF1) << offset;
    EXPECT_EQ(bytes[offset + 1], 0xFF) << offset;
    for (size_t i = 0; i < kBlockSize; ++i)
      if (i != offset && i != offset + 1) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
      }
  }
}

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
  for (size_t i = kBlockSize; i < in.size(); ++i) EXPECT_EQ(out[i], in[i]) << i;
  // The changed text goes after the old characters and its item points there.
  EXPECT_EQ(out[0] | (out[1] << 8), static_cast<int>(in.size()));
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(std::string(out.end() - 2, out.end()), "B;");
  Handover back;
  ASSERT_TRUE(Handover::parse(out, back, why)) << why;
  EXPECT_EQ(back.get_text(Item::answer_queue), "B;");
  EXPECT_EQ(back.get_int(Item::run_marker), 4000);
}

TEST(Handover, AnUnchangedTextIsNotRewritten) {
  Handover hb;
  std::string why;
  const auto in = block_with_text(84, "DEMO");
  ASSERT_TRUE(Handover::parse(in, hb, why));
  hb.set_text(Item::image_name, "DEMO");
  EXPECT_EQ(hb.serialize(), in);
}

TEST(Handover, RefusesShortBlocksAndTextsOutsideTheFile) {
  Handover hb;
  std::string why;
  EXPECT_FALSE(Handover::parse(std::vector<uint8_t>(95, 0), hb, why));
  EXPECT_NE(why.find("shorter"), std::string::npos);
  auto b = block_with_text(84, "DEMO");
  b.pop_back();
  EXPECT_FALSE(Handover::parse(b, hb, why));
  EXPECT_NE(why.find("outside"), std::string::npos);
}

class BlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/blockXXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ / "qf.blk";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_, path_;
};

TEST_F(BlockFile, RoundTripThroughTheFile) {
  Handover hb;
  hb.set_text(Item::image_name, "DEMO");
  hb.set_int(Item::image_mode, 3);
  std::string why;
  ASSERT_TRUE(write_block_file(path_, hb, why)) << why;
  Handover back;
  ASSERT_TRUE(read_block_file(path_, back, why)) << why;
  EXPECT_EQ(back.get_text(Item::image_name), "DEMO");
  EXPECT_EQ(back.get_int(Item::image_mode), 3);
}

TEST_F(BlockFile, MissingOrBadFilesAreRefusedAndLeftAlone) {
  Handover hb;
  std::string why;
  EXPECT_FALSE(read_block_file(path_, hb, why));
  EXPECT_NE(why.find(path_.string()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path_));
  { std::ofstream(path_, std::ios::binary) << "short"; }
  EXPECT_FALSE(read_block_file(path_, hb, why));
  EXPECT_EQ(std::filesystem::file_size(path_), 5u);
}

}  // namespace
}  // namespace core
