// dialog_fixture.h: a test fixture that loads the real module and runs its options dialog over a
// fresh settings folder.
#pragma once

#include <gtest/gtest.h>

#include "support/dialog_driver.h"
#include "support/test_files.h"

class DialogFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadModule(ModulePath("button"), &module_)); }
    void TearDown() override { UnloadModule(&module_); }

    // Runs the dialog and checks that it opened and that the action, not the watchdog, ended it.
    void Run(const DialogAction& action) {
        DialogSession session = RunOptionsDialog(module_, folder_.path(), action);
        EXPECT_TRUE(session.opened) << "the dialog never came up";
        EXPECT_FALSE(session.watchdog) << "the dialog was still open after the action";
        EXPECT_EQ(session.optionResult, 1);
    }

    LoadedModule module_;
    TempFolder folder_;
};
