#pragma once

#include <string>

#include "wizard/AdditionalSettings.h"
#include "wizard/PageLogic.h"

namespace zv::wizard {

// The folders of the chosen mode, with the page's own copies of every
// folder and of the continue-on-errors flag while the page is shown; the
// additional-settings dialog opens with those copies and hands them back.
class FoldersLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Folders; }
    std::u16string title() const override { return u"Выбор директорий"; }
    std::u16string subtitle() const override { return u"Укажите директории для работы с пакетом документов"; }
    void create() override { fill(); }
    void activate() override { fill(); }
    // Next needs the input folder and, when signing, the output folder.
    unsigned buttons() const override;
    // Saves, then makes sure the input folder exists and holds documents
    // and, when signing, that the output folder exists.
    bool next() override;
    void back() override { save(); }

    Mode mode() const { return mode_; }
    std::u16string inputLabel() const;
    // The output row is the signed documents' folder; verifying hides it.
    bool outputShown() const { return mode_ == Mode::Sign; }
    const std::u16string& input() const { return mode_ == Mode::Sign ? signIn_ : verifyIn_; }
    const std::u16string& output() const { return signOut_; }
    void setInput(std::u16string folder);
    void setOutput(std::u16string folder);

    // The values the additional-settings dialog opens with, and those it
    // closes with (however it closes).
    AdditionalValues additional() const;
    void takeAdditional(const AdditionalValues& values);

private:
    void fill();
    void save();

    Mode mode_ = Mode::Sign;
    std::u16string signIn_, signOut_, signError_;
    std::u16string verifyIn_, verifySuccess_, verifyError_;
    std::u16string log_;
    bool ignoreErrors_ = false;
};

}  // namespace zv::wizard
