#pragma once

#include <QString>

class QWidget;

// The input-method state a control selects when it gets the focus. Qt has no Japanese conversion
// modes, so each mode becomes the nearest input-method hints; the mode itself is kept in the control's
// "inputMode" property for the platform's input method and for tests.
enum class InputMode {
    Hiragana,     // input method on, hiragana conversion (the default for Japanese text)
    HalfKatakana, // input method on, half-width katakana
    Off,          // input method closed: direct Latin input
    Disabled,     // no input method at all
    FullKatakana, // input method on, full-width katakana
};

void applyInputMode(QWidget *control, InputMode mode);
InputMode inputModeOf(const QWidget *control);
