#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "batch/BatchSettings.h"
#include "pki/certificates/Certificate.h"
#include "util/Command.h"

namespace zv::util {

// zvpdfutil sign|s: signs every document of the input folder into the
// output folder. The PIN comes from --pin (with a warning: the process list
// shows it), else from the environment variable ZVPDF_PIN, else, for a key
// that needs one, from the terminal on standard input, without echo. Core
// dumps are off for the run.
class SignCommand : public Command {
public:
    SignCommand();
    ~SignCommand() override;
    std::uint32_t run(CommandContext& context) override;
    void warnAboutOptions(std::ostream& err) const override;
    // With a stamp: --width and --height above 0, --page from 1. What only
    // the document knows (the page's size and rotation) the host checks.
    bool checkValues(std::ostream& err) const override;

    // ZVPDF_PIN as the program took it out of its environment at start
    // (takeEnvironmentSecret); without it the command takes it itself.
    void setEnvironmentPin(std::string pin);

    // The batch settings from the parsed options, after the steps that come
    // before the batch: the folders made, the documents counted (none:
    // OnStart(0) and BatchError(2)), the certificate read, the time-stamp
    // address and the logo checked (BatchError(3)), a certificate outside
    // its validity period refused (BatchError(CERT_E_EXPIRED)). nullopt with
    // `result` set (1168) when a folder cannot be made.
    std::optional<batch::BatchSettings> settings(CommandContext& context, batch::BatchObserver& observer,
                                                 std::uint32_t& result) const;

private:
    std::u16string pin(const pki::Certificate& certificate, std::ostream& err) const;
    static void wipe(std::string& secret);

    bool hasEnvironmentPin_ = false;
    std::string environmentPin_;
};

inline constexpr const char* kPinVariable = "ZVPDF_PIN";

}  // namespace zv::util
