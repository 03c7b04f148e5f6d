// format_list_check.cpp: fails when the formats' records disagree with one another or with the
// pictures of each format in a folder.
//
// Signatures are tried in the list's order, which only stays harmless while no file is taken by
// two formats' sniffers: each picture must be taken by its own format's alone. Every extension an
// output may have must lead back to its format and to no other.
//
// Usage: format_list_check FOLDER, a folder of pictures whose extensions name their formats
// (.gif and .pbm as well as the ones written). Prints each disagreement; exits 1 if any.
#include <dirent.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures/output_format.h"
#include "pictures/picture_format.h"

namespace {

int failures = 0;

void Fail(const std::string& what) {
    std::cerr << "format_list_check: " << what << "\n";
    ++failures;
}

// The format whose files have the extension; null for none.
const PictureFormat* FormatOfExtension(const std::string& extension) {
    if (extension == "gif") return SniffFormat(reinterpret_cast<const unsigned char*>("GIF89a"), 6);
    if (extension == "pbm") return FormatOfPath("x.pnm").format;
    // Formats only read, where this build has them: HEIF's pictures are .heic.
    for (const PictureFormat* format : kPictureFormats) {
        std::string name = format->name;
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (name == extension || (name == "heif" && extension == "heic")) return format;
    }
    return FormatOfPath("x." + extension).format;
}

void CheckPicture(const std::string& path, const PictureFormat& expected) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string takers;
    bool own = false;
    for (const PictureFormat* format : kPictureFormats) {
        if (!format->sniff(bytes.data(), bytes.size())) continue;
        takers += std::string(" ") + format->name;
        own = own || format == &expected;
    }
    if (!own || takers != std::string(" ") + expected.name) {
        Fail(path + " is " + expected.name +
             " but is taken by:" + (takers.empty() ? std::string(" none") : takers));
    }
}

void CheckExtensions() {
    for (const PictureFormat* format : kPictureFormats) {
        if (format->encode == nullptr) continue;
        for (std::size_t i = 0; i < format->extensionCount; ++i) {
            const FormatExtension& extension = format->extensions[i];
            OutputFormat named = FormatOfPath(std::string("x.") + extension.text);
            if (named.format != format || named.extension != &extension) {
                Fail(std::string(".") + extension.text + " does not lead back to " + format->name);
            }
            if (extension.keepsAlpha && !format->holds.alpha) {
                Fail(std::string(".") + extension.text + " keeps alpha that " + format->name +
                     " does not hold");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: format_list_check FOLDER\n";
        return 2;
    }
    DIR* folder = opendir(argv[1]);
    if (folder == nullptr) {
        std::cerr << "format_list_check: cannot open " << argv[1] << "\n";
        return 2;
    }
    int pictures = 0;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        const PictureFormat* format = FormatOfExtension(name.substr(dot + 1));
        if (format == nullptr) continue;
        CheckPicture(std::string(argv[1]) + "/" + name, *format);
        ++pictures;
    }
    closedir(folder);
    if (pictures == 0) Fail(std::string("no pictures of a known extension in ") + argv[1]);
    CheckExtensions();
    return failures == 0 ? 0 : 1;
}
