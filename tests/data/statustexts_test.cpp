#include "bikemodule.h"
#include "customerchooser.h"
#include "datatest.h"
#include "formsite.h"
#include "table.h"

namespace {

class StatusTextTest : public DataTest {};

// Answers the customer question of a new vehicle with the first customer.
class FirstCustomer : public CustomerChooser {
public:
    explicit FirstCustomer(BikeModule &module) : m_module(module) {}
    bool chooseCustomer() override { return m_module.KokyakuTable()->locate(QStringLiteral("ID"), 1); }

private:
    BikeModule &m_module;
};

} // namespace

// Inserting a record moves to it and cancelling the insert moves back: the browsers' status bars show
// the insert text, then the position again, and the trading-partner form its editing mark and count.
TEST_F(StatusTextTest, InsertAndCancelShowTheirTexts)
{
    BikeModule &m = module();
    for (int id = 1; id <= 3; ++id)
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
    sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES ('浜松市あ1', 'S', 1, '2020-01-01'), "
                       "('浜松市あ2', 'S', 1, '2020-01-01')"));
    sql(QStringLiteral("INSERT INTO MAKER (M_CODE, MAKER, AGN_GOODS) VALUES (1, 'ホンダ', 'バイク'), (2, 'ヤマハ', 'バイク')"));
    for (db::Table *table : {m.KokyakuTable(), m.BikeTable(), m.MakerTable()})
        table->refresh();
    for (const char *form : {"KokJyoForm", "SyaJyoForm", "TorihikiForm"})
        addForm(QString::fromLatin1(form));
    const QString inserted = QStringLiteral("新しいﾚｺｰﾄﾞを挿入しました");
    FirstCustomer chooser(m);
    m.setCustomerChooser(&chooser);

    struct Case {
        const char *form;
        db::Table *table;
        int panel;           // the panel that shows the insert
        QString whileInserting;
        QString editingMark; // panel 1 while inserting
    };
    const Case cases[] = {
        {"KokJyoForm", m.KokyakuTable(), 2, inserted, QString()},
        {"SyaJyoForm", m.BikeTable(), 2, inserted, QString()},
        {"TorihikiForm", m.MakerTable(), 2, QStringLiteral("2ﾚｺｰﾄﾞ"), QStringLiteral("編集")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        const QString form = QString::fromLatin1(c.form);
        forms::setActiveFormName(form);
        c.table->first();
        c.table->next();
        const QString position = c.table->recordCount() == 3 ? QStringLiteral("3ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ")
                                                             : QStringLiteral("2ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ");
        EXPECT_EQ(panel(form, 2), position);

        c.table->insert();
        EXPECT_EQ(panel(form, c.panel), c.whileInserting);
        if (!c.editingMark.isEmpty()) {
            EXPECT_EQ(panel(form, 1), c.editingMark);
        }
        c.table->cancel();
        EXPECT_EQ(panel(form, 2), position);
        EXPECT_EQ(panel(form, 1), QString());

        c.table->append();
        EXPECT_EQ(panel(form, c.panel), c.whileInserting);
        c.table->cancel();
        EXPECT_EQ(panel(form, 2), position);
    }
}
