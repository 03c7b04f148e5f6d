// decoder_guards.h: what a picture file must pass before stb's decoder is let near it.
//
// The stb release the host is built with trusts two things a file may lie about:
// - the code counts of a JPEG's Huffman tables: more than 256 codes in one table run past the
//   tables it builds, in memory that belongs to other things;
// - the numbers and the length of a PNM (P5, P6): a file that ends before its pixels do decodes
//   "successfully", the missing pixels being whatever the memory held, and a number too long for
//   an int overflows it.
// Files of other kinds, and files that pass, are left for the decoder to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the decoder may read the picture's size from the size bytes at data, which it is given
// as they are: their tables and numbers are sound. false with the reason when not.
bool HeaderSafeToRead(const unsigned char* data, std::size_t size, std::string* reason);

// Whether the decoder may decode a file of fileSize bytes whose first size bytes are at data: its
// header is sound and the file holds all the pixels it promises. A file that may be a JPEG (its
// first byte is 0xFF) must be given whole.
bool SafeToDecode(const unsigned char* data, std::size_t size, std::int64_t fileSize,
                  std::string* reason);
