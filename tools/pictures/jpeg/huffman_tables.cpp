// huffman_tables.cpp: the kept-block output's symbols counted and its Huffman tables made from
// them (see huffman_tables.h).
#include "pictures/jpeg/huffman_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The zigzag order in which a block's coefficients are coded: the natural (row by row) index of
// each.
constexpr unsigned char kZigzag[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The bits a value's magnitude takes: its Huffman category.
int Category(int value) {
    unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// Where each coefficient (by its natural index) comes in the zigzag order.
struct ZigzagPlaces {
    unsigned char of[DCTSIZE2];
    constexpr ZigzagPlaces() : of() {
        for (int k = 0; k < DCTSIZE2; ++k)
            of[kZigzag[k]] = static_cast<unsigned char>(k);
    }
};
constexpr ZigzagPlaces kZigzagPlaces;

// The AC symbols of a block as the encoder codes them: (zero run, size) pairs, a run of sixteen
// zeros, the end of the block. Most of a block's coefficients are zero, so the nonzero ones are
// found as bits, put in zigzag order, and the runs are the gaps between them.
void CountAc(const JCOEF* block, long* ac) {
    std::uint64_t natural = 0;
    for (int i = 1; i < DCTSIZE2; ++i)
        natural |= std::uint64_t(block[i] != 0) << i;
    std::uint64_t zigzag = 0;
    for (; natural != 0; natural &= natural - 1)
        zigzag |= std::uint64_t(1) << kZigzagPlaces.of[__builtin_ctzll(natural)];
    int last = 0;
    for (; zigzag != 0; zigzag &= zigzag - 1) {
        int k = __builtin_ctzll(zigzag);
        int run = k - last - 1;
        for (; run > 15; run -= 16)
            ++ac[0xF0];
        ++ac[(run << 4) | Category(block[kZigzag[k]])];
        last = k;
    }
    if (last < DCTSIZE2 - 1) ++ac[0x00];
}

// A Huffman table of code lengths at most 16 for symbols of these counts is made as the JPEG
// standard's informative annex makes one: code lengths by repeatedly joining the two least
// frequent trees, lengths over 16 then moved up the tree two codes at a time, one code point kept
// back so that no code is all one bits. These are its steps, over one record.
constexpr int kReserved = 256;  // the symbol that stands for the code point kept back
constexpr int kLongestCode = 16;

struct CodeTree {
    long frequency[kReserved + 1];  // of the tree a symbol heads; 0 once joined to another
    int length[kReserved + 1];      // each symbol's code length so far
    int next[kReserved + 1];        // the next symbol of the same tree; -1 at its end
    // How many codes of each length; a tree of 257 leaves is at most 256 deep.
    int bits[kReserved + 1];
};

// Every counted symbol a tree of its own, and the reserved one. false when no symbol is counted.
bool PlantTrees(const long* counts, CodeTree* tree) {
    bool any = false;
    for (int s = 0; s < 256; ++s) {
        tree->frequency[s] = counts[s];
        any = any || counts[s] != 0;
    }
    if (!any) return false;
    tree->frequency[kReserved] = 1;
    for (int s = 0; s <= kReserved; ++s) {
        tree->length[s] = 0;
        tree->next[s] = -1;
    }
    return true;
}

// Joins the two least frequent trees until one is left.
void JoinTrees(CodeTree* tree) {
    long* frequency = tree->frequency;
    int* length = tree->length;
    int* next = tree->next;
    for (;;) {
        // The least frequent tree and the next: among equals, the one of the higher symbol.
        int least = -1, second = -1;
        for (int s = 0; s <= kReserved; ++s) {
            if (frequency[s] == 0) continue;
            if (least < 0 || frequency[s] <= frequency[least]) {
                second = least;
                least = s;
            } else if (second < 0 || frequency[s] <= frequency[second]) {
                second = s;
            }
        }
        if (second < 0) break;
        // The two trees' symbols are chained through next; each gets one bit longer.
        frequency[least] += frequency[second];
        frequency[second] = 0;
        int s = least;
        for (;;) {
            ++length[s];
            if (next[s] < 0) break;
            s = next[s];
        }
        next[s] = second;
        for (s = second; s >= 0; s = next[s])
            ++length[s];
    }
}

// Counts the codes of each length, moves those over 16 up the tree and keeps the longest code
// point back.
void LimitLengths(CodeTree* tree) {
    int* bits = tree->bits;
    std::memset(bits, 0, sizeof tree->bits);
    for (int s = 0; s <= kReserved; ++s)
        if (tree->length[s] > 0) ++bits[tree->length[s]];
    for (int i = kReserved; i > kLongestCode; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    int longest = kLongestCode;
    while (bits[longest] == 0)
        --longest;
    --bits[longest];  // the code point kept back
}

// The table's counts of codes by length and its symbols, shortest codes first.
void FillTable(const CodeTree& tree, JHUFF_TBL* table) {
    std::memset(table->bits, 0, sizeof table->bits);
    for (int i = 1; i <= kLongestCode; ++i)
        table->bits[i] = static_cast<UINT8>(tree.bits[i]);
    int at = 0;
    for (int size = 1; size <= kReserved; ++size)
        for (int s = 0; s < 256; ++s)
            if (tree.length[s] == size) table->huffval[at++] = static_cast<UINT8>(s);
    table->sent_table = FALSE;
}

// The table for symbols of these counts; false when no symbol is counted.
bool MakeTable(const long* counts, JHUFF_TBL* table) {
    CodeTree tree;
    if (!PlantTrees(counts, &tree)) return false;
    JoinTrees(&tree);
    LimitLengths(&tree);
    FillTable(tree, table);
    return true;
}

}  // namespace

// Counts a band's symbols in the order the encoder codes its MCUs. Each band starts a restart
// interval, so the DC predictions start again from 0. Blocks that pad a partial MCU at the right
// or bottom edge repeat the DC before them (a difference of 0) and end at once.
void CountBandSymbols(const ScanLayout& layout, int band, SymbolCounts* counts) {
    std::memset(counts, 0, sizeof *counts);
    int previous[MAX_COMPONENTS] = {};
    int first = band * layout.bandRows;
    int last = std::min(layout.mcuRows, first + layout.bandRows);
    for (int my = first; my < last; ++my) {
        for (int mx = 0; mx < layout.mcusPerRow; ++mx) {
            for (int c = 0; c < layout.components; ++c) {
                long* dc = counts->dc[layout.table[c]];
                long* ac = counts->ac[layout.table[c]];
                for (int yi = 0; yi < layout.v[c]; ++yi) {
                    int by = my * layout.v[c] + yi;
                    for (int xi = 0; xi < layout.h[c]; ++xi) {
                        int bx = mx * layout.h[c] + xi;
                        if (by >= layout.heightInBlocks[c] || bx >= layout.widthInBlocks[c]) {
                            ++dc[0];
                            ++ac[0x00];
                            continue;
                        }
                        const JCOEF* block = layout.rows[c][by][bx];
                        ++dc[Category(block[0] - previous[c])];
                        previous[c] = block[0];
                        CountAc(block, ac);
                    }
                }
            }
        }
    }
}

void MakeHuffmanTables(const std::vector<SymbolCounts>& bands, HuffmanTables* tables) {
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
        long dc[256] = {}, ac[256] = {};
        for (const SymbolCounts& band : bands) {
            for (int s = 0; s < 256; ++s) {
                dc[s] += band.dc[n][s];
                ac[s] += band.ac[n][s];
            }
        }
        tables->hasDc[n] = MakeTable(dc, &tables->dc[n]);
        tables->hasAc[n] = MakeTable(ac, &tables->ac[n]);
    }
}
