// picture_files.cpp: fixtures and decoding for the host suite.
#include "picture_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "support/test_files.h"

// The enum's numeric value is the index, so the entries must stay in the order of FileKind, and a
// new kind needs its string at the matching place.
const char* KindExtension(FileKind kind) {
    static const char* kExtensions[] = {"png", "jpg", "tif", "webp", "bmp",
                                        "tga", "gif", "ppm", "pgm",  "pam"};
    return kExtensions[static_cast<int>(kind)];
}

namespace {

// The programs a shell command starts: the first word of each of its pipeline's commands, where
// that word is a plain name (a quoted word is a path the test built). Quotes are followed, so a
// script given to `bash -c '...'` counts as one word.
std::vector<std::string> ProgramsOf(const std::string& command) {
    std::vector<std::string> programs;
    // Holds the quote character that is open, or 0 outside quotes. Only the same character closes
    // it, so a double quote inside single quotes is skipped like any other text.
    char quote = 0;
    // True while the next word would be a command's name. Separators set it again; a word, a quote
    // or a redirection clears it, so arguments are never taken for programs.
    bool atStart = true;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        // An ampersand right after > or < belongs to the redirection. Without this test the 1 of
        // "2>&1" would count as a program and be looked up.
        bool redirect = c == '&' && i > 0 && (command[i - 1] == '>' || command[i - 1] == '<');
        if ((c == '|' || c == ';' || c == '&') && !redirect) {  // "2>&1" runs nothing
            atStart = true;
        } else if (c == '\'' || c == '"') {
            quote = c;
            atStart = false;
        } else if (c == '<' || c == '>') {
            // A redirection at the start of a command clears the flag too, so the file name after
            // it is not reported as a missing tool.
            atStart = false;
        } else if (atStart && c != ' ') {
            size_t end = command.find_first_of(" <>|;&", i);
            // When no delimiter follows, npos goes straight to substr as the length and the word
            // runs to the end of the command.
            std::string word = command.substr(i, end == std::string::npos ? end : end - i);
            bool plain = std::all_of(word.begin(), word.end(), [](char w) {
                return std::isalnum(static_cast<unsigned char>(w)) || w == '-' || w == '_' ||
                       w == '.' || w == '+';
            });
            // A word with other characters, such as a slash, a dollar sign or an equals sign, is
            // not checked at all. This also lets Installed put the name into a shell command
            // without quoting it.
            if (plain) programs.push_back(word);
            atStart = false;
            // The loop's own ++i adds the last step: for "cp 'a'" the word is 2 long, i goes from
            // 0 to 1 here and then to 2, the space after it.
            i += word.size() - 1;
        }
    }
    return programs;
}

// The Debian package that gives an outside program the suite runs, for the message that says it
// is missing.
std::string PackageOf(const std::string& program) {
    // Whole names are tested before the prefixes below because they can overlap: tificc begins
    // with "tif" and would otherwise be put down to netpbm.
    if (program == "convert") return "imagemagick";
    if (program == "exiftool") return "libimage-exiftool-perl";
    if (program == "heif-enc" || program == "heif-convert") return "libheif-examples";
    if (program == "avifenc") return "libavif-bin";
    if (program == "cjxl" || program == "djxl") return "libjxl-tools";
    if (program == "jpgicc" || program == "tificc") return "liblcms2-utils";
    for (const char* prefix :
         {"pam", "pnm", "ppm", "pgm", "pbm", "png", "jpeg", "gif", "bmp", "tga", "tif"}) {
        // Matches on the beginning of the name, so pamtopng, pnmtojpeg, giftopnm and tgatoppm need
        // no entry of their own.
        if (program.compare(0, std::strlen(prefix), prefix) == 0) return "netpbm";
    }
    // An empty result means that no package is known; Shell then leaves the package out of its
    // message.
    return "";
}

// True when the shell finds the program; each program is looked up once.
bool Installed(const std::string& program) {
    // The answers last as long as the process, misses included, so a tool installed while the
    // suite runs is not noticed.
    static std::map<std::string, bool> known;
    auto found = known.find(program);
    if (found != known.end()) return found->second;
    // The shell's own "command -v" exits with 0 for whatever it could run by that name, built-in
    // commands included, and the redirections keep its output out of the test log.
    bool there = std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    known[program] = there;
    return there;
}

}  // namespace

