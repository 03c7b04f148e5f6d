// The title query through the loaded module, with each box the module shows recorded instead of
// shown. Three builds of the module differ only in their string tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/loaded_module.h"
#include "support/message_boxes.h"

namespace {

constexpr unsigned char kUntouched = 0xAA;

class TitleQuery : public testing::Test {
  protected:
    void Load(const std::string& name) {
        ASSERT_TRUE(LoadModule(ModulePath(name), &module_)) << ModulePath(name);
        ASSERT_TRUE(WatchMessageBoxes(module_.handle)) << "MessageBoxA import not found";
    }
    void TearDown() override {
        StopWatchingMessageBoxes();
        UnloadModule(&module_);
    }

    // Calls FilterGetTitle with a host buffer of 400 bytes that all start as kUntouched.
    int Query(INT_PTR first = 0) {
        title_.assign(400, kUntouched);
        one_ = ten_ = -5;
        return module_.getTitle(first, reinterpret_cast<char*>(title_.data()), &one_, &ten_);
    }
    std::string TitleText() const { return reinterpret_cast<const char*>(title_.data()); }

    LoadedModule module_;
    std::vector<unsigned char> title_;
    int one_ = 0, ten_ = 0;
};

TEST_F(TitleQuery, HostGetsButtonAndItsZeroByteAndNothingAfter) {
    Load("button");
    // The first argument is never read, whatever it holds.
    for (INT_PTR first : {INT_PTR(0), INT_PTR(-1), INT_PTR(0x12345678)}) {
        SCOPED_TRACE(testing::Message() << "first argument " << first);
        EXPECT_EQ(Query(first), 1);
        EXPECT_EQ(TitleText(), "Button");
        EXPECT_EQ(title_[6], 0);
        EXPECT_EQ(title_[7], kUntouched) << "byte after the zero written";
        EXPECT_EQ(one_, 1);
        EXPECT_EQ(ten_, 10);
    }
    EXPECT_TRUE(SeenMessageBoxes().empty()) << SeenMessageBoxes().size() << " boxes";
}

TEST_F(TitleQuery, MissingTitleShowsOneErrorBoxPerCallAndStillSucceeds) {
    Load("button_untitled");
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        EXPECT_EQ(Query(), 1);
        EXPECT_EQ(one_, 1);
        EXPECT_EQ(ten_, 10);
        // The loader leaves the empty text in the module's buffer; that is what the host gets.
        EXPECT_EQ(title_[0], 0);
        EXPECT_EQ(title_[1], kUntouched);

        ASSERT_EQ(SeenMessageBoxes().size(), static_cast<size_t>(call));
        const SeenMessageBox& box = SeenMessageBoxes().back();
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.text, "id[100]LoadString error");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    }
}

TEST_F(TitleQuery, LongTitleReachesTheHostCutTo249Characters) {
    Load("button_long_title");
    std::string digits;
    for (int i = 0; i < 30; ++i)
        digits += "0123456789";
    EXPECT_EQ(Query(), 1);
    EXPECT_EQ(TitleText(), digits.substr(0, 249));
    EXPECT_EQ(title_[249], 0);
    EXPECT_EQ(title_[250], kUntouched);
    EXPECT_EQ(one_, 1);
    EXPECT_EQ(ten_, 10);
    EXPECT_TRUE(SeenMessageBoxes().empty()) << SeenMessageBoxes().size() << " boxes";
}

}  // namespace
