#pragma once

#include <QDialog>

#include "contracts/CoreDialogs.h"

class QPushButton;

namespace zv::ui {

// A time stamp's fields as name and value rows, with the way to the TSA's
// certificate when the core has one.
class TimestampViewer : public QDialog {
public:
    TimestampViewer(dialogs::TimestampView view, std::int32_t language, QWidget* parent = nullptr);

    QPushButton* tsaCertificateButton() const { return tsaCertificate_; }
    QPushButton* closeButton() const { return close_; }

private:
    dialogs::TimestampView view_;
    std::int32_t language_;
    QPushButton* tsaCertificate_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace zv::ui
