/*
 * Formats a local time with the UTC offset Qt finds for that very date, so summer time counts.
 */
#include "engine/output/pdfdate.h"

#include "core/common/clock.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

namespace tarnvel::engine {

std::string pdfDate(const DateTime& local)
{
    const DateTime t = local.year > 0 ? local : SystemClock().now();
    const QDateTime zoned(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::LocalTime);
    const int offset = zoned.isValid() ? zoned.offsetFromUtc() / 60 : 0;
    char text[40];
    // The sign stands once, before absolute hours and minutes: an offset of -210 gives -03'30'.
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.year, t.month, t.day, t.hour, t.minute,
        t.second, offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    return text;
}

} // namespace tarnvel::engine
