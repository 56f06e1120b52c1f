#pragma once

#include "core/print/printeraddress.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarnvel::designer {

// The page setup's choice of a receipt or label printer spoken to in its own command set: the
// kind (one per language), the model's profile, how it is reached (network, device file, serial
// port, USB by its ids, a raw system queue) and where, its settings, and a "测试打印" that prints
// one line and shows the printer's status. Choosing a profile fills the settings with its fields;
// what is changed after that is written into the address over them.
// Edits an address (escpos://..., tspl:/dev/..., zpl+cups://...); the system's printers are the
// dialog's other choice.
class RawPrinterBox : public QWidget {
    Q_OBJECT

public:
    explicit RawPrinterBox(QWidget* parent = nullptr);

    // Shows an address; one that does not read leaves the box at its defaults.
    void setAddress(const print::PrinterAddress& address);
    // The address as the boxes give it; nullopt while the host, device or queue is empty.
    std::optional<print::PrinterAddress> address() const;
    // The text of address(), or empty.
    QString addressText() const;

    // Prints the test line and shows the outcome beside the button; returns the words shown.
    QString testPrint();

    // The language a new address starts with (a label-sized page: a label printer's).
    void setLanguage(print::RawLanguage language);

private:
    void kindChanged();
    void languageChanged();
    void profileChosen();

    QComboBox* m_language = nullptr;
    QComboBox* m_profile = nullptr;
    QComboBox* m_image = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_flow = nullptr;
    // Fields the boxes do not show, kept from the address or profile they came with.
    bool m_askStatus = true;
    int m_codePage = -1;
    int m_drawerPin = 2;
    QComboBox* m_link = nullptr;
    QLineEdit* m_target = nullptr;
    QSpinBox* m_dots = nullptr;
    QComboBox* m_dpi = nullptr;
    QCheckBox* m_drawer = nullptr;
    QComboBox* m_cut = nullptr;
    QCheckBox* m_blackMark = nullptr;
    QSpinBox* m_density = nullptr;
    QSpinBox* m_speed = nullptr;
    QSpinBox* m_pidWait = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_result = nullptr;
};

} // namespace tarnvel::designer
