// dialog_template.cpp: reading a classic dialog template.
//
// The template is little-endian: a header (style, extended style, item count, place and size),
// then menu, class and caption, each a 0xFFFF-marked ordinal or a zero-terminated UTF-16 string,
// then the font when DS_SETFONT is set, then the items, each aligned to 4 bytes. Text is turned
// into 8-bit ANSI; characters beyond 8 bits become '?'.
#include "platform/linux/dialog_template.h"

namespace {

constexpr LONG kSetFontStyle = 0x40;  // DS_SETFONT

struct Reader {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at;
    bool failed;

    WORD Word() {
        if (size - at < 2 || at > size) {
            failed = true;
            return 0;
        }
        WORD w = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return w;
    }
    LONG Long() {
        DWORD low = Word();
        DWORD high = Word();
        return static_cast<LONG>(low | (high << 16));
    }
    std::string String() {
        std::string text;
        for (WORD c = Word(); c != 0 && !failed; c = Word()) {
            text += c < 0x100 ? static_cast<char>(c) : '?';
        }
        return text;
    }
    // An ordinal or a string; ordinal is set to the ordinal, or to 0 for a string.
    std::string NameOrOrdinal(WORD* ordinal) {
        *ordinal = 0;
        if (size - at >= 2 && at <= size && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            Word();
            *ordinal = Word();
            return std::string();
        }
        return String();
    }
    void AlignTo4() { at = (at + 3) & ~std::size_t(3); }
};

std::string PredefinedClassName(WORD ordinal) {
    switch (ordinal) {
        case 0x80:
            return "Button";
        case 0x81:
            return "Edit";
        case 0x82:
            return "Static";
        case 0x83:
            return "ListBox";
        case 0x84:
            return "ScrollBar";
        case 0x85:
            return "ComboBox";
        default:
            return std::string();
    }
}

}  // namespace

bool ReadDialogTemplate(const unsigned char* bytes, std::size_t size, DialogTemplate* dialog) {
    Reader r = {bytes, size, 0, false};
    if (bytes == nullptr || size < 4) return false;
    if (bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF) return false;
    dialog->style = r.Long();
    r.Long();  // extended style
    WORD count = r.Word();
    dialog->x = static_cast<short>(r.Word());
    dialog->y = static_cast<short>(r.Word());
    dialog->cx = static_cast<short>(r.Word());
    dialog->cy = static_cast<short>(r.Word());
    WORD ordinal;
    std::string menu = r.NameOrOrdinal(&ordinal);
    if (!menu.empty() || ordinal != 0) return false;
    std::string windowClass = r.NameOrOrdinal(&ordinal);
    if (!windowClass.empty() || ordinal != 0) return false;
    dialog->caption = r.String();
    if (dialog->style & kSetFontStyle) {
        r.Word();    // point size
        r.String();  // typeface: every font has the same fixed metric here
    }
    dialog->items.clear();
    for (WORD i = 0; i < count && !r.failed; ++i) {
        r.AlignTo4();
        DialogItem item;
        item.style = r.Long();
        r.Long();  // extended style
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.cx = static_cast<short>(r.Word());
        item.cy = static_cast<short>(r.Word());
        item.id = r.Word();
        item.className = r.NameOrOrdinal(&ordinal);
        if (ordinal != 0) item.className = PredefinedClassName(ordinal);
        item.text = r.NameOrOrdinal(&ordinal);
        WORD extra = r.Word();
        r.at += extra;
        if (r.at > size) r.failed = true;
        dialog->items.push_back(item);
    }
    return !r.failed;
}
