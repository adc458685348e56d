#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

// The print formats a browser offers, as Vova.INI lists them: one section per caller (KokJyoFormTable,
// SyaJyoForm1 … SyaJyoForm5) with Count and Title1 … TitleN, each "name, paper, size". The position of
// an entry chooses the report window.
namespace quillet {

struct CatalogueEntry {
    QString name;
    QString paper; // maker and product number of the paper, or any second text
    QString size;
    // Address-label formats are shown with the label icon.
    bool isLabel() const { return name.contains(QStringLiteral("あて名")); }
};

struct Catalogue {
    QList<CatalogueEntry> entries; // the entries read before any error
    QString error;                 // empty when the whole section was read
    int count = -1;                // the section's Count; -1 when there is no usable section
};

// "KokJyoFormTable" for "KokJyoForm", "SyaJyoForm" + kind for "SyaJyoForm", empty for any other caller.
QString sectionName(const QString &callerForm, int kind);

// Items separated by commas or runs of blanks and control characters; an item in double quotes may hold
// both (a doubled quote stands for one). A full-width space is no separator.
QStringList splitItems(const QString &text);

// Reads the section. A missing file, section or Count, or a missing TitleN, stops with
// "VOVA.iniファイルが読み込めません、ファイルがあるか確認ください."; an entry of fewer than three items with
// "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (n)".
Catalogue readCatalogue(const IniFile &ini, const QString &section);

QString unreadableIniMessage();

// The report windows, and which one an entry of a section opens (None: the entry does nothing).
enum class ReportId {
    None,
    AoneTag3_6,
    AoneTag3_7,
    AoneTag3_8,
    KokuyoTag2_6,
    KokuyoTag3_8,
    KokyaItiran1,
    KokyaItiran2,
    KokyaItiran3,
    SyaItiran1,
    SyaItiran2,
    Rank,
};
ReportId dispatch(const QString &section, int entry); // entry from 1
bool isLabel(ReportId id);

} // namespace quillet
