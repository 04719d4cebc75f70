/*
 * Carries out the dialog operations of the core interface. Each one binds the dialogs library and
 * fills a request from the current language and the user's settings. It then turns the dialog's
 * answer into stored settings, released handles and output values. Settings are read from the
 * current user's product key and written back only after a dialog confirms. Every operation runs
 * inside guardOr, so an exception becomes a fixed result instead of crossing the interface, and
 * outputs are written through put so that null pointers are skipped.
 */
#include "core/DialogOperations.h"

#include <utility>
#include <vector>

#include "common/InstallerIds.h"
#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "core/CertificateView.h"
#include "core/DialogBinding.h"
#include "core/Settings.h"
#include "core/TimestampView.h"
#include "messages/LanguageIndex.h"
#include "pki/PkiError.h"
#include "registry/RegistryTypes.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/LastError.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

using registry::HiveId;

// True only when the value exists, reads as a number and is non-zero; a missing setting reads as
// off.
bool flagSetting(std::u16string_view name) {
    Setting setting;
    return readSetting(HiveId::CurrentUser, kProductKey, name, setting, SettingKind::Number) && setting.number != 0;
}

// Empty text when the setting is missing or cannot be read as wide text.
std::u16string textSetting(std::u16string_view name) {
    Setting setting;
    return readSetting(HiveId::CurrentUser, kProductKey, name, setting, SettingKind::Wide) ? setting.wide
                                                                                           : std::u16string();
}

// Writes are best effort: the dialog's result stands whatever the hive says.
void storeFlag(std::u16string_view name, bool on) {
    Setting setting;
    setting.number = on ? 1 : 0;
    writeSetting(kProductKey, name, setting, SettingKind::Number);
}

void storeText(std::u16string_view name, std::u16string text) {
    Setting setting;
    setting.wide = std::move(text);
    writeSetting(kProductKey, name, setting, SettingKind::Wide);
}

// Writes an output only when the caller gave somewhere to write it.
template <typename T>
void put(T* out, T value) {
    if (out != nullptr) *out = std::move(value);
}

}  // namespace

std::u16string installedVersion() {
    Setting setting;
    // The record's key is the installer key with the product code appended.
    const std::u16string key = std::u16string(common::kInstallerKey) + std::u16string(common::kProductCode);
    if (readSetting(HiveId::LocalMachine, key, u"Version", setting, SettingKind::Wide) && !setting.wide.empty())
        return setting.wide;
    return u"-";
}

// The caller learns the outcome only through languageIndex, which reports the language in force
// afterwards. This holds also when the dialogs cannot be bound, the dialog is cancelled or the
// guard catches an exception.
bool showAboutDialog(WindowId parent, std::int32_t* languageIndex) {
    zv::guardOr(false, [&] {
        dialogs::ICoreDialogs* shown = boundDialogs();
        if (shown == nullptr) return false;
        dialogs::AboutRequest request;
        request.parent = parent;
        request.language = messages::languageIndex();
        request.version = installedVersion();
        const dialogs::AboutResult chosen = shown->showAbout(request);
        if (!chosen) return false;
        // A choice of Russian stores RU; any other chosen index sets English and stores EN.
        const bool russian = *chosen == messages::LanguageRussian;
        messages::setLanguageIndex(russian ? messages::LanguageRussian : messages::LanguageEnglish);
        storeText(u"Language", russian ? u"RU" : u"EN");
        return true;
    });
    put(languageIndex, messages::languageIndex());
    return true;
}

