/*
 * Carries the plug-in through the host's lifecycle steps. setup imports the setup tables.
 * importAndRegister imports the handler tables, records the product and major version, and decides
 * from them plus a registry write probe whether the plug-in is sandboxed. init then relies on
 * those values: it binds the core, replaces it with a broker proxy when sandboxed, picks the
 * language, registers the default handler, adds the About menu item and registers the handler.
 * unload undoes the registration once, and about shows the dialog only while a core exists; all of
 * these share PluginState.
 */
#include "ZarvenaPDF/PluginLifecycle.h"

#include <string>

#include "ZarvenaPDF/NoteChannels.h"
#include "ZarvenaPDF/TableImporter.h"
#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "registry/RegistryTypes.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/TextCodec.h"

namespace zv::plugin {
namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Zarvena\\PDF\\";
constexpr char16_t kBrokerFileName[] = u"zvpdfbroker.exe";
constexpr char16_t kProtectedModeText[] =
    u"Failed to init settings. In order to use Zarvena PDF in Adobe Reader you should disable Protected Mode "
    u"(Edit->Preferences->General) or update Adobe Reader version.";

}  // namespace

// Examples: "Reader" at 11 gives true, "Exchange" at 19 gives false, and any other product name
// always gives false.
bool protectedModeRule(const std::string& product, std::int16_t majorVersion) {
    return (product == "Reader" && majorVersion >= 10) || (product == "Exchange-Pro" && majorVersion >= 20) ||
           (product == "Exchange" && majorVersion >= 20);
}

PluginLifecycle::PluginLifecycle(PluginState& state, LifecycleServices services)
    : state_(state), services_(std::move(services)), handler_(state) {}

// Takes the first two decimal digits: 2100120145 gives 21. A single-digit number is used as is, so
// 0 gives 0.
std::int32_t PluginLifecycle::trackOf(std::uint32_t extendedVersionNumber) {
    const std::string digits = std::to_string(extendedVersionNumber);
    return std::stoi(digits.substr(0, 2));
}

bool PluginLifecycle::setup() { return TableImporter(state_.hostApi(), state_.tables).importSetupTables(); }

bool PluginLifecycle::detectSandbox() {
    // The host takes write access to the user's settings away from plug-ins
    // it runs in a sandbox: "access denied" is the sign, anything else not.
    return zv::guardBoundary<zv::registry::RegistryError>(
        [] {
            // If opening the key for writing and creating it both succeed, the host did not
            // restrict the plug-in, so the result is false.
            auto hive = zv::registry::Hive::open(zv::registry::HiveId::CurrentUser, zv::registry::Access::Write);
            hive.createKey(kSettingsKey);
            return false;
        },
        [](const zv::BoundaryFailure& failure) {
            // Only a known registry failure with the access-denied code counts as sandboxed; every
            // other failure answers false.
            return failure.kind == zv::FailureKind::Known && failure.code == zv::registry::error::kAccessDenied;
        });
}

bool PluginLifecycle::importAndRegister() {
    IHostApi& host = state_.hostApi();
    if (!TableImporter(host, state_.tables).importHandlerTables()) return false;
    std::int16_t minor = 0;
    host.appVersion(state_.majorVersion, minor);
    state_.product = host.configValue("Product").value_or(std::string());
    // Reset on each call so a stale value from an earlier call cannot survive.
    state_.sandboxed = false;
    // Product and version combinations outside the rule skip the registry probe entirely.
    if (!protectedModeRule(state_.product, state_.majorVersion)) return true;
    if (!detectSandbox()) return true;
    state_.sandboxed = true;
    // A sandboxed plug-in goes on only if the sandbox table is granted; otherwise the user is
    // alerted and the step fails.
    if (TableImporter(host, state_.tables).importSandboxTable()) return true;
    ShowAlertNote(state_, CAlertNote(kProtectedModeText));
    return false;
}

bool PluginLifecycle::init(ZvProc aboutProc) {
    IHostApi& host = state_.hostApi();
    std::int16_t minor = 0;
    host.appVersion(state_.majorVersion, minor);

    state_.track = 0;
    // The extended record is requested only from major version 15 on. Its result is not checked:
    // if the call leaves number at 0, trackOf gives track 0.
    if (state_.majorVersion >= 15) {
        ZvExtendedVersion record{4, 0, 0, 0, 0};
        host.extendedVersion(record);
        state_.track = trackOf(record.number);
    }

    // An exception in bindCore, or a missing bindCore service, leaves the core null and fails
    // init.
    state_.core =
        zv::guardOr<zv::core::IPdfCore*>(nullptr, [&] { return services_.bindCore ? services_.bindCore() : nullptr; });
    if (state_.core == nullptr) return false;

    // Product and sandboxed were set by importAndRegister, so that step must run before this one.
    if (protectedModeRule(state_.product, state_.majorVersion) && state_.sandboxed) {
        zv::core::IPdfCore* proxy = services_.connectBroker ? services_.connectBroker(state_) : nullptr;
        if (proxy == nullptr) return false;
        state_.core = proxy;
    }

    // Settings that cannot be read or written, or a language tag we do not
    // know, leave the plug-in on the default language (Russian, as the core
    // then is too): a damaged settings file must not cost the user the
    // signature handler.
    Zarvena::CWStringProxy tag;
    const bool known = state_.core->GetLanguage(&tag);
    // Only the tag "EN" selects language 0; any other tag, or a failed read, selects 1.
    state_.language = known && tag.str() == u"EN" ? 0 : 1;

    state_.core->RegisterDefaultHandler(Zarvena::CStringProxy(state_.product),
                                        static_cast<std::uint32_t>(state_.majorVersion),
                                        static_cast<std::uint32_t>(state_.track));

    // When the menu is missing, no item is added; a menu is released only after it was acquired.
    if (ZvMenu* about = host.acquireMenu(host.menuBar(), "AboutExtensions")) {
        const std::string title = Zarvena::text::utf16ToCp1251(catalogueText(state_, 2));
        if (ZvMenuItem* item = host.newMenuItem(title.c_str(), "ZRVN:ZarvenaPDF")) {
            host.setExecuteProc(item, host.createCallback(aboutProc));
            host.addMenuItem(about, item, ZV_MENU_APPEND);
        }
        host.releaseMenu(about);
    }

    // The marker is set before registration, so unload unregisters even when RegisterHandler
    // returns false.
    state_.initMarker = true;
    return handler_.RegisterHandler();
}

bool PluginLifecycle::unload() {
    // The marker makes repeated unloads harmless: the handler is unregistered only once.
    if (state_.initMarker) {
        handler_.UnregisterHandler();
        state_.initMarker = false;
    }
    return true;
}

void PluginLifecycle::about() {
    // Called before init, or after a failed bind, this does nothing.
    if (state_.core == nullptr) return;
    IHostApi& host = state_.hostApi();
    state_.core->ShowAboutDialog(host.modalParent(host.activeDocument()), &state_.language);
}

}  // namespace zv::plugin
