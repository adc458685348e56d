#pragma once

#include <QString>

class QWidget;

namespace db {
class Dataset;
}

// Finds the control that shows a field, to put the focus there after a failed check.
//
// A data-aware control makes itself known through Qt properties: "dataSource" (a QObject*, the
// db::DataSource it is bound to) and, for single-field controls, "dataField" (the field name). A grid
// offers the invokable method `bool focusField(const QString &fieldName)`, which selects the field's
// column, focuses the grid and opens the cell editor, and returns false when no column shows the field.
namespace fieldfocus {

// The first control among the form's descendants, in creation order, that shows the dataset's field:
// a grid bound to the dataset with a column for the field, or a control bound to the dataset whose data
// field, compared upper-case, is the field's name. That control is focused. Returns false when none.
bool focusControl(QWidget *form, db::Dataset *dataset, const QString &fieldName);

} // namespace fieldfocus
