// The compiled dialog template, read back from the built module through the resource functions
// as the dialog manager reads it, and the module's whole list of resources.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "resource.h"
#include "support/dialog_driver.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "platform/linux/module.h"
#endif

namespace {

struct Item {
    std::uint32_t style, exStyle;
    int x, y, cx, cy;
    int id;
    int classOrdinal;  // -1 when the class is a name
    std::string text;
    int extraBytes;
};

struct Template {
    std::uint32_t style = 0, exStyle = 0;
    int count = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    bool noMenu = false, noClass = false;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<Item> items;
    std::size_t end = 0;  // bytes taken
};

// Little-endian reading that notes any read past the end instead of running over it.
struct Bytes {
    const unsigned char* p;
    std::size_t size;
    std::size_t at = 0;
    bool overrun = false;
    unsigned Word() {
        if (at + 2 > size) {
            overrun = true;
            return 0;
        }
        unsigned w = p[at] | (p[at + 1] << 8);
        at += 2;
        return w;
    }
    std::uint32_t Dword() {
        std::uint32_t low = Word();
        return low | (std::uint32_t(Word()) << 16);
    }
    int Short() { return static_cast<std::int16_t>(Word()); }
    std::string Text() {
        std::string s;
        for (unsigned c = Word(); c != 0 && !overrun; c = Word())
            s += static_cast<char>(c);
        return s;
    }
};

Template ReadTemplate(const unsigned char* p, std::size_t size, bool* overrun) {
    Bytes b{p, size};
    Template t;
    t.style = b.Dword();
    t.exStyle = b.Dword();
    t.count = static_cast<int>(b.Word());
    t.x = b.Short();
    t.y = b.Short();
    t.cx = b.Short();
    t.cy = b.Short();
    t.noMenu = b.Word() == 0;
    t.noClass = b.Word() == 0;
    t.caption = b.Text();
    t.pointSize = static_cast<int>(b.Word());
    t.font = b.Text();
    for (int i = 0; i < t.count && !b.overrun; ++i) {
        b.at = (b.at + 3) & ~std::size_t(3);
        Item item;
        item.style = b.Dword();
        item.exStyle = b.Dword();
        item.x = b.Short();
        item.y = b.Short();
        item.cx = b.Short();
        item.cy = b.Short();
        item.id = static_cast<int>(b.Word());
        item.classOrdinal = -1;
        if (b.at + 2 <= size && p[b.at] == 0xFF && p[b.at + 1] == 0xFF) {
            b.Word();
            item.classOrdinal = static_cast<int>(b.Word());
        }
        item.text = b.Text();
        item.extraBytes = static_cast<int>(b.Word());
        b.at += item.extraBytes;
        t.items.push_back(item);
    }
    t.end = b.at;
    *overrun = b.overrun;
    return t;
}

// One dialog for the whole suite: the instance it reports is the module's own, and natively it
// is the only way to reach the module's resources from outside.
class CompiledTemplate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_module = new LoadedModule;
        if (!LoadModule(ModulePath("button"), s_module)) return;
        TempFolder folder;
        DialogSession session = RunOptionsDialog(*s_module, folder.path(),
                                                 [](HWND dialog) { Click(dialog, IDCANCEL); });
        s_instance = session.instance;
    }
    static void TearDownTestSuite() {
        UnloadModule(s_module);
        delete s_module;
        s_module = nullptr;
        s_instance = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(s_module->handle, nullptr) << "the module did not load";
        ASSERT_NE(s_instance, nullptr) << "no dialog came up to report the module's instance";
        instance_ = s_instance;
    }

    static LoadedModule* s_module;
    static HINSTANCE s_instance;
    HINSTANCE instance_ = nullptr;
};
LoadedModule* CompiledTemplate::s_module = nullptr;
HINSTANCE CompiledTemplate::s_instance = nullptr;

#ifdef _WIN32
TEST_F(CompiledTemplate, TheDialogReportsTheModuleAsItsInstance) {
    EXPECT_EQ(instance_, s_module->handle);
}
#endif

