#pragma once

#include "backupcore.h"

#include <QDialog>

class QStatusBar;
class QTreeWidget;

// "書庫－" + archive name: the entries of an archive on a navy list, whole rows selected, and the
// archive's summary line in the status bar.
class ArchiveContentsForm : public QDialog {
    Q_OBJECT
public:
    explicit ArchiveContentsForm(const ArchiveListing &listing, QWidget *parent = nullptr);

private:
    QTreeWidget *m_list;
    QStatusBar *m_status;
};
