#pragma once

#include <optional>

#include "batch/BatchSettings.h"
#include "util/Command.h"

namespace zv::util {

// zvpdfutil sign|s: signs every document of the input folder into the
// output folder. The PIN comes from --pin or, so that it need not show in
// the process list, from the environment variable ZVPDF_PIN.
class SignCommand : public Command {
public:
    SignCommand();
    std::uint32_t run(CommandContext& context) override;

    // The batch settings from the parsed options, after the steps that come
    // before the batch: the folders made, the documents counted (none:
    // OnStart(0) and BatchError(2)), the certificate read, the time-stamp
    // address and the logo checked (BatchError(3)). nullopt with `result`
    // set (1168) when a folder cannot be made.
    std::optional<batch::BatchSettings> settings(CommandContext& context, batch::BatchObserver& observer,
                                                 std::uint32_t& result) const;
};

inline constexpr const char* kPinVariable = "ZVPDF_PIN";

}  // namespace zv::util
