/*
 * Opens the insurance window on the certificate of one vehicle. A Restore object, built before any
 * change, records HokenTable's master link and whether the insurer table was open. open links
 * HokenTable to the vehicle source by SYARYOU_NO and then either puts the found certificate into
 * edit or appends a new one carrying the vehicle's ID and body number. When open returns or
 * throws, the Restore destructor cancels any edit still pending, puts the saved link back and
 * closes the insurers if they were closed before.
 */
#include "insurancejump.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "cp932.h"
#include "errors.h"
#include "formsite.h"
#include "messages.h"
#include "windowregistry.h"

#include "datasource.h"
#include "field.h"
#include "table.h"

namespace insurancejump {

namespace {

const QString kVehicleNumber = QStringLiteral("SYARYOU_NO");

// The command changes HokenTable's link, opens the insurers and may leave a certificate open; they are
// put back on every way out.
class Restore {
public:
    // Takes the snapshot in the constructor, so it holds the state from before open changes
    // anything.
    explicit Restore(BikeModule &module)
        : m_hoken(module.HokenTable())
        , m_insurers(module.HoKenConpTable())
        , m_master(m_hoken->masterSource())
        , m_masterFields(m_hoken->masterFields())
        , m_insurersOpen(m_insurers->isOpen())
    {
    }
    // Each step runs in its own runGuarded call, so a failure in one does not skip the others. The
    // cancel comes first, so the pending record is dropped while the link it was made under is
    // still in place.
    ~Restore()
    {
        runGuarded([this] {
            if (m_hoken->isEditing())
                m_hoken->cancel();
        });
        runGuarded([this] {
            if (m_hoken->masterSource() != m_master || m_hoken->masterFields() != m_masterFields)
                m_hoken->setMasterSource(m_master, m_masterFields);
        });
        runGuarded([this] {
            if (!m_insurersOpen)
                m_insurers->close();
        });
    }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    db::Table *m_hoken;
    db::Table *m_insurers;
    db::DataSource *m_master;
    QString m_masterFields;
    bool m_insurersOpen;
};

} // namespace

bool open(BikeModule &module, db::DataSource *vehicle, WhenMissing whenMissing)
{
    db::Dataset *vehicles = vehicle->dataset();
    const forms::ActiveFormScope active(QStringLiteral("HokenForm"));
    // Declared after the ActiveFormScope, so it is destroyed, and the tables put back, before that
    // scope ends.
    const Restore restore(module);
    db::Table *hoken = module.HokenTable();
    module.HoKenConpTable()->open();
    // Posting the vehicle first makes its stored number the one that the link and locate use.
    if (vehicles->isEditing())
        vehicles->post();
    const QString number = vehicles->fieldByName(kVehicleNumber)->asString();
    // The link and the index are set only when they differ from the wanted values.
    if (hoken->masterSource() != vehicle || hoken->masterFields() != kVehicleNumber)
        hoken->setMasterSource(vehicle, kVehicleNumber);
    if (hoken->indexFieldNames() != kVehicleNumber)
        hoken->setIndexFieldNames(kVehicleNumber);
    if (!hoken->isOpen())
        hoken->open();
    if (hoken->locate(kVehicleNumber, number)) {
        hoken->edit();
    } else {
        // A motorcycle's number may be longer than the certificate's field: a new certificate would keep
        // only its beginning and never match its vehicle again, so none is created for it.
        const int room = hoken->fieldByName(kVehicleNumber)->size();
        // Length is compared in code page 932 bytes. For example, a room of 12 gives the message
        // 12 half-width or 6 full-width characters.
        if (cp932::byteLength(number) > room) {
            msg::error(QStringLiteral("車両番号が長すぎるため、自賠責保険を登録できません。"
                                      "保険証明書の車両番号は半角%1文字（全角%2文字）までです。")
                           .arg(room)
                           .arg(room / 2));
            return false;
        }
        if (whenMissing == WhenMissing::Ask
            && msg::ask(QStringLiteral("保険は登録されていません.新規登録をしますか"), msg::Buttons::YesNo) != msg::Answer::Yes)
            return false;
        hoken->append(); // takes the vehicle number through the link
        hoken->fieldByName(QStringLiteral("ID"))->setValue(vehicles->fieldValue(QStringLiteral("ID")));
        hoken->fieldByName(QStringLiteral("SYATAI_NO"))->setValue(vehicles->fieldValue(QStringLiteral("SYATAI_NO")));
    }
    try {
        windows::open(windows::Window::Insurance);
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &) {
        msg::error(QStringLiteral("フォームが開きません."));
    }
    return true;
}

} // namespace insurancejump
