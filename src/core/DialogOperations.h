#pragma once

#include <cstdint>

#include "contracts/PdfCore.h"

// The four dialog operations of the core interface. The dialogs library
// shows; everything stored, freed or returned is decided here. None throws.
namespace zv::core {

bool showAboutDialog(WindowId parent, std::int32_t* languageIndex);

std::uint32_t selectCertificate(WindowId parent, StoreHandle* store, CertificateHandle* certificate,
                                Zarvena::CWStringProxy* tspAddress, std::int32_t* cadesType,
                                std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,
                                std::int32_t* messageCode);

bool showValidationStatus(WindowId parent, std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText);

std::uint32_t showSignatureProperties(WindowId parent, const std::uint8_t* certificates, const std::uint32_t* lengths,
                                      std::uint32_t count, const std::uint8_t* token, std::uint32_t tokenLength,
                                      const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId,
                                      const Zarvena::CWStringProxy& statusText, std::int32_t* userAction,
                                      std::int32_t* messageCode);

// The installed product's version from the installation record; "-" when
// the record has none.
std::u16string installedVersion();

}  // namespace zv::core