TEST_F(CompiledTemplate, IsFoundByNameInAnyCaseAndInEnglishUs) {
    EXPECT_NE(FindResourceA(instance_, "MSCDLG", RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceA(instance_, "mscdlg", RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceExA(instance_, RT_DIALOG, "MSCDLG",
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr);
}

// What the procedure and the dialog manager rely on, read from the compiled template: the classic
// form, the frame's style, and for every control its identifier, class and style. The layout,
// texts and font are the script's alone and are not restated here.
TEST_F(CompiledTemplate, HoldsTheClassicDialogWithItsSixteenControls) {
    HRSRC resource = FindResourceA(instance_, IDD_OPTIONS, RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(instance_, resource)));
    ASSERT_NE(bytes, nullptr);
    std::size_t size = SizeofResource(instance_, resource);
    bool overrun = false;
    Template t = ReadTemplate(bytes, size, &overrun);
    ASSERT_FALSE(overrun) << "the template runs past its " << size << " bytes";

    EXPECT_NE(t.style & 0xFFFF0000u, 0xFFFF0000u) << "the extended form starts 1, 0xFFFF";
    // A modal frame with a caption and a close box, the font given by the template, and no ask to
    // centre: the procedure centres the dialog itself.
    EXPECT_EQ(t.style, std::uint32_t(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                     DS_MODALFRAME | DS_SETFONT))
        << std::hex << t.style;
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_TRUE(t.noMenu);
    EXPECT_TRUE(t.noClass) << "the platform's dialog class";
    ASSERT_EQ(t.count, 16);
    EXPECT_LE(size - t.end, 3u) << "bytes after the last control";

    const int kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kScrollBar = 0x84;
    const std::uint32_t kShown = WS_CHILD | WS_VISIBLE;
    const std::uint32_t kLabel = kShown | WS_GROUP | SS_LEFT;
    const std::uint32_t kField = kShown | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    const std::uint32_t kPushButton = kShown | WS_TABSTOP | BS_PUSHBUTTON;
    // The arrows beside the fields send WM_VSCROLL and the value bars WM_HSCROLL; the value texts
    // take the settings' numbers; OK is a plain push button, not the default one.
    const std::map<int, std::pair<int, std::uint32_t>> addressed = {
        {IDC_WIDTH_EDIT, {kEdit, kField}},
        {IDC_HEIGHT_EDIT, {kEdit, kField}},
        {IDC_WIDTH_ARROWS, {kScrollBar, kShown | SBS_VERT}},
        {IDC_HEIGHT_ARROWS, {kScrollBar, kShown | SBS_VERT}},
        {IDC_BLUR_BAR, {kScrollBar, kShown | SBS_HORZ}},
        {IDC_TONE_BAR, {kScrollBar, kShown | SBS_HORZ}},
        {IDC_BLUR_TEXT, {kStatic, kLabel}},
        {IDC_TONE_TEXT, {kStatic, kLabel}},
        {IDOK, {kButton, kPushButton}},
        {IDCANCEL, {kButton, kPushButton}},
    };
    const int kNoId = IDC_STATIC & 0xFFFF;  // the template stores identifiers in 16 bits
    std::map<int, int> seen;
    std::vector<int> tabStops;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const Item& item = t.items[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(item.id));
        ++seen[item.id];
        auto expected = addressed.find(item.id);
        if (expected != addressed.end()) {
            EXPECT_EQ(item.classOrdinal, expected->second.first);
            EXPECT_EQ(item.style, expected->second.second) << std::hex << item.style;
        } else {
            // Nothing addresses the other controls: they are labels and only show their text.
            EXPECT_EQ(item.id, kNoId);
            EXPECT_EQ(item.classOrdinal, kStatic);
            EXPECT_EQ(item.style, kLabel) << std::hex << item.style;
        }
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.extraBytes, 0) << "creation data";
        if (item.style & WS_TABSTOP) tabStops.push_back(item.id);
    }
    for (const auto& control : addressed) {
        EXPECT_EQ(seen[control.first], 1) << "controls with id " << control.first;
    }
    // Tab walks the two fields, then OK and Cancel, and no bar or text.
    EXPECT_EQ(tabStops, (std::vector<int>{IDC_WIDTH_EDIT, IDC_HEIGHT_EDIT, IDOK, IDCANCEL}));
}

// (type, name, language); an ordinal name is written "#n".
using ResourceKey = std::tuple<int, std::string, int>;