// Returns true only when all the programs found in the command are installed and the shell exits
// with 0. For a pipeline the exit status is normally that of its last command.
bool Shell(const std::string& command) {
    // A missing tool fails the case that needs it, by name, before a redirect can leave an empty
    // file that the case would take for the tool's output.
    for (const std::string& program : ProgramsOf(command)) {
        if (Installed(program)) continue;
        std::string package = PackageOf(program);
        // ADD_FAILURE marks the test as failed but does not leave it, so the caller still gets
        // false and has to handle it.
        ADD_FAILURE() << "the outside tool `" << program << "` is not installed"
                      << (package.empty() ? "" : " (Debian package " + package + ")")
                      << "; not run: " << command;
        return false;
    }
    return std::system(command.c_str()) == 0;
}

void WriteNetpbm(const std::string& path, const Picture& picture) {
    // Filled 16-bit samples take precedence: they are what gets written, and the 8-bit pixels are
    // then ignored.
    bool wide = !picture.wide.empty();
    // Indexed by channel count, from 1 to 4; the empty first entry only keeps the index equal to
    // the count.
    static const char* kTypes[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    std::string header;
    int maxval = wide ? 65535 : 255;
    // P5 and P6 can hold only grey and RGB. With 2 or 4 channels the picture has alpha and needs
    // the P7 form, which names its depth and tuple type.
    if (picture.channels == 1 || picture.channels == 3) {
        header = std::string("P") + (picture.channels == 1 ? "5" : "6") + "\n" +
                 std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n" +
                 std::to_string(maxval) + "\n";
    } else {
        header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " +
                 std::to_string(picture.height) + "\nDEPTH " + std::to_string(picture.channels) +
                 "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + kTypes[picture.channels] +
                 "\nENDHDR\n";
    }
    std::vector<unsigned char> bytes(header.begin(), header.end());
    if (wide) {
        for (std::uint16_t v : picture.wide) {
            // Netpbm stores samples above maxval 255 in two bytes with the high byte first, so
            // 0x1234 is written as 0x12, 0x34 whatever the host's byte order.
            bytes.push_back(static_cast<unsigned char>(v >> 8));
            bytes.push_back(static_cast<unsigned char>(v & 255));
        }
    } else {
        bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
    }
    WriteFileBytes(path, bytes);
}

namespace {

// The colours reduced to 3-3-2 bits, so that a GIF holds them all.
Picture ToGifColours(const Picture& picture) {
    Picture out = picture;
    out.channels = 3;
    out.pixels.clear();
    // Eight levels of red, eight of green and four of blue give at most 256 colours, the size of a
    // GIF palette. Each level is spread back over 0 to 255: a red of 200 becomes level 6 and then
    // 6 * 255 / 7 = 218, while a blue of 200 becomes level 3 and then 255. Alpha is dropped.
    for (size_t p = 0; p < picture.pixels.size() / picture.channels; ++p) {
        const unsigned char* rgb = &picture.pixels[p * picture.channels];
        out.pixels.push_back(static_cast<unsigned char>((rgb[0] >> 5) * 255 / 7));
        out.pixels.push_back(static_cast<unsigned char>((rgb[1] >> 5) * 255 / 7));
        out.pixels.push_back(static_cast<unsigned char>((rgb[2] >> 6) * 255 / 3));
    }
    return out;
}

// P5, P6 and P7 as netpbm's tools write them, at maxval 255 or 65535.
bool ParseNetpbm(const std::vector<unsigned char>& bytes, Picture* picture) {
    // Only the first 512 bytes are copied for the header search; the samples are read from the
    // full byte vector.
    std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 512));
    int maxval = 0;
    size_t at = 0;
    if (text.compare(0, 2, "P7") == 0) {
        size_t end = text.find("ENDHDR\n");
        if (end == std::string::npos) return false;
        auto field = [&](const char* key) {
            size_t k = text.find(key);
            return k == std::string::npos ? -1 : std::atoi(text.c_str() + k + std::strlen(key));
        };
        picture->width = field("WIDTH ");
        picture->height = field("HEIGHT ");
        picture->channels = field("DEPTH ");
        maxval = field("MAXVAL ");
        // The marker with its newline is 7 characters long, so the samples start right after it.
        at = end + 7;
    } else if (text.compare(0, 2, "P4") == 0) {
        // A bitmap, as netpbm's tools write alpha masks: 1 (black) is transparent.
        int consumed = 0;
        // %n stores how many characters were read but does not count as a conversion, so two
        // numbers mean a result of 2.
        if (std::sscanf(text.c_str() + 2, "%d %d%n", &picture->width, &picture->height,
                        &consumed) != 2) {
            return false;
        }
        // Skips the two magic characters, the text that was scanned and the single whitespace that
        // ends the header. For "P4\n10 2\n" that is 2 + 5 + 1 = 8.
        at = 2 + consumed + 1;
        // Each row is padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
        size_t rowBytes = (size_t(picture->width) + 7) / 8;
        if (bytes.size() < at + rowBytes * picture->height) return false;
        picture->channels = 1;
        picture->pixels.clear();
        picture->wide.clear();
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                // The leftmost pixel is the highest bit. For x = 9 this reads the row's second
                // byte and shifts it by 7 - 1 = 6.
                int bit = bytes[at + y * rowBytes + x / 8] >> (7 - x % 8) & 1;
                picture->pixels.push_back(bit ? 0 : 255);
            }
        }
        return true;
    } else if (text.compare(0, 2, "P5") == 0 || text.compare(0, 2, "P6") == 0) {
        int consumed = 0;
        if (std::sscanf(text.c_str() + 2, "%d %d %d%n", &picture->width, &picture->height, &maxval,
                        &consumed) != 3) {
            return false;
        }
        picture->channels = text[1] == '5' ? 1 : 3;
        // The same sum as for P4, with maxval scanned too: "P5\n2 3\n255\n" gives 2 + 8 + 1 = 11.
        at = 2 + consumed + 1;
    } else {
        return false;
    }
    size_t count = size_t(picture->width) * picture->height * picture->channels;
    size_t sampleBytes = maxval > 255 ? 2 : 1;
    // Checked before any sample is read, so a truncated file returns false instead of reading past
    // the end. Extra bytes after the samples are ignored.
    if (bytes.size() < at + count * sampleBytes) return false;
    picture->pixels.resize(count);
    picture->wide.clear();
    for (size_t i = 0; i < count; ++i) {
        if (sampleBytes == 2) {
            auto v = static_cast<std::uint16_t>(bytes[at + 2 * i] << 8 | bytes[at + 2 * i + 1]);
            picture->wide.push_back(v);
            picture->pixels[i] = NarrowSample(v);
        } else {
            picture->pixels[i] = bytes[at + i];
        }
    }
    return true;
}

