/*
 * Checks the menu's values on each way they travel: through a serialized block and back, through
 * the command line, and into the words describe gives for a run. sample() supplies a valid set of
 * values that the block and validation tests start from, and most tests walk a table of cases with
 * fresh objects for each row. The block tests look at raw bytes as well as at the round trip,
 * because an error made alike in to_block and from_block would cancel out there. The exact wording
 * of messages is part of what is checked.
 */
#include "qf/qf_model.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using core::Item;

// The numbers and texts differ from the defaults of MenuValues, so one that is dropped on the way
// shows up in a comparison. The five colours differ from one another, so two that change places
// show up too.
MenuValues sample() {
  MenuValues v;
  v.image_name = "DEMO";
  v.image_mode = 3;
  v.function_code = 2;
  v.image_number = 6;
  v.colours = {0, 15, 14, 4, 11};
  v.printer_device = "LPT2:";
  v.data_path = "C:\\DATA";
  v.home_path = "C:\\XELO";
  v.menu_options = 12345;
  v.answer_queue = "Y;N;\x82";  // a code page 437 byte travels as it is
  return v;
}

// Reads a word low byte first: F2 FF gives 0xFFF2, which is -14 once cast to int16_t. The caller
// must make sure that off + 1 lies inside the block.
uint16_t u16(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<uint16_t>(b[off] | b[off + 1] << 8);
}

TEST(QfBlock, EveryItemTheDesignerReadsSurvivesTheFile) {
  core::Handover hb;
  to_block(sample(), hb);
  // A separate block takes the parsed bytes, so nothing can survive by simply staying in hb.
  core::Handover back;
  std::string why;
  ASSERT_TRUE(core::Handover::parse(hb.serialize(), back, why)) << why;
  EXPECT_EQ(from_block(back), sample());
}

TEST(QfBlock, ItemsStandAtTheirOffsetsAndTextsAfterTheBlock) {
  core::Handover hb;
  to_block(sample(), hb);
  const auto b = hb.serialize();
  // The colours do not stand in the order of the struct: the second value of sample(), 15, is at
  // offset 30, behind the third and fourth at 24 and 26.
  struct {
    size_t off;
    int16_t v;
  } ints[] = {{4, 12345}, {22, 0}, {24, 14}, {26, 4}, {30, 15},
              {36, 11},   {42, 3}, {44, 2},  {92, 6}};
  for (const auto& [off, v] : ints) EXPECT_EQ(static_cast<int16_t>(u16(b, off)), v) << off;
  // Each text has two words in the block, its start counted from the beginning of the bytes and,
  // two bytes further on, its length. For DEMO the word at 84 gives the start and the one at 86
  // holds 4.
  struct {
    size_t off;
    std::string text;
  } texts[] = {{0, "Y;N;\x82"}, {10, "C:\\DATA"}, {14, "C:\\XELO"}, {18, "LPT2:"}, {84, "DEMO"}};
  for (const auto& [off, text] : texts) {
    const size_t start = u16(b, off), count = u16(b, off + 2);
    // Both bounds must hold before the string is built, since iterators past the end of b would be
    // undefined behaviour; hence ASSERT and not EXPECT.
    ASSERT_GE(start, core::kBlockSize) << off;
    ASSERT_LE(start + count, b.size()) << off;
    EXPECT_EQ(std::string(b.begin() + start, b.begin() + start + count), text) << off;
  }
}

TEST(QfBlock, HandingInResetsTheAnswerItemsAndKeepsUnknownBytes) {
  std::vector<uint8_t> raw(core::kBlockSize, 0);
  raw[6] = 0xAB;  // an item of some other program
  raw[70] = 0xCD;
  // Low byte first, A0 0F is 0x0FA0, or 4000. The negative codes are two's complement: 0xFFF2 is
  // -14, 0xFFF1 is -15 and 0xFFFC is -4.
  raw[40] = 0xA0, raw[41] = 0x0F;  // run_marker 4000 from an earlier run
  raw[66] = 0xF2, raw[67] = 0xFF;  // quit_code -14
  raw[68] = 0xF1, raw[69] = 0xFF;  // quit_code_2 -15
  raw[50] = 0xFC, raw[51] = 0xFF;  // help_topic -4
  core::Handover hb;
  std::string why;
  ASSERT_TRUE(core::Handover::parse(raw, hb, why)) << why;
  to_block(sample(), hb);
  const auto b = hb.serialize();
  EXPECT_EQ(b[6], 0xAB);
  EXPECT_EQ(b[70], 0xCD);
  // Left in place, the old 4000 and -14 would read as a saved image although the new run had not
  // answered yet.
  for (size_t off : {40, 50, 66, 68}) EXPECT_EQ(u16(b, off), 0) << off;
  EXPECT_EQ(outcome_of(hb), Outcome::Other);  // handed in, no answer yet
}

