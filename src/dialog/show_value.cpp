// show_value.cpp: a number written into a control as decimal text.
#include "dialog/options_dialog.h"

void ShowValue(HWND control, int value) {
    char text[256];
    wsprintfA(text, "%d", value);
    SetWindowTextA(control, text);
}
