#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

// The program's help "B_Zendra.HLP": HTML pages in the folder dist/help beside the program. Each page
// names its help context numbers and keywords in meta tags:
//   <meta name="context" content="7">  <meta name="keywords" content="メインウィンドウ,終了">
// The contents page is index.html; a context without a page shows the contents. Pages shipped so far:
// 1 contents, 2/39/44/45 vehicle registration card, 3 customer entry form, 6 keys (F9, F11/F12, F3,
// Ctrl+D, Ctrl+Z), 7 main window, 70 liability insurance, 85 print formats.
namespace help {

// The folder of the help pages.
QString folder();

// Opens the help window at the contents, at the page of a context number, or at the keyword search.
void showContents();
void showContext(int context);
void showKeywordSearch();

// The pages of the help folder, read once: titles, contexts, keywords and plain text for the search.
class HelpBook {
public:
    struct Page {
        QString file; // file name inside the folder
        QString title;
        QStringList keywords;
        QString text; // the page as plain text
    };
    struct Match {
        QString label; // the keyword, or the title of a page found by its text
        QString file;
    };

    explicit HelpBook(const QString &folder);

    static QString contentsFile() { return QStringLiteral("index.html"); }
    QString folder() const { return m_folder; }
    // The page of a context number; the contents page when no page claims it.
    QString fileForContext(int context) const;
    const QList<Page> &pages() const { return m_pages; }
    // Keywords that contain the text (all keywords for an empty text), then the pages whose text
    // contains it; matching ignores case and the width of kana and letters.
    QList<Match> find(const QString &text) const;

private:
    QString m_folder;
    QList<Page> m_pages;
    QMap<int, QString> m_contexts;
};

} // namespace help