#ifdef _WIN32
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR found) {
    std::string text = IS_INTRESOURCE(name)
                           ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                           : std::string(name);
    reinterpret_cast<std::set<ResourceKey>*>(found)->insert(
        {static_cast<int>(reinterpret_cast<ULONG_PTR>(type)), text, language});
    return TRUE;
}
BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
    EnumResourceLanguagesA(module, type, name, AddLanguage, found);
    return TRUE;
}
BOOL CALLBACK AddType(HMODULE module, LPSTR type, LONG_PTR found) {
    EXPECT_TRUE(IS_INTRESOURCE(type)) << "a named resource type: " << type;
    if (IS_INTRESOURCE(type)) EnumResourceNamesA(module, type, AddName, found);
    return TRUE;
}

std::set<ResourceKey> ModuleResources(HINSTANCE instance) {
    std::set<ResourceKey> found;
    EnumResourceTypesA(instance, AddType, reinterpret_cast<LONG_PTR>(&found));
    return found;
}
#else
// The native module carries its resources as the .res file's entries: a header (sizes, type,
// name, then version, flags and language) followed by the data, both aligned to 4 bytes. The
// file's first entry is the empty one that marks the format.
std::set<ResourceKey> ModuleResources(HINSTANCE instance) {
    std::set<ResourceKey> found;
    const unsigned char* p = instance->resources;
    std::size_t size = instance->resourceBytes;
    std::size_t at = 0;
    auto read16 = [&](std::size_t i) { return i + 2 <= size ? p[i] | (p[i + 1] << 8) : 0; };
    auto read32 = [&](std::size_t i) {
        return static_cast<std::uint32_t>(read16(i)) | (std::uint32_t(read16(i + 2)) << 16);
    };
    auto readId = [&](std::size_t* i) {
        if (read16(*i) == 0xFFFF) {
            std::string id = "#" + std::to_string(read16(*i + 2));
            *i += 4;
            return id;
        }
        std::string id;
        for (; *i + 2 <= size && read16(*i) != 0; *i += 2)
            id += static_cast<char>(read16(*i));
        *i += 2;
        return id;
    };
    while (at + 32 <= size) {
        std::uint32_t dataSize = read32(at), headerSize = read32(at + 4);
        std::size_t i = at + 8;
        std::string type = readId(&i);
        std::string name = readId(&i);
        i = (i + 3) & ~std::size_t(3);
        int language = read16(i + 6);
        if (!(dataSize == 0 && type == "#0" && name == "#0")) {
            found.insert({std::stoi(type.substr(1)), name, language});
        }
        std::size_t next = (at + headerSize + dataSize + 3) & ~std::size_t(3);
        if (headerSize < 24 || next <= at) {
            ADD_FAILURE() << "a broken resource entry at " << at;
            break;
        }
        at = next;
    }
    EXPECT_EQ(at, size) << "bytes after the last resource entry";
    return found;
}
#endif

// The module's resources as the outside sees them, written out rather than taken from
// resource.h: string 100 and the template MSCDLG, in US English, and nothing else.
TEST_F(CompiledTemplate, TheModuleHoldsTheTitleStringsAndTheDialogAndNothingElse) {
    // String 100 lives in block 100 / 16 + 1 = 7.
    const std::set<ResourceKey> expected = {{5, "MSCDLG", 1033}, {6, "#7", 1033}};
    std::set<ResourceKey> found = ModuleResources(instance_);
    EXPECT_EQ(found, expected);
    char title[64] = {};
    EXPECT_EQ(LoadStringA(instance_, 100, title, sizeof title), 6);
    EXPECT_STREQ(title, "Button");
}

// Named functions, not lambdas: on 32-bit Windows a callback is __stdcall, and a captureless
// lambda converts only to a pointer of the default calling convention.
LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
INT_PTR CALLBACK HandleNothing(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

TEST_F(CompiledTemplate, ATemplateTheModuleLacksCannotBeCreated) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, PassOn, nullptr, GetCurrentThreadId());
    INT_PTR result = DialogBoxParamA(instance_, "NOSUCHDLG", nullptr, HandleNothing, 0);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, -1);
}

}  // namespace
