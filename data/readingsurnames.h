#pragma once

// Common family names of the shop's customers with the reading most people of that name have, one a
// line: "萩原 ハギワラ". MeCab's dictionary often ranks a rarer reading first (萩原 ハギハラ, 大谷 オオヤ);
// the reading service gives MeCab these as a user dictionary so that its analysis prefers them.
extern const char kCommonSurnameReadings[];
