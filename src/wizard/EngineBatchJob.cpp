#include <memory>
#include <optional>
#include <utility>

#include "batch/AutomationHost.h"
#include "batch/BatchEngine.h"
#include "batch/InterruptSignals.h"
#include "wizard/BatchJob.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {
namespace {

class EngineBatchJob : public BatchJob {
public:
    EngineBatchJob() : engine_([this] { return host_->createDocument(); }) {}

    void prepare(Mode mode, const batch::BatchSettings& given) override {
        batch::BatchSettings settings = given;
        // The per-user default is handed over as "no folder": the engine then
        // makes it private and refuses one reached through a link, which it
        // does not for a folder the user named.
        if (settings.DirLog == defaultLogFolder()) settings.DirLog.clear();
        if (mode == Mode::Verify)
            engine_.PrepareVerify(std::move(settings));
        else
            engine_.PrepareSign(std::move(settings));
    }

    std::uint32_t run(Mode mode, std::int32_t& successful) override {
        // The host belongs to the thread that runs the documents: it is made
        // and ended here, so its plug-ins live on one thread only.
        host_.emplace();
        struct EndHost {
            std::optional<batch::AutomationHost>& host;
            ~EndHost() { host.reset(); }
        } endHost{host_};
        // Ctrl-C or SIGTERM during the run stops it as the user's stop
        // does: the document in hand is finished or rolled back first.
        const batch::InterruptSignals signals;
        engine_.setStopRequest([&signals] { return signals.requested(); });
        struct Forget {
            batch::BatchEngine& engine;
            ~Forget() { engine.setStopRequest({}); }
        } forget{engine_};
        const std::uint32_t code = mode == Mode::Verify ? engine_.RunVerify(successful) : engine_.RunSign(successful);
        // Signed files are flushed once, at the end, as the console tool does.
        const std::uint32_t flushed = host_->flushSaves();
        return code != 0 ? code : flushed;
    }

private:
    std::optional<batch::AutomationHost> host_;
    batch::BatchEngine engine_;
};

}  // namespace

std::unique_ptr<BatchJob> makeEngineJob() { return std::make_unique<EngineBatchJob>(); }

}  // namespace zv::wizard
