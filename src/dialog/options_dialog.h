// options_dialog.h: the options dialog's procedure and the small routines it is made of.
//
// The dialog keeps no state of its own: every handler reads and writes g_settings directly, and
// the controls only show the record. Controls are addressed by the identifiers of resource.h. The
// field routines take the upper bound before the lower.
#pragma once

#include "platform/win32.h"

// Reports every message as not handled (0), also those it acts on, so the platform's default
// dialog handling follows each of them.
INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Reads edit editId into *setting, clamped into lower..upper; an empty field gives lower. The
// field's text is left as the user typed it.
void ReadFieldValue(HWND dialog, int editId, int* setting, int upper, int lower);

// Steps the number in edit editId by one for SB_LINEUP (up) or SB_LINEDOWN (down), by none for any
// other code in the low 16 bits of scrollCode, clamps it into lower..upper, writes it back into
// the field and then into *setting.
void StepFieldValue(HWND dialog, int editId, int* setting, int upper, int lower, DWORD scrollCode);

// Sets a control's text to value in decimal.
void ShowValue(HWND control, int value);

// Places a window in the middle of the primary screen, keeping its size.
void CenterWindow(HWND window);

// The number a field's text begins with: leading white space, an optional sign, then decimal
// digits up to the first other character. Digit strings beyond 32 bits saturate at INT32_MIN or
// INT32_MAX. Text that does not begin with a number (empty, letters first, a lone sign) gives 0.
int ScanFieldNumber(const char* text);
