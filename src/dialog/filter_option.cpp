// filter_option.cpp: the export that lets the user change the settings.
//
// The dialog edits g_settings in place; how it ends only decides whether the record reaches the
// file. The platform's failure result -1 is nonzero too, so a dialog that cannot be created saves
// the settings just loaded: the defaults, when there was no file.
#include "dialog/options_dialog.h"
#include "plugin/exports.h"
#include "plugin/module_entry.h"
#include "resource.h"
#include "settings/settings.h"

extern "C" int WINAPI FilterOption(HWND owner, const char* folder) {
    LoadSettings(folder);
    INT_PTR result = DialogBoxParamA(g_hInstance, IDD_OPTIONS, owner, OptionsDlgProc, 0);
    if (result != 0) SaveSettings(folder);
    return 1;
}
