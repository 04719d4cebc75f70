#include "batch/AutomationHost.h"

#include <new>
#include <utility>

#include "batch/AutomationHostDocument.h"
#include "batch/BatchError.h"
#include "batch/BatchTexts.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "zvlib/WinError.h"

namespace zv::batch {

AutomationHost::AutomationHost() = default;
AutomationHost::~AutomationHost() = default;

std::unique_ptr<HostDocument> AutomationHost::createDocument() {
    if (!host_) {
        try {
            host::HostOptions options;
            // The batch signs its own fresh copies of the documents.
            options.flushEachSave = false;
            options.signInPlace = true;
            // The host's messages go into the batch log, which is Russian.
            options.language = host::HostLanguage::Russian;
            auto host = std::make_unique<host::Host>(std::move(options));
            host->loadPlugins();
            // Without a handler every document would fail the same way;
            // the run must not report success over that.
            if (host->handler() == nullptr)
                throw BatchStopError(Zarvena::win::ERROR_MOD_NOT_FOUND, texts::kNoHandler,
                                     "no signature handler is loaded from " + host->options().pluginFolder.string());
            host_ = std::move(host);
        } catch (const BatchError&) {
            throw;
        } catch (const host::HostError& e) {
            throw BatchError(e.code(), e.what());
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            // The server could not be started.
            throw BatchError(Zarvena::win::E_FAIL, e.what());
        }
    }
    return std::make_unique<AutomationHostDocument>(*host_);
}

std::uint32_t AutomationHost::flushSaves() { return host_ ? host_->flushSaves() : 0; }

HostDocumentFactory AutomationHost::factory() {
    return [this] { return createDocument(); };
}

}  // namespace zv::batch
