/*
 * Stores an InputMode as an int property on the control and maps it to the nearest input-method
 * hints.
 */
#include "inputmode.h"

#include <QWidget>

namespace {
const char kProperty[] = "inputMode";
}

void applyInputMode(QWidget *control, InputMode mode)
{
    control->setProperty(kProperty, int(mode));
    // The three hints this mapping sets are cleared first, so moving from Disabled back to
    // Hiragana leaves no Latin-only hint behind, while any other hints are kept.
    Qt::InputMethodHints hints = control->inputMethodHints()
        & ~(Qt::ImhPreferLatin | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    switch (mode) {
    case InputMode::Hiragana:
    case InputMode::HalfKatakana:
    case InputMode::FullKatakana:
        break;
    case InputMode::Off:
        hints |= Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
        break;
    case InputMode::Disabled:
        hints |= Qt::ImhLatinOnly | Qt::ImhNoPredictiveText;
        break;
    }
    control->setInputMethodHints(hints);
}

InputMode inputModeOf(const QWidget *control)
{
    const QVariant mode = control->property(kProperty);
    // A control that was never given a mode reads as Hiragana.
    return mode.isValid() ? InputMode(mode.toInt()) : InputMode::Hiragana;
}
