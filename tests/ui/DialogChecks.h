#pragma once

// Helpers for the dialog tests: screenshots, text fitting and the modal
// windows a press opens.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <functional>

namespace zv::ui::checks {

inline QString screenshotPath(const QString& name) {
    const QString folder = QStringLiteral(ZV_SCREENSHOT_DIR);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder + QLatin1Char('/') + name;
}

inline void saveScreenshot(QWidget& window, const QString& name) {
    EXPECT_TRUE(window.grab().save(screenshotPath(name))) << name.toStdString();
}

// Every visible button's text fits its width and every visible label's
// text its rectangle, wrapped where the label wraps.
inline void expectTextsFit(const QWidget& window, const std::string& where) {
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isHidden()) continue;
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
            << where << ": button " << button->text().toStdString();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty() || label->parentWidget() != &window) continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_LE(needed, label->height()) << where << ": label " << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << where << ": label " << label->text().toStdString();
        }
    }
}

// Runs `open`, which shows a modal window, and `act` on that window once it
// is up. False when no modal window came up.
inline bool withNextModal(const std::function<void()>& open, const std::function<void(QWidget&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
            acted = true;
            act(*modal);
        }
    });
    open();
    QCoreApplication::processEvents();
    return acted;
}

inline void press(QWidget& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

}  // namespace zv::ui::checks
