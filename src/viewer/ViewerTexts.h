#pragma once

#include <QString>

class QMimeData;

namespace zv::viewer {

// The window's title: the file's name, or the program's name alone.
QString windowTitleFor(const QString& path);
// "Page 2 of 5"; empty without pages. `page` counts from 0.
QString pageStatus(int page, int pageCount);
// The zoom factor as a whole percent: "125%".
QString zoomStatus(double factor);
// The one local .pdf file dropped, or an empty string when the drop is
// anything else (several files, another kind of file, a remote address).
QString droppedPdf(const QMimeData& data);

}  // namespace zv::viewer
