#pragma once

class QTranslator;

// The program speaks Japanese whatever the system's locale is: dates, month and day names, number
// formats and Qt's own texts (standard buttons, dialogs, context menus of edits). Called once, right
// after the application object exists and before any window is created, so that every widget takes
// the Japanese locale as its default.
//
// Returns the installed translator of Qt's own texts (owned by the application), or nullptr when Qt's
// Japanese translations are not installed; the locale is set either way.
QTranslator *useJapanese();
