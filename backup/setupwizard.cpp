/*
 * Runs a five-page set-up wizard in a stacked widget: an introduction, then the title, the archive
 * file name, the data folder and the external drive. Each answer is typed into a line edit kept in
 * m_fields at its page's index. showPage() moves between pages, refills the drive field from
 * detectExternalDrive() on the last page, and lets updateNext() enable Next only when the page's
 * field is filled. Finishing makes the VivoDi folder under the data folder and sets m_finished,
 * which isFinished() reports to callers before they read the four getters. Any other close asks
 * first.
 */
#include "setupwizard.h"

#include "lhaini.h"
#include "messages.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString browseFolder(QWidget *parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("お好きなﾌｫﾙﾀﾞを選択して下さい。"), QDir::rootPath());
    // A cancelled dialog gives an empty string, and a chosen folder gets a trailing separator.
    return folder.isEmpty() ? QString() : folderPath(folder);
}

} // namespace

SetupWizard::SetupWizard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupWizard"));
    setWindowTitle(QStringLiteral("バックアップ初期設定ウィザード"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);

    struct PageText {
        const char *heading;
        const char *text;
        const char *label;
        const char *field;
        bool browse;
    };
    // Index i is also the page index and the m_fields index; the introduction page has no field.
    const PageText texts[] = {
        {"はじめに",
         "このウィザードは、顧客管理のデータファイルをバックアップ（保存）するための設定をします。\n"
         "バックアップしたファイルは、フロッピーディスク・ＭＯなどの外部ドライブにコピーすることもできます。",
         nullptr, nullptr, false},
        {"手順 １", "バックアップデータのタイトルを入力してください。\n後で見て分かりやすい名前を、日本語または英数字でつけてください。",
         "タイトル(&T)：", "TitleEdit", false},
        {"手順 ２", "バックアップするファイルの名前を入力してください。\nファイル名は、半角英数字８文字以内でつけてください。",
         "バックアップ ファイル名(&F)：", "FileNameEdit", false},
        {"手順 ３", "顧客管理のデータファイルがあるフォルダを入力するか、「参照」で選んでください。", "データファイルがあるフォルダ名(&D)：",
         "DataFolderEdit", true},
        {"手順 ４",
         "バックアップファイルをコピーする外部ドライブ（フロッピーディスク・ＭＯ・別のハードディスクなど）を入力するか、"
         "「参照」で選んでください。\n＊.NEC PC-9800 の場合はFDドライブ名が違うので注意してください。",
         "外部ドライブ名(&G)：", "DriveEdit", true},
    };
    for (int i = 0; i < 5; ++i) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("Page%1").arg(i));
        auto *row = new QHBoxLayout(page);
        auto *picture = new QFrame(page);
        picture->setObjectName(QStringLiteral("Picture%1").arg(i));
        picture->setFixedSize(120, 200);
        picture->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1c3f94, stop:1 #6fa0e0);"));
        row->addWidget(picture);
        auto *column = new QVBoxLayout;
        auto *heading = new QLabel(QString::fromUtf8(texts[i].heading), page);
        QFont font = heading->font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 3);
        heading->setFont(font);
        column->addWidget(heading);
        auto *text = new QLabel(QString::fromUtf8(texts[i].text), page);
        text->setWordWrap(true);
        column->addWidget(text);
        if (texts[i].field) {
            auto *label = new QLabel(QString::fromUtf8(texts[i].label), page);
            auto *edit = new QLineEdit(page);
            edit->setObjectName(QString::fromLatin1(texts[i].field));
            label->setBuddy(edit);
            column->addWidget(label);
            auto *fieldRow = new QHBoxLayout;
            fieldRow->addWidget(edit);
            // Only the two folder pages get a Browse button, and cancelling it leaves the field
            // unchanged.
            if (texts[i].browse) {
                auto *browse = new QPushButton(QStringLiteral("参照(&B)"), page);
                browse->setObjectName(QStringLiteral("BrowseButton%1").arg(i));
                connect(browse, &QPushButton::clicked, this, [this, edit] {
                    const QString folder = browseFolder(this);
                    if (!folder.isEmpty())
                        edit->setText(folder);
                });
                fieldRow->addWidget(browse);
            }
            column->addLayout(fieldRow);
            m_fields[i] = edit;
            // The title takes Japanese input; the names are typed half-width.
            if (i != 1)
                edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            // Every edit re-evaluates Next for the page shown.
            connect(edit, &QLineEdit::textChanged, this, [this] { updateNext(); });
        }
        column->addStretch();
        row->addLayout(column, 1);
        m_pages->addWidget(page);
    }
    // These default texts emit textChanged before the buttons exist, which is why updateNext()
    // checks m_next.
    m_fields[1]->setText(QStringLiteral("バックアップデータ"));
    m_fields[2]->setText(QStringLiteral("BikeData"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("< 戻る(&K)"), this);
    m_back->setObjectName(QStringLiteral("BackButton"));
    m_next = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &SetupWizard::BackButtonClick);
    connect(m_next, &QPushButton::clicked, this, &SetupWizard::NextButtonClick);
    connect(m_cancel, &QPushButton::clicked, this, &SetupWizard::reject);
    showPage(0);
    resize(560, 300);
}

QString SetupWizard::title() const { return m_fields[1]->text(); }
QString SetupWizard::fileName() const { return m_fields[2]->text(); }
QString SetupWizard::dataFolder() const { return m_fields[3]->text(); }
QString SetupWizard::externalDrive() const { return m_fields[4]->text(); }

void SetupWizard::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    // Each visit to the last page replaces its field with the detected drive, which is empty when
    // none is mounted, overwriting anything typed there before.
    if (page == 4)
        m_fields[4]->setText(folderPath(detectExternalDrive()));
    m_back->setEnabled(page > 0);
    m_next->setText(page == 4 ? QStringLiteral("完了(&N)") : QStringLiteral("次へ(&N) >"));
    updateNext();
    if (m_fields[page])
        m_fields[page]->setFocus();
}

void SetupWizard::updateNext()
{
    if (!m_next)
        return;
    const int page = m_pages->currentIndex();
    // Pages 1 to 3 need text. The introduction and drive pages never block Next, and an empty
    // drive means no external medium.
    m_next->setEnabled(page == 0 || page == 4 || !m_fields[page]->text().isEmpty());
}

void SetupWizard::BackButtonClick()
{
    if (m_pages->currentIndex() > 0)
        showPage(m_pages->currentIndex() - 1);
}

void SetupWizard::NextButtonClick()
{
    const int page = m_pages->currentIndex();
    // On the last page, Next acts as Finish.
    if (page < 4) {
        showPage(page + 1);
        return;
    }
    // One level: an existing folder or a failure is not an obstacle here.
    QDir().mkdir(folderPath(dataFolder()) + QStringLiteral("VivoDi"));
    // This flag is read by isFinished(), and it lets reject() close without asking.
    m_finished = true;
    accept();
}

bool SetupWizard::askStop()
{
    // Returns true only for Yes; any other answer keeps the wizard open.
    return msg::ask(QStringLiteral("初期設定ウィザードが完了していませんが、ウィザード止めますか？。\n\n"
                                   "このままでは「バックアップの実行」しても正常には動作しない可能性があります。\n\n"
                                   "正常に動作しない場合は初期設定で編集してください。"))
           == msg::Answer::Yes;
}

void SetupWizard::reject()
{
    // Cancel, Escape and the window's close button all arrive here, and only a finished wizard or
    // a Yes closes it.
    if (m_finished || askStop())
        QDialog::reject();
}
