/*
 * Tests the help book and the help window against the shipped help folder. The book maps context
 * numbers to page files, falling back to index.html for unknown numbers, and its find returns
 * keyword matches before pages that only mention the word in their text. The window test finds the
 * visible top-level widget named HelpWindow and checks its browser and keyword search.
 */
#include "help.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

static const help::HelpBook &shippedBook()
{
    // A function-local static, so the shipped book is loaded once and shared by these tests.
    static const help::HelpBook book(help::folder());
    return book;
}

TEST(Help, ContextNumbersLeadToTheirPagesAndUnknownOnesToTheContents)
{
    const help::HelpBook &book = shippedBook();
    EXPECT_EQ(book.fileForContext(7), "mainform.html");
    EXPECT_EQ(book.fileForContext(3), "kokyakuform.html");
    EXPECT_EQ(book.fileForContext(6), "keys.html");
    EXPECT_EQ(book.fileForContext(85), "prnform.html");
    EXPECT_EQ(book.fileForContext(86), "index.html");
    // Negative numbers fall back to the contents page just as unknown positive ones do.
    EXPECT_EQ(book.fileForContext(-1), "index.html");
}

TEST(Help, KeywordSearchFindsKeywordsFirstThenPagesByTheirText)
{
    const help::HelpBook &book = shippedBook();
    const QList<help::HelpBook::Match> f9 = book.find("f9"); // case and width do not matter
    ASSERT_FALSE(f9.isEmpty());
    EXPECT_EQ(f9.first().label, "F9");
    EXPECT_EQ(f9.first().file, "keys.html");
    bool entryPage = false;
    for (const auto &m : f9)
        entryPage |= m.file == "kokyakuform.html"; // mentions F9 in its text only
    EXPECT_TRUE(entryPage);

    EXPECT_TRUE(book.find("存在しない言葉").isEmpty());
    // An empty query matches every keyword, so the count is at least the number of shipped
    // keywords.
    EXPECT_GE(book.find("").size(), 20); // every keyword
}

TEST(Help, TheWindowShowsTheContextsPageAndSearches)
{
    help::showContext(7);
    auto *window = qobject_cast<QWidget *>(
        [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "HelpWindow" && w->isVisible())
                    return w;
            // Cast so that both returns have the same type; otherwise the lambda's return type
            // could not be deduced.
            return static_cast<QWidget *>(nullptr);
        }());
    ASSERT_NE(window, nullptr);
    auto *browser = window->findChild<QTextBrowser *>("HelpBrowser");
    EXPECT_TRUE(browser->source().path().endsWith("mainform.html"));
    EXPECT_TRUE(browser->toPlainText().contains("メインウィンドウ"));

    help::showContext(12345);
    EXPECT_TRUE(browser->source().path().endsWith("index.html"));

    help::showKeywordSearch();
    auto *edit = window->findChild<QLineEdit *>("KeywordEdit");
    auto *list = window->findChild<QListWidget *>("KeywordList");
    edit->setText("Ctrl+D");
    // The list is checked right after setText, so the search has to run on the text change itself.
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Ctrl+D");
    // Closing the window keeps it from being found by a later test.
    window->close();
}
