/*
 * Builds the user-visible texts for a verified signature from the host's result dictionary. Every
 * text comes from the catalogue in the plug-in's language. BuildStatusText assembles the status
 * lines from the ADBE entry, the CAdES form, the modification flag and the error message.
 * validationText adds detail lines from the values that readResultValues copies out of the result.
 * formatSigningTime turns a PDF date into a readable date and time.
 */
#include "ZarvenaPDF/StatusText.h"

#include "ZarvenaPDF/DictText.h"
#include "ZarvenaPDF/NoteChannels.h"
#include "contracts/CadesForm.h"
#include "contracts/IconState.h"
#include "contracts/MessageCodes.h"

namespace zv::plugin {
namespace {

using zv::core::MsgValidationInfo;
using zv::core::MsgValidityUnknown;
using zv::host::CadesFormBes;
using zv::host::CadesFormNone;
using zv::host::CadesFormT;
using zv::host::CadesFormXLongType1;
using zv::host::IconIdentityUnknown;
using zv::host::IconIdentityUnknownModified;
using zv::host::IconInvalid;
using zv::host::IconInvalidModified;
using zv::host::IconUnknown;
using zv::host::IconValid;
using zv::host::IconValidModified;

// Maps a digest code to its catalogue code. Code 5, like any unlisted code, gets 407.
std::uint32_t digestText(std::int32_t digest) {
    switch (digest) {
        case 1:
            return 400;
        case 2:
            return 401;
        case 3:
            return 402;
        case 4:
            return 403;
        case 6:
            return 405;
        case 7:
            return 406;
        default:
            return 407;
    }
}

// 0 and 0xFFFF have their own texts; every other combination of flags shares one.
std::uint32_t trustText(std::int32_t trustFlags) {
    if (trustFlags == 0) return 408;
    return trustFlags == 0xFFFF ? 409 : 410;
}

// Codes 1, 5 and any unlisted id share 412.
std::uint32_t idText(std::int32_t id) {
    switch (id) {
        case 0:
            return 411;
        case 2:
            return 413;
        case 3:
            return 414;
        case 4:
            return 415;
        default:
            return 412;
    }
}

// Two runs of codes map onto one continuous run of texts: 1 to 3 give 416 to 418, and 6 to 14 give
// 419 to 427, so 2 gives 417 and 6 gives 419.
std::optional<std::uint32_t> idFullText(std::int32_t idFull) {
    if (idFull >= 1 && idFull <= 3) return 415u + static_cast<std::uint32_t>(idFull);
    if (idFull >= 6 && idFull <= 14) return 413u + static_cast<std::uint32_t>(idFull);
    return std::nullopt;
}

struct IconWord {
    std::uint32_t word;
    std::uint32_t statusCode;
};

// Pairs the status word's catalogue code with the status code the caller keys its extra lines on.
IconWord iconWord(std::int32_t sigIconState) {
    switch (sigIconState) {
        case IconInvalid:
        case IconInvalidModified:
            return {302, 137};
        case IconUnknown:
        case 8:
        case 10:
            return {303, 126};
        case IconIdentityUnknown:
        case IconIdentityUnknownModified:
            return {303, 128};
        case IconValid:
            return {301, 141};
        case IconValidModified:
        case 13:
            return {301, 135};
        case 12:
            return {301, 124};
        default:
            return {303, 139};
    }
}

}  // namespace

// The identity text is added only when idFull falls in one of the mapped ranges.
std::optional<std::u16string> validationText(const PluginState& state, const ResultValues& v, std::int32_t kind) {
    const auto text = [&](std::uint32_t code) { return catalogueText(state, code); };
    const std::optional<std::uint32_t> identity = idFullText(v.idFull);
    // Kinds 1 to 4 give only the id text.
    if (kind >= 1 && kind <= 4) return text(idText(v.id));
    if (kind == 5 || kind == 6) {
        std::u16string out = u"- " + text(digestText(v.digest)) + u"\n- " + text(trustText(v.trustFlags));
        if (identity) out += u"\n- " + text(*identity);
        return out;
    }
    // Kinds 8 to 10 put trust and identity on one line; kind 7 and any other kind have no text.
    if (kind >= 8 && kind <= 10) {
        std::u16string out = text(trustText(v.trustFlags));
        if (identity) out += u" " + text(*identity);
        return out;
    }
    return std::nullopt;
}

ResultValues readResultValues(IHostApi& host, const ZvDict* result) {
    ResultValues v;
    if (result == nullptr) return v;
    // Read from a copy: the host may hand out its live result.
    ZvDict* copy = host.copyDict(result);
    if (copy == nullptr) return v;
    v.digest = host.getInt(copy, "digest").value_or(0);
    v.trustFlags = host.getInt(copy, "trustFlags").value_or(0);
    // A missing id reads as 1, which selects the shared default id text.
    v.id = host.getInt(copy, "id").value_or(1);
    v.idFull = host.getInt(copy, "idFull").value_or(0);
    host.destroyDict(copy);
    return v;
}

StatusText BuildStatusText(PluginState& state, const ZvDict* result, std::int32_t kind, bool wantErrorMessage) {
    IHostApi& host = state.hostApi();
    const auto text = [&](std::uint32_t code) { return catalogueText(state, code); };
    StatusText out;
    // An empty or absent result gives only the unknown-validity line.
    if (result == nullptr || host.dictCount(result) == 0) {
        out.text = text(MsgValidityUnknown) + u"\n";
        return out;
    }
    const ZvDict* adbe = host.getDict(result, "ADBE");
    // Without an ADBE entry, only the generic information text is used, without the status lines.
    if (adbe == nullptr) {
        out.text = text(MsgValidationInfo);
    } else {
        out.text = text(300);
        if (const std::optional<std::int32_t> icon = host.getInt(adbe, "sigIconState")) {
            const IconWord w = iconWord(*icon);
            out.statusCode = w.statusCode;
            out.text += text(w.word) + u".\n";
        } else {
            // With no icon state the word and the unknown-validity text run on into the signer
            // line without a newline, and the status code is not set.
            out.text += text(303) + u". " + text(MsgValidityUnknown);
        }
        out.text += text(304);
        if (const auto name = dictWide(host, adbe, "signerName")) {
            out.signerName = *name;
            out.text += *name;
        } else {
            out.text += text(305);
        }
        out.text += u".\n";
        // Only the invalid status gets this extra line.
        if (out.statusCode == 137) out.text += u"- " + text(306) + u"\n";
        switch (host.getInt(result, "cadesType").value_or(CadesFormNone)) {
            case CadesFormBes:
                out.text += u"- " + text(313) + u"\n";
                break;
            case CadesFormT:
                out.text += u"- " + text(314) + u"\n";
                break;
            case CadesFormXLongType1:
                out.text += u"- " + text(315) + u"\n";
                break;
            default:
                break;
        }
        // A modified document adds a line only for the four valid and identity-unknown status
        // codes that are tested here.
        if (host.getBool(result, "mod").value_or(false)) {
            if (out.statusCode == 124 || out.statusCode == 141) out.text += u"- " + text(307) + u"\n";
            if (out.statusCode == 128 || out.statusCode == 135) out.text += u"- " + text(308) + u"\n";
        }
        if (wantErrorMessage) {
            const std::u16string message = dictWide(host, result, "errorMessage").value_or(std::u16string());
            if (!message.empty()) {
                out.text += u"- " + text(243) + message + u"\n";
                out.errorMessage = message;
            }
        }
    }
    // Kind 6 adds the bulleted detail, which validationText always gives for that kind. Kind 5
    // adds one line unless the status is one of the two valid codes.
    if (kind == 6) {
        if (const auto detail = validationText(state, readResultValues(host, result), 6)) out.text += *detail + u"\n";
    } else if (kind == 5 && out.statusCode != 141 && out.statusCode != 124) {
        out.text += u"- " + text(310) + u"\n";
    }
    return out;
}

// Drops the first two units and inserts separators, so D:YYYYMMDDHHmmSS+hh'mm' becomes YYYY/MM/DD
// HH:mm:SS +hh'mm'.
std::u16string formatSigningTime(const std::u16string& pdfDate) {
    // A string of 21 units or fewer is returned as it came, which also keeps the inserts below
    // within range.
    if (pdfDate.size() <= 21) return pdfDate;
    std::u16string out = pdfDate.substr(2);
    out.insert(4, 1, u'/');
    out.insert(7, 1, u'/');
    out.insert(10, 1, u' ');
    out.insert(13, 1, u':');
    out.insert(16, 1, u':');
    out.insert(19, 1, u' ');
    return out;
}

}  // namespace zv::plugin
