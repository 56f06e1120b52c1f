/*
 * Lists the templates of a folder and lets the operator choose one, a blank report or nothing.
 * startEntries() joins the known document types with the .fr5 files on disk; the dialog shows one
 * row per entry and links it back through an index kept in the item. The outcome is the dialog
 * result together with m_chosen: a path when a row was opened, an empty string for a blank report,
 * and a rejected dialog when cancelled.
 */
#include "designer/program/startlist.h"

#include "designer/program/documenttypechoice.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace tarnvel::designer {

std::vector<StartEntry> startEntries(const QString& folder)
{
    const QDir dir(folder);
    std::vector<StartEntry> out;
    // File names that already have a typed row; the directory scan below skips them so that no
    // template appears both by type and as another template.
    std::set<QString> listed;
    for (const design::DesignSession& session : documentTypeChoices()) {
        StartEntry e;
        e.caption = QString::fromStdString(session.caption).trimmed();
        e.fileName = QString::fromStdString(session.templateFile);
        if (e.fileName.startsWith(QStringLiteral("prth_")))
            e.caption += QStringLiteral(" 尺码横向");
        e.path = dir.filePath(e.fileName);
        const QFileInfo info(e.path);
        // A missing file leaves `changed` invalid, which the dialog takes as its sign for 尚未建立 and
        // the greyed row.
        if (info.exists())
            e.changed = info.lastModified();
        // The name is recorded before the move below, which may leave e.fileName empty.
        listed.insert(e.fileName);
        out.push_back(std::move(e));
    }
    for (const QFileInfo& info : dir.entryInfoList({ QStringLiteral("*.fr5") }, QDir::Files, QDir::Name)) {
        if (listed.count(info.fileName()))
            continue;
        out.push_back({ QString(), info.fileName(), info.filePath(), info.lastModified() });
    }
    return out;
}

StartList::StartList(const QString& folder, QWidget* parent)
    : QDialog(parent)
    , m_entries(startEntries(folder))
{
    setObjectName(QStringLiteral("startList"));
    setWindowTitle(QStringLiteral("报表设计"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("选择要设计的单据模板（%1）：").arg(QDir::toNativeSeparators(folder)), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("startTemplates"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({ QStringLiteral("单据类型"), QStringLiteral("文件"), QStringLiteral("修改时间") });
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const StartEntry& e = m_entries[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, e.caption.isEmpty() ? QStringLiteral("（其他模板）") : e.caption);
        item->setText(1, e.fileName);
        item->setText(2, e.changed.isValid() ? e.changed.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("尚未建立"));
        // The row carries its position in m_entries, which openSelected() reads back, so m_entries
        // must not be reordered or shortened while the dialog is in use.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        if (!e.changed.isValid())
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // With a current row from the start, 打开 works without a click in the list first; an empty list
    // has none, and openSelected() then does nothing.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    layout->addWidget(m_list, 1);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("打开"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("startOpen"));
    open->setDefault(true);
    QPushButton* blank = buttons->addButton(QStringLiteral("空白报表"), QDialogButtonBox::ActionRole);
    blank->setObjectName(QStringLiteral("startBlank"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(blank, &QPushButton::clicked, this, [this] {
        // Cleared before accept(), since an accepted dialog with an empty path is what means a
        // blank report.
        m_chosen.clear();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setSizeGripEnabled(true);
    resize(640, 520);
}

void StartList::openSelected()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_chosen = m_entries[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())].path;
    accept();
}

} // namespace tarnvel::designer
