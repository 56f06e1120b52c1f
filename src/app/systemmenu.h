#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace tarnvel::print {
struct DocumentType;
}

namespace tarnvel::app {

// The main menu "系统(&S)" with its "打印设计" submenu.
class SystemMenu : public QObject {
    Q_OBJECT

public:
    explicit SystemMenu(QMenuBar* bar);

    QMenu* menu = nullptr;
    QAction* N1 = nullptr; // "隐藏(&H)"
    QAction* N3 = nullptr; // "清除(&C)"
    QMenu* designMenu = nullptr; // muDis, "打印设计"
    QAction* muHistory = nullptr; // "打印记录": the print history and reprints
    QAction* muLineupdate = nullptr; // "在线升级"
    QAction* N4 = nullptr; // "退出(&X)"

    // The entries of "打印设计" in menu order; each carries its program id as data.
    std::vector<QAction*> designActions() const;
    // The catalogue row a design entry opens; nothing for an action that is not one.
    static const print::DocumentType* designRow(const QAction* action);
};

} // namespace tarnvel::app
