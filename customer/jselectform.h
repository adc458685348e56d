#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class BikeModule;
class QCheckBox;
class QRadioButton;
class SelectionHost;

// The selection by interest flags, "情報選択": the user ticks flags, chooses whether all or any of them
// must be set, and runs the selection into the customer browser's selection grid ("実　行"), or
// releases it ("解　除 (&C)"). Modeless beside the browser; it closes itself (and is freed) on
// "ｷｬﾝｾﾙ" and the close box and tells the browser. The shop's flags are those of the catalogue in
// Vova.INI; when the catalogue changed meanwhile (the flags form), they are built again on activation.
class JSelectForm : public QWidget {
    Q_OBJECT
public:
    // Throws AppError when the catalogue is missing or broken: the window is not created.
    JSelectForm(BikeModule &module, SelectionHost &host, QWidget *parent);
    ~JSelectForm() override; // keeps the window's placement

    // The result column titles by position.
    static const QStringList &columnTitles();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildShopFlags();
    void FormActivate();
    void RunButtonClick();
    void ReleaseButtonClick();
    void SwitchButtonClick();
    // A selection that failed: the browser's normal view and caption, its list of every customer, the
    // message.
    void selectionFailed();

    BikeModule &m_module;
    SelectionHost &m_host;
    QList<QCheckBox *> m_fixed;
    QList<QCheckBox *> m_shop;
    QStringList m_shopFields;
    QRadioButton *m_all;
    QRadioButton *m_any;
    QWidget *m_infoButton;
};
