#pragma once

// The words the handler finds for a verification result: the short and
// long status texts of the status and properties dialogs, the detail texts
// the host asks for, and the signing time as the properties dialog shows it.

#include <cstdint>
#include <optional>
#include <string>

#include "ZarvenaPDF/PluginState.h"

namespace zv::plugin {

// The values of a result dictionary the detail texts depend on.
struct ResultValues {
    std::int32_t digest = 2;
    std::int32_t trustFlags = 0;
    std::int32_t id = 1;
    std::int32_t idFull = 0;
};

// The detail text for a kind (1..4 the signature's validity; 5 and 6 the
// digest, trust and identity lines; 8..10 trust and identity); nullopt for
// other kinds. May be empty.
std::optional<std::u16string> validationText(const PluginState& state, const ResultValues& values, std::int32_t kind);

// The values as read from a result dictionary (null: no result yet).
ResultValues readResultValues(IHostApi& host, const ZvDict* result);

struct StatusText {
    std::uint32_t statusCode = 139;  // the status icon's resource number
    std::u16string text;
    std::u16string signerName;
    std::u16string errorMessage;
};

// The status text of the two dialogs for kind 5 (status) or 6 (properties).
StatusText BuildStatusText(PluginState& state, const ZvDict* result, std::int32_t kind, bool wantErrorMessage);

// The PDF date of "M" for the properties dialog: "D:20220502014957+03'00'"
// shows as "2022/05/02 01:49:57 +03'00'"; a text of 21 characters or fewer
// stays as it is.
std::u16string formatSigningTime(const std::u16string& pdfDate);

}  // namespace zv::plugin
