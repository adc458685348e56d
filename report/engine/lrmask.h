#pragma once

#include <QString>

// The display formats of a text cell.
namespace lr {

// The text a cell shows for its Text and DisplayMask: the text itself without a mask; a number (a
// text of only "+", "-", "." and digits) formatted with the mask as a number picture; any other text
// formatted with the mask as an edit mask.
QString displayText(const QString &text, const QString &mask);

// Number picture: '#' a digit shown only when present, '0' a digit always shown, '.' the decimal point,
// ',' between digit places groups thousands, text in quotes and every other character print as they
// are; up to three sections "positive;negative;zero". A text that is not a number is returned as given.
QString formatNumber(const QString &picture, const QString &number);

// Edit mask "mask;keep literals;blank": mask characters L l A a C c 0 9 # take the next character of the
// value, '>' and '<' switch to upper and lower case ("<>" back to as typed), '\' makes the next character
// a literal, '!' is ignored; literals print as they are (with "keep literals" 1, the default, the value
// holds them too); places the value does not fill show the blank character (default '_').
QString formatEditMask(const QString &editMask, const QString &value);

} // namespace lr
