// filter_module_test.cpp: which files the kit takes for a filter module, and what it says of the
// others.
#include <gtest/gtest.h>

#include "hostkit/file_paths.h"
#include "hostkit/filter_module.h"
#include "support/test_files.h"

namespace {

TEST(FilterModuleLoading, TheModuleBesideTheProgramLoadsWithItsTitle) {
    FilterModule module;
    std::string error;
    ASSERT_TRUE(LoadFilterModule(DefaultModulePath(), &module, &error)) << error;
    EXPECT_EQ(FilterTitle(module), "Button");
    UnloadFilterModule(&module);
    EXPECT_EQ(module.handle, nullptr);
}

TEST(FilterModuleLoading, AMissingFileIsNamedWithTheLoadersReason) {
    TempFolder folder;
    std::string path = folder.path() + ModuleFileName("absent");
    FilterModule module;
    std::string error;
    EXPECT_FALSE(LoadFilterModule(path, &module, &error));
    EXPECT_EQ(error.rfind(path + ": cannot load the module: ", 0), 0u) << error;
    EXPECT_GT(error.size(), (path + ": cannot load the module: ").size()) << "no reason given";
}

// A library that loads but exports something else at the filter's places must be refused before
// anything in it is called: on Windows a system DLL has exports at ordinals 1 to 3 under other
// names; natively the platform library beside the module has none of the three names.
TEST(FilterModuleLoading, ALibraryThatIsNoFilterIsRefusedUncalled) {
#ifdef _WIN32
    std::string path = "kernel32.dll";
#else
    std::string path = ProgramFolder() + "libbuttonplatform.so";
#endif
    FilterModule module;
    std::string error;
    EXPECT_FALSE(LoadFilterModule(path, &module, &error));
    EXPECT_NE(error.find(": not a filter module"), std::string::npos) << error;
    EXPECT_EQ(module.run, nullptr);
}

}  // namespace
