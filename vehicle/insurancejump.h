#pragma once

class BikeModule;

namespace db {
class DataSource;
}

// Opens the insurance form on the certificate of the current vehicle of a vehicle data source, as the
// registration card and the vehicle browser do it: HokenTable becomes the vehicle's detail by
// SYARYOU_NO, the insurers are opened, the vehicle's pending edit is posted; an existing certificate is
// put into edit state, otherwise a new one carries the vehicle's number, body number and customer code.
// Whatever way it ends, the link, the insurers and an unfinished certificate are put back as they were.
// A vehicle number longer than the certificate's own field (in code page 932 bytes) gets no new
// certificate: it would be stored cut and never match its vehicle again; a message says why.
// A failure of the form itself reports "フォームが開きません.".
namespace insurancejump {

enum class WhenMissing {
    Insert, // a vehicle without a certificate gets a new one at once
    Ask,    // "保険は登録されていません.新規登録をしますか": No opens nothing
};

// The caller has checked that the vehicle has a number. Returns whether the form was shown.
bool open(BikeModule &module, db::DataSource *vehicle, WhenMissing whenMissing);

} // namespace insurancejump