// The words for each answer, and with work kept in DEMO.SAV: that tells of
// a run ended from outside only where the block was never written back, and
// says what became of the work; a run that answered keeps its own words.
TEST(QfOutcome, TheCodesTellWhatHappened) {
  // An empty string stands for the same words, while a null pointer in the table means that
  // describe returns no lines at all. The two must not be mixed up, as the checks below treat them
  // differently.
  constexpr const char* kSame = "";
  const std::string outside = "The designer was ended from outside; its work ";
  // The row with handed_in false and the codes 4000, -14 and -15 shows that a saving run is
  // recognised by its codes even when the block lacks the started mark.
  struct Case {
    bool handed_in;
    int16_t run_marker, quit_code, quit_code_2;
    Outcome want;
    const char* words;
    const char* kept_words;  // kSame: the words as without kept work
  } cases[] = {
      {false, 0, 0, 0, Outcome::NotStarted, nullptr, nullptr},
      {true, 4000, -14, 0, Outcome::Saved, "The image was saved.", kSame},
      {true, 4000, -14, -15, Outcome::Saved, "The image was saved.", kSame},
      {false, 4000, -14, -15, Outcome::Saved, "The image was saved.", kSame},
      {true, 0, -14, -15, Outcome::LeftUnsaved, "The designer was left without saving.", kSame},
      {true, 4000, 0, 0, Outcome::Fatal,
       "The designer ended after a fatal error (the quit codes were not set).", kSame},
      {true, 0, 0, 0, Outcome::Other, "The designer ended without a known result.",
       "The designer was ended from outside; its work was kept in DEMO.SAV."},
      {true, 0, 0, -15, Outcome::Other, "The designer ended without a known result.", kSame},
      {true, 123, -14, 0, Outcome::Other, "The designer ended without a known result.", kSame},
  };
  struct Fate {
    KeptFate fate;
    std::string words;  // in place of kept_words
  } fates[] = {{KeptFate::Kept, ""},
               {KeptFate::Used, outside + "in DEMO.SAV is now DEMO.IMG."},
               {KeptFate::Removed, outside + "in DEMO.SAV was removed."}};
  for (const auto& c : cases) {
    core::Handover hb;
    if (c.handed_in) to_block(sample(), hb);
    // The codes are set after to_block, which would otherwise reset them to 0.
    hb.set_int(Item::run_marker, c.run_marker);
    hb.set_int(Item::quit_code, c.quit_code);
    hb.set_int(Item::quit_code_2, c.quit_code_2);
    SCOPED_TRACE(testing::Message() << c.run_marker << " " << c.quit_code << " " << c.quit_code_2);
    EXPECT_EQ(outcome_of(hb), c.want);
    // True for one row alone: handed in, with all three codes still 0. A lone quit_code_2 of -15
    // is already enough to show that the designer wrote the block.
    EXPECT_EQ(unanswered(hb), c.kept_words != nullptr && std::string(c.kept_words) != kSame);
    // Each row is described six times, without and with kept work and for each of the three fates.
    // An empty name must make the fate irrelevant.
    for (const std::string kept : {"", "DEMO.SAV"})
      for (const Fate& f : fates) {
        const auto lines = describe(hb, RunNotes{{kept, "DEMO.IMG", f.fate}, {}, {}, {}, {}});
        // This has to come before kept_words is used below, because building a std::string from a
        // null pointer is undefined behaviour.
        if (!c.words) {
          EXPECT_TRUE(lines.empty());
          continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        // The run keeps its own words when nothing was kept or when it answered. For example, 4000
        // and -14 with DEMO.SAV present still gives "The image was saved.", whatever the fate.
        const bool own = kept.empty() || std::string(c.kept_words) == kSame;
        const std::string told = f.words.empty() ? c.kept_words : f.words;
        EXPECT_EQ(lines[0], own ? c.words : told) << kept;
        EXPECT_EQ(lines[1], "run_marker " + std::to_string(c.run_marker) + "  quit_code " +
                                std::to_string(c.quit_code) + "  quit_code_2 " +
                                std::to_string(c.quit_code_2));
      }
  }
}

TEST(QfValidate, RefusesWhatTheDesignerCannotTake) {
  // Each change spoils a single value of a valid sample, so the message can only come from that
  // value. The first row changes nothing and shows that sample() itself passes. Lengths and
  // numbers sit just past their limits: 65 characters against 64, 2001 against 2000, image number
  // 7 against 6.
  struct Case {
    void (*change)(MenuValues&);
    std::string want;  // "" valid
  } cases[] = {
      {[](MenuValues&) {}, ""},
      {[](MenuValues& v) { v.image_name.clear(); }, "Image name must not be empty"},
      {[](MenuValues& v) { v.image_name = "A\tB"; }, "Image name holds a control character"},
      {[](MenuValues& v) { v.image_name = std::string(65, 'A'); }, "Image name is longer than 64"},
      {[](MenuValues& v) { v.image_mode = 0; }, "Image mode must be 1 to 3"},
      {[](MenuValues& v) { v.function_code = 4; }, "Function must be 1 to 3"},
      {[](MenuValues& v) { v.image_number = 7; }, "Image number must be 1 to 6"},
      {[](MenuValues& v) { v.colours.prompt = 16; }, "Prompt colour must be 0 to 15"},
      {[](MenuValues& v) { v.menu_options = -1; }, "Menu options must be 0 to 32767"},
      {[](MenuValues& v) { v.answer_queue = std::string(2001, 'Y'); },
       "Answer queue is longer than 2000"},
  };
  for (const auto& c : cases) {
    MenuValues v = sample();
    c.change(v);
    EXPECT_EQ(validate(v), c.want);
  }
}

TEST(QfArgs, ParsesTheCommandLine) {
  Options o;
  std::string why;
  ASSERT_TRUE(
      parse_args({"--image",   "DEMO",  "--mode",         "3",   "--function",  "2",
                  "--number",  "4",     "--queue",        "Y;N", "--data-path", "C:\\D",
                  "--printer", "COM1:", "--menu-options", "21",  "--colours",   "0,7,15,4,14",
                  "--block",   "x.blk", "--run"},
                 o, why))
      << why;
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_EQ(o.block, "x.blk");
  // The options are laid over default values, not over sample(), so a value that was not given can
  // be seen to keep its default.
  MenuValues v;
  apply(o, v);
  EXPECT_EQ(v.image_name, "DEMO");
  EXPECT_EQ(v.image_mode, 3);
  EXPECT_EQ(v.function_code, 2);
  EXPECT_EQ(v.image_number, 4);
  EXPECT_EQ(v.answer_queue, "Y;N");
  EXPECT_EQ(v.data_path, "C:\\D");
  EXPECT_EQ(v.printer_device, "COM1:");
  EXPECT_EQ(v.menu_options, 21);
  EXPECT_EQ(v.colours, (Colours{0, 7, 15, 4, 14}));
  EXPECT_EQ(v.home_path, "C:\\");  // not given: the default stays
}

// A value after "=" or as the next argument, and any unambiguous prefix,
// give the same options; the message names the option as it was written.
TEST(QfArgs, LongOptionForms) {
  // The short forms are as short as they can safely be tested here: --mo fits --mode alone, while
  // --m would also fit --menu-options and is refused below.
  const std::vector<std::string> forms[] = {
      {"--image=DEMO", "--mode=3", "--number", "2"},
      {"--ima", "DEMO", "--mo=3", "--num=2"},
      {"--image", "DEMO", "--mode", "3", "--number=2"},
  };
  for (const auto& args : forms) {
    Options o;
    std::string why;
    ASSERT_TRUE(parse_args(args, o, why)) << args[0] << ": " << why;
    EXPECT_EQ(o.image_name, "DEMO") << args[0];
    EXPECT_EQ(o.image_mode, 3) << args[0];
    EXPECT_EQ(o.image_number, 2) << args[0];
  }
  // The message repeats the option as typed, so --mo stays --mo, but the part from "=" on is left
  // out of the name: --bogus=1 is reported as --bogus.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"--mode=9"}, "invalid value for --mode: 9"},
      {{"--mo", "9"}, "invalid value for --mo: 9"},
      {{"--number"}, "--number needs a value"},
      {{"--bogus=1"}, "unknown or ambiguous option: --bogus"},
      {{"--m=1"}, "unknown or ambiguous option: --m"},
      {{"-q"}, "unknown or ambiguous option: -q"},
      {{"--image", "X", "--replace"}, "--replace goes with --run (the menu asks instead)"},
  };
  for (const auto& b : bad) {
    Options o;
    std::string why;
    EXPECT_FALSE(parse_args(b.args, o, why)) << b.args[0];
    EXPECT_EQ(why, b.says);
  }
}

