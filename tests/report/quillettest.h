#pragma once

#include "biketest.h"
#include "errors.h"
#include "qtprinters.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QVariant>

// A home with the shop's database "Vova" whose Print.DB the test fills as the browsers do: a table of the
// given fields with the rows in the given order.
class QuilletTest : public BikeTest {
protected:
    QuilletTest();

    // Re-creates Print.DB with these fields (all text, "ID" an integer) and rows (null for an empty text).
    void makePrintTable(const QStringList &fields, const QList<QVariantList> &rows);
    void sql(const QString &statement, const QVariantMap &params = {});
    // The catalogue sections as the program ships them, in the home's Vova.INI.
    void installShippedIni();

    QString pdfPath(const QString &name) const { return homePath(name + QStringLiteral(".pdf")); }
    // Copies the file to BIKE_REPORT_DEMO_DIR when it is set, to look at it.
    static void keep(const QString &path);
};

// A word of a PDF page with its box in page units (1/96 inch), from pdftotext -bbox.
struct PdfWord {
    int page; // from 1
    QString text;
    QRectF box;
};
QList<PdfWord> pdfWords(const QString &pdf);
// The text of one page (from 1) in reading order.
QString pdfPageText(const QString &pdf, int page);
int pdfPageCount(const QString &pdf);
