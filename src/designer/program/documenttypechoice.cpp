/*
 * Builds the list of design sessions a template can belong to, captions them and asks the operator
 * to pick one. askDocumentType() shows the captions in a combo box and turns the chosen text back
 * into a session by its position, so the session list and the caption list must stay parallel.
 */
#include "designer/program/documenttypechoice.h"

#include "core/catalogue/catalogue.h"

#include <QInputDialog>

namespace tarnvel::designer {

std::vector<design::DesignSession> documentTypeChoices()
{
    std::vector<design::DesignSession> out;
    for (const print::DocumentType* type : print::designMenu()) {
        if (auto standard = design::designSession(type->progid, false))
            out.push_back(std::move(*standard));
        if (!print::hasLayout(type->progid, print::Layout::SizeAcross))
            continue;
        // The across session is added only when its template file differs from that of the last
        // session pushed, so a type that uses one file for both is listed once.
        if (auto across = design::designSession(type->progid, true); across && across->templateFile != out.back().templateFile)
            out.push_back(std::move(*across));
    }
    return out;
}

QString documentTypeCaption(const design::DesignSession& session)
{
    QString caption = QString::fromStdString(session.caption).trimmed();
    // rfind() with position 0 tests only the start of the name: prth_1302.fr5 matches,
    // prt_1302.fr5 does not.
    if (session.templateFile.rfind("prth_", 0) == 0)
        caption += QStringLiteral(" 尺码横向");
    return caption + QStringLiteral(" (") + QString::fromStdString(session.templateFile) + QLatin1Char(')');
}

std::optional<design::DesignSession> askDocumentType(const QString& fileName, QWidget* parent)
{
    std::vector<design::DesignSession> choices = documentTypeChoices();
    QStringList captions;
    for (const design::DesignSession& s : choices)
        captions << documentTypeCaption(s);
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("documentTypeDialog"));
    dialog.setWindowTitle(QStringLiteral("报表设计"));
    dialog.setLabelText(QStringLiteral("“%1”不是按单据类型命名的模板。\n它是哪种单据的模板？选定后“数据”里会列出这种单据的字段。").arg(fileName));
    dialog.setComboBoxItems(captions);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("不选"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const qsizetype index = captions.indexOf(dialog.textValue());
    if (index < 0)
        return std::nullopt;
    return std::move(choices[static_cast<std::size_t>(index)]);
}

} // namespace tarnvel::designer
