// wide_windows.cpp: UTF-8 inside, UTF-16 at the Windows calls.
#include "hostkit/os/wide_windows.h"

#include <windows.h>

#include <vector>

std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], size, nullptr,
                        nullptr);
    return narrow;
}

std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

std::wstring WidePath(const std::string& path) {
    std::wstring wide = Widen(path);
    // CreateDirectoryW takes at most MAX_PATH - 12 in the plain form; a temporary file's name is
    // made from its path before it is given here, so this bound covers it as well.
    if (wide.size() < MAX_PATH - 12 || wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
    // The \\?\ form is taken as it stands: no '/' for '\', no "." or "..", no relative names. The
    // full path resolves all of those.
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::vector<wchar_t> full(size + 1);
    DWORD length = GetFullPathNameW(wide.c_str(), size + 1, full.data(), nullptr);
    if (length == 0 || length > size) return wide;
    std::wstring resolved(full.data(), length);
    if (resolved.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + resolved.substr(2);
    return L"\\\\?\\" + resolved;
}

std::wstring ShortPath(const std::wstring& path) {
    DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::wstring();
    std::vector<wchar_t> buffer(size + 1);
    DWORD length =
        GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length > size) return std::wstring();
    std::wstring shortPath(buffer.data(), length);
    if (shortPath.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + shortPath.substr(8);
    if (shortPath.compare(0, 4, L"\\\\?\\") == 0) return shortPath.substr(4);
    return shortPath;
}

std::string WindowsErrorText(unsigned long code) {
    // Some texts have inserts ("%1 is not a valid Win32 application"): taken without their
    // arguments they keep the placeholder, so the placeholder is cut out with the words around
    // it that only made sense with a name there.
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? Narrow(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    for (std::size_t at; (at = message.find('%')) != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            ++end;
        if (end < message.size() && message[end] == '!') {  // %1!s!
            std::size_t close = message.find('!', end + 1);
            end = close == std::string::npos ? message.size() : close + 1;
        }
        message.erase(at, end - at);
    }
    // What the cut leaves: doubled blanks, a blank before a full stop, a leading "for ".
    for (std::size_t at; (at = message.find("  ")) != std::string::npos;)
        message.erase(at, 1);
    for (const char* dangling : {" for .", " for \r", " for \n", " .", " \r"}) {
        std::size_t at = message.find(dangling);
        if (at != std::string::npos) message.erase(at, std::string(dangling).size() - 1);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    while (!message.empty() && message.front() == ' ')
        message.erase(0, 1);
    if (message.empty()) return "error " + std::to_string(code);
    return message;
}
