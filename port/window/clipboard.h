// The desktop clipboard as UTF-8 text. Needs the video system alive (a VideoSystem or the
// game window holds it); without it nothing is stored and nothing is read.
#pragma once

#include <string>

namespace port {

bool SetClipboardText(const std::string& utf8);
// Empty when the clipboard holds no text or cannot be read.
std::string GetClipboardText();

}  // namespace port