// The command must print a netpbm picture on its standard output. The redirection is added at the
// end, so in a pipeline it would catch the last program's output. The scratch file stays behind
// for the caller to remove.
bool ReadThrough(const std::string& command, const std::string& scratch, Picture* picture) {
    if (!Shell(command + " >" + Quoted(scratch) + " 2>/dev/null")) return false;
    return ParseNetpbm(ReadFileBytes(scratch), picture);
}

// libpng's own decode: palettes and low-bit grey expanded, tRNS as alpha, 16 bits kept.
bool ReadPng(const std::string& path, Picture* picture) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so it has to be set before the first
    // call that may fail on the file. The branch frees the structures and closes the file, since
    // the normal path below is cut short.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
    std::fclose(file);
    picture->width = int(png_get_image_width(png, info));
    picture->height = int(png_get_image_height(png, info));
    // Asked after the read, so this is the count after expansion: a palette picture gives 3, or 4
    // when it has transparency, not 1.
    picture->channels = png_get_channels(png, info);
    bool wide = png_get_bit_depth(png, info) == 16;
    png_bytepp rows = png_get_rows(png, info);
    size_t rowSamples = size_t(picture->width) * picture->channels;
    picture->pixels.clear();
    picture->wide.clear();
    for (int y = 0; y < picture->height; ++y) {
        for (size_t i = 0; i < rowSamples; ++i) {
            if (wide) {
                // No byte-swapping transform was requested, so 16-bit samples arrive in PNG's own
                // order, high byte first.
                auto v = static_cast<std::uint16_t>(rows[y][2 * i] << 8 | rows[y][2 * i + 1]);
                picture->wide.push_back(v);
                picture->pixels.push_back(NarrowSample(v));
            } else {
                picture->pixels.push_back(rows[y][i]);
            }
        }
    }
    // The rows belong to the info structure, so it may be destroyed only after the samples have
    // been copied.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool ReadTiff(const std::string& path, Picture* picture) {
    // Turns libtiff's warnings off for the whole process, not just for this file; its error
    // messages still appear.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return false;
    std::uint32_t w = 0, h = 0;
    std::uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted form supplies the standard's value of 1 when the tag is absent, which the
    // depth test below then rejects.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    picture->width = int(w);
    picture->height = int(h);
    picture->channels = samples;
    size_t rowSamples = size_t(w) * samples;
    std::vector<unsigned char> line(TIFFScanlineSize(tif));
    picture->pixels.clear();
    picture->wide.clear();
    bool ok = bits == 8 || bits == 16;
    for (std::uint32_t y = 0; y < h && ok; ++y) {
        // Rows are read strictly from the top, as compressed strips cannot in general be read in
        // random order. A failed row ends both loops and leaves the picture partly filled.
        ok = TIFFReadScanline(tif, line.data(), y, 0) >= 0;
        for (size_t i = 0; i < rowSamples && ok; ++i) {
            if (bits == 16) {
                std::uint16_t v;
                // libtiff hands over 16-bit samples already in the host's byte order, so they are
                // copied whole rather than put together from bytes as in ReadPng.
                std::memcpy(&v, &line[2 * i], 2);
                picture->wide.push_back(v);
                picture->pixels.push_back(NarrowSample(v));
            } else {
                picture->pixels.push_back(line[i]);
            }
        }
    }
    TIFFClose(tif);
    return ok;
}

