#pragma once

// Screenshots of the viewer's window with what shows over it (a menu, a
// box), and a small document to show: offscreen each top-level widget is
// grabbed on its own, so the picture is put together here.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "support/PdfBuilder.h"

namespace zv::viewer::shots {

// A document of `pages` A4 pages, each saying its number.
inline std::string pdfWithPages(int pages) {
    testsupport::PdfBuilder pdf;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const std::string content = "BT /F1 36 Tf 72 760 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(5 + 2 * i) +
                " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        pdf.add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return pdf.finish();
}

inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The background with `over` drawn on it at `at`.
inline QImage drawnOver(const QPixmap& background, const QPixmap& over, const QPoint& at) {
    QImage shot = background.toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&shot);
    painter.drawPixmap(at, over);
    return shot;
}

// The window with another top-level widget (a menu, a box) where it stands.
inline QImage windowWith(QWidget& window, QWidget& over) {
    return drawnOver(window.grab(), over.grab(), over.geometry().topLeft() - window.geometry().topLeft());
}

// A picture of the window with one of a dialog that had no owner, as if over it.
inline QImage centredOver(const QPixmap& window, const QPixmap& dialog) {
    return drawnOver(window, dialog,
                     QPoint((window.width() - dialog.width()) / 2, (window.height() - dialog.height()) / 3));
}

inline bool save(const QImage& image, const char* name) {
    QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
    return image.save(QStringLiteral(ZV_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
}

}  // namespace zv::viewer::shots
