#pragma once

#include <QString>
#include <QStringList>

namespace tarnvel::designer {

// `tarnvel-designer --check TEMPLATE...`: checks each template file against the fields its
// design session offers (syntax only for a name no session designs) and writes one line per
// finding to `out`. Returns the program's exit code: 0 when no file has an error, 1 when one
// has (a file that cannot be read counts as one), 2 when no file was given. Needs no display.
int runTemplateCheck(const QStringList& files, QString& out);

} // namespace tarnvel::designer
