/*
 * Keeps the installed Qt translators in one function-local state, so each language switch can
 * remove the ones it added before. Actions given text through setTranslatedText carry their
 * context and English source as properties. After a switch, retranslateTexts reads these
 * properties back to translate each action again.
 */
#include "viewer/ViewerTranslations.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <vector>

namespace zv::viewer {
namespace {

// Each helper's translation file ends in _ru; all are embedded here.
constexpr char kFolder[] = ":/translations";
// Property names on actions. The setter and retranslateTexts must use the same two names.
constexpr char kContextProperty[] = "zvTextContext";
constexpr char kSourceProperty[] = "zvTextSource";

// language is what the last use() call chose, and English before any call. translators holds
// exactly the ones installed now.
struct Installed {
    std::vector<std::unique_ptr<QTranslator>> translators;
    ViewerLanguage language = ViewerLanguage::English;
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

void ViewerTranslations::use(ViewerLanguage language) {
    Installed& state = installed();
    // Removed and made anew every time: a second application object (tests)
    // starts without the translators of the first.
    for (const std::unique_ptr<QTranslator>& translator : state.translators)
        QCoreApplication::removeTranslator(translator.get());
    state.translators.clear();
    state.language = language;
    // English needs no translator, because the source texts are English.
    if (language != ViewerLanguage::Russian) return;
    // Only files ending in _ru.qm, sorted by name. Qt searches the translator installed last
    // first, so a later file wins where two translate the same text.
    const QDir folder(QString::fromLatin1(kFolder), QStringLiteral("*_ru.qm"), QDir::Name, QDir::Files);
    for (const QString& name : folder.entryList()) {
        auto translator = std::make_unique<QTranslator>();
        // A file that fails to load is skipped silently.
        if (!translator->load(folder.filePath(name))) continue;
        QCoreApplication::installTranslator(translator.get());
        state.translators.push_back(std::move(translator));
    }
}

ViewerLanguage ViewerTranslations::current() { return installed().language; }

void setTranslatedText(QAction& action, const char* context, const char* source) {
    action.setProperty(kContextProperty, QByteArray(context));
    action.setProperty(kSourceProperty, QByteArray(source));
    action.setText(QCoreApplication::translate(context, source));
}

void retranslateTexts(QWidget& root) {
    for (QAction* action : root.findChildren<QAction*>()) {
        const QByteArray context = action->property(kContextProperty).toByteArray();
        const QByteArray source = action->property(kSourceProperty).toByteArray();
        // Actions whose text was never set through setTranslatedText have no source property and
        // keep their text.
        if (!source.isEmpty()) action->setText(QCoreApplication::translate(context.constData(), source.constData()));
    }
}

}  // namespace zv::viewer
