#pragma once

#include "designer/widthfit.h"
#include "engine/model/model.h"

#include <QDialog>

#include <memory>

class QDoubleSpinBox;
class QLabel;
class QListWidget;

namespace tarnvel::engine {
class ObjectDrawing;
}

namespace tarnvel::designer {

// Asks whether to fit the layout to another printable width: says from what to what, takes the
// least font size and lists, as that size changes, what would still not fit. "缩放" accepts.
class WidthFitDialog : public QDialog {
    Q_OBJECT
public:
    WidthFitDialog(const engine::Report& report, double fromWidth, double toWidth, QWidget* parent = nullptr,
        double toLeft = 0);
    ~WidthFitDialog() override;

    double minFontPt() const;
    // The fit with the least font size as set now.
    WidthFit plan() const;

    static constexpr double DefaultMinFontPt = 7;

private:
    void replan();

    const engine::Report& m_report;
    double m_from;
    double m_to;
    double m_toLeft;
    QDoubleSpinBox* m_minFont = nullptr;
    QListWidget* m_unfitted = nullptr;
    QLabel* m_summary = nullptr;
    // Measures headings and captions as printed, to list those the fit would cut.
    std::unique_ptr<engine::ObjectDrawing> m_pictures;
};

} // namespace tarnvel::designer