std::uint32_t selectCertificate(WindowId parent, StoreHandle* store, CertificateHandle* certificate,
                                Zarvena::CWStringProxy* tspAddress, std::int32_t* cadesType,
                                std::int32_t* appearanceType, Zarvena::CStringProxy* logoPath,
                                std::int32_t* messageCode) {
    put(messageCode, 0);
    // What the caller held is given up first, whatever follows.
    if (certificate != nullptr && *certificate != nullptr) {
        pki::freeCertificate(*certificate);
        *certificate = nullptr;
    }
    if (store != nullptr && *store != nullptr) {
        pki::closeCertificateStore(*store, 0);
        *store = nullptr;
    }
    // Any exception inside the body becomes NTE_NO_MEMORY as the return value.
    return zv::guardOr(static_cast<std::uint32_t>(Zarvena::win::NTE_NO_MEMORY), [&]() -> std::uint32_t {
        CertificateList list;
        const std::uint32_t storeError = buildCertificateList(list);
        dialogs::ICoreDialogs* shown = boundDialogs();
        // Without "My" yet, the certificates of a token still can be chosen.
        if (shown != nullptr) addTokenCertificates(list);
        // A store error matters only when nothing, tokens included, can be offered; if there are
        // entries, the dialog is still shown.
        if (storeError != 0 && list.entries.empty()) {
            put(messageCode, static_cast<std::int32_t>(MsgStoreNotOpened));
            return storeError;
        }
        // A process that cannot show the dialog chooses nothing.
        if (shown == nullptr) return 0;

        const std::int32_t language = messages::languageIndex();
        dialogs::CertificateChoiceRequest request;
        request.parent = parent;
        request.language = language;
        for (const CertificateEntry& entry : list.entries)
            request.rows.push_back({entry.subject, entry.issuer, entry.validFrom, entry.validTo});
        request.addTimestamp = flagSetting(u"AddTimestamp");
        request.addProofAttrs = flagSetting(u"AddProofAttrs");
        request.lawSignature = flagSetting(u"IsLawSignature");
        request.currentTsp = textSetting(u"CurrentTSP");
        request.logoPath = textSetting(u"LogoPath");
        request.storeCurrentTsp = [](const std::u16string& address) { storeText(u"CurrentTSP", address); };
        // Captures the list by reference, so it is valid only while chooseCertificate runs, which
        // is when the dialog calls it.
        request.viewCertificate = [&list, language](std::size_t index) {
            dialogs::Shown<dialogs::CertificateView> view;
            view.view = describeCertificate(list.entries.at(index).certificate, {}, language);
            return view;
        };

        const dialogs::CertificateChoiceResult result = shown->chooseCertificate(request);
        // Settings are stored only after a choice; a cancel leaves them as they were and returns 0
        // with no handles.
        if (result.chosenIndex < 0) return 0;  // cancelled: the list closes the store
        storeFlag(u"AddTimestamp", result.addTimestamp);
        storeFlag(u"AddProofAttrs", result.addProofAttrs);
        storeFlag(u"IsLawSignature", result.lawSignature);
        storeText(u"LogoPath", result.logoPath);

        // The index comes from the dialog, so it is checked against the list, and for an entry
        // without a certificate, before use.
        const auto index = static_cast<std::size_t>(result.chosenIndex);
        if (index >= list.entries.size() || !list.entries[index].certificate) {
            put(messageCode, static_cast<std::int32_t>(MsgCertificateNotSelected));
            return static_cast<std::uint32_t>(Zarvena::win::CRYPT_E_NOT_FOUND);
        }
        if (list.entries[index].token) {
            // A certificate on a token goes into "My" with the link of its
            // key, so it signs (and shows) as any other from now on.
            try {
                // Replaces the list's store with My opened for writing, so the store handed out
                // below is the one the linked certificate now lives in.
                list.store = pki::CertStore::openSystem("My", pki::StoreAccess::ReadWrite);
                list.entries[index].certificate = pki::linkTokenCertificate(list.store, *list.entries[index].token);
            } catch (const pki::PkiError& e) {
                put(messageCode, static_cast<std::int32_t>(MsgKeyContainer));
                // The key layer's code is both returned and left as the thread's last error, with
                // MsgKeyContainer as the message.
                Zarvena::setLastError(e.code());
                return e.code();
            }
        }
        // The chosen certificate and the store go to the caller; the other
        // entries are freed with the list.
        put(certificate, list.entries[index].certificate.release());
        put(store, list.store.release());
        put(cadesType, result.cadesType);
        put(appearanceType, result.appearanceType);
        if (tspAddress != nullptr) *tspAddress = Zarvena::CWStringProxy(result.tspAddress.c_str());
        // Paths are UTF-8 here, as the file functions expect them.
        if (logoPath != nullptr) *logoPath = Zarvena::CStringProxy(Zarvena::text::utf16ToUtf8(result.logoPath).c_str());
        return 0;
    });
}

// False when the dialogs cannot be bound or anything throws; otherwise the dialog's own answer.
bool showValidationStatus(WindowId parent, std::uint32_t bitmapId, const Zarvena::CWStringProxy& statusText) {
    return zv::guardOr(false, [&] {
        dialogs::ICoreDialogs* shown = boundDialogs();
        if (shown == nullptr) return false;
        dialogs::StatusRequest request;
        request.parent = parent;
        request.language = messages::languageIndex();
        request.iconId = bitmapId;
        request.statusText = statusText.str();
        return shown->showValidationStatus(request);
    });
}

std::uint32_t showSignatureProperties(WindowId parent, const std::uint8_t* certificates, const std::uint32_t* lengths,
                                      std::uint32_t count, const std::uint8_t* token, std::uint32_t tokenLength,
                                      const Zarvena::CWStringProxy* texts, std::uint32_t bitmapId,
                                      const Zarvena::CWStringProxy& statusText, std::int32_t* userAction,
                                      std::int32_t* messageCode) {
    put(messageCode, 0);
    // These defaults are what the caller sees when no dialog appears: no message and the close
    // action.
    put(userAction, static_cast<std::int32_t>(ActionClose));
    zv::guardOr(false, [&] {
        dialogs::ICoreDialogs* shown = boundDialogs();
        if (shown == nullptr) return false;
        const std::int32_t language = messages::languageIndex();
        dialogs::PropertiesRequest request;
        request.parent = parent;
        request.language = language;
        request.iconId = bitmapId;
        request.statusText = statusText.str();
        // A non-null texts must hold five entries; all five are copied into the request.
        if (texts != nullptr)
            for (int i = 0; i < 5; ++i) request.texts.push_back(texts[i].str());
        request.hasTimestamp = token != nullptr;
        // The viewers capture the caller's pointers by value and decode only when asked, so the
        // buffers must stay valid until the dialog returns.
        request.showCertificate = [=] { return describeEncodedCertificates(certificates, lengths, count, language); };
        request.showTimestamp = [=] { return describeTimestamp(token, tokenLength, language); };
        put(userAction, shown->showSignatureProperties(request));
        return true;
    });
    // Always 0: a dialog that cannot be shown or that throws leaves userAction at ActionClose
    // instead.
    return 0;
}

}  // namespace zv::core
