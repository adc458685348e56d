/*
 * Sets Japanese as the default locale and installs Qt's own Japanese translations, with the
 * translator parented to the application object.
 */
#include "japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *useJapanese()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);

    // Qt's translations of its standard texts ("qtbase_ja.qm" in Qt's translations folder).
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return translator;
    // When loading or installing fails, the locale stays set and the unused translator is deleted.
    delete translator;
    return nullptr;
}
