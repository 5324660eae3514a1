// The digest against the published test vectors, and fed in pieces that
// cross its blocks.
#include "records/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace records {
namespace {

TEST(Sha256, PublishedVectors) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha256_hex(c.in), c.out) << c.in.size() << " bytes";
}

TEST(Sha256, PiecesGiveTheWholesDigest) {
  // Lengths about the one block where the length no longer fits.
  for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    for (size_t cut : {size_t{1}, size_t{7}, size_t{64}}) {
      Sha256 s;
      for (size_t at = 0; at < n; at += cut) s.add(std::string_view(text).substr(at, cut));
      EXPECT_EQ(hex_digest(s.finish()), sha256_hex(text)) << n << " bytes by " << cut;
    }
  }
}

}  // namespace
}  // namespace records
