/*
 * Reads the help folder's HTML pages once into a HelpBook and shows them in one help window.
 * HelpBook keeps each page's title, keywords and plain text, and maps context numbers to files.
 * HelpWindow fills its contents tab from the pages and its keyword tab from HelpBook::find as the
 * user types. window() keeps a single window behind a QPointer, builds it again when the active
 * modal widget changes, and brings it to the front. The public show functions all go through
 * window().
 */
#include "help.h"

#include "home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace help {

QString folder()
{
    return QDir(home::shippedFolder()).filePath(QStringLiteral("help"));
}

namespace {

QString metaContent(const QString &html, const QString &name)
{
    // The pattern expects name before content, both in double quotes; a tag written any other way
    // yields an empty string, so that page gets no keywords or contexts.
    const QRegularExpression re(
        QStringLiteral("<meta\\s+name=\"%1\"\\s+content=\"([^\"]*)\"").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(html);
    // Only the first matching tag counts, so a second keywords or context tag is ignored.
    return m.hasMatch() ? m.captured(1) : QString();
}

// Folds the text for searching: compatibility forms (full-width letters, half-width kana) and case.
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

HelpBook::HelpBook(const QString &folderPath)
    : m_folder(folderPath)
{
    const QDir dir(folderPath);
    // Sorting by name fixes the order of the contents list. A file that cannot be opened is
    // skipped without a message.
    for (const QString &name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(file.readAll());
        QTextDocument doc;
        // QTextDocument supplies both the title and the plain text for the search, so the search
        // never matches markup.
        doc.setHtml(html);
        Page page;
        page.file = name;
        page.title = doc.metaInformation(QTextDocument::DocumentTitle);
        if (page.title.isEmpty())
            page.title = name;
        page.text = doc.toPlainText();
        for (const QString &k : metaContent(html, QStringLiteral("keywords")).split(u',', Qt::SkipEmptyParts))
            page.keywords.append(k.trimmed());
        // When two files claim the same context number, QMap::insert keeps the later one, which is
        // the later name in file-name order.
        for (const QString &c : metaContent(html, QStringLiteral("context")).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int number = c.trimmed().toInt(&ok);
            if (ok)
                m_contexts.insert(number, name);
        }
        m_pages.append(page);
    }
}

QString HelpBook::fileForContext(int context) const
{
    // An unclaimed context, such as -1 from showContents, falls back to index.html.
    return m_contexts.value(context, contentsFile());
}

QList<HelpBook::Match> HelpBook::find(const QString &text) const
{
    const QString needle = folded(text.trimmed());
    QList<Match> keywordMatches;
    for (const Page &page : m_pages) {
        for (const QString &k : page.keywords) {
            // An empty needle matches every keyword, so the keyword list starts out full.
            if (needle.isEmpty() || folded(k).contains(needle))
                keywordMatches.append({k, page.file});
        }
    }
    std::sort(keywordMatches.begin(), keywordMatches.end(), [](const Match &a, const Match &b) {
        // Sorts by label and then by file, so one keyword on two pages gives two entries, ordered
        // by file name.
        return a.label == b.label ? a.file < b.file : a.label < b.label;
    });
    QList<Match> result = keywordMatches;
    // With no text, page titles and bodies are not searched; only keywords are listed.
    if (needle.isEmpty())
        return result;
    for (const Page &page : m_pages) {
        // A page already reached through a keyword is not listed again. For example, if "終了" is a
        // keyword of page A and also appears in page B's text, A shows once under the keyword and
        // B follows under its title.
        const bool listed = std::any_of(keywordMatches.begin(), keywordMatches.end(),
                                        [&](const Match &m) { return m.file == page.file; });
        if (!listed && (folded(page.text).contains(needle) || folded(page.title).contains(needle)))
            result.append({page.title, page.file});
    }
    return result;
}

namespace {

// The help window: contents and keyword search at the left, the page at the right.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget *parent)
        : QWidget(parent, Qt::Window)
        , m_book(help::folder())
    {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(QStringLiteral("B-Zendra ヘルプ"));
        setAttribute(Qt::WA_DeleteOnClose);

        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("HelpBrowser"));
        // Relative links and images inside the pages resolve against the help folder.
        m_browser->setSearchPaths({m_book.folder()});
        m_browser->setOpenExternalLinks(true);

        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("HelpTabs"));
        m_contents = new QListWidget(m_tabs);
        m_contents->setObjectName(QStringLiteral("ContentsList"));
        for (const HelpBook::Page &page : m_book.pages()) {
            auto *item = new QListWidgetItem(page.title, m_contents);
            item->setData(Qt::UserRole, page.file);
        }
        m_tabs->addTab(m_contents, QStringLiteral("目次"));

        auto *searchPage = new QWidget(m_tabs);
        m_keyword = new QLineEdit(searchPage);
        m_keyword->setObjectName(QStringLiteral("KeywordEdit"));
        m_keyword->setPlaceholderText(QStringLiteral("調べたい言葉を入力してください"));
        m_matches = new QListWidget(searchPage);
        m_matches->setObjectName(QStringLiteral("KeywordList"));
        auto *searchLayout = new QVBoxLayout(searchPage);
        auto *keywordLabel = new QLabel(QStringLiteral("キーワード(&K):"), searchPage);
        keywordLabel->setBuddy(m_keyword);
        searchLayout->addWidget(keywordLabel);
        searchLayout->addWidget(m_keyword);
        searchLayout->addWidget(m_matches);
        m_tabs->addTab(searchPage, QStringLiteral("キーワード"));

        auto *toolBar = new QToolBar(this);
        toolBar->addAction(QStringLiteral("目次"), this, [this] { showFile(HelpBook::contentsFile()); });
        QAction *back = toolBar->addAction(QStringLiteral("戻る"), m_browser, &QTextBrowser::backward);
        QAction *forward = toolBar->addAction(QStringLiteral("進む"), m_browser, &QTextBrowser::forward);
        // Both buttons start disabled; the browser's availability signals switch them on once
        // there is history.
        back->setEnabled(false);
        forward->setEnabled(false);
        connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

        auto *splitter = new QSplitter(this);
        splitter->addWidget(m_tabs);
        splitter->addWidget(m_browser);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({220, 520});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(toolBar);
        layout->addWidget(splitter);
        resize(780, 560);

        // Clicks and activation both open the page, so a single click or Enter works.
        connect(m_contents, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            showFile(item->data(Qt::UserRole).toString());
        });
        connect(m_contents, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            showFile(item->data(Qt::UserRole).toString());
        });
        connect(m_keyword, &QLineEdit::textChanged, this, [this](const QString &text) { fillMatches(text); });
        // Enter in the keyword box opens the first match, which is a keyword hit whenever any
        // keyword matched.
        connect(m_keyword, &QLineEdit::returnPressed, this, [this] {
            if (m_matches->count() > 0)
                showFile(m_matches->item(0)->data(Qt::UserRole).toString());
        });
        connect(m_matches, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            showFile(item->data(Qt::UserRole).toString());
        });
        connect(m_matches, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            showFile(item->data(Qt::UserRole).toString());
        });
        // Fills the match list with every keyword before the user types.
        fillMatches(QString());
    }

    void showFile(const QString &file)
    {
        const QString path = QDir(m_book.folder()).filePath(file);
        // A missing file shows the contents page rather than an empty browser.
        m_browser->setSource(QUrl::fromLocalFile(QFileInfo::exists(path)
                                                     ? path
                                                     : QDir(m_book.folder()).filePath(HelpBook::contentsFile())));
    }

    void showContext(int context)
    {
        // A context request switches to the contents tab before loading the page.
        m_tabs->setCurrentIndex(0);
        showFile(m_book.fileForContext(context));
    }

    void showSearch()
    {
        m_tabs->setCurrentIndex(1);
        // The search tab keeps the page already shown and loads the contents only when nothing has
        // been loaded yet.
        if (m_browser->source().isEmpty())
            showFile(HelpBook::contentsFile());
        m_keyword->setFocus();
    }

