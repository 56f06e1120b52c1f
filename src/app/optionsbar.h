#pragma once

#include "core/print/printoptions.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace tarnvel::app {

class RadioRow;

// The window's bottom bar: how detail lines are aggregated and sorted, the queue check interval
// and the three printing boxes.
class OptionsBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int MinRefresh = 1;
    static constexpr int MaxRefresh = 120;

    explicit OptionsBar(QWidget* parent = nullptr);

    RadioRow* RzRadioGrouphzfs = nullptr;
    RadioRow* RzRadioGroupSortfs = nullptr;
    QSpinBox* RzSpinner1 = nullptr;
    QCheckBox* RzCheckBoxSizeprt = nullptr;
    QCheckBox* RzCheckBoxPreview = nullptr;
    QCheckBox* RzCheckBoxbarid = nullptr;

    // The choices as they stand now.
    PrintOptions options() const;
    // While the service runs the choices stay as they were when it started.
    void setFrozen(bool frozen);

signals:
    // Any of the choices that options() returns changed.
    void optionsChanged();
};

} // namespace tarnvel::app