TEST(QfArgs, ActionsAndBlockFile) {
  // The rows leave out replace where it should stay false. After "--" an argument is a file name
  // whatever it looks like, so "--run" there becomes the block and the action remains Menu.
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::optional<std::string> block;
    bool replace = false;
  } cases[] = {
      {{}, Action::Menu, std::nullopt},
      {{"f.blk"}, Action::Menu, "f.blk"},
      {{"--show", "f.blk"}, Action::Show, "f.blk"},
      {{"--keytest"}, Action::KeyTest, std::nullopt},
      {{"--help"}, Action::Help, std::nullopt},
      {{"--image", "X", "f.blk"}, Action::Menu, "f.blk"},
      {{"f.blk", "--image", "X"}, Action::Menu, "f.blk"},
      {{"--version"}, Action::Version, std::nullopt},
      {{"-V"}, Action::Version, std::nullopt},
      {{"-h"}, Action::Help, std::nullopt},
      {{"--vers"}, Action::Version, std::nullopt},
      {{"--key"}, Action::KeyTest, std::nullopt},
      {{"--show=f.blk"}, Action::Show, "f.blk"},
      {{"--block=f.blk"}, Action::Menu, "f.blk"},
      {{"--", "-odd.blk"}, Action::Menu, "-odd.blk"},
      {{"--image", "X", "--", "--run"}, Action::Menu, "--run"},
      {{"--image", "X", "--run"}, Action::Run, std::nullopt},
      {{"--image", "X", "--run", "--replace"}, Action::Run, std::nullopt, true},
      {{"--image", "X", "--rep", "--ru"}, Action::Run, std::nullopt, true},
  };
  for (const auto& c : cases) {
    Options o;
    std::string why;
    ASSERT_TRUE(parse_args(c.args, o, why)) << why;
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.block, c.block);
    EXPECT_EQ(o.replace, c.replace);
  }
}

