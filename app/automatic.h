#pragma once

class QWidget;

// The automatic expiry processing that the main window runs once, 500 ms after an activation, when
// the registry section Automatic exists. The processing itself arrives with the automatic-processing
// window; until then this does nothing.
void runAutomaticProcessing(QWidget *mainWindow);
