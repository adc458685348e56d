#pragma once

#include "biketest.h"
#include "formsite.h"
#include "qtprinters.h"
#include "shopdatabase.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class BikeModule;

namespace db {
class Database;
}

// The fixture of the tests that work on the shop's tables: on top of BikeTest's fresh home folder it
// copies the shipped INI files (dist/*.INI) into it, creates the shop's database "Vova" with every table
// empty and the postal dictionary "Zip" with the small fixture dictionary below, clears ActiveFormName,
// and offers the data module and recorded forms.
//
//   class CustomerFormTest : public DataTest {};
//   TEST_F(CustomerFormTest, ...) {
//       BikeModule &m = module();                 // created and started on first use
//       RecordedForm &form = addForm("KokyakuForm"); // registered with the module, records what it is told
//       sql("INSERT INTO KOKYAKU (ID, NAME) VALUES (1, '山田')");
//       m.KokyakuTable()->refresh();
//   }
// A form registered with the data module that records what the record rules tell it.
class RecordedForm final : public FormSite {
public:
    RecordedForm(QString name, int panels) : m_name(std::move(name)), m_panels(panels) {}

    QString formName() const override { return m_name; }
    bool isShown() const override { return shown; }
    void showStatus(int panel, const QString &text) override;
    QString statusText(int panel) const override { return m_texts.value(panel); }
    bool focusField(const db::Dataset &dataset, const QString &fieldName) override;
    void moveToColumn(const db::Dataset &dataset, int column) override;
    void refreshMakerList() override { ++makerListRefreshes; }

    struct Focus {
        const db::Dataset *dataset;
        QString field;
    };
    bool shown = false;
    // The fields this form shows (dataset, upper-case name); focusField succeeds for these only.
    QList<Focus> shownFields;
    QList<Focus> focused;
    QList<std::pair<const db::Dataset *, int>> columnMoves;
    int makerListRefreshes = 0;

private:
    QString m_name;
    int m_panels;
    QMap<int, QString> m_texts;
};

class DataTest : public BikeTest {
protected:
    DataTest();
    ~DataTest() override;

    // The postal dictionary of every DataTest. It holds the codes the tests rely on:
    //   460-0008 愛知県名古屋市中区栄, 460-0012 愛知県名古屋市中区千代田,
    //   460-0099 愛知県名古屋市中区栄 (the same town again: a search for it finds 460-0008),
    //   430-0946 静岡県浜松市中区元城町, 430-0947 静岡県浜松市中区松城町,
    //   060-0001 北海道札幌市中央区北一条西, 001-0000 北海道札幌市北区,
    //   100-0001 東京都千代田区千代田, 530-0001 大阪府大阪市北区梅田, 606-0000 京都府京都市左京区,
    //   002-8089 北海道石狩郡当別町ビトエ and 北海道石狩郡当別町ビトエ中島 (two records, one code),
    //   999-9999 愛知県栄 (a one-character town, which a search never accepts).
    static const QList<shopdata::ZipRecord> &fixtureDictionary();

    // The data module, created and started on "Vova" on first use; destroyed with the fixture.
    BikeModule &module();
    // Runs a statement on the module's database (the module is started first).
    void sql(const QString &statement, const QVariantMap &params = {});

    // A form of that name with `panels` status panels, registered with the module; the fixture owns it.
    RecordedForm &addForm(const QString &formName, int panels = 3);
    // A panel's text of a registered form; empty when no form of that name is registered.
    QString panel(const QString &formName, int panel) const;

private:
    std::unique_ptr<BikeModule> m_module;
    std::vector<std::unique_ptr<RecordedForm>> m_forms;
};