// Colour words the designer would only take by their low four bits are
// refused here, each with its name, from the menu or the command line.
TEST(QfValidate, ColoursOutsideTheRangeAreRefusedByName) {
  // Pointers to members let one loop spoil each colour in turn while the other four stay valid, so
  // the name in the message must belong to the slot that was changed.
  struct Slot {
    int Colours::*colour;
    const char* name;
  } slots[] = {{&Colours::background, "Background"},
               {&Colours::text, "Text"},
               {&Colours::highlight, "Highlight"},
               {&Colours::error, "Error"},
               {&Colours::prompt, "Prompt"}};
  for (const auto& [colour, name] : slots)
    for (int value : {-5, 16, 300}) {
      MenuValues v = sample();
      v.colours.*colour = value;
      EXPECT_EQ(validate(v), std::string(name) + " colour must be 0 to 15") << value;
    }
  // Here parse_args refuses the list itself, before apply could put it into any values. The bad
  // number stands first, second and last in turn, and the message quotes the whole list instead of
  // naming a colour.
  for (const char* arg : {"-5,7,15,12,14", "1,16,15,12,14", "1,7,15,12,300"}) {
    Options o;
    std::string why;
    EXPECT_FALSE(parse_args({"--colours", arg}, o, why)) << arg;
    EXPECT_EQ(why,
              std::string("invalid value for --colours: ") + arg + " (five colours, each 0 to 15)");
  }
}

