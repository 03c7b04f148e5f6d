// decoder_guards.h: what a picture file must pass before stb's decoder is let near it.
//
// The stb release the host is built with trusts two things a file may lie about:
// - the code counts of a JPEG's Huffman tables: more than 256 codes in one table run past the
//   tables it builds, in memory that belongs to other things;
// - the numbers and the length of a PNM (P5, P6): a file that ends before its pixels do decodes
//   "successfully", the missing pixels being whatever the memory held, and a number too long for
//   an int overflows it.
// Files of other kinds, and files that pass, are left for the decoder to judge. The checks look
// at the bytes the decoder is given from memory, from the first byte on, as the decoder does.
#pragma once

#include <cstddef>
#include <string>

// Whether the decoder may read the picture's size from these bytes (the start of a file, or all
// of it): its tables and numbers are sound. false with the reason when not.
bool HeaderSafeToRead(const unsigned char* data, std::size_t size, std::string* reason);

// Whether the decoder may decode the whole file in these bytes: its header is sound and the file
// holds all the pixels it promises.
bool SafeToDecode(const unsigned char* data, std::size_t size, std::string* reason);
