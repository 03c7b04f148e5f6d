// wide_windows.h: the program keeps text, paths included, in UTF-8; Windows takes names in UTF-16
// through its W calls (the A calls and the C library's narrow ones go through the ANSI code page,
// which turns every character outside it into '?'). These are the conversions at that border, for
// the Windows files of os/ alone.
#pragma once

#include <string>

// UTF-8 to UTF-16 and back. Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
std::string Narrow(const wchar_t* text, std::size_t length);

// The path as a file call should be given it: in UTF-16, and in the \\?\ form of its full path
// when it is too long for the plain form (MAX_PATH, less room for a name inside a folder), so that
// files past 260 characters can be created, renamed and removed.
std::wstring WidePath(const std::string& path);

// The short (8.3) form of an existing path, without a \\?\ in front; "" when the system gives
// none (a path the plain calls cannot take, past MAX_PATH, has one on volumes that keep short
// names).
std::wstring ShortPath(const std::wstring& path);

// The text of a Windows error code, without a trailing full stop or line end and with no
// placeholder ("%1") left in it; "error N" when the system has no text for it.
std::string WindowsErrorText(unsigned long code);
