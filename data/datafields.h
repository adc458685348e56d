#pragma once

namespace db {
class Field;
}

// Display and entry rules attached to fields: their text format (for every record a control or grid
// shows) and their set-text event.
namespace datafields {

// A date field shown and typed in era notation (平成12/03/04, H12/3/4). With restrictKeys the editors
// accept only the date keys (digits, "/" and the era letters).
void attachEraDate(db::Field *field, bool restrictKeys);

// The first-registration text field (stored "yyyy/m") shown as "ggee/mm" and typed in era notation; a
// stored text that is no year and month shows unchanged.
void attachEraYearMonth(db::Field *field);

// A text field whose typed text is stored upper-case (every script that has upper case).
void attachUpperCase(db::Field *field);

} // namespace datafields
