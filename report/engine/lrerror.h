#pragma once

#include "errors.h"

// The page engine's failures. Each carries one of the fixed texts below; the report windows show them
// through the command guard and stay open.
class ELRError : public AppError {
public:
    using AppError::AppError;

    static ELRError printerBusy();          // a print job while another runs
    static ELRError previewWhilePrinting(); // a preview while a print job runs
    static ELRError beginDocNotCalled();    // a page printed without a print job
    static ELRError invalidScale();         // scaled drawing outside 25..100 percent
    static ELRError paperSetupFailed();     // the printer's device settings cannot be obtained
    static ELRError jobNotStarted();        // the printer refused to start the job
    static ELRError columnsOutOfRange();
    static ELRError rowsOutOfRange();
    static ELRError pageOnFormOnly();       // a page owned by something other than a window
    static ELRError bandOnPageOnly();       // a band owned by something other than a page or layout band
    static ELRError itemOnPanelOnly();      // a text cell owned by something other than a band
};
