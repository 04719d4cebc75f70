#pragma once

#include <QDialog>
#include <cstdint>

#include "contracts/CoreDialogs.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace zv::ui {

// One certificate as the core composed it: its general fields, every field
// in detail, and its certification path. Shows only; closing is all it does.
class CertificateViewer : public QDialog {
public:
    CertificateViewer(const dialogs::CertificateView& view, std::int32_t language, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QTabWidget* tabs() const { return tabs_; }
    QTextEdit* generalView() const { return general_; }
    QTreeWidget* detailsList() const { return details_; }
    QPlainTextEdit* detailValue() const { return detailValue_; }
    QTreeWidget* pathTree() const { return path_; }
    QLabel* pathStatus() const { return pathStatus_; }
    QPushButton* closeButton() const { return close_; }

private:
    QWidget* makeGeneral(const dialogs::CertificateView& view);
    QWidget* makeDetails(const dialogs::CertificateView& view, std::int32_t language);
    QWidget* makePath(const dialogs::CertificateView& view, std::int32_t language);

    QLabel* title_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTextEdit* general_ = nullptr;
    QTreeWidget* details_ = nullptr;
    QPlainTextEdit* detailValue_ = nullptr;
    QTreeWidget* path_ = nullptr;
    QLabel* pathStatus_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace zv::ui
