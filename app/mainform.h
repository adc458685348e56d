#pragma once

#include "modulelauncher.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class ProgramParts;
class Registry;

namespace Ui {
class MainForm;
}

// The main window "バイク顧客管理システム": six buttons, the menu and a one-panel status bar, from which
// every function of the program is reached. It switches between the shop's data and the sample data,
// launches the modules, writes the first-start settings and runs the automatic processing after an
// activation.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    static QString shopCaption() { return QStringLiteral("バイク顧客管理システム"); }
    static QString sampleCaption() { return QStringLiteral("サンプルデータ"); }
    static constexpr int helpContext = 7;

    explicit MainForm(ProgramParts &parts, QWidget *parent = nullptr);
    ~MainForm() override;

    // Switches between the shop's data (alias "Vova") and the sample data ("DadaVira").
    void switchToSampleData();
    void switchToShopData();
    bool usesSampleData() const { return m_sampleData; }
    // Shows which data set is in use: the caption and the two menu items.
    void showDataSet(bool sample);

    ModuleLauncher &moduleLauncher() { return m_launcher; }
    // The automatic processing that the activation timer runs (the program start sets it). It never
    // runs twice at once: activations while it runs, and the one that returns from its last window,
    // start nothing.
    void setAutomaticProcessing(std::function<void()> processing) { m_automaticProcessing = std::move(processing); }
    QTimer &automaticTimer() { return m_automaticTimer; }

    // The first-start defaults of the sections Automatic and Configuration.
    static void writeFirstStartDefaults(Registry &registry, const QDate &today, const QString &homeFolder);

Q_SIGNALS:
    // The user confirmed closing the main window: the program ends.
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormActivate();
    void AutoTimerTimer();
    void KokyakuButtonClick();
    void KokJyoButtonClick();
    void BackupButtonClick();
    void SyasekiButtonClick();
    void SyaJyoButtonClick();
    void PrinterSetupItemClick();
    void ExitItemClick();
    void OwnerCardItemClick();
    void PartnerCardItemClick();
    void AutomaticItemClick();
    void PostalCodeItemClick();
    void ReadingItemClick();
    void VersionItemClick();

    void connectCommands();
    void setHints();

    std::unique_ptr<Ui::MainForm> ui;
    ProgramParts &m_parts;
    ModuleLauncher m_launcher;
    std::unique_ptr<Registry> m_registry;
    QTimer m_automaticTimer;
    std::function<void()> m_automaticProcessing;
    bool m_sampleData = false;
    bool m_automaticRunning = false;
    bool m_deactivatedWhileRunning = false;
    bool m_returnFromProcessing = false;
};
