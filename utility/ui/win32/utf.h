// UTF-8, the layer's texts, to and from UTF-16, the texts of Windows.
#ifndef QDX5100_UI_WIN32_UTF_H
#define QDX5100_UI_WIN32_UTF_H

#include <string>

namespace ui {

std::wstring Widen(const std::string &text);
std::string Narrow(const std::wstring &text);

} // namespace ui

#endif
