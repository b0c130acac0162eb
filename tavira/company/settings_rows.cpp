/*
 * Looks up the settings row by its megnevezes key and returns its ertek1 as the month.
 */
#include "settings_rows.h"

#include "tables/cursor.h"
#include "tables/layouts.h"

namespace settings_rows {

int64_t currentMonth(tables::Table& settings) {
    const std::string key(tables::layout::settings::kCurrentMonth);
    tables::Cursor c(settings);
    if (!c.locate({{"megnevezes", key}})) {
        tables::Record r = settings.blankRecord();
        r.set("megnevezes", key);
        r.set("ertek1", 1);
        settings.append(r);
        // The new row's month is returned directly, with no second lookup.
        return 1;
    }
    return c.getInt("ertek1");
}

}  // namespace settings_rows
