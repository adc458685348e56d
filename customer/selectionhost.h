#pragma once

#include <QString>

class DBGrid;

// What the customer browser offers the two selection windows (the predefined selections and the
// selection by interest flags). They are modeless: while one is open it fills the browser's query
// KokJyoQuery, shows its result in place of the customer grid and tells the browser when it closes. A
// selection window knows the browser only through this interface.
class SelectionHost {
public:
    enum class SelectionWindow { Predefined, Flags };

    virtual ~SelectionHost() = default;

    // Shows the selection grid (on KokJyoQuery, already opened by the caller) in place of the customer
    // grid, under the selection's title as the caption; the selection grid becomes the current grid.
    virtual void showSelection(const QString &title) = 0;
    // Back to the customer grid and the caption "顧客情報".
    virtual void releaseSelection() = 0;
    // The grid of the selection, whose column titles the selection window sets.
    virtual DBGrid *selectionGrid() const = 0;
    // The window closed: its two menu items are unchecked and the other window's two enabled again.
    virtual void selectionWindowClosed(SelectionWindow window) = 0;
    // A selection window's switch to the other one (it has closed itself first): the browser opens the
    // other window as its own command does.
    virtual void openSelectionWindow(SelectionWindow window) = 0;
};
