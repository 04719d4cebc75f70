/*
 * Wraps the PDF host library for the viewer. The constructor starts a host in the user's stored
 * language, with the viewer's window as owner, and loads the plug-ins. It keeps Qt events running
 * during the host's idle rounds and records in problem_ why no signature handler is available. The
 * started host's menus supply the plug-ins' About entries, whose titles are converted from CP1251
 * to UTF-8.
 */
#include "viewer/ViewerHost.h"

#include <QCoreApplication>
#include <exception>
#include <string_view>

#include "host/Host.h"
#include "registry/HiveReader.h"
#include "registry/RegistryTypes.h"
#include "registry/ValueData.h"
#include "zvlib/TextCodec.h"

namespace zv::viewer {
namespace {

constexpr std::u16string_view kProductKey = u"Software\\Zarvena\\PDF";
constexpr std::u16string_view kLanguageValue = u"Language";
constexpr std::uint32_t kText = 1;  // REG_SZ

host::HostLanguage hostLanguage(ViewerLanguage language) {
    // Any viewer language other than English becomes Russian for the host.
    return language == ViewerLanguage::English ? host::HostLanguage::English : host::HostLanguage::Russian;
}

}  // namespace

void pumpQtEvents(host::Host& host) {
    // Does nothing when no application object exists. User input is held back so that no click
    // lands while a plug-in is waiting.
    host.setIdle([] {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

// Reads the current user's product key. The first text value named Language decides: exactly "EN"
// is English, anything else is Russian. No such value, or a read that throws, also gives Russian.
ViewerLanguage storedLanguage() {
    try {
        for (const registry::Value& value : registry::readKeyValues(registry::HiveId::CurrentUser, kProductKey)) {
            // Values of the same name but another type are skipped, and the loop goes on to the
            // next value.
            if (value.name != kLanguageValue || value.type != kText) continue;
            const std::u16string text = registry::textOf(value.data);
            return text == u"EN" ? ViewerLanguage::English : ViewerLanguage::Russian;
        }
    } catch (const std::exception&) {
        // Unreadable settings: the product's default language.
    }
    return ViewerLanguage::Russian;
}

ViewerHost::ViewerHost(Options options) : options_(options) {
    try {
        host::HostOptions hostOptions;
        hostOptions.window = options_.window;
        hostOptions.language = hostLanguage(storedLanguage());
        if (options_.protectedMode) {
            // A sandboxed reader: the plug-in starts its broker and works through it.
            hostOptions.product = "Reader";
            hostOptions.majorVersion = 11;
            hostOptions.protectedMode = true;
        }
        // host_ is assigned only after loading and idle setup succeed. A throw at any step lands
        // in the catch below.
        auto made = std::make_unique<host::Host>(std::move(hostOptions));
        made->loadPlugins();
        pumpQtEvents(*made);
        host_ = std::move(made);
        // The host started but has no handler: host_ stays and ready() is false. problem_ names
        // the folder and each plug-in's failure, for example "no signature handler was loaded from
        // /p; a.so: reason".
        if (host_->handler() == nullptr) {
            problem_ = "no signature handler was loaded from " + host_->pluginFolder().string();
            for (const host::PluginStatus& plugin : host_->plugins())
                if (!plugin.failure.empty()) problem_ += "; " + plugin.path.filename().string() + ": " + plugin.failure;
        }
    } catch (const std::exception& failure) {
        // Any exception leaves no host at all, and its text becomes the problem.
        host_.reset();
        problem_ = failure.what();
    }
}

ViewerHost::~ViewerHost() = default;

bool ViewerHost::ready() const { return host_ != nullptr && host_->handler() != nullptr; }

std::vector<AboutEntry> ViewerHost::aboutEntries() {
    std::vector<AboutEntry> entries;
    if (!host_) return entries;
    // Only the items of the menu named AboutExtensions count. With no host, or no such menu, the
    // list is empty.
    ZvMenu_* about = host_->menus().find("AboutExtensions");
    if (about == nullptr) return entries;
    for (const ZvMenuItem_* item : about->items)
        entries.push_back({item->name, Zarvena::text::utf16ToUtf8(Zarvena::text::cp1251ToUtf16(item->title))});
    return entries;
}

// False without a host; otherwise whatever the host's menus report for that name.
bool ViewerHost::runAbout(const std::string& name) { return host_ && host_->menus().execute(name); }

}  // namespace zv::viewer
