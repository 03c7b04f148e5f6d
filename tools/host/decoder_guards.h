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

#include <cstdio>
#include <string>

// Whether the open file's header may be read for the picture's size (its tables and numbers are
// sound); false with the reason when not. Leaves the file at its start either way.
bool HeaderSafeToRead(FILE* file, std::string* reason);

// Whether the open file may be decoded: its header is sound and the file holds all the pixels it
// promises. Leaves the file at its start either way.
bool SafeToDecode(FILE* file, std::string* reason);
