// field_text_fuzzer: any text typed into the two frame fields, then the arrows beside them,
// through the options dialog of the loaded module.
//
// Input: one byte of arrow codes, then the text for the width field up to the first zero byte,
// then the text for the height field. In the dialog each text replaces its field's text, as
// typing does, and each field's arrow bar then gets its code; OK ends the dialog and saves.
//
// The saved frame sizes must be what a field holding that text means: leading white space, an
// optional sign, decimal digits up to the first other character, of the first 29 characters only,
// saturated rather than wrapped beyond 32 bits, no number counting as 0; then stepped (upper arrow
// +1, lower arrow -1, the release 0) and clamped into 1..100. After an arrow the field shows the
// saved value in decimal. Tone and blur must come back as they were stored.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contract/exports.h"
#include "contract/settings_format.h"
#include "resource.h"
#include "support/fuzz_check.h"
#include "support/loaded_module.h"
#include "support/scratch_folder.h"

namespace {

constexpr std::int32_t kStored[4] = {12, 34, 77, 9};
constexpr std::size_t kMaxInput = 128;

decltype(&FilterOption) s_option = nullptr;

struct Field {
    int edit;
    int arrows;
    std::string text;
    bool stepped;
    DWORD code;         // WM_VSCROLL's wParam
    std::string shown;  // what the field showed when the dialog ended
};

struct Session {
    HHOOK hook = nullptr;
    bool acted = false;
    Field* fields = nullptr;
};
Session s_session;

std::string ControlText(HWND dialog, int id) {
    char text[256] = {};
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

void CALLBACK ActOnDialog(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    s_session.acted = true;
    for (int i = 0; i < 2; ++i) {
        Field& field = s_session.fields[i];
        SetWindowTextA(GetDlgItem(dialog, field.edit), field.text.c_str());
        if (field.stepped) {
            SendMessageA(dialog, WM_VSCROLL, field.code,
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, field.arrows)));
        }
        field.shown = ControlText(dialog, field.edit);
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

LRESULT CALLBACK WatchActivations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) SetTimer(window, 1, 1, ActOnDialog);
    }
    return CallNextHookEx(s_session.hook, code, wParam, lParam);
}

// What a field holding text means, before the step: the first 29 characters, read as strtoll
// reads them (the C library's white space, sign and digits), saturated into 32 bits.
std::int64_t FieldNumber(const std::string& text) {
    std::string seen = text.substr(0, 29);
    errno = 0;
    long long value = std::strtoll(seen.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

// The saved value, with the frame's bounds written out rather than taken from the module's
// header: an independent oracle.
std::int32_t Expected(const Field& field) {
    std::int64_t value = FieldNumber(field.text);
    if (field.stepped) {
        WORD code = LOWORD(field.code);
        if (code == SB_LINEUP) value += 1;
        if (code == SB_LINEDOWN) value -= 1;
    }
    if (value < 1) return 1;
    if (value > 100) return 100;
    return static_cast<std::int32_t>(value);
}

// Two bits a field: the upper arrow, the lower arrow, the release, or no arrow at all; bit 4 or 5
// puts noise above the low 16 bits of the code, which only the low 16 bits may decide.
void ArrowCode(std::uint8_t bits, int field, Field* out) {
    static const WORD kCodes[4] = {SB_LINEUP, SB_LINEDOWN, SB_ENDSCROLL, 0};
    int choice = (bits >> (2 * field)) & 3;
    out->stepped = choice != 3;
    out->code = kCodes[choice] | ((bits >> (4 + field)) & 1 ? 0x7FFF0000u : 0u);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static LoadedModule module;
    std::string path = ModulePath("button");
    FUZZ_CHECK(LoadModule(path, &module), "cannot load %s with its three exports", path.c_str());
    s_option = module.option;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return -1;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t split = rest.find('\0');
    Field fields[2] = {{IDC_WIDTH_EDIT, IDC_WIDTH_ARROWS, rest.substr(0, split), false, 0, ""},
                       {IDC_HEIGHT_EDIT, IDC_HEIGHT_ARROWS, "", false, 0, ""}};
    if (split != std::string::npos) {
        std::string second = rest.substr(split + 1);
        fields[1].text = second.substr(0, second.find('\0'));
    }
    for (int i = 0; i < 2; ++i)
        ArrowCode(data[0], i, &fields[i]);

    const std::string& folder = ScratchFolder();
    const std::string path = folder + kSettingsFileName;
    WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(kStored), sizeof kStored);
    s_session = Session();
    s_session.fields = fields;
    s_session.hook = SetWindowsHookExA(WH_CBT, WatchActivations, nullptr, GetCurrentThreadId());
    FUZZ_CHECK(s_session.hook != nullptr, "the hook could not be installed");
    int result = s_option(nullptr, folder.c_str());
    UnhookWindowsHookEx(s_session.hook);
    FUZZ_CHECK(result == 1, "FilterOption gave %d", result);
    FUZZ_CHECK(s_session.acted, "the dialog never came up");

    std::int32_t saved[4] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr, "no settings file after OK");
    std::size_t count = std::fread(saved, 1, sizeof saved, file);
    std::fclose(file);
    FUZZ_CHECK(count == sizeof saved, "the saved file holds %zu bytes", count);
    for (int i = 0; i < 2; ++i) {
        const Field& field = fields[i];
        std::int32_t expected = Expected(field);
        FUZZ_CHECK(saved[i] == expected, "field %d with text '%s' and code 0x%lx saved %d, not %d",
                   field.edit, field.text.c_str(), static_cast<unsigned long>(field.code), saved[i],
                   expected);
        if (field.stepped) {
            FUZZ_CHECK(field.shown == std::to_string(expected),
                       "field %d shows '%s' after the arrow, not %d", field.edit,
                       field.shown.c_str(), expected);
        }
    }
    FUZZ_CHECK(saved[2] == kStored[2] && saved[3] == kStored[3], "tone %d and blur %d saved",
               saved[2], saved[3]);
    return 0;
}
