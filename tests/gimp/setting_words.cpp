// setting_words.cpp: the settings' words and numbers as both GIMP plug-ins are to declare them,
// from the settings' table, for the GIMP suites to hold GIMP's record of the procedure to.
//
// Prints one line a setting, in the record's order, its fields separated by tabs: the argument's
// name, the dialog's label, the help, the summary GIMP 2.10's procedure browser shows, the lower
// and upper bound and the default.
#include <cstdio>

#include "setting_label.h"

int main() {
    for (const SettingField& field : kSettingFields) {
        std::printf("%s\t%s\t%s\t%s\t%d\t%d\t%d\n", field.key, DialogLabel(field).c_str(),
                    field.help, SettingSummary(field).c_str(), int(field.range.lower),
                    int(field.range.upper), int(SettingDefault(field)));
    }
    return 0;
}
