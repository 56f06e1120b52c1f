#pragma once

#include "engine/model/model.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace tarnvel::designer {

class RawPrinterBox;

// The page of a report: named or custom paper, orientation, margins, continuous paper, columns
// and their gap, the printer (one of `printers`, "Default", or a receipt or label printer spoken
// to in its own command set), copies and the print offset.
// Works on a PageSettings value; the window turns the difference into one undo step.
class PageSetupDialog : public QDialog {
    Q_OBJECT

public:
    PageSetupDialog(const engine::PageSettings& page, const QStringList& printers, QWidget* parent = nullptr);

    engine::PageSettings settings() const;

    // The system's printers, by name.
    static QStringList systemPrinters();

private:
    void paperChosen();
    void printerChosen();

    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_right = nullptr;
    QDoubleSpinBox* m_bottom = nullptr;
    QCheckBox* m_continuous = nullptr;
    QSpinBox* m_columns = nullptr;
    QDoubleSpinBox* m_columnGap = nullptr;
    QComboBox* m_printer = nullptr;
    RawPrinterBox* m_raw = nullptr;
    QGroupBox* m_rawBox = nullptr; // holds m_raw, shown for the direct printer
    std::string m_originalPrinter;
    QSpinBox* m_copies = nullptr;
    QDoubleSpinBox* m_offsetX = nullptr;
    QDoubleSpinBox* m_offsetY = nullptr;
};

} // namespace tarnvel::designer