bool ReadWebp(const std::string& path, Picture* picture) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return false;
    int w = 0, h = 0;
    uint8_t* data = features.has_alpha ? WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h)
                                       : WebPDecodeRGB(bytes.data(), bytes.size(), &w, &h);
    if (data == nullptr) return false;
    picture->width = w;
    picture->height = h;
    picture->channels = features.has_alpha ? 4 : 3;
    // Copies the samples out, because the buffer belongs to the WebP library and is released just
    // below with its own function.
    picture->pixels.assign(data, data + size_t(w) * h * picture->channels);
    // WebP decodes to 8 bits here, so samples left in wide from an earlier read must go.
    picture->wide.clear();
    WebPFree(data);
    return true;
}

std::string Extension(const std::string& path) {
    // Without a dot find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes
    // back.
    std::string extension = path.substr(path.find_last_of('.') + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Puts the alpha of a separate PGM beside the colour of a picture.
bool WithAlpha(const Picture& colour, const Picture& alpha, Picture* out) {
    // Both pictures must have the same size, and the mask must be a single channel, or the pixel
    // index below would not fit both.
    if (alpha.width != colour.width || alpha.height != colour.height || alpha.channels != 1) {
        return false;
    }
    *out = Picture{colour.width, colour.height, colour.channels + 1, {}, {}};
    // Each pixel's colour samples are followed by its alpha: 10, 20, 30 with a mask value of 128
    // becomes 10, 20, 30, 128. Grey ends with 2 channels, RGB with 4. The output was reset first,
    // so it must not be the same object as either input.
    for (size_t p = 0; p < alpha.pixels.size(); ++p) {
        for (int c = 0; c < colour.channels; ++c)
            out->pixels.push_back(colour.pixels[p * colour.channels + c]);
        out->pixels.push_back(alpha.pixels[p]);
    }
    return true;
}

}  // namespace

// Single quotes keep the shell from splitting the path at spaces or expanding characters such as $
// and *. The path itself must not contain a single quote.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string ExifTag(const std::string& path, const std::string& tag) {
    std::string out = path + ".tag";
    // The three -s options make exiftool print the bare value and -n keeps it numeric, without
    // conversion to words. The result is not checked: a tag that the picture lacks prints nothing
    // and comes back as an empty string. The .tag file is written beside the picture, so that
    // folder must be writable.
    Shell("exiftool -s -s -s -n -" + tag + " " + Quoted(path) + " >" + Quoted(out) +
          " 2>/dev/null");
    std::vector<unsigned char> bytes = ReadFileBytes(out);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Writes the picture as netpbm first and lets an outside tool turn that into the wanted kind. The
// intermediate file sits beside the target and is removed whether or not the conversion works.
void WritePicture(const std::string& path, const Picture& picture, FileKind kind) {
    std::string pam = path + ".source." +
                      (picture.channels == 2 || picture.channels == 4 ? "pam"
                       : picture.channels == 1                        ? "pgm"
                                                                      : "ppm");
    WriteNetpbm(pam, kind == FileKind::kGif ? ToGifColours(picture) : picture);
    // The netpbm tools print the result, so they get the redirection; convert and cp are given the
    // target path instead.
    std::string in = Quoted(pam), out = " >" + Quoted(path);
    std::string command;
    switch (kind) {
        case FileKind::kPng:
            command = "pamtopng " + in + out;
            break;
        case FileKind::kJpeg:
            // JPEG loses detail even at this quality, so a picture read back will not match its
            // source exactly.
            command = "pnmtojpeg -quality=95 " + in + out;
            break;
        case FileKind::kTiff:
            // ImageMagick picks the output format from the target's extension, so the path must
            // end in one that it knows for TIFF. The WebP case depends on this too.
            command = "convert " + in + " -compress lzw " + Quoted(path);
            break;
        case FileKind::kWebp:
            command = "convert " + in + " -define webp:lossless=true " + Quoted(path);
            break;
        case FileKind::kBmp:
            // Colour at 24 bits (netpbm would pick a palette for few colours), grey through a
            // palette of greys.
            command =
                std::string("ppmtobmp ") + (picture.channels == 3 ? "-bpp=24 " : "") + in + out;
            break;
        case FileKind::kTga:
            command = "pamtotga " + in + out;
            break;
        case FileKind::kGif:
            command = "pamtogif " + in + out;
            break;
        case FileKind::kPpm:
        case FileKind::kPgm:
        case FileKind::kPam:
            command = "cp " + in + " " + Quoted(path);
            break;
    }
    // The converter's own messages are discarded, which is why the failure below quotes the
    // command. A missing tool adds two failures, one from Shell and this one.
    if (!Shell(command + " 2>/dev/null")) {
        // What a failed converter leaves is no picture: the case must not read it as one.
        std::remove(path.c_str());
        ADD_FAILURE() << "could not write the fixture " << path << ": " << command;
    }
    std::remove(pam.c_str());
}

// The decoder is chosen by the extension alone, never by the content. PNG, TIFF and WebP are
// decoded in the process by their libraries, the rest by outside tools whose output goes through
// ParseNetpbm.
bool ReadPicture(const std::string& path, Picture* picture) {
    std::string extension = Extension(path);
    // The oracles' output goes to a folder of its own: the picture's folder may be read-only (the
    // Go sources' test pictures).
    TempFolder scratchFolder;
    std::string scratch = scratchFolder.path() + "decoded";
    bool read = false;
    if (extension == "png") {
        read = ReadPng(path, picture);
    } else if (extension == "tif" || extension == "tiff") {
        read = ReadTiff(path, picture);
    } else if (extension == "webp") {
        read = ReadWebp(path, picture);
    } else if (extension == "jpg" || extension == "jpeg") {
        read = ReadThrough("jpegtopnm " + Quoted(path), scratch, picture);
    } else if (extension == "gif") {
        // With alpha when any pixel is transparent.
        Picture colour, mask;
        std::string alphaFile = scratchFolder.path() + "alpha";
        read = ReadThrough("giftopnm -alphaout=" + Quoted(alphaFile) + " " + Quoted(path), scratch,
                           &colour);
        // The mask may be missing or unreadable; the colour is then used alone and the read still
        // succeeds.
        bool masked = read && FileExists(alphaFile) && ParseNetpbm(ReadFileBytes(alphaFile), &mask);
        bool seeThrough = masked && std::any_of(mask.pixels.begin(), mask.pixels.end(),
                                                [](unsigned char a) { return a < 255; });
        // A mask that is 255 everywhere adds nothing, so an opaque GIF stays at 3 channels.
        if (seeThrough) {
            read = WithAlpha(colour, mask, picture);
        } else if (read) {
            *picture = colour;
        }
        std::remove(alphaFile.c_str());
    } else if (extension == "bmp") {
        std::vector<unsigned char> bytes = ReadFileBytes(path);
        // netpbm leaves out a BMP's alpha and reads no RLE; ImageMagick does both.
        bool alphaOrRle =
            bytes.size() > 30 && (bytes[28] == 32 || bytes[30] == 1 || bytes[30] == 2);
        // The size test above comes first so that bytes 28 and 30 exist before they are looked at;
        // a shorter file goes to bmptopnm. The -depth 8 option keeps ImageMagick's output at one
        // byte per sample.
        read = alphaOrRle
                   ? ReadThrough("convert " + Quoted(path) + " -depth 8 pam:-", scratch, picture)
                   : ReadThrough("bmptopnm " + Quoted(path), scratch, picture);
    } else if (extension == "tga") {
        std::vector<unsigned char> bytes = ReadFileBytes(path);
        // The low four bits of byte 17 give the number of alpha bits. Only when they are not zero
        // is tgatoppm asked for a mask.
        bool alpha = bytes.size() > 18 && (bytes[17] & 15) != 0;
        Picture colour, mask;
        std::string alphaFile = scratchFolder.path() + "alpha";
        read =
            ReadThrough("tgatoppm " + std::string(alpha ? "-alphaout=" + Quoted(alphaFile) : "") +
                            " " + Quoted(path),
                        scratch, &colour);
        // tgatoppm writes colour for grey: grey files come back to one channel.
        if (read && (bytes[2] & 7) == 3) {
            Picture grey{colour.width, colour.height, 1, {}, {}};
            // Grey comes out with three equal samples per pixel, so the first of each three is
            // enough.
            for (size_t p = 0; p < colour.pixels.size(); p += 3)
                grey.pixels.push_back(colour.pixels[p]);
            colour = grey;
        }
        if (read && alpha) {
            read = ParseNetpbm(ReadFileBytes(alphaFile), &mask) && WithAlpha(colour, mask, picture);
            std::remove(alphaFile.c_str());
        } else if (read) {
            *picture = colour;
        }
    } else {
        // Any extension not named above ends here. pamtopam rewrites each netpbm form as P7, which
        // ParseNetpbm reads through its header fields.
        read = ReadThrough("pamtopam <" + Quoted(path), scratch, picture);
        // netpbm's PAM of a PGM or PPM names it GRAYSCALE or RGB: the same channels.
    }
    // The library decoders never create this file; the removal then fails without effect and its
    // result is ignored.
    std::remove(scratch.c_str());
    return read;
}

Picture Inverted(const Picture& picture) {
    Picture out = picture;
    // The 16-bit samples are not inverted, and WriteNetpbm would prefer them to the inverted
    // pixels, so they are dropped.
    out.wide.clear();
    // With 1 or 2 channels only the first is colour, with 3 or 4 the first three. Alpha keeps its
    // value: 10, 20, 30, 128 becomes 245, 235, 225, 128.
    int colour = picture.channels >= 3 ? 3 : 1;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        if (static_cast<int>(i % picture.channels) < colour) {
            out.pixels[i] = static_cast<unsigned char>(255 - out.pixels[i]);
        }
    }
    return out;
}

int LargestDifference(const Picture& a, const Picture& b) {
    // Two 8-bit samples differ by 255 at most, so 256 marks pictures of different shape and
    // exceeds any tolerance a test could set for samples.
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
    int largest = 0;
    // Only the 8-bit pixels are compared, so a difference that exists just in the wide samples
    // does not show in the result.
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return largest;
}
