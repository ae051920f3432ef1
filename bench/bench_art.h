// The art the output benchmarks show: made in memory, the same bytes on
// every run. Header only, as bench_support.h.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

inline constexpr char shades[4] = {'\xb0', '\xb1', '\xb2', '\xdb'};

// 64 plain bytes (no colour code, nothing the door changes): the head and
// tail the caller's side looks for.
inline std::string plainMark(char first) {
    std::string m(1, first);
    while (m.size() < 64) m += shades[m.size() % 4];
    return m;
}

// Screens of 24 rows of shaded blocks in changing colours, 79 columns each,
// with a colour sequence every eight columns; cut to exactly 1 MiB at the
// end of a screen and filled up with blocks.
inline std::string makeFewColourArt(size_t artSize) {
    std::string a = "\x1b[2J" + plainMark('\xdb');
    for (int screen = 0;; ++screen) {
        std::string s = "\x1b[2J";
        for (int row = 1; row <= 24; ++row) {
            s += "\x1b[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 79; ++col) {
                if (col % 8 == 0)
                    s += "\x1b[" + std::to_string((row + col / 8) % 2) + ";3" + std::to_string((row + col / 8) % 8) +
                         ";4" + std::to_string((screen + row) % 8) + "m";
                s += shades[(row + col + screen) % 4];
            }
        }
        s += "\x1b[0m";
        if (a.size() + s.size() + 64 > artSize) break;
        a += s;
    }
    a.append(artSize - 64 - a.size(), '\xdb');
    return a + plainMark('\xb0');
}

// Art as drawing programs save it: every row placed by a cursor position,
// then what rowOfUnits(r, row, unit) adds to it (`row` the next row's
// number, `unit` moved on over the units it adds), as many rows as fit;
// filled up with blocks to exactly artSize, a reset and the tail mark at
// the end.
template <class RowOfUnits>
inline std::string rowsOfArt(size_t artSize, RowOfUnits rowOfUnits) {
    std::string a = "\x1b[2J" + plainMark('\xdb');
    int row = 1, unit = 0;
    while (a.size() + 64 + 4 + 200 < artSize) {
        std::string r = "\x1b[" + std::to_string(row) + ";1H";
        row = row % 24 + 1;
        rowOfUnits(r, row, unit);
        if (a.size() + r.size() + 64 + 4 > artSize) break;
        a += r;
    }
    a.append(artSize - 64 - 4 - a.size(), '\xdb');
    return a + "\x1b[0m" + plainMark('\xb0');
}

// Colour-dense art: units of 11 bytes, each a colour sequence (a
// foreground, bold or not and a foreground, or a background and a
// foreground) and the CP437 blocks after it.
inline std::string makeColourDenseArt(size_t artSize) {
    return rowsOfArt(artSize, [](std::string& a, int row, int& unit) {
        for (int col = 0;;) {
            char seq[16];
            int n = 0;
            switch (unit % 3) {
            case 0: n = std::snprintf(seq, sizeof seq, "\x1b[3%dm", unit % 8); break;
            case 1: n = std::snprintf(seq, sizeof seq, "\x1b[%d;3%dm", unit % 2, (unit / 3) % 8); break;
            default: n = std::snprintf(seq, sizeof seq, "\x1b[4%d;3%dm", (unit / 3) % 8, (unit / 5) % 8); break;
            }
            const int blocks = 11 - n;
            if (col + blocks > 79) break;
            a.append(seq, static_cast<size_t>(n));
            for (int k = 0; k < blocks; ++k) a += shades[(row + col + k + unit) % 4];
            col += blocks;
            ++unit;
        }
    });
}

// Pipe-coded art: in every 40 bytes a pipe colour code ("|00".."|15", or a
// background "|16".."|23"), a colour sequence and the blocks after them;
// rows placed by cursor positioning at every 79 blocks.
inline std::string makePipeCodedArt(size_t artSize) {
    std::string a = "\x1b[2J" + plainMark('\xdb');
    int row = 1, col = 0, unit = 0;
    while (a.size() + 64 < artSize) {
        char codes[32];
        std::snprintf(codes, sizeof codes, "|%02d\x1b[%d;3%dm", unit % 3 == 0 ? 16 + unit % 4 : unit % 10, unit % 2,
                      unit % 8);
        std::string u = codes;
        while (u.size() < 40) {
            if (col == 79) {
                row = row % 24 + 1;
                col = 0;
                u += "\x1b[" + std::to_string(row) + ";1H";
                continue;
            }
            u += shades[(row + col + unit) % 4];
            ++col;
        }
        a += u;
        ++unit;
    }
    a.resize(artSize - 64 - 4);
    return a + "\x1b[0m" + plainMark('\xb0');
}

// Art whose colour changes are written in full, as many drawing programs
// save them: a reset, bold or not and both colours in every one (12
// bytes), four blocks after it.
inline std::string makeFullChangeArt(size_t artSize) {
    return rowsOfArt(artSize, [](std::string& a, int row, int& unit) {
        for (int col = 0; col + 4 <= 79; col += 4, ++unit) {
            char seq[16];
            std::snprintf(seq, sizeof seq, "\x1b[0;%d;3%d;4%dm", unit % 2, unit % 8, (unit / 8) % 8);
            a += seq;
            for (int k = 0; k < 4; ++k) a += shades[(row + col + k) % 4];
        }
    });
}

// The kinds of art above, 1 MiB each, made once: 0 colour-dense, 1
// few-colour, 2 pipe-coded, 3 every change in full.
inline const std::string& artOfKind(int kind) {
    constexpr size_t size = 1 << 20;
    static const std::string arts[] = {makeColourDenseArt(size), makeFewColourArt(size), makePipeCodedArt(size),
                                       makeFullChangeArt(size)};
    return arts[kind];
}

// The reference of the in-process benchmarks: a plain copy of the art in
// the pieces they hand it on in.
inline void copyInPieces(benchmark::State& state, const std::string& a, size_t piece) {
    static uint8_t out[64 * 1024];
    if (piece > sizeof out) piece = sizeof out;
    for (auto _ : state) {
        for (size_t done = 0; done < a.size(); done += piece) {
            std::memcpy(out, a.data() + done, a.size() - done < piece ? a.size() - done : piece);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

}  // namespace bench
