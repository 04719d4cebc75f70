#pragma once

#include <QFont>
#include <QPixmap>
#include <QSize>

namespace zv::wizard {

// The pictures of the sheet, drawn at run time: the watermark band on the
// left of the cover pages and the small picture on the right of the inner
// pages' header.
QPixmap watermarkImage(const QSize& size);
QPixmap headerImage(int side);

// The title face of the cover pages: Verdana bold 12 pt where installed,
// else the application's face bold 12 pt.
QFont coverTitleFont();

}  // namespace zv::wizard
