// A small modal dialog that asks for one line of text: a caption, a prompt above an edit box
// holding `value`, OK and Cancel. Returns true with the text entered on OK (or Enter), false
// on Cancel (or Esc, or the close box), `value` then unchanged.
#pragma once

#include <string>

#include <windows.h>

bool InputQuery(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                std::wstring& value);

// The control ids of the dialog's edit box and its prompt, for tests that answer it.
constexpr int kInputQueryEdit = 100;
constexpr int kInputQueryPrompt = 101;
