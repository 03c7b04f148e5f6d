// filter_option.cpp: the export that lets the user change the settings.
//
// The dialog edits g_settings in place; how it ends only decides whether the record reaches the
// file. The platform's failure result -1 is nonzero too, so a dialog that cannot be created saves
// the settings just loaded: the defaults, when there was no file.
//
// The template is asked for by its lower-case name, "mscdlg": the platform matches resource names
// without regard to case, so it finds IDD_OPTIONS ("MSCDLG") as the script stores it.
#include "contract/exports.h"
#include "dialog/options_dialog.h"
#include "plugin/module_entry.h"
#include "settings/settings.h"

extern "C" int WINAPI FilterOption(HWND owner, const char* folder) {
    LoadSettings(folder);
    INT_PTR result = DialogBoxParamA(g_hInstance, "mscdlg", owner, OptionsDlgProc, 0);
    if (result != 0) SaveSettings(folder);
    return 1;
}
