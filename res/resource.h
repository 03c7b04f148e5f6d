// resource.h: the identifiers that button.rc gives its resources and the module's code addresses
// them by: the title string, the options dialog's template and its controls.
//
// Plain #defines, so that the resource compiler and C++ both read it. The template is named, not
// numbered; the platform finds names without regard to case. OK and Cancel carry the platform's
// IDOK (1) and IDCANCEL (2), and labels that nothing addresses carry IDC_STATIC.
#ifndef BUTTON_RES_RESOURCE_H
#define BUTTON_RES_RESOURCE_H

#define IDS_TITLE 100

#define IDD_OPTIONS "MSCDLG"

#define IDC_STATIC (-1)
#define IDC_WIDTH_EDIT 100
#define IDC_HEIGHT_EDIT 101
#define IDC_WIDTH_ARROWS 102   // vertical bar beside IDC_WIDTH_EDIT
#define IDC_HEIGHT_ARROWS 103  // vertical bar beside IDC_HEIGHT_EDIT
#define IDC_BLUR_BAR 110
#define IDC_TONE_BAR 111
#define IDC_BLUR_TEXT 115  // shows the blur bar's value
#define IDC_TONE_TEXT 116  // shows the tone bar's value

#endif
