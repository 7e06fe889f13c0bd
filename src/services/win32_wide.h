// UTF-8 to and from the wide strings of the system's W functions, for paths that must keep
// letters the ANSI code page lacks; and the ANSI code page's paths into them.
#pragma once

#include <windows.h>

#include <string>

// Text in `code_page` as a wide string. Empty for an empty string, or one that does not convert.
inline std::wstring WideFromCodePage(UINT code_page, const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  // 0 is failure.
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
  return wide;
}

inline std::wstring WideFromUtf8(const std::string& text) {
  return WideFromCodePage(CP_UTF8, text);
}

inline std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// A path in the ANSI code page as the wide functions take it.
inline std::wstring WideFromAnsi(const std::string& text) {
  return WideFromCodePage(CP_ACP, text);
}
