#pragma once

// Chooses Qt's own event loop for the application object made next (call it before QApplication).
// Qt on Linux runs on GLib's loop by default, which makes a system call to wake itself for every posted
// event; showing a window posts one for each of its controls, and a card that is opened again and again
// paid for them on every opening. Qt's own loop wakes once for a batch. Nothing in the program needs
// GLib's loop. A QT_NO_GLIB set in the environment (even empty, which keeps GLib's loop) is left as it is.
void useQtEventLoop();
