// An image file as xelo-img works on it: decoded from its bytes by the
// image codec, held as the image definition, encoded back by it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "imagedef/imagedef.h"

namespace xeloimg {

using imagedef::FieldDef;
using imagedef::ImageDef;

// What the codec made of a file.
struct Loaded {
  // The reads, where each began, and the error that stopped them.
  imagedef::Decoded decoded;
  // Once read: 20 lines of 80 characters a page, as many pages as the
  // line records fill.
  ImageDef image;
  int field_base = 0;  // fields of earlier images of the set

  bool read() const { return decoded.ok(); }
  int error() const { return decoded.error.code; }
};

// Decodes bytes as an image whose set has field_base fields before it (the
// table holds 256 in all).
Loaded load(std::string_view bytes, int field_base = 0);

// Whether bytes look like an image file at all: a page line ("*" and a
// digit) or an older file's line count in record 2. An empty file is not.
bool looks_like_image(std::string_view bytes);

// The file the designer's writer makes of the image.
std::string file_bytes(const ImageDef& img);

// The first record of the file that an import of its image writes
// otherwise, 0 when none; after the records, the last one.
int first_rewritten_record(std::string_view bytes, const Loaded& l);

// Code page 437 bytes as UTF-8 and back. Byte 0 is U+0000 and the control
// bytes are their graphic forms, so every byte comes back. from_utf8
// returns false at text that is not UTF-8 or a character outside the set.
std::string to_utf8(std::string_view cp437);
bool from_utf8(std::string_view utf8, std::string& cp437);

// Outside text for a message: control characters (C0, DEL, C1) and bytes
// that are not UTF-8 as escapes ("\x1b", "\u009b"), so that no name or value
// can drive the terminal the message is shown on.
std::string visible(std::string_view utf8);
// Code page 437 bytes in double quotes, made visible, cut with "»" past
// `width` characters.
std::string in_quotes(std::string_view cp437, size_t width = 80);

// The worksheet column as letters, "" for 0.
std::string sheet_letters(int col);

}  // namespace xeloimg
