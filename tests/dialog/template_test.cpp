// The compiled dialog template, read back from the built module through the resource functions
// as the dialog manager reads it, and the module's whole list of resources.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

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

TEST_F(CompiledTemplate, HoldsTheClassicDialogWithItsSixteenControls) {
    HRSRC resource = FindResourceA(instance_, "MSCDLG", RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(instance_, resource)));
    ASSERT_NE(bytes, nullptr);
    std::size_t size = SizeofResource(instance_, resource);
    bool overrun = false;
    Template t = ReadTemplate(bytes, size, &overrun);
    ASSERT_FALSE(overrun) << "the template runs past its " << size << " bytes";

    EXPECT_EQ(t.style, 0x90C800C0u) << std::hex << t.style;
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_NE(t.style & 0xFFFF0000u, 0xFFFF0000u) << "the extended form starts 1, 0xFFFF";
    EXPECT_EQ(t.x, 78);
    EXPECT_EQ(t.y, 16);
    EXPECT_EQ(t.cx, 147);
    EXPECT_EQ(t.cy, 86);
    EXPECT_TRUE(t.noMenu);
    EXPECT_TRUE(t.noClass);
    EXPECT_EQ(t.caption, "Button");
    EXPECT_EQ(t.pointSize, 10);
    EXPECT_EQ(t.font, "Arial");
    ASSERT_EQ(t.count, 16);
    EXPECT_LE(size - t.end, 3u) << "bytes after the last control";

    const int kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kScrollBar = 0x84;
    const struct {
        int classOrdinal, id;
        const char* text;
        int x, y, cx, cy;
        std::uint32_t style;
    } expected[16] = {
        {kStatic, 65535, "&Width", 4, 4, 24, 8, 0x50020000},
        {kStatic, 65535, "&Height", 4, 18, 24, 8, 0x50020000},
        {kEdit, 100, "", 34, 2, 32, 12, 0x50810080},
        {kEdit, 101, "", 34, 16, 32, 12, 0x50810080},
        {kScrollBar, 102, "", 66, 2, 6, 12, 0x50000001},
        {kScrollBar, 103, "", 66, 16, 6, 12, 0x50000001},
        {kStatic, 65535, "Pixel", 74, 4, 34, 8, 0x50020000},
        {kStatic, 65535, "Pixel", 74, 18, 34, 8, 0x50020000},
        {kScrollBar, 110, "", 34, 34, 86, 8, 0x50000000},
        {kScrollBar, 111, "", 34, 46, 86, 8, 0x50000000},
        {kStatic, 115, "0", 122, 34, 34, 8, 0x50020000},
        {kStatic, 116, "1", 122, 46, 34, 8, 0x50020000},
        {kStatic, 65535, "Blur", 4, 34, 24, 8, 0x50020000},
        {kStatic, 65535, "Tone", 4, 46, 24, 8, 0x50020000},
        {kButton, 1, "OK", 54, 70, 40, 12, 0x50010000},
        {kButton, 2, "Cancel", 96, 70, 40, 12, 0x50010000},
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const Item& item = t.items[i];
        EXPECT_EQ(item.classOrdinal, expected[i].classOrdinal);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.x, expected[i].x);
        EXPECT_EQ(item.y, expected[i].y);
        EXPECT_EQ(item.cx, expected[i].cx);
        EXPECT_EQ(item.cy, expected[i].cy);
        EXPECT_EQ(item.style, expected[i].style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.extraBytes, 0) << "creation data";
    }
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
