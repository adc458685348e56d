/*
 * Implements the QuilletTest fixture and the PDF helpers. The fixture makes the database folder
 * for alias Vova when it is built. sql and makePrintTable each open their own connection, run the
 * statements, and close it when the Database object goes out of scope. The PDF helpers run the
 * poppler tools through runTool and parse their text output into words with boxes, one page's
 * text, or a page count.
 */
#include "quillettest.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"
#include "home.h"
#include "reportfixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>

QuilletTest::QuilletTest()
{
    // Runs for every test, so sql and makePrintTable always have a folder to open.
    db::catalogue::createDatabaseFolder(db::aliases::folder(QStringLiteral("Vova")));
}

void QuilletTest::sql(const QString &statement, const QVariantMap &params)
{
    // A new connection for each statement, so no connection is left open while the code under test
    // uses the database.
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    database.execute(statement, params);
}

void QuilletTest::makePrintTable(const QStringList &fields, const QList<QVariantList> &rows)
{
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    // Any earlier PRINT table is dropped first, so every call starts with exactly the given
    // columns.
    database.execute(QStringLiteral("DROP TABLE \"PRINT\""));
    QStringList definitions, marks;
    for (const QString &field : fields) {
        // ID and DAISUU become INTEGER, names ending in DATE or starting with HOKEN_ become DATE,
        // and all others become VARCHAR(60).
        definitions.append(u'"' + field + (field == QLatin1String("ID") || field == QLatin1String("DAISUU")
                                                ? QStringLiteral("\" INTEGER")
                                                : field.endsWith(QLatin1String("DATE")) || field.startsWith(QLatin1String("HOKEN_"))
                                                    ? QStringLiteral("\" DATE")
                                                    : QStringLiteral("\" VARCHAR(60)")));
        marks.append(u':' + field);
    }
    database.execute(QStringLiteral("CREATE TABLE \"PRINT\" (%1)").arg(definitions.join(u',')));
    for (const QVariantList &row : rows) {
        QVariantMap params;
        for (int i = 0; i < fields.size(); ++i)
            params.insert(fields[i], row.value(i));
        database.execute(QStringLiteral("INSERT INTO \"PRINT\" VALUES (%1)").arg(marks.join(u',')), params);
    }
}

void QuilletTest::installShippedIni()
{
    const QString source = QStringLiteral(BIKE_DIST_DIR "/Vova.INI");
    // The old file is removed first because QFile::copy does not overwrite.
    QFile::remove(home::programIniPath());
    ASSERT_TRUE(QFile::copy(source, home::programIniPath()));
    // Owner read and write are set, so the copy can be changed whatever the permissions of the
    // shipped file.
    QFile(home::programIniPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void QuilletTest::keep(const QString &path)
{
    const QString demo = qEnvironmentVariable("BIKE_REPORT_DEMO_DIR");
    // Without the variable, nothing is copied.
    if (demo.isEmpty())
        return;
    QDir().mkpath(demo);
    const QString target = demo + u'/' + QFileInfo(path).fileName();
    QFile::remove(target);
    QFile::copy(path, target);
}

QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<PdfWord> words;
    int page = 0;
    // pdftotext -bbox writes each page tag and each word on its own line. A counter raised at each
    // page tag numbers words from page 1.
    static const QRegularExpression pageTag(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // PDF coordinates are points (1/72 inch), so they are scaled to 1/96 inch: 72 pt becomes 96.
    const double unit = 96.0 / 72.0;
    for (const QString &line : html.split(u'\n')) {
        if (line.contains(pageTag))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch()) {
            const QRectF box(QPointF(m.captured(1).toDouble() * unit, m.captured(2).toDouble() * unit),
                             QPointF(m.captured(3).toDouble() * unit, m.captured(4).toDouble() * unit));
            words.append({page, m.captured(5), box});
        }
    }
    return words;
}

QString pdfPageText(const QString &pdf, int page)
{
    // The same first and last page selects a single page, and -layout keeps the columns in reading
    // order.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int pdfPageCount(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    // Returns 0 when pdfinfo prints no Pages line, because the capture is then empty.
    return pages.match(info).captured(1).toInt();
}
