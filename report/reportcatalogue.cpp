/*
 * Turns the caller form and kind into an ini section name, reads that section's Count and TitleN
 * values into catalogue entries, and maps a section and an entry's position to the report window
 * it opens. splitItems parses each TitleN value for readCatalogue; dispatch and isLabel work on
 * ReportId values alone.
 */
#include "reportcatalogue.h"

#include "inifile.h"

namespace quillet {

// For SyaJyoForm with kind 3 the section is SyaJyoForm3; KokJyoForm ignores the kind.
QString sectionName(const QString &callerForm, int kind)
{
    if (callerForm == QLatin1String("KokJyoForm"))
        return QStringLiteral("KokJyoFormTable");
    if (callerForm == QLatin1String("SyaJyoForm"))
        return QStringLiteral("SyaJyoForm") + QString::number(kind);
    return {};
}

// Traced: the text a, "b,""c" d gives a, then b,"c, then d; a,,b gives a, an empty item and b; an
// unclosed quote runs to the end of the text; an empty text gives no items.
QStringList splitItems(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Any character at or below U+0020 counts as blank, so tabs and control characters separate
    // items too.
    auto blank = [&](qsizetype at) { return at < n && text.at(at).unicode() <= u' '; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && !blank(i))
                item += text.at(i++);
        }
        items.append(item);
        while (blank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            while (blank(i))
                ++i;
            if (i == n)
                items.append(QString()); // a trailing comma ends with an empty item
        }
    }
    return items;
}

QString unreadableIniMessage()
{
    return QStringLiteral("VOVA.iniファイルが読み込めません、ファイルがあるか確認ください.");
}

Catalogue readCatalogue(const IniFile &ini, const QString &section)
{
    Catalogue catalogue;
    // An empty section skips the read; a missing Count reads as -1.
    const int count = section.isEmpty() ? -1 : ini.readInteger(section, QStringLiteral("Count"), -1);
    if (count < 0) {
        catalogue.error = unreadableIniMessage();
        return catalogue;
    }
    catalogue.count = count;
    for (int n = 1; n <= count; ++n) {
        // The default False marks a missing TitleN; any value whose items join to False is taken
        // the same way.
        const QStringList items =
            splitItems(ini.readString(section, QStringLiteral("Title%1").arg(n), QStringLiteral("False")));
        if (items.join(QString()) == QLatin1String("False")) {
            catalogue.error = unreadableIniMessage();
            return catalogue;
        }
        // Items past the third are ignored.
        if (items.size() < 3) {
            catalogue.error = QStringLiteral("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%1)").arg(items.size());
            return catalogue;
        }
        catalogue.entries.append({items[0], items[1], items[2]});
    }
    return catalogue;
}

ReportId dispatch(const QString &section, int entry)
{
    static const ReportId labels[] = {ReportId::AoneTag3_6, ReportId::AoneTag3_7, ReportId::AoneTag3_8,
                                      ReportId::KokuyoTag2_6, ReportId::KokuyoTag3_8};
    // Entries out of range, including 0, give None.
    auto pick = [entry](std::initializer_list<ReportId> list) {
        return entry >= 1 && entry <= int(list.size()) ? list.begin()[entry - 1] : ReportId::None;
    };
    // The entry's position picks from the section's list: in SyaJyoForm4 entry 6 is SyaItiran1,
    // and in SyaJyoForm5 entry 2 gives None.
    if (section == QLatin1String("KokJyoFormTable"))
        return pick({labels[0], labels[1], labels[2], labels[3], labels[4], ReportId::KokyaItiran1,
                     ReportId::KokyaItiran2, ReportId::KokyaItiran3});
    if (section == QLatin1String("SyaJyoForm1") || section == QLatin1String("SyaJyoForm2") ||
        section == QLatin1String("SyaJyoForm3"))
        return pick({ReportId::SyaItiran1, ReportId::SyaItiran2});
    if (section == QLatin1String("SyaJyoForm4"))
        return pick({labels[0], labels[1], labels[2], labels[3], labels[4], ReportId::SyaItiran1, ReportId::SyaItiran2,
                     ReportId::KokyaItiran1, ReportId::KokyaItiran2, ReportId::KokyaItiran3});
    if (section == QLatin1String("SyaJyoForm5"))
        return pick({ReportId::Rank});
    return ReportId::None;
}

bool isLabel(ReportId id)
{
    switch (id) {
    case ReportId::AoneTag3_6:
    case ReportId::AoneTag3_7:
    case ReportId::AoneTag3_8:
    case ReportId::KokuyoTag2_6:
    case ReportId::KokuyoTag3_8:
        return true;
    default:
        return false;
    }
}

} // namespace quillet
