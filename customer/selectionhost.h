#pragma once

#include <QString>

class DBGrid;

// What a browser offers the selection windows. The customer browser serves the predefined selections
// and the selection by interest flags: while one is open it fills the browser's query KokJyoQuery, shows
// its result in place of the customer grid and tells the browser when it closes. The vehicle browser
// serves the predefined selections of vehicles, shown on its selection page from SyasekiQuery. A
// selection window knows the browser only through this interface.
class SelectionHost {
public:
    enum class SelectionWindow { Predefined, Flags };

    virtual ~SelectionHost() = default;

    // Shows the selection grid (on KokJyoQuery, already opened by the caller) in place of the customer
    // grid, under the selection's title as the caption; the selection grid becomes the current grid.
    virtual void showSelection(const QString &title) = 0;
    // Back to the browser's normal view: the customer grid and the caption "顧客情報", or the vehicle
    // browser's next page with the selection page's tab hidden (when the selection page is on show).
    virtual void releaseSelection() = 0;
    // A selection result is on show.
    virtual bool isSelectionShown() const = 0;
    // Hides the customer browser's family grid when it is shown.
    virtual void hideFamily() {}
    // The grid of the selection, whose column titles the selection window sets.
    virtual DBGrid *selectionGrid() const = 0;
    // The window closed: its two menu items are unchecked and the other window's two enabled again.
    virtual void selectionWindowClosed(SelectionWindow window) = 0;
    // A selection window's switch to the other one (it has closed itself first): the browser opens the
    // other window as its own command does.
    virtual void openSelectionWindow(SelectionWindow window) = 0;
};
