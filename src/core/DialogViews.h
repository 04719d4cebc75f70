#pragma once

#include <cstdint>

#include "contracts/CoreDialogs.h"
#include "pki/certificates/Certificate.h"

// What the viewer windows show when a dialog asks: composed on demand, so a
// dialog that is only closed costs no chain building.
namespace zv::core {

dialogs::Shown<dialogs::CertificateView> viewOfEntry(const pki::Certificate& certificate, std::int32_t language);

// The first of `count` encodings laid end to end, the others helping to
// build its chain: 117 without certificates, 118 for one that cannot be
// decoded, nothing at all without bytes.
dialogs::Shown<dialogs::CertificateView> viewOfEncoded(const std::uint8_t* certificates, const std::uint32_t* lengths,
                                                       std::uint32_t count, std::int32_t language);

// 131 for a token that cannot be read.
dialogs::Shown<dialogs::TimestampView> viewOfToken(const std::uint8_t* token, std::uint32_t length,
                                                   std::int32_t language);

}  // namespace zv::core
