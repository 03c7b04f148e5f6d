// title.cpp: placeholder until the title query lands.
#include "plugin/exports.h"

extern "C" int WINAPI FilterGetTitle(INT_PTR, char* title, int* one, int* ten) {
    title[0] = 0;
    *one = 1;
    *ten = 10;
    return 1;
}
