#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <vector>

class QTreeWidget;

namespace tarnvel::designer {

// One template the start list offers: a document type's file in the program folder (or the
// place for it when the folder has none yet), or another template found there.
struct StartEntry {
    QString caption;  // "批发出库单", "批发出库单 尺码横向"; empty for a template of no type
    QString fileName; // "prt_1302.fr5"
    QString path;     // in the folder, whether it exists or not
    QDateTime changed; // invalid when the file does not exist
};

// The templates of `folder` by document type, in the order of the 打印设计 menu, then the
// folder's other templates by name.
std::vector<StartEntry> startEntries(const QString& folder);

// What the standalone designer shows when it is started without a file: the program folder's
// templates with their document type, file name and last change; a double click or 打开 opens
// one (a type whose file is missing starts it as a new template of that name), 空白报表 an empty
// page.
class StartList : public QDialog {
public:
    explicit StartList(const QString& folder, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    // The template chosen; empty for an empty report.
    QString chosenPath() const { return m_chosen; }

private:
    void openSelected();

    std::vector<StartEntry> m_entries;
    QTreeWidget* m_list = nullptr;
    QString m_chosen;
};

} // namespace tarnvel::designer
