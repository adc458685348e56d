/*
 * Editing helpers shared by the customer grids: the relation words, appending readings from the
 * input method to KANA, and moving the selection when a family-grid column is entered.
 */
#include "familygrid.h"

#include "cp932.h"
#include "dataset.h"
#include "dbgrid.h"
#include "field.h"

#include <QTimer>

namespace familygrid {

const QStringList &relations()
{
    static const QStringList words = {QStringLiteral("妻"), QStringLiteral("祖父"), QStringLiteral("祖母"),
                                      QStringLiteral("息子"), QStringLiteral("父"),   QStringLiteral("母"),
                                      QStringLiteral("娘")};
    return words;
}

void appendReading(db::Dataset &dataset, const QString &reading)
{
    db::Field *kana = dataset.fieldByName(QStringLiteral("KANA"));
    // The reading is added to what KANA already holds, so the reports for one name accumulate.
    kana->setAsString(cp932::cut(kana->asString() + reading, kana->size()));
}

void columnEntered(TDBGridKana *grid, const db::Dataset &family, int column)
{
    if (column == 0 || column == 1) {
        grid->setSelectedIndex(kNameColumn);
        return;
    }
    if (grid->columns().at(column).fieldName == QLatin1String("ZOKUGARA") && family.isEditing()) {
        // Opened after the selection has settled on the cell.
        QTimer::singleShot(0, grid, [grid, column] {
            if (grid->selectedIndex() == column)
                grid->dropDownPickList();
        });
    }
}

} // namespace familygrid
