#pragma once

#include "viewer/ViewerHost.h"

class QAction;
class QWidget;

namespace zv::viewer {

// The viewer's texts are English in the code; Russian comes from the .qm
// files embedded under ":/translations/". Installing a language sends every
// window a LanguageChange, on which it shows its texts anew.
class ViewerTranslations {
public:
    // Installs one translator per embedded Russian translation, or removes
    // them for English. Needs the application object.
    static void use(ViewerLanguage language);
    static ViewerLanguage current();
};

// Sets the action's (or, through its menuAction(), a menu's) text in the
// language in force and keeps the English source so retranslateTexts() can
// set it again. The source must be marked with QT_TRANSLATE_NOOP(context, ...).
void setTranslatedText(QAction& action, const char* context, const char* source);
// Sets anew every text given by setTranslatedText() under `root`.
void retranslateTexts(QWidget& root);

}  // namespace zv::viewer
