#pragma once

#include <cstdint>

#include "contracts/CoreDialogs.h"

class QWidget;

// The windows other dialogs open over themselves.
namespace zv::ui {

// The certificate viewer (general, details, path), modal over `parent`.
void showCertificateView(const dialogs::CertificateView& view, std::int32_t language, QWidget* parent);

// The time-stamp viewer, modal over `parent`; it opens the certificate
// viewer for the TSA's certificate.
void showTimestampView(const dialogs::TimestampView& view, std::int32_t language, QWidget* parent);

// The catalogue's report of `error` in a message box captioned
// "Zarvena PDF" with the error icon.
void showErrorReport(const dialogs::ErrorReport& error, std::int32_t language, QWidget* parent);

}  // namespace zv::ui
