// UTF-8 both ways: every length, and the malformed forms refused.
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, EncodesAndDecodesEveryLength) {
  for (char32_t u : {U'A', U'\u00e9', U'\u2591', U'\u263a', U'\U0001F600', U'\U0010FFFF'}) {
    std::string s;
    console::append_utf8(s, u);
    size_t i = 0;
    char32_t back = 0;
    ASSERT_TRUE(console::next_utf8(s, i, back)) << static_cast<unsigned>(u);
    EXPECT_EQ(back, u);
    EXPECT_EQ(i, s.size());
  }
}

TEST(Utf8, RefusesMalformedSequences) {
  const char* bad[] = {
      "\x80",              // a continuation byte alone
      "\xC3",              // cut short
      "\xC3\x41",          // a continuation byte missing
      "\xC0\x80",          // an overlong NUL
      "\xE0\x80\xAF",      // an overlong '/'
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
  };
  for (const char* s : bad) {
    size_t i = 0;
    char32_t u = 0;
    EXPECT_FALSE(console::next_utf8(s, i, u)) << s;
    EXPECT_EQ(i, 0u);
  }
}

}  // namespace
