/*
 * Formats the window title, the page and zoom texts of the status bar, and recognises a drop of
 * exactly one local PDF file.
 */
#include "viewer/ViewerTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <cmath>

namespace zv::viewer {

QString windowTitleFor(const QString& path) {
    const QString program = QStringLiteral("Zarvena PDF");
    if (path.isEmpty()) return program;
    return QFileInfo(path).fileName() + QStringLiteral(" \u2014 ") + program;
}

QString pageStatus(int page, int pageCount) {
    if (pageCount <= 0) return {};
    // page counts from 0: page 0 with pageCount 5 gives "Page 1 of 5".
    return QCoreApplication::translate("ViewerTexts", "Page %1 of %2").arg(page + 1).arg(pageCount);
}

// Rounded to the nearest whole percent: a factor of 1.254 gives 125.4, then "125%".
QString zoomStatus(double factor) { return QStringLiteral("%1%").arg(static_cast<long>(std::lround(factor * 100))); }

QString droppedPdf(const QMimeData& data) {
    if (!data.hasUrls()) return {};
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QString path = urls.front().toLocalFile();
    // Judged by the extension alone, in any letter case. The file's content is not checked here.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return {};
    return path;
}

}  // namespace zv::viewer
