// What the built module carries, read back from the loaded image: on Windows its export table and
// its resources, natively the names its shared object makes visible.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "support/loaded_module.h"

#ifdef _WIN32

namespace {

class ModuleImage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadModule(ModulePath("button"), &module_)) << ModulePath("button");
        // A loaded module's handle is its base address, and the image's tables give positions as
        // offsets from it.
        base_ = reinterpret_cast<const BYTE*>(module_.handle);
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS*>(base_ + dos->e_lfanew);
    }
    // GoogleTest calls this even after a failed SetUp, so it can run on a module that did not
    // load.
    void TearDown() override { UnloadModule(&module_); }

    LoadedModule module_;
    // Both pointers look into the mapped image and are dead once the module is unloaded.
    const BYTE* base_ = nullptr;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
};

TEST_F(ModuleImage, ExportsOrdinalsOneToThreeAndTheEntryPointAtTenWithFourToNineEmpty) {
    IMAGE_DATA_DIRECTORY directory =
        nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(directory.VirtualAddress, 0u);
    auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base_ + directory.VirtualAddress);
    ASSERT_EQ(exports->Base, 1u);
    ASSERT_EQ(exports->NumberOfFunctions, 10u);

    // The slot for an ordinal is the ordinal minus Base, so ordinal 10 is slot 9. A slot without a
    // function holds 0.
    auto* functions = reinterpret_cast<const DWORD*>(base_ + exports->AddressOfFunctions);
    for (int ordinal = 1; ordinal <= 10; ++ordinal) {
        bool expected = ordinal <= 3 || ordinal == 10;
        EXPECT_EQ(functions[ordinal - 1] != 0, expected) << "ordinal " << ordinal;
    }
    // Both values are offsets from the image base, so they compare without adding base_.
    EXPECT_EQ(functions[9], nt_->OptionalHeader.AddressOfEntryPoint)
        << "ordinal 10 is the module's entry point";

    auto* names = reinterpret_cast<const DWORD*>(base_ + exports->AddressOfNames);
    auto* nameOrdinals = reinterpret_cast<const WORD*>(base_ + exports->AddressOfNameOrdinals);
    std::map<std::string, int> byName;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        // The name ordinals are slot numbers that leave out Base: slot 9 plus 1 gives 10 for the
        // entry point.
        byName[reinterpret_cast<const char*>(base_ + names[i])] = nameOrdinals[i] + exports->Base;
    }
    const std::map<std::string, int> expected = {
        {"FilterGetTitle", 1}, {"FilterProc", 2}, {"FilterOption", 3}, {"_DllMainCRTStartup", 10}};
    EXPECT_EQ(byName, expected);
}

using ResourceKey = std::tuple<std::string, std::string, int>;  // type, name, language

std::string IdText(LPCSTR id) {
    // A numeric id arrives as a small integer in the pointer itself, so it has to be caught before
    // the value is read as text; 6 becomes "#6".
    if (IS_INTRESOURCE(id)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id));
    return id;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR found) {
    reinterpret_cast<std::set<ResourceKey>*>(found)->insert({IdText(type), IdText(name), language});
    // TRUE keeps the enumeration going; FALSE would end it after the first language.
    return TRUE;
}
BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
    EnumResourceLanguagesA(module, type, name, &AddLanguage, found);
    return TRUE;
}
// Types lead to names and names to languages, with the address of the one result set handed down
// as the last argument.
BOOL CALLBACK AddType(HMODULE module, LPSTR type, LONG_PTR found) {
    EnumResourceNamesA(module, type, &AddName, found);
    return TRUE;
}

// The string table is block 7 (ids 96 to 111) in US English. The options dialog is checked in
// full by its own suite; here it only has to be the one other resource.
TEST_F(ModuleImage, ResourcesAreTheTitlesStringBlockAndTheDialogInUsEnglish) {
    std::set<ResourceKey> found;
    EnumResourceTypesA(module_.handle, &AddType, reinterpret_cast<LONG_PTR>(&found));
    const ResourceKey strings{"#6", "#7", 1033}, dialog{"#5", "MSCDLG", 1033};
    std::set<ResourceKey> expected = {strings};
    // The dialog is accepted when present but not required. Another type, name or language still
    // breaks the equality below.
    if (found.count(dialog) != 0) expected.insert(dialog);
    EXPECT_EQ(found, expected);

    char text[64];
    // The count leaves out the zero byte, hence 6 for "Button". For an id without text the result
    // is 0, as the loop below expects.
    EXPECT_EQ(LoadStringA(module_.handle, 100, text, sizeof text), 6);
    EXPECT_STREQ(text, "Button");
    for (UINT id = 96; id < 112; ++id) {
        if (id != 100) {
            EXPECT_EQ(LoadStringA(module_.handle, id, text, sizeof text), 0) << id;
        }
    }
}

}  // namespace

#else

#include <dlfcn.h>

namespace {

TEST(ModuleImage, SharedObjectShowsOnlyTheThreeExports) {
    // RTLD_NOW resolves every symbol at once, so an unresolved one fails here with a message and
    // not at a later call.
    void* handle = dlopen(ModulePath("button").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"FilterGetTitle", "FilterProc", "FilterOption"}) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    }
    for (const char* name : {"DllMain", "g_hInstance", "TitleBuffer", "g_settings",
                             "kDefaultSettings", "button_module_resources"}) {
        EXPECT_EQ(dlsym(handle, name), nullptr) << name << " is visible";
    }
    dlclose(handle);
}

}  // namespace

#endif
