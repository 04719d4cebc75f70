// Stand-ins for pieces still being written; each goes when its real
// definition lands.
#include <QLabel>
#include <QVBoxLayout>
#include <cstdint>
#include <optional>
#include <vector>

#include "wizard/CertificateActions.h"
#include "wizard/PageLogic.h"
#include "wizard/PageViews.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {
namespace {

// A page with no state of its own: it reports the id it was built with, a fixed title, Back and
// Next always enabled, and the base defaults for everything else, so Next always leaves it.
class PlaceholderLogic : public PageLogic {
public:
    PlaceholderLogic(WizardModel& model, MessageSink& messages, PageId id) : PageLogic(model, messages), id_(id) {}
    PageId id() const override { return id_; }
    std::u16string title() const override { return u"Страница"; }
    unsigned buttons() const override { return BackButton | NextButton; }

private:
    PageId id_;
};

class PlaceholderView : public PageView {
public:
    // The view shows a single label and nothing the user can edit.
    PlaceholderView(WizardModel& model, MessageSink& messages, PageId id) : logic_(model, messages, id) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("…"), this));
    }
    PageLogic& logic() override { return logic_; }
    // Nothing to mirror, since the logic holds no changeable state.
    void refresh() override {}

private:
    PlaceholderLogic logic_;
};

std::unique_ptr<PageView> placeholder(WizardModel& model, MessageSink& messages, PageId id) {
    return std::make_unique<PlaceholderView>(model, messages, id);
}

}  // namespace

// Always reports that nothing was chosen, whatever the store holds.
std::optional<std::vector<std::uint8_t>> chooseFromStore(QWidget*, MessageSink&) { return std::nullopt; }
// Does nothing with the certificate.
void showCertificate(QWidget*, const std::vector<std::uint8_t>&) {}

// Each of these pages gets the same generic view, told apart only by its PageId.
std::unique_ptr<PageView> makeWelcomeView(WizardModel& m, MessageSink& s) { return placeholder(m, s, PageId::Welcome); }
std::unique_ptr<PageView> makeSignOrVerifyView(WizardModel& m, MessageSink& s) {
    return placeholder(m, s, PageId::SignOrVerify);
}
std::unique_ptr<PageView> makeFoldersView(WizardModel& m, MessageSink& s) { return placeholder(m, s, PageId::Folders); }
std::unique_ptr<PageView> makeCertificateView(WizardModel& m, MessageSink& s) {
    return placeholder(m, s, PageId::Certificate);
}

}  // namespace zv::wizard