private:
    void fillMatches(const QString &text)
    {
        m_matches->clear();
        for (const HelpBook::Match &m : m_book.find(text)) {
            auto *item = new QListWidgetItem(m.label, m_matches);
            item->setData(Qt::UserRole, m.file);
        }
    }

    HelpBook m_book;
    QTabWidget *m_tabs;
    QListWidget *m_contents;
    QLineEdit *m_keyword;
    QListWidget *m_matches;
    QTextBrowser *m_browser;
};

// QPointer turns null once the window deletes itself on close, so window() then builds a fresh
// one.
QPointer<HelpWindow> g_window;

// The one help window. While a modal window is up the help window belongs to it, so that it can take
// input; it is created again when the modal window has changed.
HelpWindow &window()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A window owned by an earlier modal widget, or by none, could not take input under the
    // current modal one, so it is closed and replaced.
    if (g_window && g_window->parentWidget() != modal) {
        g_window->close();
        g_window = nullptr;
    }
    if (!g_window)
        g_window = new HelpWindow(modal);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return *g_window;
}

} // namespace

void showContents()
{
    // Context -1 shows the contents unless some page claims -1 in its meta tag.
    window().showContext(-1);
}

void showContext(int context)
{
    window().showContext(context);
}

void showKeywordSearch()
{
    window().showSearch();
}

} // namespace help
