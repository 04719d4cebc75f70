/*
 * Declares one factory per wizard page; each builds the page's view together with its logic over
 * the shared model and message sink, and hands ownership to the caller.
 */
#pragma once

#include <memory>

#include "wizard/PageView.h"

namespace zv::wizard {

// Forward declarations are enough, since the factories only take references.
class MessageSink;
struct WizardModel;

// The views of the pages, each with its logic; the frame owns them.
std::unique_ptr<PageView> makeWelcomeView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeSignOrVerifyView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeFoldersView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeCertificateView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeFormatView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeAppearanceView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeReasonView(WizardModel& model, MessageSink& messages);
std::unique_ptr<PageView> makeRequirementsView(WizardModel& model, MessageSink& messages);

}  // namespace zv::wizard
