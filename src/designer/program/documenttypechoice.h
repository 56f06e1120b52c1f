#pragma once

#include "core/design/designsession.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace tarnvel::designer {

// The design sessions a template of unknown name may be for, in the order of the 打印设计
// menu (a type's size-across session after its standard one), and how the operator reads each:
// "批发出库单 (prt_1302.fr5)".
std::vector<design::DesignSession> documentTypeChoices();
QString documentTypeCaption(const design::DesignSession& session);

// Asks which document type the template `fileName` is for, so that the designer can offer that
// type's fields; nothing when the operator declines.
std::optional<design::DesignSession> askDocumentType(const QString& fileName, QWidget* parent = nullptr);

} // namespace tarnvel::designer
