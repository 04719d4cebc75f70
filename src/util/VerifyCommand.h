#pragma once

#include <optional>

#include "batch/BatchSettings.h"
#include "util/Command.h"

namespace zv::util {

// zvpdfutil verify|v: verifies every document of the input folder in place
// and sorts copies into the output and error folders.
class VerifyCommand : public Command {
public:
    VerifyCommand();
    std::uint32_t run(CommandContext& context) override;
    void warnAboutOptions(std::ostream& err) const override;

    // The batch settings from the parsed options, after the folders are made
    // and the documents counted (none: OnStart(0) and BatchError(2)) and the
    // required certificate is read; nullopt with `result` set (1168) when a
    // folder cannot be made.
    std::optional<batch::BatchSettings> settings(CommandContext& context, batch::BatchObserver& observer,
                                                 std::uint32_t& result) const;
};

}  // namespace zv::util