// What the designer left in the environment comes first: an image another
// designer held (with the codes of its QUIT below), a block it could not
// write back (why, in place of codes it could not hand back), or a disk
// error that ended it with the codes of a save.
TEST(QfOutcome, WhatTheDesignerSaidBesidesTheBlock) {
  // Three blocks for the rows below: quit has the codes of a run left unsaved, disk adds 4000 and
  // so looks like a save, and handed_in carries no answer.
  core::Handover quit;
  to_block(sample(), quit);
  quit.set_int(Item::quit_code, -14);
  core::Handover disk = quit;
  disk.set_int(Item::run_marker, 4000);
  core::Handover handed_in;
  to_block(sample(), handed_in);
  // The line break in this reason, like the one and the tab in the image names below, must come
  // out as a space, because each text has a single screen row.
  const std::string why = "cannot write block file /x/qf.blk: No space left\non device";
  const std::string unhanded =
      "The designer could not hand its codes back: the block file was not written.";
  const std::string in_use = "The image DE MO was in use by another designer; nothing was changed.";
  // The third row sets two notes at once: the image in use supplies the words, and the failed
  // write supplies the detail line in place of the codes. In the disk row the codes alone would
  // say that the image was saved, so the note has to win over them.
  struct Case {
    const core::Handover* hb;
    std::optional<std::string> unhanded, in_use, disk_error, not_locked;
    std::string words, detail;
  } cases[] = {
      {&handed_in,
       why,
       {},
       {},
       {},
       unhanded,
       "cannot write block file /x/qf.blk: No space left on device"},
      {&quit, {}, "DE\nMO", {}, {}, in_use, "run_marker 0  quit_code -14  quit_code_2 0"},
      {&handed_in,
       why,
       "DE\tMO",
       {},
       {},
       in_use,
       "cannot write block file /x/qf.blk: No space left on device"},
      {&disk,
       {},
       {},
       "61",
       {},
       "The designer ended on a disk error (error 61); the image was not saved.",
       "run_marker 4000  quit_code -14  quit_code_2 0"},
      {&quit,
       {},
       {},
       {},
       "Permission\ndenied",
       "The image DEMO could not be locked (Permission denied); nothing was changed.",
       "run_marker 0  quit_code -14  quit_code_2 0"},
  };
  for (const auto& c : cases) {
    // Kept work is named in every row, even with handed_in, whose block is unanswered. The other
    // notes must still come before the words about a run ended from outside.
    const auto lines = describe(
        *c.hb,
        RunNotes{{"DEMO.SAV", "DEMO.IMG"}, c.unhanded, c.in_use, c.disk_error, c.not_locked});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.words);
    EXPECT_EQ(lines[1], c.detail);
  }
}

TEST(QfArgs, RefusesBadArguments) {
  // Some rows are wrong only as a whole: two actions together, two block files, or --run with no
  // image to start. In "--mode=" followed by "3" the empty value after "=" counts as given, so the
  // next argument does not fill it.
  const std::vector<std::string> bad[] = {
      {"--mode"},
      {"--mode", "4"},
      {"--mode", "1x"},
      {"--function", "0"},
      {"--number", "7"},
      {"--colours", "1,2,3,4"},
      {"--colours", "1,2,3,4,5,6"},
      {"--colours", "1,2,3,4,16"},
      {"--colours", "1,,3,4,5"},
      {"--menu-options", "40000"},
      {"--image", ""},
      {"--run"},  // nothing to start
      {"--show"},
      {"--run", "--keytest", "--image", "X"},
      {"--bogus"},
      {"a.blk", "b.blk"},
      {"--m", "3"},  // --mode or --menu-options
      {"--h"},       // --help or --home-path
      {"--run=1", "--image", "X"},
      {"--mode=", "3"},
      {"-x"},
      {"--image", "X", "--", "a.blk", "b.blk"},
      {"--help", "--version"},
  };
  for (const auto& args : bad) {
    Options o;
    std::string why;
    EXPECT_FALSE(parse_args(args, o, why)) << args[0];
    // Any reason will do here; the exact words of several refusals are compared in
    // LongOptionForms.
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace qf
