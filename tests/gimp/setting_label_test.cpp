// The labels both GIMP dialogs give the settings: the table's words and unit, and a mnemonic of
// each one's own that no button of the dialogs takes (Reset, Cancel, OK), so that Alt and a
// letter always reaches the field it names.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "setting_label.h"

namespace {

TEST(SettingLabelTest, EachLabelShowsItsUnitAndHasAMnemonicOfItsOwn) {
    std::set<char> taken = {'r', 'c', 'o'};
    for (const SettingField& field : kSettingFields) {
        std::string label = DialogLabel(field);
        SCOPED_TRACE(label);
        std::size_t mark = label.find('_');
        ASSERT_NE(mark, std::string::npos);
        ASSERT_LT(mark + 1, label.size());
        EXPECT_EQ(label.find('_', mark + 1), std::string::npos) << "one mnemonic";
        std::string shown = label;
        shown.erase(mark, 1);
        EXPECT_EQ(shown, std::string(field.label) + " (" + field.unit + ")");
        char letter = char(std::tolower(static_cast<unsigned char>(label[mark + 1])));
        EXPECT_TRUE(taken.insert(letter).second) << "the mnemonic " << letter << " is taken";
    }
}

}  // namespace
